// The saver's windows: the full-screen window (keys, mouse, activation, system commands),
// the preview window inside the display settings, and FrameStep with the real engine,
// effects, renderer and GL context behind the frame loop's FrameWork.
#include "shell/saver_win32.h"

#include <GL/gl.h>

#include "display/displaymodes_win32.h"
#include "effects/incomingtext.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "render/glcontext.h"
#include "render/glrender.h"
#include "render/render.h"
#include "resources/resource.h"
#include "settings/config.h"
#include "shell/keys.h"
#include "shell/renderlook.h"
#include "shell/resstring.h"
#include "sound/sound_win32.h"
#include "sys/sys.h"
#include "sys/testlog.h"
#include "stats/statistics.h"

uint32_t StartTick = 0;
HINSTANCE InstanceHandle = nullptr;
HWND MainWindow = nullptr;
HWND SetupWindow = nullptr;
HWND SetupParent = nullptr;
HWND FadeWindow = nullptr;
bool MediaPlayerRunning = false;
int ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
int ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
MonitorTable Monitors;
std::unique_ptr<DisplayModeList> DisplayModes;
GLContext* MainContext = nullptr;
GlRenderer* MainRenderer = nullptr;
BitmapFont* CountersFont = nullptr;

namespace {

// ---------------------------------------------------------------------------------------
// The frame loop's work, done by the real parts.
class WinFrameWork : public FrameWork {
 public:
  // Precise milliseconds: the pacing sleeps for what is left of 51 ms, and a tick that lags
  // the frame (GetTickCount under Wine) makes it sleep too long.
  uint32_t tick() override { return sys::tickMs(); }

  void clearBuffers() override {
    for (int i = 0; i < MonitorCount && i < kMaxOutputs; ++i)
      if (Buffers[i]) Buffers[i]->clearAll();
  }

  void clearScreen() override {
    if (MainContext && MainContext->makeCurrent() == glstatus::kOk) glClear(GL_COLOR_BUFFER_BIT);
  }

  void evaluate(int units, bool quick) override { EvaluateStep(units, quick); }

  void stepEffects(int units) override {
    ::stepEffects(units);
  }

  void draw(int units) override {
    if (!MainRenderer || !MainContext || MainContext->makeCurrent() != glstatus::kOk) return;
    RECT r = {0, 0, 0, 0};
    if (MainWindow) GetClientRect(MainWindow, &r);
    renderFrame(*MainRenderer, renderLookOf(Config, LocalConfig), IncomingText.zoom, units,
                r.right - r.left, r.bottom - r.top);
  }

  int tracersInUse() override {
    int n = 0;
    for (int i = 0; i < kTracerCount; ++i) n += Engine.tracers[i].active != 0;
    return n;
  }

  uint32_t layersInUse() override {
    uint32_t n = 0;
    for (int i = 0; i < MonitorCount && i < kMaxOutputs; ++i)
      if (Buffers[i]) n += uint32_t(Buffers[i]->layersInUse());
    return n;
  }

  void drawCounters(int fps, int mouse, int tracers, uint32_t layers) override {
    if (!CountersFont || !MainContext || MainContext->makeCurrent() != glstatus::kOk) return;
    // In pixels from the top-left corner of the first display of the table.
    const float dx = float(Monitors.rects[0].left - Monitors.virtual_desktop.left);
    const float dy = float(Monitors.rects[0].top - Monitors.virtual_desktop.top);
    glDisable(GL_TEXTURE_2D);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLoadIdentity();
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glTranslatef(dx, dy, 0.0f);
    glRectf(5.0f, 15.0f, 500.0f, 35.0f);
    glPopAttrib();
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    glTranslatef(dx, dy, 0.0f);
    MainContext->printText(CountersFont, 10, 30, LoadResString(IDS_COUNTERS), fps, mouse, tracers,
                           unsigned(layers));
    glEnable(GL_TEXTURE_2D);
  }

  void present() override {
    if (!MainContext || MainContext->makeCurrent() != glstatus::kOk) return;
    glFlush();
    SwapBuffers(static_cast<HDC>(MainContext->dc()));
    if (!presented_) {
      presented_ = true;
      testlog::line("first-frame ms=%u", unsigned(GetTickCount() - StartTick));
    }
  }

  void sleep(uint32_t ms) override { Sleep(ms); }

 private:
  bool presented_ = false;
};

WinFrameWork work;

void closeSaver(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

KeySettings keySettings() {
  KeySettings s;
  s.dejavu_enabled = Config.dejavu_enabled;
  s.dejavu_key = Config.dejavu_key;
  s.bursts_enabled = Config.bursts_enabled;
  s.bursts_key_e = Config.bursts_key_e;
  s.bursts_key_r = Config.bursts_key_r;
  s.bursts_key_t = Config.bursts_key_t;
  s.smallb_enabled = Config.smallb_enabled;
  s.smallb_key = Config.smallb_key;
  s.drops_enabled = Config.drops_enabled;
  s.drops_key = Config.drops_key;
  s.lightnings_enabled = Config.lightnings_enabled;
  s.lightnings_key = Config.lightnings_key;
  s.crash_enabled = Config.crash_enabled;
  s.crash_key = Config.crash_key;
  s.superman_enabled = Config.superman_enabled;
  s.superman_key = Config.superman_key;
  s.allow_keyboard = LocalConfig.allow_keyboard;
  return s;
}

void onKey(HWND window, int key) {
  KeyResult r = routeKey(key, keySettings(), RandomInt);
  switch (r.action) {
    case KeyAction::StartEffect:
      startEffect(r.effect);
      testlog::line("key %d effect=%d", key, r.effect);
      break;
    case KeyAction::SpeedUp:
      Config.speed = speedUp(Config.speed);
      testlog::line("key %d speed=%.1f", key, double(Config.speed));
      break;
    case KeyAction::SpeedDown:
      Config.speed = speedDown(Config.speed);
      testlog::line("key %d speed=%.1f", key, double(Config.speed));
      break;
    case KeyAction::ToggleCounters:
      LocalConfig.show_fps = LocalConfig.show_fps ? 0 : 1;
      testlog::line("key %d counters=%d", key, int(LocalConfig.show_fps));
      break;
    case KeyAction::Close:
      testlog::line("close key %d", key);
      closeSaver(window);
      break;
    case KeyAction::None:
      testlog::line("key %d ignored", key);
      break;
  }
}

// Creates the window's context and renderer; false makes the window creation fail.
bool createContext(HWND window, bool accumulation, bool lowTextures) {
  MainContext = GLContext::create(window, false, accumulation);
  if (!MainContext) return false;
  MainContext->nearPlane = 0.01f;
  MainContext->farPlane = 10.0f;
  MainContext->makeCurrent();
  MainContext->setPixelProjection();
  // Without a rendering context there is nothing to draw with and no extension string.
  if (!MainContext->rc()) {
    testlog::line("no rendering context");
    return false;
  }
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  RendererDesc desc;
  desc.monitors = &Monitors;
  desc.width = client.right - client.left;
  desc.height = client.bottom - client.top;
  desc.lowDetail = lowTextures;
  desc.look = renderLookOf(Config, LocalConfig);
  desc.extensions = &MainContext->extensions();
  desc.procLookup = GLContext::procAddress;
  MainRenderer = new GlRenderer();
  if (!initRenderer(*MainRenderer, desc)) {
    testlog::line("renderer refused");
    return false;
  }
  // The code rain and the incoming text draw with the textures the renderer built: a letter
  // without an image gets the blank one.
  Hooks.glyphSets = MainRenderer->state.names.glyphs;
  Hooks.letterFonts = MainRenderer->state.names.letters;
  return true;
}

void destroyContext(HWND window) {
  if (MainContext) GLContext::destroy(window, MainContext);
  MainContext = nullptr;
  delete MainRenderer;
  MainRenderer = nullptr;
}

}  // namespace

FrameLoop& Frames() {
  static FrameLoop loop(work);
  return loop;
}

namespace {

// The desktop the window and its grids were made for: monitors and the virtual screen.
struct DesktopLayout {
  int monitors, x, y, width, height;
  bool operator==(const DesktopLayout& o) const {
    return monitors == o.monitors && x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

DesktopLayout currentLayout() {
  return {GetSystemMetrics(SM_CMONITORS), GetSystemMetrics(SM_XVIRTUALSCREEN),
          GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
          GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

DesktopLayout WindowLayout{};
bool LayoutKnown = false;  // full-screen runs only: a preview lives in its host's window
bool LayoutLost = false;
DWORD LayoutChecked = 0;

// A monitor added or removed or a resolution changed by another program leaves grids that
// no longer match the screens: the saver ends the normal way (mode and cursor restored,
// statistics written). The saver's own mode change happens before its window exists, so
// any change it is told about that leaves the layout as it was is ignored.
void onDisplayChange(HWND window, LPARAM lParam) {
  if (!LayoutKnown || LayoutLost) return;
  const DesktopLayout now = currentLayout();
  if (now == WindowLayout) {
    testlog::line("display change ignored");
    return;
  }
  LayoutLost = true;
  testlog::line("close display change monitors=%d desktop=%d,%d %dx%d primary=%dx%d",
                now.monitors, now.x, now.y, now.width, now.height, int(LOWORD(lParam)),
                int(HIWORD(lParam)));
  closeSaver(window);
}

// Not every system tells its programs when a monitor goes or a mode changes (Wine on
// X11 only updates its metrics), so the layout is also compared once a second.
void checkLayout(HWND window) {
  if (!LayoutKnown || LayoutLost) return;
  const DWORD now = GetTickCount();
  if (now - LayoutChecked < 1000) return;
  LayoutChecked = now;
  if (!(currentLayout() == WindowLayout))
    onDisplayChange(window, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

}  // namespace

namespace {

// What the full-screen and the preview window do alike: the context follows the window's
// size and goes with it, and its end ends the message loop. False for any other message.
bool handleSharedMessage(HWND window, UINT message, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_DESTROY:
      destroyContext(window);
      PostQuitMessage(0);
      return true;
    case WM_SIZE:
      if (MainContext) MainContext->resize(LOWORD(lParam), HIWORD(lParam));
      InvalidateRect(window, nullptr, TRUE);
      return true;
    case WM_CLOSE:
      DestroyWindow(window);
      return true;
    default:
      return false;
  }
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT shared;
  if (handleSharedMessage(window, message, lParam, &shared)) return shared;
  switch (message) {
    case WM_CREATE:
      SetActiveWindow(window);
      WindowLayout = currentLayout();
      LayoutKnown = true;
      LayoutChecked = GetTickCount();
      if (!createContext(window, true, LocalConfig.low_textures != 0)) return -1;
      CountersFont = MainContext->createBitmapFont(-14, 400, false, 1, 32, "Courier New");
      return 0;
    case WM_ACTIVATEAPP:
      if (!wParam) {
        testlog::line("close activation lost");
        closeSaver(window);
      }
      return 0;
    case WM_DISPLAYCHANGE:
      onDisplayChange(window, lParam);
      return 0;
    case WM_KEYDOWN:
    // Alt and F10 arrive as system keys; they are closing keys like their neighbours.
    case WM_SYSKEYDOWN:
      onKey(window, int(wParam));
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_SCREENSAVE:
          testlog::line("system command screen save ignored");
          return 0;
        case SC_CLOSE:
          testlog::line("close system command close");
          closeSaver(window);
          return 0;
        case SC_MONITORPOWER:
          testlog::line("close system command monitor power");
          closeSaver(window);
          return DefWindowProcW(window, message, wParam, lParam);
        default:
          return DefWindowProcW(window, message, wParam, lParam);
      }
    case WM_MOUSEMOVE:
      if (Frames().mouse().onMove(GetTickCount(), StartTick, LocalConfig.allow_mouse != 0)) {
        testlog::line("close mouse moves=%d", Frames().mouse().count());
        closeSaver(window);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
      if (!LocalConfig.allow_mouse) {
        testlog::line("close mouse button");
        closeSaver(window);
      }
      return 0;
    case WM_MBUTTONDBLCLK:
      testlog::line("close middle double-click");
      closeSaver(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT shared;
  if (handleSharedMessage(window, message, lParam, &shared)) return shared;
  switch (message) {
    case WM_CREATE:
      return createContext(window, false, true) ? 0 : -1;
    case WM_ERASEBKGND:
      if (MainContext) MainContext->clear();
      return 1;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

namespace {

// Every 20th frame of the trace: what the process holds (handles, GDI and window objects,
// as the system counts them) and the sound gaps so far, so a long run shows any leak.
void traceProcessCounters() {
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  testlog::line("process handles=%lu gdi=%lu user=%lu underruns=%u", handles,
                GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), soundUnderruns());
}

}  // namespace

void FrameStep() {
  FrameLoop& loop = Frames();
  FrameSettings s;
  s.speed = Config.speed;
  s.rows = Config.rows;
  s.jumpinStart = Config.jumpin_start != 0;
  s.reduceHwUsage = LocalConfig.reduce_hw_usage != 0;
  s.showCounters = CountersFont && LocalConfig.show_fps;
  FrameFigures f;
  f.peakThreads = Statistics.run_peak_threads;
  f.peakTextures = Statistics.run_peak_textures;
  loop.step(s, f, testlog::fixedFrameMs());
  Statistics.fps = f.fps;
  recordPeaks(Statistics, f.peakThreads, f.peakTextures);
  if (MainWindow) checkLayout(MainWindow);
  if (testlog::enabled()) {
    const FrameUnits& u = loop.lastUnits();
    testlog::line("frame n=%llu units=%u quick=%u tracers=%d layers=%u fps=%d mouse=%d frame_ms=%u",
                  static_cast<unsigned long long>(loop.frames()), u.drawUnits, u.quickSlices,
                  loop.lastTracers(), loop.lastLayers(), loop.frameRate(), loop.mouse().count(),
                  loop.lastFrameMs());
    if (loop.frames() % 20 == 0) traceProcessCounters();
  }
}
