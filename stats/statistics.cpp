#include "stats/statistics.h"

#include <cmath>
#include <cstring>

// The usage figures of the run: counted by the shell's frame loop and windows, shown by the
// setup and sent by the version check's worker, none of which share a context.
UsageStatistics Statistics;

uint32_t identifierFromUuid(const uint8_t data4[8]) {
  const uint8_t* node = data4 + 2;
  return (uint32_t(node[0] ^ node[3]) << 16) | (uint32_t(node[1] ^ node[4]) << 8) |
         uint32_t(node[2] ^ node[5]);
}

const char16_t kStatisticsKey[] = u"Software\\Halvek\\The Korvex Pellory Screensaver\\Statistics";

namespace {

// Anything beyond this is not a count of seconds or frames but damage.
constexpr double kLargestFigure = 1e15;

double figure(double v) { return std::isfinite(v) && v >= 0 && v <= kLargestFigure ? v : 0; }

void copyText(char* out, size_t size, const std::string& in) {
  const size_t n = in.size() < size - 1 ? in.size() : size - 1;
  std::memcpy(out, in.data(), n);
  out[n] = 0;
}

uint32_t addCount(uint32_t stored, uint32_t now, uint32_t before) {
  const uint32_t grown = now > before ? now - before : 0;
  return stored > UINT32_MAX - grown ? UINT32_MAX : stored + grown;
}

double addFigure(double stored, double now, double before) {
  const double grown = now > before ? now - before : 0;
  return stored + grown;
}

// The stored peak raised by this run's own: never the peak it loaded, which a reset
// may have cleared since.
uint32_t savedPeak(uint32_t stored, uint32_t run) {
  raisePeak(stored, run);
  return stored;
}

}  // namespace

StatisticsSettings::StatisticsSettings() = default;

void StatisticsSettings::put(const UsageStatistics& b) {
  hash.value = b.hash;
  fps.value = b.fps;
  run_time.value = b.run_time;
  cpu_time.value = b.cpu_time;
  kernel_time.value = b.kernel_time;
  memory_peak.value = b.memory_peak;
  starts.value = b.starts;
  starts_setup.value = b.starts_setup;
  starts_preview.value = b.starts_preview;
  last_nx.value = b.last_nx;
  last_ny.value = b.last_ny;
  peak_textures.value = b.peak_textures;
  peak_threads.value = b.peak_threads;
  gpu.value = std::string(b.gpu, strnlen(b.gpu, sizeof b.gpu));
  opengl.value = std::string(b.opengl, strnlen(b.opengl, sizeof b.opengl));
}

void StatisticsSettings::readInto(UsageStatistics& s) {
  group.load_all();
  s.hash = hash.value <= 0xFFFFFFu ? hash.value : 0;
  s.fps = figure(fps.value);
  s.run_time = figure(run_time.value);
  s.cpu_time = figure(cpu_time.value);
  s.kernel_time = figure(kernel_time.value);
  s.memory_peak = memory_peak.value;
  s.starts = starts.value;
  s.starts_setup = starts_setup.value;
  s.starts_preview = starts_preview.value;
  s.last_nx = last_nx.value;
  s.last_ny = last_ny.value;
  s.peak_textures = peak_textures.value;
  s.peak_threads = peak_threads.value;
  copyText(s.gpu, sizeof s.gpu, gpu.value);
  copyText(s.opengl, sizeof s.opengl, opengl.value);
}

void StatisticsSettings::load(UsageStatistics& s) {
  // A value that cannot be read keeps what the setting holds, so start from the defaults.
  put(UsageStatistics());
  s = UsageStatistics();
  readInto(s);
  loaded_ = s;
}

void StatisticsSettings::save(const UsageStatistics& s) {
  // What is stored now is the base: another instance may have saved since this one
  // loaded, or the user deleted the record to reset it. A missing value reads as 0 as it
  // does on loading, so only this run's own growth (s against b) is added.
  const UsageStatistics& b = loaded_;
  put(UsageStatistics());
  UsageStatistics now;
  readInto(now);
  // A run that showed the code set the figures of the last run, even to what it loaded.
  const bool drew = s.starts > b.starts || s.starts_preview > b.starts_preview;
  const bool saverRun = s.starts > b.starts;

  hash.value = now.hash ? now.hash : (s.hash <= 0xFFFFFFu ? s.hash : 0);
  starts.value = addCount(now.starts, s.starts, b.starts);
  starts_setup.value = addCount(now.starts_setup, s.starts_setup, b.starts_setup);
  starts_preview.value = addCount(now.starts_preview, s.starts_preview, b.starts_preview);
  run_time.value = figure(addFigure(now.run_time, figure(s.run_time), b.run_time));
  cpu_time.value = figure(addFigure(now.cpu_time, figure(s.cpu_time), b.cpu_time));
  kernel_time.value = figure(addFigure(now.kernel_time, figure(s.kernel_time), b.kernel_time));
  peak_textures.value = savedPeak(now.peak_textures, s.run_peak_textures);
  peak_threads.value = savedPeak(now.peak_threads, s.run_peak_threads);
  // Figures of the last run: this run's where it set them, otherwise what is stored.
  fps.value = drew || s.fps != b.fps ? figure(s.fps) : now.fps;
  memory_peak.value = drew || s.memory_peak != b.memory_peak ? s.memory_peak : now.memory_peak;
  last_nx.value = saverRun || s.last_nx != b.last_nx ? s.last_nx : now.last_nx;
  last_ny.value = saverRun || s.last_ny != b.last_ny ? s.last_ny : now.last_ny;
  char text[sizeof s.gpu];
  copyText(text, sizeof text, std::string(s.gpu, strnlen(s.gpu, sizeof s.gpu)));
  gpu.value = drew || std::strcmp(text, b.gpu) != 0 ? std::string(text) : std::string(now.gpu);
  copyText(text, sizeof text, std::string(s.opengl, strnlen(s.opengl, sizeof s.opengl)));
  opengl.value =
      drew || std::strcmp(text, b.opengl) != 0 ? std::string(text) : std::string(now.opengl);
  group.save_all();

  // What this run has counted so far is now in the store: a later save of this instance
  // adds only what grows after this one.
  loaded_ = s;
  loaded_.hash = hash.value;
  loaded_.fps = figure(s.fps);
  loaded_.run_time = figure(s.run_time);
  loaded_.cpu_time = figure(s.cpu_time);
  loaded_.kernel_time = figure(s.kernel_time);
}

void StatisticsSettings::resetSent(UsageStatistics& s, const UsageStatistics& sent) {
  // The store holds what this run loaded plus what other instances added since; only the
  // loaded part was sent, so only that leaves the store (a value gone meanwhile is 0).
  const UsageStatistics& b = loaded_;
  put(UsageStatistics());
  UsageStatistics now;
  readInto(now);
  auto less = [](uint32_t a, uint32_t d) { return a > d ? a - d : 0u; };
  auto lessFigure = [](double a, double d) { return a > d ? figure(a - d) : 0.0; };
  starts.value = less(now.starts, b.starts);
  starts_setup.value = less(now.starts_setup, b.starts_setup);
  starts_preview.value = less(now.starts_preview, b.starts_preview);
  run_time.value = lessFigure(now.run_time, b.run_time);
  cpu_time.value = lessFigure(now.cpu_time, b.cpu_time);
  kernel_time.value = lessFigure(now.kernel_time, b.kernel_time);
  memory_peak.value = 0;
  peak_textures.value = 0;
  peak_threads.value = 0;
  group.save_all();
  readInto(loaded_);
  loaded_.starts = loaded_.starts_setup = loaded_.starts_preview = 0;
  loaded_.run_time = loaded_.cpu_time = loaded_.kernel_time = 0;

  s.starts = less(s.starts, sent.starts);
  s.starts_setup = less(s.starts_setup, sent.starts_setup);
  s.starts_preview = less(s.starts_preview, sent.starts_preview);
  s.run_time = lessFigure(s.run_time, sent.run_time);
  s.cpu_time = lessFigure(s.cpu_time, sent.cpu_time);
  s.kernel_time = lessFigure(s.kernel_time, sent.kernel_time);
  s.memory_peak = loaded_.memory_peak = 0;
  s.peak_textures = loaded_.peak_textures = s.run_peak_textures = 0;
  s.peak_threads = loaded_.peak_threads = s.run_peak_threads = 0;
}

void addExitFigures(UsageStatistics& s, const ProcessFigures& f) {
  if (f.memory_known) s.memory_peak = uint32_t(f.peak_commit_bytes >> 20);
  if (!f.times_known) return;
  const uint64_t n = f.processors ? f.processors : 1;
  const uint64_t now = f.now / 10000u, created = f.created / 10000u;
  // A clock set back during the run would make the run time negative: it adds nothing.
  const uint64_t ran = now > created ? now - created : 0;
  s.run_time = figure(s.run_time + double(ran) * 0.001);
  s.cpu_time = figure(s.cpu_time + double((f.user / 10000u) / n) * 0.001);
  s.kernel_time = figure(s.kernel_time + double((f.kernel / 10000u) / n) * 0.001);
}
