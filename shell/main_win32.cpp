// Program entry of TheKorvexPellory.scr: start-up, the run mode from the command line, the
// set-up of each mode, the one message loop and the exit sequence with its figures.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <rpc.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "effects/crash.h"
#include "effects/incomingtext.h"
#include "effects/modules.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "stats/statistics.h"
#include "render/buffer.h"
#include "render/consolestart.h"
#include "render/render.h"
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
#include "sound/sound.h"
#include "sound/sound_win32.h"
#include "sys/testlog.h"
#include "sys/fatal.h"

namespace {

// Wide class names: the window procedures hand everything else to DefWindowProcW.
const wchar_t kSaverClass[] = L"The Korvex Pellory Screensaver";
const wchar_t kPreviewClass[] = L"Preview";
const wchar_t kSetupClass[] = L"The Korvex Pellory - Setup";
const char kCaption[] = "The Korvex Pellory Screensaver";

void traceEffect(const char* event, int index) {
  testlog::line("effect %s %d", event, index);
  if (std::strcmp(event, "start") != 0) return;
  // Which outputs it chose, so a test can look for its light there and nowhere else.
  char list[64 * 3 + 1] = "";
  size_t used = 0;
  const uint64_t mask = effectScreensOf(index);
  for (int k = 0; k < 64 && used + 4 < sizeof list; ++k)
    if (mask >> k & 1) used += size_t(std::snprintf(list + used, sizeof list - used, used ? ",%d" : "%d", k));
  testlog::line("effect screens %d %s", index, used ? list : "none");
}

void traceCrash(const char* event, int value) { testlog::line("crash %s %d", event, value); }

void traceText(const char* event, int letters) {
  testlog::line("text %s letters=%d", event, letters);
}

void installEffectTrace() {
  Hooks.stepEffectCounters = stepEffectCounters;
  Hooks.stepCrashCounter = stepCrashCounter;
  Hooks.text = &IncomingText.shared;
  Hooks.textStep = textStep;
  EffectCalls.textRunning = incomingTextRunning;
  EffectCalls.effectEvent = traceEffect;
  EffectCalls.textEvent = traceText;
  EffectCalls.crashEvent = traceCrash;
}

// The boot animation draws from the renderer and its sounds come from the sound module.
void installConsoleStart() {
  RenderCalls.randomInt = RandomInt;
  RenderCalls.playConsoleEndSound = playConsoleEndSound;
  RenderCalls.playConsoleBeamSound = playConsoleSound;
}

bool registerClasses() {
  HICON icon = LoadIconW(InstanceHandle, L"A");
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const struct {
    const wchar_t* name;
    WNDPROC proc;
    UINT style;
  } classes[] = {
      {kSaverClass, MainWindowProc, CS_OWNDC | CS_DBLCLKS},
      {kPreviewClass, PreviewWindowProc, CS_OWNDC | CS_DBLCLKS},
      {kSetupClass, setupWindowProc, CS_DBLCLKS},
  };
  for (const auto& c : classes) {
    WNDCLASSW wc = {};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = InstanceHandle;
    wc.hIcon = icon;
    wc.hCursor = arrow;
    wc.hbrBackground = black;
    wc.lpszClassName = c.name;
    if (!RegisterClassW(&wc)) return false;
  }
  return registerControlClasses(InstanceHandle);
}

void setDpiAwareness() {
  if (HMODULE shcore = LoadLibraryA("SHCORE")) {
    using Fn = HRESULT(WINAPI*)(int);
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (fn) fn(2);  // per-monitor aware
  }
}

BOOL CALLBACK findMediaPlayer(HWND w, LPARAM) {
  static char title[2048];
  int n = GetWindowTextA(w, title, sizeof title);
  static const char needle[] = "media player";
  for (int i = 0; i + 12 <= n; ++i) {
    if (_strnicmp(title + i, needle, 12) == 0) {
      MediaPlayerRunning = true;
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

void buildBuffers() {
  MonitorCount = Monitors.count;
  for (int i = 0; i < Monitors.count; ++i) {
    Buffers[i] = new Buffer(Monitors.sizes[i].columns, Monitors.sizes[i].rows);
    testlog::line("buffer %d columns=%d rows=%d rect=%d,%d,%d,%d", i, Monitors.sizes[i].columns,
                  Monitors.sizes[i].rows, Monitors.rects[i].left, Monitors.rects[i].top,
                  Monitors.rects[i].right, Monitors.rects[i].bottom);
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

bool CursorHidden = false;

// A film is playing: restart the system's idle timer instead of covering it. True when
// the saver stands aside.
bool yieldToMediaPlayer() {
  if (!LocalConfig.detect_media_player) return false;
  EnumWindows(findMediaPlayer, 0);
  if (!MediaPlayerRunning) return false;
  UINT timeout = 0;
  if (!SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0)) timeout = 60;
  SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, timeout, nullptr, 0);
  testlog::line("media player running");
  return true;
}

// The screen mode chosen in the setup, on a single monitor only.
void applyScreenMode() {
  const int counted = CountMonitors();
  if (counted == 1 && LocalConfig.screen_width && LocalConfig.screen_height && DisplayModes) {
    DisplayModes->setMode(int(LocalConfig.screen_width), int(LocalConfig.screen_height),
                          int(LocalConfig.screen_bits), int(LocalConfig.screen_frequency));
  }
}

void buildSaverMonitors() {
  BuildMonitorTable(Monitors);
  SizeGrids(Monitors, Config.columns, Config.rows);
  testlog::line("monitors count=%d multi=%d desktop=%d,%d,%d,%d", Monitors.count,
                int(Monitors.multi_display), Monitors.virtual_desktop.left,
                Monitors.virtual_desktop.top, Monitors.virtual_desktop.right,
                Monitors.virtual_desktop.bottom);
}

// The start the full-screen run and the preview share once the monitor table is built:
// the grids, the engine and effects, then the window over `area` (its creation makes the
// GL context and the renderer). False when the window could not be made.
bool startRun(DWORD exStyle, const wchar_t* windowClass, DWORD style, const KpRect& area,
              HWND parent) {
  buildBuffers();
  initEngineAndEffects();
  testlog::line("engine-ready ms=%u", unsigned(GetTickCount() - StartTick));
  MainWindow = CreateWindowExW(exStyle, windowClass, windowClass, style, area.left, area.top,
                               area.right - area.left, area.bottom - area.top, parent, nullptr,
                               InstanceHandle, nullptr);
  if (!MainWindow) return false;
  copyGlString(Statistics.gpu, sizeof Statistics.gpu, GL_RENDERER);
  copyGlString(Statistics.opengl, sizeof Statistics.opengl, GL_VERSION);
  return true;
}

void lowerPriorityIfAsked() {
  if (LocalConfig.reduce_hw_usage) SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
}

// Over several monitors the desktop fades out behind the saver.
void fadeDesktop() {
  if (!LocalConfig.fade_out || !Monitors.multi_display) return;
  RECT r = {Monitors.virtual_desktop.left, Monitors.virtual_desktop.top,
            Monitors.virtual_desktop.right, Monitors.virtual_desktop.bottom};
  if (RegisterFadeClass(InstanceHandle)) FadeWindow = RunDesktopFade(InstanceHandle, r, MainWindow);
  testlog::line("fade window=%d", FadeWindow ? 1 : 0);
  testlog::line("fade-done ms=%u", unsigned(GetTickCount() - StartTick));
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

void runSaver() {
  const HWND foregroundAtStart = GetForegroundWindow();
  setDpiAwareness();
  if (yieldToMediaPlayer()) return;
  applyScreenMode();
  buildSaverMonitors();
  // The popup covers the virtual desktop (the primary screen when there is no layout).
  const KpRect desktop = Monitors.virtual_desktop;
  ScreenWidth = desktop.right - desktop.left;
  ScreenHeight = desktop.bottom - desktop.top;
  if (!startRun(LocalConfig.always_on_top ? WS_EX_TOPMOST : 0, kSaverClass, WS_POPUP, desktop,
                nullptr)) {
    testlog::line("window failed");
    return;
  }
  testlog::line("window popup x=%d y=%d w=%d h=%d", desktop.left, desktop.top, ScreenWidth,
                ScreenHeight);
  testlog::line("window-ready ms=%u", unsigned(GetTickCount() - StartTick));
  Statistics.starts += 1;
  Statistics.last_nx = uint32_t(Config.columns);
  Statistics.last_ny = uint32_t(Config.rows);
  if (foregroundTakenSince(foregroundAtStart)) {
    // Making the window took a while (the GL context): a window that came up meanwhile is
    // what the user should see, so the run ends as on a lost activation.
    testlog::line("close activation lost");
    PostMessageW(MainWindow, WM_CLOSE, 0, 0);
    return;
  }
  fadeDesktop();
  // A click, a key or another window taking the foreground during the fade has already
  // closed the window; its quit is waiting for the message loop.
  if (!IsWindow(MainWindow)) {
    testlog::line("closed during start");
    return;
  }
  ShowWindow(MainWindow, SW_SHOW);
  initSound(MainWindow);
  ShowCursor(FALSE);
  CursorHidden = true;
  lowerPriorityIfAsked();
}

void runPreview(HWND host) {
  setDpiAwareness();
  // The small preview gets the plain look whatever the settings say (not stored).
  Config.char_blur_level = 0;
  Config.char_englow = 1.0f;
  Config.motion_blur_depth = 0;
  RECT hr = {0, 0, 0, 0};
  if (host) GetWindowRect(host, &hr);
  const KpRect area = {0, 0, hr.right - hr.left, hr.bottom - hr.top};
  SingleMonitorTable(Monitors, area);
  SizeGrids(Monitors, Config.columns, Config.rows);
  ScreenWidth = area.right;
  ScreenHeight = area.bottom;
  Statistics.starts_preview += 1;
  if (!startRun(0, kPreviewClass, WS_CHILD | WS_VISIBLE, area, host)) {
    testlog::line("preview failed host=%llu", static_cast<unsigned long long>(uintptr_t(host)));
    return;
  }
  testlog::line("window preview w=%d h=%d", area.right, area.bottom);
  initSound(MainWindow);
  lowerPriorityIfAsked();
}

void runSetup(uint64_t asker) {
  enableSetupDpiAwareness();  // before anything measures the screen
  CountMonitors();
  if (asker) SetupParent = GetParent(reinterpret_cast<HWND>(uintptr_t(asker)));
  if (SetupParent) EnableWindow(SetupParent, FALSE);
  testlog::line("setup parent=%llu", static_cast<unsigned long long>(uintptr_t(SetupParent)));
  Statistics.starts_setup += 1;
  setSetupModeTable(DisplayModes.get());
  // Scaled to the dpi of the monitor it opens on, inside that monitor's work area.
  const RECT place = setupWindowRect(SetupParent, nullptr);
  SetupWindow = CreateWindowExW(0, kSetupClass, kSetupClass,
                                WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                                place.left, place.top, place.right - place.left,
                                place.bottom - place.top, SetupParent, nullptr, InstanceHandle,
                                nullptr);
  if (!SetupWindow) return;
  initSound(SetupWindow);
  ShowWindow(SetupWindow, SW_SHOW);
  // The first page with all its controls on screen before the loop starts.
  RedrawWindow(SetupWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  testlog::line("setup painted ms=%u", unsigned(GetTickCount() - StartTick));
}

int runImport(const char* path) {
  if (!path || !*path) {
    MessageBoxA(nullptr, LoadResString(IDS_PRESET_NO_FILE), kCaption, MB_OK | MB_ICONERROR);
    return 1;
  }
  return import_preset_file(nullptr, path) ? 0 : 1;
}

void messageLoop() {
  if (!MainWindow && !SetupWindow) return;
  if (MainWindow) SetFocus(MainWindow);
  for (;;) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Only the end of the main or setup window posts quit, whenever it comes.
      if (msg.message == WM_QUIT) break;
      if (SetupWindow && setupPreTranslate(SetupWindow, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    if (MainWindow) {
      FrameStep();
      if (FadeWindow) {
        DestroyWindow(FadeWindow);
        FadeWindow = nullptr;
      }
    } else {
      WaitMessage();
    }
  }
  // Closed before its first frame: the black fade window goes with it.
  if (FadeWindow) {
    DestroyWindow(FadeWindow);
    FadeWindow = nullptr;
  }
}

uint64_t fileTime(const FILETIME& f) {
  return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

void exitSequence() {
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
  addExitFigures(Statistics, figures);
  registryStatistics()->save(Statistics);
  if (SetupParent) {
    EnableWindow(SetupParent, TRUE);
    SetForegroundWindow(SetupParent);
    SetActiveWindow(SetupParent);
    BringWindowToTop(SetupParent);
  }
  if (DisplayModes) DisplayModes->restore();
  shutdownSound();
  if (CursorHidden) ShowCursor(TRUE);
  DisplayModes.reset();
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

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  StartTick = GetTickCount();
  InstanceHandle = GetModuleHandleW(nullptr);
  testlog::init();
  installEffectTrace();
  installConsoleStart();
  sys::fatalReporter = ShowFatalError;

  INITCOMMONCONTROLSEX icc = {sizeof icc, 0x4FF};
  InitCommonControlsEx(&icc);
  DisplayModes = std::make_unique<DisplayModeList>();
  if (!registerClasses()) {
    testlog::line("exit code=0 classes");
    return 0;
  }
  load_config();
  registryStatistics()->load(Statistics);
  setIdentifier();

  char path[256] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  const int argc = __argc > 0 ? __argc - 1 : 0;
  const char* const* args = __argc > 0 ? __argv + 1 : nullptr;
  const CommandLine cl = parseCommandLine(path, argc, args);
  testlog::line("start mode=%s tick=%u", modeName(cl.mode), unsigned(StartTick));
  testlog::line("identifier=%06x", unsigned(Statistics.hash));

  int code = 0;
  switch (cl.mode) {
    case RunMode::Invalid:
      MessageBoxA(nullptr, LoadResString(IDS_INVALID_OPTION), kCaption, MB_OK | MB_ICONINFORMATION);
      testlog::line("exit code=0 invalid");
      return 0;
    case RunMode::Import:
      code = runImport(cl.presetPath);
      testlog::line("exit code=%d", code);
      return code;
    case RunMode::Saver:
      runSaver();
      break;
    case RunMode::Preview:
      runPreview(reinterpret_cast<HWND>(uintptr_t(cl.previewWindow)));
      break;
    case RunMode::Setup:
      runSetup(cl.setupWindow);
      break;
  }
  messageLoop();
  exitSequence();
  testlog::line("exit code=%d frames=%llu", code, static_cast<unsigned long long>(Frames().frames()));
  testlog::close();
  return code;
}
