// The GL context layer and the extension loader on a real window under Wine's OpenGL.
#include <windows.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstring>

#include "render/glcontext.h"
#include "render/glext_win32.h"

namespace {

// Hands every message to the default handling.
LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// CS_OWNDC gives each window its own device context for the GL pixel format to be set on. The
// background brush is the one whose colour the clear colour test reads back. Each test passes its
// own class name.
HWND makeWindow(const wchar_t* cls, HBRUSH background) {
  WNDCLASSW wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = plainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = background;
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, cls, WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

// brush is declared before hwnd, so it is built first and is valid when makeWindow registers it.
// The destructor removes the window before deleting the brush its class refers to.
struct Window {
  explicit Window(const wchar_t* cls, COLORREF colour = RGB(0, 0, 0))
      : brush(CreateSolidBrush(colour)), hwnd(makeWindow(cls, brush)) {}
  ~Window() {
    DestroyWindow(hwnd);
    DeleteObject(brush);
  }
  HBRUSH brush;
  HWND hwnd;
};

// makeCurrentCalls counts only real switches. Two calls on cb leave it at n0, the first call on ca
// adds 1, and repeating ca adds nothing. Destroying with a null context gives kNoObject.
TEST(GLContext, MakeCurrentOnlyOnAChange) {
  Window a(L"KpCtxA"), b(L"KpCtxB");
  GLContext* ca = GLContext::create(a.hwnd, false, true);
  GLContext* cb = GLContext::create(b.hwnd, false, false);
  ASSERT_NE(ca->rc(), nullptr);
  ASSERT_NE(cb->rc(), nullptr);
  const uint64_t n0 = GLContext::makeCurrentCalls();
  EXPECT_EQ(cb->makeCurrent(), glstatus::kOk);  // cb was made current last, by its create
  EXPECT_EQ(cb->makeCurrent(), glstatus::kOk);
  EXPECT_EQ(GLContext::makeCurrentCalls(), n0);
  EXPECT_EQ(ca->makeCurrent(), glstatus::kOk);
  EXPECT_EQ(ca->makeCurrent(), glstatus::kOk);
  EXPECT_EQ(GLContext::makeCurrentCalls(), n0 + 1);
  EXPECT_EQ(wglGetCurrentContext(), static_cast<HGLRC>(ca->rc()));
  EXPECT_EQ(GLContext::destroy(b.hwnd, cb), glstatus::kOk);
  EXPECT_EQ(GLContext::destroy(a.hwnd, ca), glstatus::kOk);
  EXPECT_EQ(GLContext::destroy(a.hwnd, nullptr), glstatus::kNoObject);
}

// The lambda applies only the x, y and translation entries of the column-major projection matrix.
// After resize(320, 240), pixel (0, 0) maps to (-1, 1) and (320, 240) maps to (1, -1), so y is
// flipped and the origin is the top-left.
TEST(GLContext, PixelProjectionMapsCornersToCorners) {
  Window a(L"KpCtxP");
  GLContext* c = GLContext::create(a.hwnd, false, false);
  ASSERT_NE(c->rc(), nullptr);
  EXPECT_FLOAT_EQ(c->nearPlane, 1.0f);
  EXPECT_FLOAT_EQ(c->farPlane, 64.0f);
  ASSERT_EQ(c->resize(320, 240), glstatus::kOk);
  GLfloat m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  auto ndc = [&](float x, float y, float* ox, float* oy) {
    *ox = m[0] * x + m[4] * y + m[12];
    *oy = m[1] * x + m[5] * y + m[13];
  };
  float x, y;
  ndc(0, 0, &x, &y);
  EXPECT_FLOAT_EQ(x, -1.0f);
  EXPECT_FLOAT_EQ(y, 1.0f);  // pixel (0, 0) is the top-left corner
  ndc(320, 240, &x, &y);
  EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FLOAT_EQ(y, -1.0f);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 320);
  EXPECT_EQ(vp[3], 240);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLContext::destroy(a.hwnd, c);
}

TEST(GLContext, ClearColourComesFromTheClassBrush) {
  Window a(L"KpCtxC", RGB(255, 0, 51));
  // RGB(255, 0, 51) becomes the clear colour (1, 0, 51 / 255 = 0.2) with alpha 1.
  GLContext* c = GLContext::create(a.hwnd, true, false);
  ASSERT_NE(c->rc(), nullptr);
  GLfloat v[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, v);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1], 0.0f);
  EXPECT_NEAR(v[2], 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(v[3], 1.0f);
  // Wine has no desktop composition, so the format never asks for it there.
  EXPECT_EQ(c->requestedFlags() & 0x8000u, 0u);
  EXPECT_EQ(c->clear(), glstatus::kOk);
  GLContext::destroy(a.hwnd, c);
}

TEST(GLContext, BitmapFontAndText) {
  Window a(L"KpCtxF");
  GLContext* c = GLContext::create(a.hwnd, false, true);
  ASSERT_NE(c->rc(), nullptr);
  c->resize(320, 240);
  BitmapFont* f = c->createBitmapFont(-14, 400, false, 1, 32, "Courier New");
  ASSERT_NE(f, nullptr);
  // One display list per character code, starting at listBase, so 'A' draws list listBase + 'A'.
  EXPECT_EQ(f->listCount, 256);
  EXPECT_GT(f->listBase, 0);
  EXPECT_GT(f->widthA, 0);
  EXPECT_TRUE(glIsList(GLuint(f->listBase + 'A')));
  EXPECT_EQ(c->printText(f, 10, 30, nullptr), glstatus::kNullFormat);
  EXPECT_EQ(c->printText(nullptr, 10, 30, "x"), glstatus::kNoObject);
  // A text longer than the buffer is cut, not overrun.
  static char longText[5000];
  // The array is static and therefore zeroed, and memset leaves its last byte alone. That gives a
  // terminated string of 4999 characters.
  std::memset(longText, 'W', sizeof longText - 1);
  EXPECT_EQ(c->printText(f, 10, 30, "%s", longText), glstatus::kOk);
  // White text on black: some pixels of the text row turn white.
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  EXPECT_EQ(c->printText(f, 10, 30, "FPS: %04d", 42), glstatus::kOk);
  glFinish();
  static unsigned char px[320 * 3 * 20];
  glReadBuffer(GL_BACK);
  // glReadPixels counts rows from the bottom. Starting at 240 - 35 = 205 and reading 20 rows
  // covers window rows 15 to 34, which is the band around the text at y = 30.
  glReadPixels(0, 240 - 35, 320, 20, GL_RGB, GL_UNSIGNED_BYTE, px);
  int white = 0;
  // Counts the RGB triples whose three channels are all above 200.
  for (size_t i = 0; i + 2 < sizeof px; i += 3) white += px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200;
  EXPECT_GT(white, 20);
  delete f;
  GLContext::destroy(a.hwnd, c);
}

// The helper runs each job on a thread of its own with a context current that sees the
// window context's textures, waits for it, and can be started again and stopped by
// destroy() while it waits for work.
TEST(GLContext, HelperRunsJobsOnItsOwnThreadWithSharedObjects) {
  Window a(L"KpCtxH");
  GLContext* c = GLContext::create(a.hwnd, false, false);
  ASSERT_NE(c->rc(), nullptr);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture is finished on the window's context before another thread asks whether it can see
  // it.
  glFinish();
  struct Seen {
    GLuint texture;
    DWORD thread = 0;
    bool shared = false, current = false;
  } seen{texture};
  // Two rounds show that a helper can be started again after a job has run.
  for (int start = 0; start < 2; ++start) {
    const GlHelper h = c->startHelper(a.hwnd);
    ASSERT_NE(h.run, nullptr);
    seen = Seen{texture};
    // run blocks until the job has finished, so seen can be read right after it returns.
    ASSERT_TRUE(h.run(h.self, [](void* p) {
      auto& s = *static_cast<Seen*>(p);
      s.thread = GetCurrentThreadId();
      s.current = wglGetCurrentContext() != nullptr;
      s.shared = glIsTexture(s.texture) == GL_TRUE;
    }, &seen));
    EXPECT_NE(seen.thread, GetCurrentThreadId());
    EXPECT_TRUE(seen.current);
    EXPECT_TRUE(seen.shared);
  }
  // The window's context is still current here.
  EXPECT_EQ(wglGetCurrentContext(), c->rc());
  EXPECT_EQ(GLContext::destroy(a.hwnd, c), glstatus::kOk);
}

TEST(GlExtWin, RealContextOffersTheBufferObjects) {
  Window a(L"KpCtxE");
  GLContext* c = GLContext::create(a.hwnd, false, false);
  ASSERT_NE(c->rc(), nullptr);
  ExtensionTable t;
  // Reads the extension string and entry points of the context that create made current.
  ASSERT_TRUE(loadExtensionsFromContext(t));
  EXPECT_TRUE(t.isAvailable(glext::ARB_vertex_buffer_object));
  EXPECT_NE(t.slot(glext::kSlotBindBuffer), unavailableEntryPointStub());
  EXPECT_NE(t.slot(glext::kSlotBufferData), unavailableEntryPointStub());
  GLContext::destroy(a.hwnd, c);
}

// Polls up to 400 times at 25 ms intervals, about 10 seconds, for a dialog-class window with the
// engine's title. It posts an OK click to that window and returns 1 if none ever appears.
DWORD WINAPI pressOk(void*) {
  for (int i = 0; i < 400; ++i) {
    if (HWND box = FindWindowA("#32770", "Oskel Engine")) {
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return 0;
    }
    Sleep(25);
  }
  return 1;
}

void callMissingEntryPoint() {
  ExtensionTable t;
  // There is no lookup function, and the string names only GL_EXT_bgra. Slot 1, which belongs to
  // GL_ARB_multitexture, therefore keeps the stub.
  t.load("GL_EXT_bgra", nullptr, unavailableEntryPointStub());
  // The stub's dialog blocks the calling thread, so the helper thread that dismisses it starts
  // before the call.
  CreateThread(nullptr, 0, pressOk, nullptr, 0, nullptr);
  t.slot(1)();  // glActiveTextureARB of an extension the string lacks
}

TEST(GlExtWinDeathTest, MissingEntryPointStopsWithCodeOne) {
  // The threadsafe style runs the statement in a freshly started copy of the test program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(callMissingEntryPoint(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
