// The saver's windows: the full-screen window (keys, mouse, activation, system commands),
// the preview window inside the display settings, and frameStep with the real engine,
// effects, renderer and GL context behind the frame loop's FrameWork.
#include "shell/saver_win32.h"

#include <GL/gl.h>

#include "display/displaymodes_win32.h"
#include "effects/incomingtext.h"
#include "effects/registry.h"
#include "effects/state.h"
#include "engine/eval.h"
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
#include "shell/saverframe.h"
#include "shell/wiring.h"
#include "sound/sound_win32.h"
#include "sys/sys.h"
#include "sys/testlog.h"
#include "stats/statistics.h"

SaverApp::SaverApp() = default;
SaverApp::~SaverApp() = default;

// Precise milliseconds: the pacing sleeps for what is left of 51 ms, and a tick that lags
// the frame (GetTickCount under Wine) makes it sleep too long.
uint32_t SaverFrameWork::tick() { return sys::tickMs(); }

void SaverFrameWork::clearBuffers() {
  for (int i = 0; i < MonitorCount && i < kMaxOutputs; ++i)
    if (Buffers[i]) Buffers[i]->clearAll();
}

void SaverFrameWork::clearScreen() {
  if (app_.context && app_.context->makeCurrent() == glstatus::kOk) glClear(GL_COLOR_BUFFER_BIT);
}

void SaverFrameWork::evaluate(int units, bool quick) { EvaluateStep(units, quick); }

void SaverFrameWork::stepEffects(int units) { ::stepEffects(units); }

void SaverFrameWork::draw(int units) {
  if (!app_.renderer || !app_.context || app_.context->makeCurrent() != glstatus::kOk) return;
  RECT r = {0, 0, 0, 0};
  if (app_.mainWindow) GetClientRect(app_.mainWindow, &r);
  renderFrame(*app_.renderer, renderLookOf(Config, LocalConfig), Effects.incomingText.zoom, units,
              r.right - r.left, r.bottom - r.top);
}

int SaverFrameWork::tracersInUse() {
  int n = 0;
  for (int i = 0; i < kTracerCount; ++i) n += Engine.tracers[i].active != 0;
  return n;
}

uint32_t SaverFrameWork::layersInUse() {
  uint32_t n = 0;
  for (int i = 0; i < MonitorCount && i < kMaxOutputs; ++i)
    if (Buffers[i]) n += uint32_t(Buffers[i]->layersInUse());
  return n;
}

void SaverFrameWork::drawCounters(int fps, int mouse, int tracers, uint32_t layers) {
  GLContext* context = app_.context;
  if (!app_.countersFont || !context || context->makeCurrent() != glstatus::kOk) return;
  // In pixels from the top-left corner of the first display of the table.
  const MonitorTable& monitors = app_.monitors;
  const float dx = float(monitors.rects[0].left - monitors.virtual_desktop.left);
  const float dy = float(monitors.rects[0].top - monitors.virtual_desktop.top);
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
  context->printText(app_.countersFont, 10, 30, loadResString(IDS_COUNTERS), fps, mouse, tracers,
                     unsigned(layers));
  glEnable(GL_TEXTURE_2D);
}

void SaverFrameWork::present() {
  if (!app_.context || app_.context->makeCurrent() != glstatus::kOk) return;
  glFlush();
  SwapBuffers(static_cast<HDC>(app_.context->dc()));
  if (!presented_) {
    presented_ = true;
    testlog::line("first-frame ms=%u", unsigned(GetTickCount() - app_.startTick));
  }
}

void SaverFrameWork::sleep(uint32_t ms) { Sleep(ms); }

namespace {

void closeSaver(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

void onKey(HWND window, int key) {
  if (applyKey(key)) closeSaver(window);
}

// Creates the window's context and renderer; false makes the window creation fail.
bool createContext(SaverApp& app, HWND window, bool accumulation, bool lowTextures) {
  app.context = GLContext::create(window, false, accumulation);
  GLContext* context = app.context;
  if (!context) return false;
  context->nearPlane = 0.01f;
  context->farPlane = 10.0f;
  context->makeCurrent();
  context->setPixelProjection();
  // Without a rendering context there is nothing to draw with and no extension string.
  if (!context->rc()) {
    testlog::line("no rendering context");
    return false;
  }
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  RendererDesc desc;
  desc.monitors = &app.monitors;
  desc.width = client.right - client.left;
  desc.height = client.bottom - client.top;
  desc.lowDetail = lowTextures;
  desc.look = renderLookOf(Config, LocalConfig);
  desc.extensions = &context->extensions();
  desc.procLookup = GLContext::procAddress;
  app.renderer = new GlRenderer();
  if (!initRenderer(*app.renderer, desc)) {
    testlog::line("renderer refused");
    return false;
  }
  if (helperWanted(*app.renderer) && !adoptHelper(*app.renderer, context->startHelper(window)))
    context->stopHelper();
  // The code rain and the incoming text draw with the textures the renderer built: a letter
  // without an image gets the blank one.
  wireRendererNames(app.renderer->state.names);
  return true;
}

void destroyContext(SaverApp& app, HWND window) {
  if (app.context) GLContext::destroy(window, app.context);
  app.context = nullptr;
  delete app.renderer;
  app.renderer = nullptr;
}

// The run's state, handed to the window as its creation parameter and kept in its user
// data from the first message on; null for the few messages before that.
SaverApp* appOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<SaverApp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

DesktopLayout currentLayout() {
  return {GetSystemMetrics(SM_CMONITORS), GetSystemMetrics(SM_XVIRTUALSCREEN),
          GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
          GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// A monitor added or removed or a resolution changed by another program leaves grids that
// no longer match the screens: the saver ends the normal way (mode and cursor restored,
// statistics written). The saver's own mode change happens before its window exists, so
// any change it is told about that leaves the layout as it was is ignored.
void onDisplayChange(SaverApp& app, HWND window, LPARAM lParam) {
  if (!app.layoutKnown || app.layoutLost) return;
  const DesktopLayout now = currentLayout();
  if (now == app.windowLayout) {
    testlog::line("display change ignored");
    return;
  }
  app.layoutLost = true;
  testlog::line("close display change monitors=%d desktop=%d,%d %dx%d primary=%dx%d",
                now.monitors, now.x, now.y, now.width, now.height, int(LOWORD(lParam)),
                int(HIWORD(lParam)));
  closeSaver(window);
}

// Not every system tells its programs when a monitor goes or a mode changes (Wine on
// X11 only updates its metrics), so the layout is also compared once a second.
void checkLayout(SaverApp& app, HWND window) {
  if (!app.layoutKnown || app.layoutLost) return;
  const DWORD now = GetTickCount();
  if (now - app.layoutChecked < 1000) return;
  app.layoutChecked = now;
  if (!(currentLayout() == app.windowLayout))
    onDisplayChange(app, window,
                    MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
}

// What the full-screen and the preview window do alike: the context follows the window's
// size and goes with it, and its end ends the message loop. False for any other message.
bool handleSharedMessage(SaverApp& app, HWND window, UINT message, LPARAM lParam,
                         LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_DESTROY:
      destroyContext(app, window);
      PostQuitMessage(0);
      return true;
    case WM_SIZE:
      if (app.context) app.context->resize(LOWORD(lParam), HIWORD(lParam));
      InvalidateRect(window, nullptr, TRUE);
      return true;
    case WM_CLOSE:
      DestroyWindow(window);
      return true;
    default:
      return false;
  }
}

// The full-screen window's creation: the layout it is made for, its context and the
// counters' font. -1 fails the creation.
LRESULT createMainWindow(SaverApp& app, HWND window) {
  SetActiveWindow(window);
  app.windowLayout = currentLayout();
  app.layoutKnown = true;
  app.layoutChecked = GetTickCount();
  if (!createContext(app, window, true, LocalConfig.low_textures != 0)) return -1;
  app.countersFont = app.context->createBitmapFont(-14, 400, false, 1, 32, "Courier New");
  return 0;
}

LRESULT onSystemCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
}

// The full-screen window's own messages.
LRESULT mainWindowMessage(SaverApp& app, HWND window, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return createMainWindow(app, window);
    case WM_ACTIVATEAPP:
      if (!wParam) {
        testlog::line("close activation lost");
        closeSaver(window);
      }
      return 0;
    case WM_DISPLAYCHANGE:
      onDisplayChange(app, window, lParam);
      return 0;
    case WM_KEYDOWN:
    // Alt and F10 arrive as system keys; they are closing keys like their neighbours.
    case WM_SYSKEYDOWN:
      onKey(window, int(wParam));
      return 0;
    case WM_SYSCOMMAND:
      return onSystemCommand(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (app.frames.mouse().onMove(GetTickCount(), app.startTick, LocalConfig.allow_mouse != 0)) {
        testlog::line("close mouse moves=%d", app.frames.mouse().count());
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

// The preview window's own messages.
LRESULT previewWindowMessage(SaverApp& app, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return createContext(app, window, false, true) ? 0 : -1;
    case WM_ERASEBKGND:
      if (app.context) app.context->clear();
      return 1;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

using OwnMessages = LRESULT (*)(SaverApp&, HWND, UINT, WPARAM, LPARAM);

// What both windows do first: find the run's state, then the messages they share, then
// their own.
LRESULT dispatch(OwnMessages own, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SaverApp* app = appOf(window, message, lParam);
  if (!app) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT shared;
  if (handleSharedMessage(*app, window, message, lParam, &shared)) return shared;
  return own(*app, window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return dispatch(mainWindowMessage, window, message, wParam, lParam);
}

LRESULT CALLBACK previewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return dispatch(previewWindowMessage, window, message, wParam, lParam);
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

void frameStep(SaverApp& app) {
  stepSaverFrame(app.frames, app.countersFont != nullptr);
  if (app.mainWindow) checkLayout(app, app.mainWindow);
  traceSaverFrame(app.frames);
  if (testlog::enabled() && app.frames.frames() % 20 == 0) traceProcessCounters();
}
