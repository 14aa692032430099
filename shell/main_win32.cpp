// Program entry of TheKorvexPellory.scr: start-up, the run mode from the command line, the
// set-up of each mode, the one message loop and the exit sequence with its figures.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <rpc.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "effects/modules.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "stats/statistics.h"
#include "render/buffer.h"
#include "resources/resource.h"
#include "settings/config.h"
#include "setup/controls_win32.h"
#include "setup/presetdialogs.h"
#include "setup/setupdpi_win32.h"
#include "setup/setupwindow_win32.h"
#include "shell/cmdline.h"
#include "display/desktopfade_win32.h"
#include "display/displaymodes_win32.h"
#include "shell/resstring.h"
#include "shell/saver_win32.h"
#include "shell/wiring_win32.h"
#include "sys/testlog.h"

namespace {

// Wide class names: the window procedures hand everything else to DefWindowProcW.
const wchar_t kSaverClass[] = L"The Korvex Pellory Screensaver";
const wchar_t kPreviewClass[] = L"Preview";
const wchar_t kSetupClass[] = L"The Korvex Pellory - Setup";
const char kCaption[] = "The Korvex Pellory Screensaver";

bool registerClasses(HINSTANCE instance) {
  HICON icon = LoadIconW(instance, L"A");
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const struct {
    const wchar_t* name;
    WNDPROC proc;
    UINT style;
  } classes[] = {
      {kSaverClass, mainWindowProc, CS_OWNDC | CS_DBLCLKS},
      {kPreviewClass, previewWindowProc, CS_OWNDC | CS_DBLCLKS},
      {kSetupClass, setupWindowProc, CS_DBLCLKS},
  };
  for (const auto& c : classes) {
    WNDCLASSW wc = {};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = arrow;
    wc.hbrBackground = black;
    wc.lpszClassName = c.name;
    if (!RegisterClassW(&wc)) return false;
  }
  return registerControlClasses(instance);
}

void setDpiAwareness() {
  if (HMODULE shcore = LoadLibraryA("SHCORE")) {
    using Fn = HRESULT(WINAPI*)(int);
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (fn) fn(2);  // per-monitor aware
  }
}

// `found` points at the flag that says a player was seen.
BOOL CALLBACK findMediaPlayer(HWND w, LPARAM found) {
  char title[2048];
  int n = GetWindowTextA(w, title, sizeof title);
  const char needle[] = "media player";
  for (int i = 0; i + 12 <= n; ++i) {
    if (_strnicmp(title + i, needle, 12) == 0) {
      *reinterpret_cast<bool*>(found) = true;
      return FALSE;
    }
  }
  return TRUE;
}

void setIdentifier() {
  if (Statistics.hash != 0) return;
  UUID uuid;
  // Only a UUID built from a real network address identifies the machine; the local-only
  // and no-address statuses leave the identifier unset so the next start tries again.
  if (UuidCreateSequential(&uuid) == RPC_S_OK) Statistics.hash = identifierFromUuid(uuid.Data4);
}

void copyGlString(char* out, size_t size, GLenum name) {
  const char* s = reinterpret_cast<const char*>(glGetString(name));
  std::snprintf(out, size, "%s", s ? s : "");
}

void buildBuffers(const MonitorTable& monitors) {
  MonitorCount = monitors.count;
  for (int i = 0; i < monitors.count; ++i) {
    Buffers[i] = new Buffer(monitors.sizes[i].columns, monitors.sizes[i].rows);
    testlog::line("buffer %d columns=%d rows=%d rect=%d,%d,%d,%d", i, monitors.sizes[i].columns,
                  monitors.sizes[i].rows, monitors.rects[i].left, monitors.rects[i].top,
                  monitors.rects[i].right, monitors.rects[i].bottom);
  }
}

void initEngineAndEffects() {
  int ij = 0, kl = 0;
  if (testlog::seed(&ij, &kl)) {
    initEvaluatorSeeded(ij, kl);
  } else {
    InitEvaluator();
  }
  resetEffects();
  for (auto init : kModuleInitialisers) init();
}

// A film is playing: restart the system's idle timer instead of covering it. True when
// the saver stands aside.
bool yieldToMediaPlayer() {
  if (!LocalConfig.detect_media_player) return false;
  bool playing = false;
  EnumWindows(findMediaPlayer, reinterpret_cast<LPARAM>(&playing));
  if (!playing) return false;
  UINT timeout = 0;
  if (!SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0)) timeout = 60;
  SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, timeout, nullptr, 0);
  testlog::line("media player running");
  return true;
}

// The screen mode chosen in the setup, on a single monitor only.
void applyScreenMode(SaverApp& app) {
  const int counted = countMonitors();
  if (counted == 1 && LocalConfig.screen_width && LocalConfig.screen_height && app.displayModes) {
    app.displayModes->setMode(int(LocalConfig.screen_width), int(LocalConfig.screen_height),
                          int(LocalConfig.screen_bits), int(LocalConfig.screen_frequency));
  }
}

void buildSaverMonitors(MonitorTable& monitors) {
  buildMonitorTable(monitors);
  SizeGrids(monitors, Config.columns, Config.rows);
  testlog::line("monitors count=%d multi=%d desktop=%d,%d,%d,%d", monitors.count,
                int(monitors.multi_display), monitors.virtual_desktop.left,
                monitors.virtual_desktop.top, monitors.virtual_desktop.right,
                monitors.virtual_desktop.bottom);
}

// The start the full-screen run and the preview share once the monitor table is built:
// the grids, the engine and effects, then the window over `area` (its creation makes the
// GL context and the renderer). False when the window could not be made.
bool startRun(SaverApp& app, DWORD exStyle, const wchar_t* windowClass, DWORD style,
              const KpRect& area, HWND parent) {
  buildBuffers(app.monitors);
  initEngineAndEffects();
  testlog::line("engine-ready ms=%u", unsigned(GetTickCount() - app.startTick));
  app.mainWindow = CreateWindowExW(exStyle, windowClass, windowClass, style, area.left, area.top,
                                   area.right - area.left, area.bottom - area.top, parent,
                                   nullptr, app.instance, &app);
  if (!app.mainWindow) return false;
  copyGlString(Statistics.gpu, sizeof Statistics.gpu, GL_RENDERER);
  copyGlString(Statistics.opengl, sizeof Statistics.opengl, GL_VERSION);
  return true;
}

void lowerPriorityIfAsked() {
  if (LocalConfig.reduce_hw_usage) SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
}

// Over several monitors the desktop fades out behind the saver.
void fadeDesktop(SaverApp& app) {
  const KpRect& desktop = app.monitors.virtual_desktop;
  if (!LocalConfig.fade_out || !app.monitors.multi_display) return;
  RECT r = {desktop.left, desktop.top, desktop.right, desktop.bottom};
  if (RegisterFadeClass(app.instance))
    app.fadeWindow = RunDesktopFade(app.instance, r, app.mainWindow);
  testlog::line("fade window=%d", app.fadeWindow ? 1 : 0);
  testlog::line("fade-done ms=%u", unsigned(GetTickCount() - app.startTick));
}

// True when another program's window came to the front after `before` was: the saver's
// window is still hidden then, and a hidden window is not always told that it lost the
// foreground (Wine does not tell it).
bool foregroundTakenSince(HWND before) {
  HWND now = GetForegroundWindow();
  if (!now || now == before) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(now, &process);
  return process != GetCurrentProcessId();
}

void runSaver(SaverApp& app) {
  const HWND foregroundAtStart = GetForegroundWindow();
  setDpiAwareness();
  if (yieldToMediaPlayer()) return;
  applyScreenMode(app);
  buildSaverMonitors(app.monitors);
  // The popup covers the virtual desktop (the primary screen when there is no layout).
  const KpRect desktop = app.monitors.virtual_desktop;
  app.screenWidth = desktop.right - desktop.left;
  app.screenHeight = desktop.bottom - desktop.top;
  if (!startRun(app, LocalConfig.always_on_top ? WS_EX_TOPMOST : 0, kSaverClass, WS_POPUP,
                desktop, nullptr)) {
    testlog::line("window failed");
    return;
  }
  testlog::line("window popup x=%d y=%d w=%d h=%d", desktop.left, desktop.top, app.screenWidth,
                app.screenHeight);
  testlog::line("window-ready ms=%u", unsigned(GetTickCount() - app.startTick));
  Statistics.starts += 1;
  Statistics.last_nx = uint32_t(Config.columns);
  Statistics.last_ny = uint32_t(Config.rows);
  if (foregroundTakenSince(foregroundAtStart)) {
    // Making the window took a while (the GL context): a window that came up meanwhile is
    // what the user should see, so the run ends as on a lost activation.
    testlog::line("close activation lost");
    PostMessageW(app.mainWindow, WM_CLOSE, 0, 0);
    return;
  }
  fadeDesktop(app);
  // A click, a key or another window taking the foreground during the fade has already
  // closed the window; its quit is waiting for the message loop.
  if (!IsWindow(app.mainWindow)) {
    testlog::line("closed during start");
    return;
  }
  ShowWindow(app.mainWindow, SW_SHOW);
  startSound(app.mainWindow);
  ShowCursor(FALSE);
  app.cursorHidden = true;
  lowerPriorityIfAsked();
}

void runPreview(SaverApp& app, HWND host) {
  setDpiAwareness();
  // The small preview gets the plain look whatever the settings say (not stored).
  Config.char_blur_level = 0;
  Config.char_englow = 1.0f;
  Config.motion_blur_depth = 0;
  RECT hr = {0, 0, 0, 0};
  if (host) GetWindowRect(host, &hr);
  const KpRect area = {0, 0, hr.right - hr.left, hr.bottom - hr.top};
  SingleMonitorTable(app.monitors, area);
  SizeGrids(app.monitors, Config.columns, Config.rows);
  app.screenWidth = area.right;
  app.screenHeight = area.bottom;
  Statistics.starts_preview += 1;
  if (!startRun(app, 0, kPreviewClass, WS_CHILD | WS_VISIBLE, area, host)) {
    testlog::line("preview failed host=%llu", static_cast<unsigned long long>(uintptr_t(host)));
    return;
  }
  testlog::line("window preview w=%d h=%d", area.right, area.bottom);
  startSound(app.mainWindow);
  lowerPriorityIfAsked();
}

void runSetup(SaverApp& app, uint64_t asker) {
  enableSetupDpiAwareness();  // before anything measures the screen
  countMonitors();
  if (asker) app.setupParent = GetParent(reinterpret_cast<HWND>(uintptr_t(asker)));
  if (app.setupParent) EnableWindow(app.setupParent, FALSE);
  testlog::line("setup parent=%llu", static_cast<unsigned long long>(uintptr_t(app.setupParent)));
  Statistics.starts_setup += 1;
  setSetupModeTable(app.displayModes.get());
  // Scaled to the dpi of the monitor it opens on, inside that monitor's work area.
  const RECT place = setupWindowRect(app.setupParent, nullptr);
  app.setupWindow = CreateWindowExW(0, kSetupClass, kSetupClass,
                                    WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                                    place.left, place.top, place.right - place.left,
                                    place.bottom - place.top, app.setupParent, nullptr,
                                    app.instance, nullptr);
  if (!app.setupWindow) return;
  startSound(app.setupWindow);
  ShowWindow(app.setupWindow, SW_SHOW);
  // The first page with all its controls on screen before the loop starts.
  RedrawWindow(app.setupWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  testlog::line("setup painted ms=%u", unsigned(GetTickCount() - app.startTick));
}

int runImport(const char* path) {
  if (!path || !*path) {
    MessageBoxA(nullptr, loadResString(IDS_PRESET_NO_FILE), kCaption, MB_OK | MB_ICONERROR);
    return 1;
  }
  return import_preset_file(nullptr, path) ? 0 : 1;
}

void closeFadeWindow(SaverApp& app) {
  if (!app.fadeWindow) return;
  DestroyWindow(app.fadeWindow);
  app.fadeWindow = nullptr;
}

void messageLoop(SaverApp& app) {
  if (!app.mainWindow && !app.setupWindow) return;
  if (app.mainWindow) SetFocus(app.mainWindow);
  for (;;) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Only the end of the main or setup window posts quit, whenever it comes.
      if (msg.message == WM_QUIT) break;
      if (app.setupWindow && setupPreTranslate(app.setupWindow, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    if (app.mainWindow) {
      frameStep(app);
      closeFadeWindow(app);
    } else {
      WaitMessage();
    }
  }
  // Closed before its first frame: the black fade window goes with it.
  closeFadeWindow(app);
}

uint64_t fileTime(const FILETIME& f) {
  return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

// Memory and processor time of the whole run, for the usage statistics.
ProcessFigures processFigures() {
  ProcessFigures figures;
  PROCESS_MEMORY_COUNTERS pmc;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    figures.memory_known = true;
    figures.peak_commit_bytes = pmc.PeakPagefileUsage;
  }
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    figures.times_known = true;
    figures.created = fileTime(created);
    figures.now = fileTime(now);
    figures.user = fileTime(user);
    figures.kernel = fileTime(kernel);
    figures.processors = si.dwNumberOfProcessors;
  }
  return figures;
}

void exitSequence(SaverApp& app) {
  addExitFigures(Statistics, processFigures());
  registryStatistics()->save(Statistics);
  if (app.setupParent) {
    EnableWindow(app.setupParent, TRUE);
    SetForegroundWindow(app.setupParent);
    SetActiveWindow(app.setupParent);
    BringWindowToTop(app.setupParent);
  }
  if (app.displayModes) app.displayModes->restore();
  stopSound();
  if (app.cursorHidden) ShowCursor(TRUE);
  app.displayModes.reset();
}

const char* modeName(RunMode m) {
  switch (m) {
    case RunMode::Saver: return "saver";
    case RunMode::Setup: return "setup";
    case RunMode::Preview: return "preview";
    case RunMode::Import: return "import";
    default: return "invalid";
  }
}

CommandLine readCommandLine() {
  char path[256] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  const int argc = __argc > 0 ? __argc - 1 : 0;
  const char* const* args = __argc > 0 ? __argv + 1 : nullptr;
  return parseCommandLine(path, argc, args);
}

// The run mode's set-up, message loop and end; the exit code.
int run(SaverApp& app) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, 0x4FF};
  InitCommonControlsEx(&icc);
  app.displayModes = std::make_unique<DisplayModeList>();
  if (!registerClasses(app.instance)) {
    testlog::line("exit code=0 classes");
    return 0;
  }
  load_config();
  registryStatistics()->load(Statistics);
  setIdentifier();

  const CommandLine cl = readCommandLine();
  testlog::line("start mode=%s tick=%u", modeName(cl.mode), unsigned(app.startTick));
  testlog::line("identifier=%06x", unsigned(Statistics.hash));

  int code = 0;
  switch (cl.mode) {
    case RunMode::Invalid:
      MessageBoxA(nullptr, loadResString(IDS_INVALID_OPTION), kCaption, MB_OK | MB_ICONINFORMATION);
      testlog::line("exit code=0 invalid");
      return 0;
    case RunMode::Import:
      code = runImport(cl.presetPath);
      testlog::line("exit code=%d", code);
      return code;
    case RunMode::Saver:
      runSaver(app);
      break;
    case RunMode::Preview:
      runPreview(app, reinterpret_cast<HWND>(uintptr_t(cl.previewWindow)));
      break;
    case RunMode::Setup:
      runSetup(app, cl.setupWindow);
      break;
  }
  messageLoop(app);
  exitSequence(app);
  testlog::line("exit code=%d frames=%llu", code, static_cast<unsigned long long>(app.frames.frames()));
  testlog::close();
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // On the heap: the monitor table's display records are too large for the entry's stack.
  auto app = std::make_unique<SaverApp>();
  app->startTick = GetTickCount();
  app->instance = GetModuleHandleW(nullptr);
  testlog::init();
  wireProgram(*app);
  const int code = run(*app);
  unwireProgram();
  return code;
}
