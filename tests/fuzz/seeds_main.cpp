// Writes the generated seeds of the harnesses whose inputs are records this program makes
// (settings, preset files, statistics, run shapes, command lines) into a corpus folder:
//   fuzz_seeds <tests/fuzz/corpus>
// Real samples (images, EDID blocks) are copied into the corpus as they are.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/presets.h"
#include "stats/statistics.h"
#include "tests/unit/bexlund/memory_store.h"

namespace {

using Blob = std::vector<uint8_t>;
// Corpus folder from the command line; main sets it before the first save, and each harness gets
// its own subfolder under it.
std::string Root;

// Appends raw bytes in host byte order; the harnesses read numbers low byte first, so the seeds
// line up with them on little-endian hosts.
void put(Blob& b, const void* p, size_t n) {
  const auto* c = static_cast<const uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}
void putU16(Blob& b, uint16_t v) { put(b, &v, 2); }

// The result of mkdir is ignored, so an existing folder is fine; any real failure shows up when
// fopen fails. An empty blob still writes an empty file.
bool save(const char* harness, const char* name, const Blob& b) {
  const std::string dir = Root + "/" + harness;
  mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// Copies exactly n bytes, so embedded NUL separators survive where strlen would stop.
Blob text(const char* s, size_t n) { return Blob(s, s + n); }

// The header comes from makePresetHeader; the version float is then written over bytes 38 to 41.
// Only the first min(length, kConfigSize) body bytes come from the record and the rest stay zero,
// so presetFile(400, ...) holds a cut record and a length above kConfigSize gets a zero tail.
Blob presetFile(uint32_t length, float version, const ConfigRecord& c) {
  uint8_t header[kPresetHeaderSize];
  makePresetHeader(length, header);
  std::memcpy(header + 38, &version, 4);
  Blob b(header, header + sizeof header);
  Blob body(length, 0);
  if (length) std::memcpy(body.data(), &c, length < kConfigSize ? length : kConfigSize);
  put(b, body.data(), body.size());
  return b;
}

// Layout: one `how` byte, then a 16-bit length and that many bytes of kDefaultConfig, then the
// same for kDefaultLocalConfig. The lengths must not exceed the records' sizes, because put reads
// straight from them.
Blob configValues(uint8_t how, uint16_t mainLength, uint16_t localLength) {
  Blob b{how};
  putU16(b, mainLength);
  put(b, &kDefaultConfig, mainLength);
  putU16(b, localLength);
  put(b, &kDefaultLocalConfig, localLength);
  return b;
}

// Fields follow the order the engine harness reads them. That harness drops the top bit of each
// seed and maps outputs to 1 + outputs % 3, so 0 gives one output and 2 gives three. Bit (frame %
// 8) of stalls marks a stall frame: 0x5a stalls frames 1, 3, 4 and 6. The default keyEffect of 255
// presses nothing.
Blob engineRun(uint16_t ij, uint16_t kl, uint8_t outputs, uint8_t stalls, const ConfigRecord& c,
               uint8_t keyEffect = 255, uint8_t keyFrame = 0) {
  Blob b;
  putU16(b, ij);
  putU16(b, kl);
  b.push_back(outputs);
  b.push_back(stalls);
  b.push_back(keyEffect);
  b.push_back(keyFrame);
  put(b, &c, kConfigSize);
  return b;
}

// A small PCM WAV file: a ramp of `frames` frames, with a LIST chunk before the data when
// asked (players and editors write one).
Blob wavFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames, bool list) {
  // Bytes per frame, for example 2 channels at 16 bits gives 4.
  const uint16_t align = uint16_t(channels * bits / 8);
  Blob data;
  // An 8-bit ramp wraps at 256; a 16-bit ramp keeps only the low 16 bits of i * 997.
  for (uint32_t i = 0; i < frames * channels; ++i) {
    if (bits == 8) data.push_back(uint8_t(i * 7));
    else putU16(data, uint16_t(int16_t(i * 997)));
  }
  Blob b;
  put(b, "RIFF", 4);
  Blob body;
  put(body, "WAVE", 4);
  put(body, "fmt ", 4);
  // A 16-byte fmt chunk with format tag 1, which is plain PCM.
  const uint32_t fmtLen = 16;
  put(body, &fmtLen, 4);
  putU16(body, 1);
  putU16(body, channels);
  put(body, &rate, 4);
  const uint32_t bytesPerSecond = rate * align;
  put(body, &bytesPerSecond, 4);
  putU16(body, align);
  putU16(body, bits);
  if (list) {
    put(body, "LIST", 4);
    const uint32_t n = 5;  // odd: the chunk is padded to an even size
    put(body, &n, 4);
    put(body, "INFOx\0", 6);
  }
  put(body, "data", 4);
  const uint32_t dataLen = uint32_t(data.size());
  put(body, &dataLen, 4);
  put(body, data.data(), data.size());
  // An odd data length gets one pad byte. dataLen does not count it, but the RIFF size does.
  if (dataLen & 1) body.push_back(0);
  // The RIFF size counts everything after its own field, starting with "WAVE".
  const uint32_t riffLen = uint32_t(body.size());
  put(b, &riffLen, 4);
  put(b, body.data(), body.size());
  return b;
}

struct MemoryStatistics : StatisticsSettings {
  MemoryBexStore store{group};
};

// A record as a run leaves it, in the harness's layout: per value its kind, length, bytes.
Blob statisticsRecord() {
  MemoryStatistics a;
  UsageStatistics s;
  a.load(s);
  s.hash = 0x12AB34;
  s.fps = 59.94;
  s.run_time = 3600.25;
  s.cpu_time = 12.5;
  s.kernel_time = 0.75;
  s.memory_peak = 150;
  s.starts = 12;
  s.starts_setup = 3;
  s.starts_preview = 40;
  s.last_nx = 160;
  s.last_ny = 42;
  s.peak_textures = 310;
  s.peak_threads = 7;
  std::strcpy(s.gpu, "llvmpipe (LLVM 15.0.6, 256 bits)");
  std::strcpy(s.opengl, "4.5 (Compatibility Profile) Mesa 22.3.6");
  a.save(s);
  const char16_t* names[] = {u"hash",         u"fps",           u"run time",
                             u"cpu time",     u"kernel time",   u"memory peak",
                             u"starts",       u"starts setup",  u"starts preview",
                             u"last nx",      u"last ny",       u"peak textures",
                             u"peak threads", u"GPU",           u"OpenGL"};
  Blob b;
  for (const char16_t* n : names) {
    const auto* v = a.store.get(n);
    if (!v || v->bytes.size() > 255) {
      b.push_back(4);
      continue;
    }
    b.push_back(uint8_t(v->kind));
    b.push_back(uint8_t(v->bytes.size()));
    put(b, v->bytes.data(), v->bytes.size());
  }
  return b;
}

}  // namespace

// Exits with 2 on wrong usage and with 1 if any seed failed. Because of the &= accumulation it
// keeps writing the remaining seeds after a failure.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
    return 2;
  }
  Root = argv[1];
  bool ok = true;

  ok &= save("config", "defaults", configValues(0x00, kConfigSize, kLocalConfigSize));
  ok &= save("config", "older_short", configValues(0x00, 300, 40));
  ok &= save("config", "text_values", configValues(0x05, kConfigSize, kLocalConfigSize));
  // Both lengths are 0, so no record bytes follow the `how` byte.
  ok &= save("config", "missing_keys", configValues(0x0e, 0, 0));

  ConfigRecord c = kDefaultConfig;
  ok &= save("presets", "current.kvp", presetFile(kConfigSize, kProgramVersion, c));
  ok &= save("presets", "older_version.kvp", presetFile(400, 0.5f, c));
  ok &= save("presets", "later_longer.kvp", presetFile(900, 0.7f, c));
  ok &= save("presets", "empty_body.kvp", presetFile(0, kProgramVersion, c));
  // From here c keeps the big grid and text, and the big_grid_pattern engine seed below reuses it
  // before c is reset.
  c.columns = 300;
  c.rows = 120;
  c.keep_pattern = 1;
  std::strcpy(c.text_line1, "WAKE UP");
  ok &= save("presets", "big_grid.kvp", presetFile(kConfigSize, kProgramVersion, c));

  ok &= save("engine", "defaults", engineRun(7, 21, 1, 0, kDefaultConfig));
  ok &= save("engine", "three_outputs_stalls", engineRun(1802, 9373, 2, 0x5a, kDefaultConfig, 0, 2));
  ok &= save("engine", "big_grid_pattern", engineRun(11, 333, 1, 0x81, c, 1, 1));
  // An outputs byte of 0 still gives one output, and stalls of 0 means every frame is ordinary.
  ok &= save("engine", "still_burst", engineRun(5, 6, 0, 0, kDefaultConfig, 2, 0));
  ok &= save("engine", "trace_burst", engineRun(8, 9, 1, 0x10, kDefaultConfig, 3, 3));
  ok &= save("engine", "small_bursts", engineRun(10, 12, 0, 0x22, kDefaultConfig, 4, 1));
  ok &= save("engine", "drops", engineRun(13, 14, 2, 0, kDefaultConfig, 5, 0));
  c = kDefaultConfig;
  c.text_enabled = 1;
  c.text_interval = 0;
  std::strcpy(c.text_line1, "THE RAIN");
  std::strcpy(c.text_line2, "KNOWS");
  std::strcpy(c.text_line3, "YOUR NAME");
  // keyEffect 10 starts the text's lines at once, at frame 0.
  ok &= save("engine", "text_three_lines", engineRun(15, 16, 0, 0x44, c, 10, 0));
  c = kDefaultConfig;
  c.speed = 50.0f;
  c.rows = 6;
  c.columns = 8;
  c.stream_length = 40;
  c.release_shift = 0;
  c.jumpin_start = 1;
  ok &= save("engine", "tiny_fast", engineRun(3, 4, 2, 0xff, c, 0, 0));

  ok &= save("statistics", "after_a_run", statisticsRecord());
  // Fifteen bytes of 4 mark every value as not stored.
  ok &= save("statistics", "nothing_stored", Blob(15, 4));

  // Arguments separated by NUL bytes, the program path first.
#define KP_ARGS(x) std::string(x, sizeof(x) - 1)
  // sizeof - 1 keeps the embedded NULs and drops the literal's final one. "/p\0" and "5678" are
  // split so that the octal escape \0 does not swallow the following digits.
  const std::string saver[] = {
      KP_ARGS("C:\\Windows\\TheKorvexPellory.scr\0/s"),
      KP_ARGS("C:\\x\\TheKorvexPellory.scr\0/c:1234"),
      KP_ARGS("TheKorvexPellory.scr\0/p\0" "5678"),
      KP_ARGS("TheKorvexPellory.scr\0-i\0Night.kvp"),
      KP_ARGS("TheKorvexPellory.scr\0/i:C:\\Night.kvp"),
      KP_ARGS("TheKorvexPellory.exe"),
      KP_ARGS("TheKorvexPellory.scr\0c:99\0extra"),
      KP_ARGS("TheKorvexPellory.scr\0Save")};
#undef KP_ARGS
  for (size_t i = 0; i < sizeof saver / sizeof saver[0]; ++i)
    ok &= save("cmdline_saver", ("seed" + std::to_string(i)).c_str(),
               text(saver[i].data(), saver[i].size()));

  // Glimmora command lines are single strings without NULs, so strlen gives their length.
  const char* glimmora[] = {"\"C:\\Windows\\Glimmora.scr\" /p 1234", "Glimmora.exe",
                            "g.scr /sm", "g.scr /c:99", "\"g.scr\" /u", "g.scr /l:scrprev",
                            "g.scr -c", "g.scr /s"};
  for (size_t i = 0; i < sizeof glimmora / sizeof glimmora[0]; ++i)
    ok &= save("cmdline_glimmora", ("seed" + std::to_string(i)).c_str(),
               text(glimmora[i], std::strlen(glimmora[i])));

  ok &= save("wav", "mono8_8k.wav", wavFile(1, 8000, 8, 64, false));
  ok &= save("wav", "stereo16_44k.wav", wavFile(2, 44100, 16, 48, true));
  ok &= save("wav", "mono16_22k_odd.wav", wavFile(1, 22050, 16, 33, true));

  if (!ok) std::fprintf(stderr, "fuzz_seeds: could not write every seed under %s\n", argv[1]);
  return ok ? 0 : 1;
}
