#include "render/glcontext.h"
#include "render/glrender.h"

#include "render/glext_win32.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#ifndef PFD_SUPPORT_COMPOSITION
#define PFD_SUPPORT_COMPOSITION 0x00008000
#endif

namespace {

// What was last made current through this layer, and how often it changed.
struct CurrentCache {
  HDC dc = nullptr;
  HGLRC rc = nullptr;
  uint64_t calls = 0;
};
// wglMakeCurrent's state belongs to the thread, not to one context object, so its cache is
// shared by all of them (only the window thread draws).
CurrentCache Current;

void makeCurrentCached(HDC dc, HGLRC rc) {
  if (dc == Current.dc && rc == Current.rc) return;
  Current.dc = dc;
  Current.rc = rc;
  ++Current.calls;
  wglMakeCurrent(dc, rc);
}

bool compositionEnabled() {
  HMODULE dwm = LoadLibraryA("dwmapi");
  if (!dwm) return false;
  using Fn = HRESULT(WINAPI*)(BOOL*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
  BOOL on = FALSE;
  bool result = fn && SUCCEEDED(fn(&on)) && on == 1;
  FreeLibrary(dwm);
  return result;
}

}  // namespace

uint64_t GLContext::makeCurrentCalls() { return Current.calls; }

GlProc GLContext::procAddress(const char* name) { return lookupGlProc(name); }

GLContext* GLContext::create(void* hwnd, bool deepDepth, bool accumulation) {
  GLContext* ctx = new (std::nothrow) GLContext();
  if (!ctx) return nullptr;
  HWND wnd = static_cast<HWND>(hwnd);
  HDC dc = GetDC(wnd);
  ctx->dc_ = dc;

  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cRedBits = 8;
  pfd.cRedShift = 16;
  pfd.cGreenBits = 8;
  pfd.cGreenShift = 8;
  pfd.cBlueBits = 8;
  pfd.cBlueShift = 0;
  if (accumulation) {
    pfd.cAccumBits = 32;
    pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = pfd.cAccumAlphaBits = 8;
  }
  pfd.cDepthBits = deepDepth ? 32 : 16;
  pfd.cStencilBits = deepDepth ? 8 : 0;
  if (compositionEnabled()) pfd.dwFlags |= PFD_SUPPORT_COMPOSITION;
  ctx->requestedFlags_ = pfd.dwFlags;

  HGLRC rc = nullptr;
  if (dc) {
    int format = ChoosePixelFormat(dc, &pfd);
    SetLastError(0);
    SetPixelFormat(dc, format, &pfd);
    rc = wglCreateContext(dc);
  }
  ctx->rc_ = rc;
  if (rc) {
    makeCurrentCached(dc, rc);
    loadExtensionsFromContext(ctx->extensions_);
    glLoadIdentity();
    // Clear to the window class's background colour.
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(wnd, GCLP_HBRBACKGROUND));
    LOGBRUSH lb;
    float r = 0, g = 0, b = 0;
    if (brush && GetObjectW(brush, sizeof lb, &lb) == sizeof lb) {
      r = GetRValue(lb.lbColor) / 255.0f;
      g = GetGValue(lb.lbColor) / 255.0f;
      b = GetBValue(lb.lbColor) / 255.0f;
    }
    glClearColor(r, g, b, 1.0f);
  }
  ctx->nearPlane = 1.0f;
  ctx->farPlane = 64.0f;
  return ctx;
}

// The helper thread: its own device context of the window and a context sharing the
// window context's objects, current on it for its whole life; it runs one job at a time.
struct GLContext::Helper {
  HWND window = nullptr;
  HGLRC rc = nullptr;
  HANDLE thread = nullptr;
  HANDLE wake = nullptr;  // a job, or the end, is waiting
  HANDLE done = nullptr;  // the thread is ready, or the job has finished
  void (*job)(void*) = nullptr;
  void* arg = nullptr;
  bool stop = false;
  bool current = false;
};

namespace {
DWORD WINAPI helperMain(void* p) {
  auto& h = *static_cast<GLContext::Helper*>(p);
  HDC dc = GetDC(h.window);
  h.current = dc && wglMakeCurrent(dc, h.rc);
  SetEvent(h.done);
  while (h.current) {
    WaitForSingleObject(h.wake, INFINITE);
    if (h.stop) break;
    h.job(h.arg);
    // The window thread draws on what the job drew, and swaps it: only once it is done.
    glFinish();
    SetEvent(h.done);
  }
  wglMakeCurrent(nullptr, nullptr);
  if (dc) ReleaseDC(h.window, dc);
  return 0;
}

bool runOnHelper(void* self, void (*job)(void*), void* arg) {
  auto& h = *static_cast<GLContext::Helper*>(self);
  h.job = job;
  h.arg = arg;
  SetEvent(h.wake);
  WaitForSingleObject(h.done, INFINITE);
  return true;
}

void closeHelper(GLContext::Helper* h) {
  if (h->thread) {
    h->stop = true;
    SetEvent(h->wake);
    WaitForSingleObject(h->thread, INFINITE);
    CloseHandle(h->thread);
  }
  if (h->rc) wglDeleteContext(h->rc);
  if (h->wake) CloseHandle(h->wake);
  if (h->done) CloseHandle(h->done);
  delete h;
}
}  // namespace

GlHelper GLContext::startHelper(void* hwnd) {
  stopHelper();
  if (!rc_) return {};
  Helper* h = new (std::nothrow) Helper();
  if (!h) return {};
  h->window = static_cast<HWND>(hwnd);
  h->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  h->done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  h->rc = wglCreateContext(static_cast<HDC>(dc_));
  // The new context must share before it is ever made current.
  if (!h->wake || !h->done || !h->rc || !wglShareLists(static_cast<HGLRC>(rc_), h->rc)) {
    closeHelper(h);
    return {};
  }
  h->thread = CreateThread(nullptr, 0, helperMain, h, 0, nullptr);
  if (h->thread) WaitForSingleObject(h->done, INFINITE);
  if (!h->thread || !h->current) {
    closeHelper(h);
    return {};
  }
  helper_ = h;
  GlHelper out;
  out.run = runOnHelper;
  out.self = h;
  return out;
}

void GLContext::stopHelper() {
  if (helper_) closeHelper(helper_);
  helper_ = nullptr;
}

int GLContext::destroy(void* hwnd, GLContext* ctx) {
  if (!ctx) return glstatus::kNoObject;
  ctx->stopHelper();
  wglMakeCurrent(nullptr, nullptr);
  if (ctx->rc_) wglDeleteContext(static_cast<HGLRC>(ctx->rc_));
  if (ctx->dc_) ReleaseDC(static_cast<HWND>(hwnd), static_cast<HDC>(ctx->dc_));
  // The cache is left as it was; a later context with the same handles is made current
  // again because wglMakeCurrent(null, null) ran above.
  if (Current.rc == ctx->rc_) {
    Current.dc = nullptr;
    Current.rc = nullptr;
  }
  delete ctx;
  return glstatus::kOk;
}

int GLContext::makeCurrent() {
  if (!rc_) return glstatus::kNoContext;
  makeCurrentCached(static_cast<HDC>(dc_), static_cast<HGLRC>(rc_));
  return glstatus::kOk;
}

int GLContext::setPixelProjection() {
  if (!rc_) return glstatus::kNoContext;
  makeCurrent();
  ::setPixelProjection(width_, height_);
  return glstatus::kOk;
}

int GLContext::resize(int width, int height) {
  if (!rc_) return glstatus::kNoContext;
  width_ = width;
  height_ = height;
  return setPixelProjection();
}

int GLContext::clear() {
  if (!rc_) return glstatus::kNoContext;
  makeCurrent();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return glstatus::kOk;
}

BitmapFont* GLContext::createBitmapFont(int height, int weight, bool italic, int charset,
                                        int pitchAndFamily, const char* faceName) {
  if (!rc_) return nullptr;
  makeCurrent();
  glLoadIdentity();
  GLuint base = glGenLists(256);
  if (base == 0) return nullptr;
  HDC dc = static_cast<HDC>(dc_);
  HFONT font = CreateFontA(height, 0, 0, 0, weight, italic ? TRUE : FALSE, FALSE, FALSE,
                           DWORD(charset), OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, DWORD(pitchAndFamily), faceName);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  INT widthA = 0;
  GetCharWidthW(dc, 'A', 'A', &widthA);
  if (!wglUseFontBitmapsW(dc, 0, 256, base)) wglUseFontBitmapsW(dc, 0, 256, base);
  if (font) {
    SelectObject(dc, old);
    DeleteObject(font);
  }
  BitmapFont* f = new (std::nothrow) BitmapFont{int32_t(base), 256, 0, 0, widthA};
  if (!f) glDeleteLists(base, 256);
  return f;
}

int GLContext::printText(const BitmapFont* font, int x, int y, const char* format, ...) {
  if (!format) return glstatus::kNullFormat;
  if (!font) return glstatus::kNoObject;
  if (!rc_) return glstatus::kNoContext;
  char text[2048];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return glstatus::kOk;
  if (n > int(sizeof text) - 1) n = int(sizeof text) - 1;  // longer texts are cut, never overrun
  makeCurrent();
  glPushAttrib(GL_LIST_BIT);
  glListBase(GLuint(font->listBase));
  glRasterPos2i(x, y);
  glCallLists(n, GL_UNSIGNED_BYTE, text);
  glPopAttrib();
  return glstatus::kOk;
}
