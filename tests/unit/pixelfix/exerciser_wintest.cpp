/*
 * Tests the window-backed pixel exerciser against the pure pattern code. A window of the saver
 * class is created with 3 as its creation parameter, and its exerciser is read from the window's
 * user data. Each step draws into the exerciser's GDI bitmap, which is read back and compared
 * pixel by pixel. The reference is stepPattern on a MemoryCanvas, started from the same shared
 * random state. The shared exerciser count is checked as windows come and go.
 */
#include "pixelfix/exerciser_win32.h"

#include <gtest/gtest.h>

#include <vector>

#include "pixelfix/pattern.h"
#include "pixelfix/saver_win32.h"
#include "tests/unit/pixelfix/canvas_fixture.h"

namespace {

// A real "ScrClass" window whose exerciser draws with GDI into a real bitmap.
struct ExerciserWindow {
  ExerciserWindow(int w, int h) {
    hwnd = CreateWindowExA(0, kScrClass, "exerciser test", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                           GetModuleHandleA(nullptr), reinterpret_cast<LPVOID>(static_cast<intptr_t>(3)));
    // The test depends on window creation storing the exerciser pointer in GWLP_USERDATA.
    exerciser = reinterpret_cast<PixelExerciser*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  ~ExerciserWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
  // The bitmap as COLORREFs, rows top down.
  std::vector<uint32_t> picture() const {
    std::vector<uint32_t> px(static_cast<size_t>(exerciser->width) * exerciser->height);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = exerciser->width;
    // A negative height requests top-down rows, so index y*width+x matches MemoryCanvas.
    bi.bmiHeader.biHeight = -exerciser->height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, exerciser->bitmap, 0, exerciser->height, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // GetDIBits yields 0x00RRGGBB; swapping the low and high bytes gives COLORREF order. For
    // example, 0x00FF0000 becomes 0x000000FF.
    for (uint32_t& p : px) p = ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
    return px;
  }
  HWND hwnd = nullptr;
  PixelExerciser* exerciser = nullptr;
};

class Exerciser : public ::testing::Test {
 protected:
  // The classes are registered once for the whole suite.
  static void SetUpTestSuite() {
    lstrcpyA(Glimmora.saverName, "GlimmoraUnitTest");
    Glimmora.mode = kModeOptions;
    registerSaverClasses(GetModuleHandleA(nullptr));
  }
};

TEST_F(Exerciser, GdiPictureMatchesThePatternForAwkwardSizes) {
  const SIZE sizes[] = {{640, 480}, {30, 30}, {63, 200}, {200, 64}, {65, 65}, {1, 1}};
  for (SIZE s : sizes) {
    SCOPED_TRACE(std::to_string(s.cx) + "x" + std::to_string(s.cy));
    ExerciserWindow w(s.cx, s.cy);
    ASSERT_NE(w.exerciser, nullptr);
    ASSERT_EQ(w.exerciser->width, s.cx);
    ASSERT_EQ(w.exerciser->height, s.cy);
    ASSERT_NE(w.exerciser->bitmap, nullptr);
    // The creation parameter 3 becomes the exerciser's display index.
    EXPECT_EQ(w.exerciser->displayIndex, 3);
    for (int frame = 0; frame < 2; ++frame) {
      // Copying the shared generator's state before step() replays exactly the draws step() takes.
      // Equal states afterwards show that step() used the shared generator for that many draws.
      PixelRandom reference{processRandom().state};
      w.exerciser->step();
      MemoryCanvas expected(s.cx, s.cy);
      stepPattern(reference, expected, s.cx, s.cy);
      EXPECT_EQ(reference.state, processRandom().state);
      std::vector<uint32_t> got = w.picture();
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(isPureColour(got[i])) << "pixel " << i;
        ASSERT_EQ(got[i], expected.pixels[i]) << "pixel " << i;
      }
    }
  }
}

// With zero area there is no bitmap, yet the step still consumes the tile's draws. paint() with an
// empty rectangle passes if it simply returns.
TEST_F(Exerciser, WindowWithoutAreaStepsSafely) {
  ExerciserWindow w(0, 0);
  ASSERT_NE(w.exerciser, nullptr);
  EXPECT_EQ(w.exerciser->bitmap, nullptr);
  PixelRandom reference{processRandom().state};
  w.exerciser->step();
  MemoryCanvas nothing(0, 0);
  stepPattern(reference, nothing, 0, 0);
  EXPECT_EQ(reference.state, processRandom().state) << "every window stays on the shared sequence";
  HDC dc = GetDC(w.hwnd);
  RECT empty = {};
  w.exerciser->paint(dc, empty);
  ReleaseDC(w.hwnd, dc);
}

// Destroying one window removes only its exerciser, and the survivor ends up in the last occupied
// slot.
TEST_F(Exerciser, DestroyingTheWindowForgetsItsExerciser) {
  int before = Glimmora.exerciserCount;
  {
    ExerciserWindow a(100, 100), b(50, 50);
    EXPECT_EQ(Glimmora.exerciserCount, before + 2);
    DestroyWindow(a.hwnd);
    a.hwnd = nullptr;
    ASSERT_EQ(Glimmora.exerciserCount, before + 1);
    EXPECT_EQ(Glimmora.exercisers[Glimmora.exerciserCount - 1], b.exerciser);
  }
  EXPECT_EQ(Glimmora.exerciserCount, before);
}

}  // namespace
