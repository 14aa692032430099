#include "render/glx_x11.h"

XVisualInfo* chooseGlxVisual(Display* display, int screen) {
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                      GLX_BLUE_SIZE, 8, None};
  return glXChooseVisual(display, screen, attributes);
}

bool createGlxSurface(Display* display, Window window, GlxSurface& out) {
  out = GlxSurface{};
  XWindowAttributes wa;
  if (!XGetWindowAttributes(display, window, &wa)) return false;
  XVisualInfo templ = {};
  templ.visualid = XVisualIDFromVisual(wa.visual);
  int found = 0;
  XVisualInfo* vi = XGetVisualInfo(display, VisualIDMask, &templ, &found);
  if (!vi || found < 1) return false;
  int useGl = 0, doubleBuffer = 0;
  glXGetConfig(display, vi, GLX_USE_GL, &useGl);
  glXGetConfig(display, vi, GLX_DOUBLEBUFFER, &doubleBuffer);
  GLXContext context = useGl ? glXCreateContext(display, vi, nullptr, True) : nullptr;
  XFree(vi);
  if (!context) return false;
  if (!glXMakeCurrent(display, window, context)) {
    glXDestroyContext(display, context);
    return false;
  }
  out.display = display;
  out.window = window;
  out.context = context;
  out.doubleBuffered = doubleBuffer != 0;
  return true;
}

void presentGlxSurface(const GlxSurface& s) {
  if (!s.context) return;
  if (s.doubleBuffered)
    glXSwapBuffers(s.display, s.window);
  else
    glFinish();
}

void destroyGlxSurface(GlxSurface& s) {
  if (s.context) {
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
