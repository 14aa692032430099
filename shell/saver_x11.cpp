// The native saver's window and input: the X side of what the Windows saver's window
// procedure does, with the same key rules, mouse allowance and frame loop.
#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"
#include "shell/keymap_x11.h"
#include "shell/keys.h"
#include "shell/saverframe.h"
#include "stats/statistics.h"
#include "sys/sys.h"
#include "sys/testlog.h"

#include "display/monitors_x11.h"
#include "shell/saver_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// Xlib's macro None would rename KeyAction::None below; X's "no such resource" is kXNone.
constexpr long kXNone = None;
#undef None


namespace {

constexpr uint32_t kDoubleClickMs = 500;  // the system's default double-click time
constexpr int kOrdinaryWidth = 1280, kOrdinaryHeight = 720;

// ---------------------------------------------------------------------------------------
// The frame loop's work, done by the real parts.
class X11FrameWork : public FrameWork {
 public:
  explicit X11FrameWork(X11Saver& s) : saver(&s) {}
  X11Saver* saver;

  uint32_t tick() override { return sys::tickMs(); }
  void clearBuffers() override {
    for (int i = 0; i < MonitorCount && i < kMaxOutputs; ++i)
      if (Buffers[i]) Buffers[i]->clearAll();
  }
  void clearScreen() override { glClear(GL_COLOR_BUFFER_BIT); }
  void evaluate(int units, bool quick) override { EvaluateStep(units, quick); }
  void stepEffects(int units) override { ::stepEffects(units); }
  void draw(int units) override {
    if (saver->drawFrame) saver->drawFrame(*saver, units);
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
    if (saver->drawCounters) saver->drawCounters(*saver, fps, mouse, tracers, layers);
  }
  void present() override {
    presentGlxSurface(saver->gl);
    if (!saver->presented) {
      saver->presented = true;
      testlog::line("first-frame ms=%u", unsigned(sys::tickMs() - saver->startTick));
    }
  }
  void sleep(uint32_t ms) override { usleep(useconds_t(ms) * 1000); }
};

void closeRun(X11Saver& s, const char* why) {
  if (s.closing) return;
  s.closing = true;
  testlog::line("close %s", why);
}

void onKey(X11Saver& s, int key) {
  // In a framework's window or an ordinary one the framework or the window manager ends
  // the run; keys there only play (Esc closes the ordinary window).
  const bool closes = routeKey(key, currentKeySettings(), nullptr).action == KeyAction::Close;
  if (closes && !s.endsOnInput && !(s.mode == NativeMode::Window && key == vk::Escape)) {
    testlog::line("key %d ignored", key);
    return;
  }
  if (applyKey(key)) s.closing = true;  // applyKey has traced "close key N"
}

void onButton(X11Saver& s, const XButtonEvent& e) {
  if (!s.endsOnInput) return;
  const uint32_t now = sys::tickMs();
  if (e.button == Button2) {
    const bool second = s.lastMiddleClick && now - s.lastMiddleClick <= kDoubleClickMs;
    s.lastMiddleClick = now;
    if (second) {
      closeRun(s, "middle double-click");
      return;
    }
  }
  // Buttons 1-3 and the wheel (4-7) alike.
  if (!LocalConfig.allow_mouse) closeRun(s, "mouse button");
}

void onMotion(X11Saver& s) {
  if (!s.endsOnInput) return;
  FrameLoop& loop = *s.loop;
  if (loop.mouse().onMove(sys::tickMs(), s.startTick, LocalConfig.allow_mouse != 0)) {
    char why[32];
    std::snprintf(why, sizeof why, "mouse moves=%d", loop.mouse().count());
    closeRun(s, why);
  }
}

// A monitor added or removed or a resolution changed leaves grids that no longer fit.
void onScreenChange(X11Saver& s, XEvent& e) {
  XRRUpdateConfiguration(&e);
  if (s.mode != NativeMode::FullScreen && s.mode != NativeMode::Root) return;
  MonitorTable* now = new MonitorTable;
  BuildMonitorTableX11(s.display, *now);
  const KpRect a = now->virtual_desktop, b = s.monitors->virtual_desktop;
  const bool same = now->count == s.monitors->count && a.left == b.left && a.top == b.top &&
                    a.right == b.right && a.bottom == b.bottom;
  if (same) {
    testlog::line("display change ignored");
  } else {
    char why[96];
    std::snprintf(why, sizeof why, "display change monitors=%d desktop=%d,%d %dx%d", now->count, a.left,
                  a.top, a.right - a.left, a.bottom - a.top);
    closeRun(s, why);
  }
  delete now;
}

void handleEvent(X11Saver& s, XEvent& e) {
  if (s.randr && e.type == s.randrEventBase + RRScreenChangeNotify) {
    onScreenChange(s, e);
    return;
  }
  switch (e.type) {
    case KeyPress: {
      KeySym sym = NoSymbol;
      char text[8];
      XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
      onKey(s, virtualKeyOf(sym));
      break;
    }
    case ButtonPress:
      onButton(s, e.xbutton);
      break;
    case MotionNotify:
      onMotion(s);
      break;
    case FocusOut:
      // Another window took the keyboard: the user is doing something else. Focus moving
      // inside our own window, or to the pointer's window, is no such thing.
      if (s.endsOnInput && e.xfocus.detail != NotifyInferior && e.xfocus.detail != NotifyPointer &&
          e.xfocus.mode != NotifyGrab && e.xfocus.mode != NotifyUngrab)
        closeRun(s, "activation lost");
      break;
    case ConfigureNotify:
      if (e.xconfigure.window == s.window && (s.mode == NativeMode::Window || s.mode == NativeMode::WindowId)) {
        s.width = e.xconfigure.width;
        s.height = e.xconfigure.height;
      }
      break;
    case DestroyNotify:
      if (e.xdestroywindow.window == s.window) {
        if (!s.ownWindow) s.window = 0;  // gone: nothing may touch it any more
        closeRun(s, "window destroyed");
      }
      break;
    case ClientMessage:
      if (s.deleteWindow != kXNone && Atom(e.xclient.data.l[0]) == s.deleteWindow) closeRun(s, "window closed");
      break;
    default:
      break;
  }
}

Cursor makeBlankCursor(Display* d, Window w) {
  static const char kNoBits[8] = {};
  Pixmap p = XCreateBitmapFromData(d, w, kNoBits, 8, 8);
  XColor black = {};
  Cursor c = XCreatePixmapCursor(d, p, p, &black, &black, 0, 0);
  XFreePixmap(d, p);
  return c;
}

// Our own window: over the virtual desktop without decorations (full screen), or an
// ordinary managed window.
bool createOwnWindow(X11Saver& s) {
  XVisualInfo* vi = chooseGlxVisual(s.display, s.screen);
  if (!vi) {
    std::fprintf(stderr, "korvexpellory: the X server offers no OpenGL visual\n");
    return false;
  }
  const Window root = RootWindow(s.display, s.screen);
  XSetWindowAttributes a = {};
  a.colormap = XCreateColormap(s.display, root, vi->visual, AllocNone);
  a.background_pixel = BlackPixel(s.display, s.screen);
  a.border_pixel = 0;
  a.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask |
                 StructureNotifyMask | ExposureMask;
  unsigned long mask = CWColormap | CWBackPixel | CWBorderPixel | CWEventMask;
  int x = 0, y = 0;
  if (s.mode == NativeMode::FullScreen) {
    const KpRect& d = s.monitors->virtual_desktop;
    x = d.left;
    y = d.top;
    s.width = d.right - d.left;
    s.height = d.bottom - d.top;
    // Above every other window and out of the window manager's hands, as a saver must be.
    a.override_redirect = True;
    mask |= CWOverrideRedirect;
  } else {
    s.width = kOrdinaryWidth;
    s.height = kOrdinaryHeight;
  }
  s.window = XCreateWindow(s.display, root, x, y, unsigned(s.width), unsigned(s.height), 0, vi->depth,
                           InputOutput, vi->visual, mask, &a);
  XFree(vi);
  if (!s.window) return false;
  s.ownWindow = true;
  XStoreName(s.display, s.window, "The Korvex Pellory");
  XClassHint hint = {const_cast<char*>("korvexpellory"), const_cast<char*>("KorvexPellory")};
  XSetClassHint(s.display, s.window, &hint);
  if (s.mode == NativeMode::Window) {
    s.deleteWindow = XInternAtom(s.display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(s.display, s.window, &s.deleteWindow, 1);
  }
  return true;
}

// Keyboard and pointer to us, as long as the run lasts; another program that holds them
// (a menu that is open) may keep them a moment, so a few tries.
void grabInput(X11Saver& s) {
  for (int i = 0; i < 20 && !(s.keyboardGrabbed && s.pointerGrabbed); ++i) {
    if (!s.keyboardGrabbed)
      s.keyboardGrabbed = XGrabKeyboard(s.display, s.window, True, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    if (!s.pointerGrabbed)
      s.pointerGrabbed = XGrabPointer(s.display, s.window, True,
                                      ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                                      s.window, s.blankCursor, CurrentTime) == GrabSuccess;
    if (!(s.keyboardGrabbed && s.pointerGrabbed)) usleep(50000);
  }
  testlog::line("grab keyboard=%d pointer=%d", int(s.keyboardGrabbed), int(s.pointerGrabbed));
}

void waitForMap(X11Saver& s) {
  XEvent e;
  for (;;) {
    XWindowEvent(s.display, s.window, StructureNotifyMask, &e);
    if (e.type == MapNotify) return;
  }
}

}  // namespace

void buildMonitors(X11Saver& s) {
  if (!s.monitors) s.monitors = new MonitorTable;
  MonitorTable& t = *s.monitors;
  const int sw = DisplayWidth(s.display, s.screen), sh = DisplayHeight(s.display, s.screen);
  bool wholeScreen = s.mode == NativeMode::FullScreen || s.mode == NativeMode::Root;
  if (s.mode == NativeMode::WindowId) {
    // A framework covers the screen with its window; its preview is a small one.
    XWindowAttributes wa;
    if (XGetWindowAttributes(s.display, Window(s.window), &wa)) {
      s.width = wa.width;
      s.height = wa.height;
      wholeScreen = wa.width == sw && wa.height == sh;
    }
  }
  if (wholeScreen) {
    BuildMonitorTableX11(s.display, t);
    if (s.mode != NativeMode::FullScreen) {
      // Drawn from the window's corner: the monitors relative to the screen's.
      s.width = sw;
      s.height = sh;
    }
  } else {
    if (s.mode == NativeMode::Window) {
      s.width = kOrdinaryWidth;
      s.height = kOrdinaryHeight;
    }
    SingleMonitorTable(t, KpRect{0, 0, s.width, s.height});
  }
  SizeGrids(t, Config.columns, Config.rows);
  testlog::line("monitors count=%d multi=%d desktop=%d,%d,%d,%d", t.count, int(t.multi_display),
                t.virtual_desktop.left, t.virtual_desktop.top, t.virtual_desktop.right,
                t.virtual_desktop.bottom);
  for (int i = 0; i < t.count; ++i) {
    const DisplayRecord& r = t.records[i];
    char name[33] = {};
    for (int k = 0; k < 32 && r.device_name[k]; ++k) name[k] = char(r.device_name[k] & 0x7F);
    testlog::line("monitor %d name=%s rect=%d,%d,%d,%d mm=%dx%d density=%d edid=%d", i, name[0] ? name : "-",
                  t.rects[i].left, t.rects[i].top, t.rects[i].right, t.rects[i].bottom, r.width_mm,
                  r.height_mm, r.density, r.manufacturer_id != 0 ? 1 : 0);
  }
}

bool openSaverWindow(X11Saver& s) {
  s.work = new X11FrameWork(s);
  s.loop = new FrameLoop(*s.work);
  s.endsOnInput = s.mode == NativeMode::FullScreen;
  int errorBase = 0;
  s.randr = XRRQueryExtension(s.display, &s.randrEventBase, &errorBase);
  const Window root = RootWindow(s.display, s.screen);
  if (s.randr) XRRSelectInput(s.display, root, RRScreenChangeNotifyMask);
  if (s.mode == NativeMode::FullScreen || s.mode == NativeMode::Window) {
    if (!createOwnWindow(s)) return false;
  } else if (s.mode == NativeMode::Root) {
    s.window = root;
  }
  if (!s.ownWindow) {
    // Only the structure of a window we were handed is ours to watch; its input belongs
    // to the framework.
    XSelectInput(s.display, s.window, StructureNotifyMask);
  }
  if (!createGlxSurface(s.display, s.window, s.gl)) {
    std::fprintf(stderr, "korvexpellory: no OpenGL context for window 0x%lx\n", s.window);
    testlog::line("no rendering context");
    return false;
  }
  glViewport(0, 0, s.width, s.height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (s.ownWindow) {
    XMapRaised(s.display, s.window);
    waitForMap(s);
  }
  if (s.mode == NativeMode::FullScreen) {
    s.blankCursor = makeBlankCursor(s.display, s.window);
    XDefineCursor(s.display, s.window, s.blankCursor);
    XSetInputFocus(s.display, s.window, RevertToParent, CurrentTime);
    grabInput(s);
  }
  XSync(s.display, False);
  // Focus changes made while we took the keyboard are our own doing.
  XEvent e;
  while (XCheckTypedWindowEvent(s.display, s.window, FocusOut, &e)) {
  }
  return true;
}

void handleEvents(X11Saver& s) {
  while (!s.closing && XPending(s.display)) {
    XEvent e;
    XNextEvent(s.display, &e);
    handleEvent(s, e);
  }
}

void frameStep(X11Saver& s) {
  stepSaverFrame(*s.loop, true);
  traceSaverFrame(*s.loop);
}

void closeSaverWindow(X11Saver& s) {
  if (!s.display) return;
  if (s.keyboardGrabbed) XUngrabKeyboard(s.display, CurrentTime);
  if (s.pointerGrabbed) XUngrabPointer(s.display, CurrentTime);
  if (s.window) destroyGlxSurface(s.gl);
  if (s.ownWindow && s.window) XDestroyWindow(s.display, s.window);
  if (s.blankCursor != kXNone) XFreeCursor(s.display, s.blankCursor);
  XSync(s.display, False);
  s.window = 0;
  delete s.loop;
  delete s.work;
  s.loop = nullptr;
  s.work = nullptr;
}
