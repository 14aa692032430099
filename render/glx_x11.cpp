/*
 * Gives an X window an OpenGL context through GLX: a context on the window's own visual is made
 * current, each frame is shown by a swap or a finish, and destroyGlxSurface tears it down. A
 * helper thread owns a second context that shares objects with the first and is current on the
 * same window. One mutex and one condition variable carry jobs to the helper and completions back,
 * one job at a time. The helper must be stopped before the surface's context is destroyed, and
 * destroyGlxSurface does this first.
 */
#include "render/glx_x11.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

XVisualInfo* chooseGlxVisual(Display* display, int screen) {
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                      GLX_BLUE_SIZE, 8, None};
  return glXChooseVisual(display, screen, attributes);
}

namespace {
// A context for the window's own visual, sharing `share`'s objects when given; null when the
// visual takes no OpenGL or the server refuses.
GLXContext createWindowContext(Display* display, Window window, GLXContext share, bool* doubleBuffered) {
  XWindowAttributes wa;
  if (!XGetWindowAttributes(display, window, &wa)) return nullptr;
  XVisualInfo templ = {};
  templ.visualid = XVisualIDFromVisual(wa.visual);
  int found = 0;
  // VisualIDMask looks up the XVisualInfo of the window's existing visual, which glXCreateContext
  // needs, so the list is freed only after the context is made.
  XVisualInfo* vi = XGetVisualInfo(display, VisualIDMask, &templ, &found);
  if (!vi || found < 1) return nullptr;
  int useGl = 0, doubleBuffer = 0;
  glXGetConfig(display, vi, GLX_USE_GL, &useGl);
  glXGetConfig(display, vi, GLX_DOUBLEBUFFER, &doubleBuffer);
  GLXContext context = useGl ? glXCreateContext(display, vi, share, True) : nullptr;
  XFree(vi);
  if (doubleBuffered) *doubleBuffered = doubleBuffer != 0;
  return context;
}
}  // namespace

bool createGlxSurface(Display* display, Window window, GlxSurface& out) {
  // Resetting first means a failed call leaves a null context, which presentGlxSurface and
  // startGlxHelper treat as nothing to do.
  out = GlxSurface{};
  bool doubleBuffer = false;
  GLXContext context = createWindowContext(display, window, nullptr, &doubleBuffer);
  if (!context) return false;
  if (!glXMakeCurrent(display, window, context)) {
    glXDestroyContext(display, context);
    return false;
  }
  out.display = display;
  out.window = window;
  out.context = context;
  out.doubleBuffered = doubleBuffer;
  return true;
}

void presentGlxSurface(const GlxSurface& s) {
  if (!s.context) return;
  if (s.doubleBuffered)
    glXSwapBuffers(s.display, s.window);
  else
    glFinish();
}

// The helper thread: a context sharing the surface's objects, current on it with the same
// window for its whole life; it runs one job at a time.
struct GlxHelperThread {
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  void (*job)(void*) = nullptr;
  void* arg = nullptr;
  bool started = false, current = false, pending = false, stop = false;
};

namespace {
void helperMain(GlxHelperThread& h) {
  // The context is made current before the lock is taken. Its result is published together with
  // `started`, so the starter's wait sees both; on failure the loop never runs and the thread
  // exits.
  const bool current = glXMakeCurrent(h.display, h.window, h.context);
  std::unique_lock<std::mutex> hold(h.lock);
  h.started = true;
  h.current = current;
  h.changed.notify_all();
  while (current) {
    h.changed.wait(hold, [&h] { return h.pending || h.stop; });
    if (h.stop) break;
    // The job runs with the lock held, so another caller of runOnHelper blocks until this job and
    // its finish are done.
    h.job(h.arg);
    // The window thread draws on what the job drew, and swaps it: only once it is done.
    glFinish();
    h.pending = false;
    h.changed.notify_all();
  }
  hold.unlock();
  glXMakeCurrent(h.display, None, nullptr);
}

bool runOnHelper(void* self, void (*job)(void*), void* arg) {
  auto& h = *static_cast<GlxHelperThread*>(self);
  std::unique_lock<std::mutex> hold(h.lock);
  h.job = job;
  h.arg = arg;
  h.pending = true;
  h.changed.notify_all();
  // Blocks until the helper clears `pending`, after the job and glFinish.
  h.changed.wait(hold, [&h] { return !h.pending; });
  return true;
}
}  // namespace

GlHelper startGlxHelper(GlxSurface& s) {
  // A surface holds at most one helper; any earlier one is stopped and freed first.
  stopGlxHelper(s);
  if (!s.context) return {};
  auto* h = new (std::nothrow) GlxHelperThread();
  if (!h) return {};
  h->display = s.display;
  h->window = s.window;
  h->context = createWindowContext(s.display, s.window, s.context, nullptr);
  if (h->context) {
    try {
      h->thread = std::thread(helperMain, std::ref(*h));
    } catch (...) {
    }
  }
  // The wait happens only when a thread was started. Without one, `current` stays false and the
  // helper is torn down below.
  if (h->thread.joinable()) {
    std::unique_lock<std::mutex> hold(h->lock);
    h->changed.wait(hold, [h] { return h->started; });
  }
  // Stored before the check so that stopGlxHelper frees the helper and any context it made.
  s.helper = h;
  if (!h->current) {
    stopGlxHelper(s);
    return {};
  }
  GlHelper out;
  out.run = runOnHelper;
  out.self = h;
  return out;
}

void stopGlxHelper(GlxSurface& s) {
  GlxHelperThread* h = s.helper;
  if (!h) return;
  if (h->thread.joinable()) {
    {
      std::lock_guard<std::mutex> hold(h->lock);
      h->stop = true;
      h->changed.notify_all();
    }
    // The join comes before the context is destroyed; the helper releases it as it exits.
    h->thread.join();
  }
  if (h->context) glXDestroyContext(s.display, h->context);
  delete h;
  s.helper = nullptr;
}

void destroyGlxSurface(GlxSurface& s) {
  stopGlxHelper(s);
  if (s.context) {
    // The context is released from this thread before it is destroyed.
    glXMakeCurrent(s.display, None, nullptr);
    glXDestroyContext(s.display, s.context);
  }
  s = GlxSurface{};
}

unsigned glxFontLists(Display* display) {
  // The Windows saver's counters are Courier New at 14 pixels; "fixed" is on every server.
  static const char* const kFonts[] = {"-*-courier-medium-r-normal--14-*-*-*-*-*-iso8859-1",
                                       "-*-fixed-medium-r-normal--14-*-*-*-*-*-iso8859-1", "fixed"};
  for (const char* name : kFonts) {
    XFontStruct* font = XLoadQueryFont(display, name);
    if (!font) continue;
    // If no lists are left, base is 0 and 0 is returned without trying the other fonts. Otherwise
    // glyphs 0..255 become lists base..base+255.
    const GLuint base = glGenLists(256);
    if (base) glXUseXFont(font->fid, 0, 256, int(base));
    XFreeFont(display, font);
    return base;
  }
  return 0;
}

GlxProc glxProcAddress(const char* name) {
  return reinterpret_cast<GlxProc>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
