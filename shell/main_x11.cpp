// Program entry of korvexpellory, the native Linux saver: the command line, the settings
// commands (import, export, presets), the run in its window and the exit with its figures.
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/eval.h"
#include "render/buffer.h"
#include "settings/config.h"
#include "settings/file_store.h"
#include "settings/presets.h"
#include "shell/resstring.h"
#include "shell/xoptions.h"
#include "sound/sound_linux.h"
#include "shell/saver_x11.h"
#include "shell/wiring_x11.h"
#include "stats/statistics_file.h"
#include "sys/sys.h"
#include "sys/testlog.h"
#include "kp_version.h"

#include <X11/Xlib.h>

namespace {

// Set by the signal handler: a framework ends its saver with SIGTERM, and the run still
// saves its statistics on the way out. A handler can reach nothing but a global.
volatile sig_atomic_t StopRequested = 0;

void onStopSignal(int) { StopRequested = 1; }

void installSignals() {
  struct sigaction sa = {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

// A window that disappears under us (the framework closed it) is the end of the run, not
// of the process: the error is noted and the loop ends normally.
int onXError(Display*, XErrorEvent* e) {
  testlog::line("x error code=%d request=%d", int(e->error_code), int(e->request_code));
  if (e->error_code == BadWindow || e->error_code == BadDrawable) StopRequested = 1;
  return 0;
}

const char* modeName(NativeMode m) {
  switch (m) {
    case NativeMode::FullScreen: return "saver";
    case NativeMode::WindowId: return "window-id";
    case NativeMode::Root: return "root";
    case NativeMode::Window: return "window";
    default: return "command";
  }
}

// Settings files that could not be read: the user hears why, and the defaults are used.
void reportSettingsProblems(const FileStore& store) {
  for (const std::string& p : store.problems())
    std::fprintf(stderr, "korvexpellory: settings file %s; the default settings are used\n", p.c_str());
}

// A settings file in the right format whose record the saver cannot run with (fewer than
// 8 columns, a speed of 0) is replaced by the defaults on loading; say so first.
void reportUnusableSettings(FileStore& store) {
  ConfigRecord c = kDefaultConfig;
  if (store.read(kMainKey, nullptr, &c, kConfigSize).status != ReadStatus::kOk) return;
  if (!configIsValid(c))
    std::fprintf(stderr, "korvexpellory: %s holds settings the saver cannot use (columns, rows or speed); "
                 "the default settings are used\n", store.pathOf(kMainKey, nullptr).c_str());
}

// The terminal's side of an import: messages on stderr, the file's own name as the
// preset's (or --preset NAME), and files of another version taken with a note.
class TerminalPrompts : public PresetPrompts {
 public:
  explicit TerminalPrompts(const char* name) : name_(name) {}
  void error(unsigned id) override { std::fprintf(stderr, "korvexpellory: %s\n", loadResString(id)); }
  bool acceptVersion(float file, float program) override {
    std::fprintf(stderr, "korvexpellory: the preset was saved by version %.2f; this is %.2f; imported anyway\n",
                 double(file), double(program));
    return true;
  }
  bool acceptLongerBody(uint32_t) override {
    std::fprintf(stderr, "korvexpellory: the preset is longer than this version's settings; its first %u bytes are used\n",
                 unsigned(kConfigSize));
    return true;
  }
  bool chooseName(const char* proposed, char* name) override {
    const char* chosen = name_ ? name_ : proposed;
    if (!chosen || !*chosen || std::strlen(chosen) > kPresetNameMax) return false;
    std::snprintf(name, kPresetNameSize, "%s", chosen);
    std::printf("imported as preset \"%s\"\n", name);
    return true;
  }

 private:
  const char* name_;
};

int runImport(FileStore& store, const NativeOptions& o) {
  TerminalPrompts prompts(o.presetName);
  return import_preset_file(store, prompts, o.filePath) ? 0 : 1;
}

int runExport(FileStore& store, const NativeOptions& o) {
  if (o.presetName) {
    switch (exportPreset(store, o.presetName, o.filePath)) {
      case ExportResult::kWritten: return 0;
      case ExportResult::kNoPreset:
        std::fprintf(stderr, "korvexpellory: there is no preset named \"%s\"\n", o.presetName);
        return 1;
      default:
        std::fprintf(stderr, "korvexpellory: %s\n", loadResString(kTextCannotWrite));
        return 1;
    }
  }
  // The current settings, as the Windows saver's export of its settings writes them.
  uint8_t header[kPresetHeaderSize];
  makePresetHeader(kConfigSize, header);
  std::FILE* f = std::fopen(o.filePath, "wb");
  bool ok = f && std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(&Config, 1, kConfigSize, f) == kConfigSize;
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    if (f) std::remove(o.filePath);
    std::fprintf(stderr, "korvexpellory: %s: %s\n", o.filePath, loadResString(kTextCannotWrite));
    return 1;
  }
  return 0;
}

int listPresets(FileStore& store) {
  list_presets(store, [](void*, const char* name) { std::printf("%s\n", name); }, nullptr);
  return 0;
}

// The preset the run starts from (not stored): false when there is none by that name.
bool usePreset(FileStore& store, const char* name) {
  switch (activatePreset(store, name, Config)) {
    case ActivateResult::kActivated: return true;
    case ActivateResult::kMissing:
      std::fprintf(stderr, "korvexpellory: there is no preset named \"%s\" (see --list-presets)\n", name);
      return false;
    default:
      std::fprintf(stderr, "korvexpellory: the preset \"%s\" is damaged; the default settings are used\n", name);
      return true;
  }
}

uint64_t hundredNs(const timeval& t) { return uint64_t(t.tv_sec) * 10000000u + uint64_t(t.tv_usec) * 10u; }

// Peak resident memory, from the kernel's own figure for the process.
bool peakMemory(uint64_t* bytes) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long kb = 0;
    if (std::sscanf(line, "VmHWM: %lu kB", &kb) == 1) {
      *bytes = uint64_t(kb) * 1024u;
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

void addFigures(const timeval& started) {
  ProcessFigures figures;
  figures.memory_known = peakMemory(&figures.peak_commit_bytes);
  rusage ru = {};
  timeval now = {};
  if (getrusage(RUSAGE_SELF, &ru) == 0 && gettimeofday(&now, nullptr) == 0) {
    figures.times_known = true;
    figures.created = hundredNs(started);
    figures.now = hundredNs(now);
    figures.user = hundredNs(ru.ru_utime);
    figures.kernel = hundredNs(ru.ru_stime);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    figures.processors = n > 0 ? uint32_t(n) : 1;
  }
  addExitFigures(Statistics, figures);
}

// The installation identifier, from the machine's own id (systemd's /etc/machine-id):
// folded to 24 bits the same way as the network address is on Windows.
void setIdentifier() {
  if (Statistics.hash != 0) return;
  std::FILE* f = std::fopen("/etc/machine-id", "r");
  if (!f) return;
  char hex[33] = {};
  const bool ok = std::fscanf(f, "%32s", hex) == 1 && std::strlen(hex) == 32;
  std::fclose(f);
  if (!ok) return;
  uint8_t data4[8] = {};
  for (int i = 0; i < 8; ++i) {
    unsigned byte = 0;
    if (std::sscanf(hex + 16 + 2 * i, "%2x", &byte) != 1) return;
    data4[i] = uint8_t(byte);
  }
  Statistics.hash = identifierFromUuid(data4);
}

int runSaver(const NativeOptions& o, const std::string& folder) {
  X11Saver s;
  s.startTick = sys::tickMs();
  s.mode = o.mode;
  s.window = Window(o.windowId);
  // The renderer's helper thread draws through the same connection.
  XInitThreads();
  s.display = XOpenDisplay(o.displayName);
  if (!s.display) {
    std::fprintf(stderr, "korvexpellory: cannot open the X display %s\n",
                 o.displayName ? o.displayName : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY is not set)"));
    return 1;
  }
  XSetErrorHandler(onXError);
  s.screen = DefaultScreen(s.display);
  FileStatistics stats(folder.empty() ? std::string() : folder + "/statistics");
  stats.load(Statistics);
  setIdentifier();
  testlog::line("identifier=%06x", unsigned(Statistics.hash));
  timeval started = {};
  gettimeofday(&started, nullptr);

  buildMonitors(s);
  buildBuffers(*s.monitors);
  initEngineAndEffects();
  testlog::line("engine-ready ms=%u", unsigned(sys::tickMs() - s.startTick));
  int code = 0;
  if (!openSaverWindow(s) || !startRenderer(s)) {
    code = 1;
  } else {
    testlog::line("window %s id=0x%lx w=%d h=%d", modeName(s.mode), s.window, s.width, s.height);
    testlog::line("window-ready ms=%u", unsigned(sys::tickMs() - s.startTick));
    Statistics.starts += 1;
    Statistics.last_nx = uint32_t(Config.columns);
    Statistics.last_ny = uint32_t(Config.rows);
    startSound();
    // "Reduced hardware use" gives way to every other program, as the idle priority does
    // on Windows.
    if (LocalConfig.reduce_hw_usage) setpriority(PRIO_PROCESS, 0, 19);
    while (!s.closing) {
      if (StopRequested) {
        testlog::line("close signal");
        break;
      }
      handleEvents(s);
      if (s.closing || StopRequested) continue;
      frameStep(s);
    }
    stopSound();
  }
  stopRenderer(s);
  const unsigned long long frames = s.loop ? s.loop->frames() : 0;
  closeSaverWindow(s);
  XCloseDisplay(s.display);
  addFigures(started);
  if (!folder.empty()) stats.save(Statistics);
  testlog::line("exit code=%d frames=%llu", code, frames);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  testlog::init();
  installWiring();
  installSignals();
  const NativeOptions o = parseNativeOptions(argc - 1, argv + 1, [](const char* n) -> const char* {
    return std::getenv(n);
  });
  testlog::line("start mode=%s", modeName(o.mode));
  switch (o.mode) {
    case NativeMode::Invalid:
      std::fprintf(stderr, "korvexpellory: %s\n", o.error);
      testlog::line("exit code=2 invalid");
      return 2;
    case NativeMode::Help: {
      char usage[8192];
      formatUsage(usage, sizeof usage);
      std::fputs(usage, stdout);
      return 0;
    }
    case NativeMode::Version:
      std::printf("korvexpellory %s\n", KP_VERSION_TEXT);
      return 0;
    default:
      break;
  }
  const std::string folder = configFolder([](const char* n) -> const char* { return std::getenv(n); });
  if (folder.empty())
    std::fprintf(stderr, "korvexpellory: neither XDG_CONFIG_HOME nor HOME is set; settings are not kept\n");
  FileStore store(folder);
  reportUnusableSettings(store);
  load_config(store);
  reportSettingsProblems(store);

  int code = 0;
  switch (o.mode) {
    case NativeMode::Import: code = runImport(store, o); break;
    case NativeMode::Export: code = runExport(store, o); break;
    case NativeMode::ListPresets: code = listPresets(store); break;
    default:
      if (o.presetName && !usePreset(store, o.presetName)) {
        code = 1;
        break;
      }
      applyOverrides(o, Config, LocalConfig);
      if (o.showCounters) LocalConfig.show_fps = 1;
      code = runSaver(o, folder);
      break;
  }
  if (o.mode == NativeMode::Import || o.mode == NativeMode::Export || o.mode == NativeMode::ListPresets)
    testlog::line("exit code=%d", code);
  testlog::close();
  return code;
}
