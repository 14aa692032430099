// The GLX surface's helper thread on a real X window (Mesa in the test's X server): jobs run
// on a thread of their own with a context that sees the surface's textures, and what the
// helper draws is in the window's back buffer for the window's own context.
// gtest first: X11's None macro would break its headers.
#include <gtest/gtest.h>

#include "render/glx_x11.h"

#include <GL/gl.h>

#include <thread>

namespace {

class GlxHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XInitThreads();
    display = XOpenDisplay(nullptr);
    if (!display) GTEST_SKIP() << "no X display";
    XVisualInfo* vi = chooseGlxVisual(display, DefaultScreen(display));
    ASSERT_NE(vi, nullptr);
    XSetWindowAttributes wa = {};
    wa.colormap = XCreateColormap(display, RootWindow(display, vi->screen), vi->visual, AllocNone);
    window = XCreateWindow(display, RootWindow(display, vi->screen), 0, 0, 64, 48, 0, vi->depth, InputOutput,
                           vi->visual, CWColormap, &wa);
    XFree(vi);
    XMapWindow(display, window);
    XSync(display, False);
    ASSERT_TRUE(createGlxSurface(display, window, surface));
  }
  void TearDown() override {
    if (!display) return;
    destroyGlxSurface(surface);
    if (window) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  Display* display = nullptr;
  Window window = 0;
  GlxSurface surface;
};

struct Seen {
  GLuint texture = 0;
  std::thread::id thread;
  bool shared = false;
};

TEST_F(GlxHelperTest, RunsJobsOnItsOwnThreadWithSharedObjectsAndTheSameWindow) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFinish();
  for (int start = 0; start < 2; ++start) {  // started again, the first one is stopped
    const GlHelper h = startGlxHelper(surface);
    ASSERT_NE(h.run, nullptr);
    Seen seen;
    seen.texture = texture;
    ASSERT_TRUE(h.run(h.self, [](void* p) {
      auto& s = *static_cast<Seen*>(p);
      s.thread = std::this_thread::get_id();
      s.shared = glIsTexture(s.texture) == GL_TRUE;
      glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }, &seen));
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_TRUE(seen.shared);
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0x33);
    EXPECT_EQ(pixel[1], 0x66);
    EXPECT_EQ(pixel[2], 0x99);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
  }
  EXPECT_EQ(glXGetCurrentContext(), surface.context);
  stopGlxHelper(surface);
  EXPECT_EQ(surface.helper, nullptr);
}

}  // namespace
