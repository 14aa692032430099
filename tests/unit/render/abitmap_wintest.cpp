// aBitmap against the real Windows pieces: the test program carries the generated
// images as its own ABITMAP resources, and uploads and draws them through OpenGL and GDI.
#include <windows.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/abitmap.h"

namespace {

// Each range is a block of consecutive ids, all of the width and height given.
TEST(aBitmapResource, EveryShippedImageLoadsWithItsSize) {
  struct Range {
    int first, count, w, h;
  } ranges[] = {{0, 55, 64, 64},   {100, 55, 64, 64},  {200, 55, 64, 64},  {300, 55, 64, 64},
                {2000, 55, 4, 4},  {2100, 55, 8, 8},   {2200, 55, 8, 8},   {2300, 55, 8, 8},
                {434, 1, 64, 64},  {439, 6, 64, 64},   {446, 18, 64, 64},  {465, 26, 64, 64},
                {492, 1, 64, 64},  {734, 1, 64, 64},   {739, 6, 64, 64},   {746, 18, 64, 64},
                {765, 26, 64, 64}, {792, 1, 64, 64},   {1001, 2, 500, 40}, {1003, 2, 32, 32}};
  aBitmap b;
  for (const auto& r : ranges)
    for (int id = r.first; id < r.first + r.count; ++id) {
      // One aBitmap is reused for every id, so a load into an image of another size is exercised
      // as well.
      ASSERT_EQ(b.loadResource(id), ABM_OK) << id;
      EXPECT_EQ(b.width(), r.w) << id;
      EXPECT_EQ(b.height(), r.h) << id;
      EXPECT_EQ(b.compression(), 1) << id;
    }
}

TEST(aBitmapResource, MissingImagesAreReportedAndLeaveTheImageAlone) {
  aBitmap b;
  ASSERT_EQ(b.loadResource(465), ABM_OK);  // "A" in letter font 1
  std::vector<uint8_t> before(b.pixels(), b.pixels() + b.byteSize());
  // Ids between blocks, past their ends, negative, or beyond the 16-bit resource id range all
  // count as missing.
  for (int id : {497 /* "a" has no letter image */, 400, 55, 1005, 5000, -1, 70000}) {
    EXPECT_EQ(b.loadResource(id), ABM_ERR_ARGUMENT) << id;
    EXPECT_EQ(b.width(), 64);
    // After every refusal, the loaded 64 x 64 letter must still be there byte for byte.
    EXPECT_EQ(memcmp(b.pixels(), before.data(), before.size()), 0);
  }
}

TEST(aBitmapResource, CloseButtonBitmapsAndTheIconAreThere) {
  // The module handle of the test program itself, which carries the 24 x 24 bitmaps 1010 to 1012
  // and the icon named A.
  HINSTANCE self = GetModuleHandleA(nullptr);
  for (int id = 1010; id <= 1012; ++id) {
    HBITMAP bmp = LoadBitmapA(self, MAKEINTRESOURCEA(id));
    ASSERT_NE(bmp, nullptr) << id;
    BITMAP info = {};
    ASSERT_NE(GetObjectA(bmp, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 24);
    EXPECT_EQ(info.bmHeight, 24);
    DeleteObject(bmp);
  }
  EXPECT_NE(LoadIconA(self, "A"), nullptr);
  for (int side : {16, 32, 48}) {
    // Asks for each of the three sides explicitly; the test requires an icon back for every one.
    HICON icon = static_cast<HICON>(LoadImageA(self, "A", IMAGE_ICON, side, side, 0));
    ASSERT_NE(icon, nullptr) << side;
    DestroyIcon(icon);
  }
}

// A hidden window with an OpenGL context for the upload tests.
class GlContext : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    // CS_OWNDC gives the window one lasting device context, on which the pixel format and the GL
    // context are set.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "aBitmapGlTest";
    // The result is ignored: after the first test the class already exists, and CreateWindowA
    // still finds it.
    RegisterClassA(&wc);
    wnd_ = CreateWindowA("aBitmapGlTest", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(wnd_, nullptr);
    dc_ = GetDC(wnd_);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    int format = ChoosePixelFormat(dc_, &pfd);
    ASSERT_NE(format, 0);
    // A window's pixel format can be set only once, so every test makes a fresh window.
    ASSERT_TRUE(SetPixelFormat(dc_, format, &pfd));
    rc_ = wglCreateContext(dc_);
    ASSERT_NE(rc_, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc_, rc_));
  }
  void TearDown() override {
    // The context is made non-current before it is deleted, then the DC is released before the
    // window goes.
    wglMakeCurrent(nullptr, nullptr);
    if (rc_) wglDeleteContext(rc_);
    if (dc_) ReleaseDC(wnd_, dc_);
    if (wnd_) DestroyWindow(wnd_);
  }
  HWND wnd_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC rc_ = nullptr;
};

TEST_F(GlContext, TexturesArePowersOfTwoWithTheImageInTheTopLeftCorner) {
  aBitmap strip;
  ASSERT_EQ(strip.loadResource(1001), ABM_OK);
  // 0 asks toTexture for a new name. The texture must be left bound, since the queries below read
  // GL_TEXTURE_2D.
  unsigned name = strip.toTexture(0);
  ASSERT_NE(name, 0u);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 64);
  std::vector<uint8_t> back(size_t(512) * 64 * 4, 0xCC);
  // A row of 512 RGBA texels is 2048 bytes, so alignment 4 adds no padding and row y starts at y *
  // 512 * 4.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(memcmp(&back[0], strip.pixel(0, 0), 500 * 4), 0);
  EXPECT_EQ(memcmp(&back[(size_t(39) * 512) * 4], strip.pixel(0, 39), 500 * 4), 0);
  EXPECT_EQ(back[(size_t(10) * 512 + 505) * 4 + 3], 0);  // right of the image
  EXPECT_EQ(back[(size_t(50) * 512 + 10) * 4 + 1], 0);   // below it
  GLint filter = 0, wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(filter, GL_LINEAR);
  EXPECT_EQ(wrap, GL_REPEAT);

  // A chosen name is (re)defined, as the renderer does for its blank texture.
  aBitmap blank(16, 16);
  // Name 1000 is first defined at 16 wide, then redefined by a 64-wide glyph, and neither step may
  // raise a GL error.
  EXPECT_EQ(blank.toTexture(1000), 1000u);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  EXPECT_EQ(w, 16);
  aBitmap glyph;
  ASSERT_EQ(glyph.loadResource(0), ABM_OK);
  EXPECT_EQ(glyph.toTexture(1000), 1000u);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(aBitmapDraw, DrawsUprightWithByteZeroAsBlue) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 40;
  bi.bmiHeader.biHeight = -20;  // top-down, so row y is y
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  aBitmap img(3, 2);
  const uint8_t px[24] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,
                          1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255};
  memcpy(img.pixels(), px, sizeof px);
  // With the top-down DIB, the image's first row lands in row 7 of bits, at column 5.
  ASSERT_EQ(img.drawTo(mem, 5, 7), ABM_OK);
  // Flushes queued GDI drawing into the DIB memory before it is read.
  GdiFlush();
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  // The mask drops the fourth byte, so only the three colour bytes are compared.
  EXPECT_EQ(p[7 * 40 + 5] & 0xFFFFFF, 0x1E140Au);  // top-left pixel, byte 0 -> blue
  EXPECT_EQ(p[7 * 40 + 7] & 0xFFFFFF, 0x5A5046u);
  EXPECT_EQ(p[8 * 40 + 5] & 0xFFFFFF, 0x030201u);  // second row below it
  EXPECT_EQ(p[6 * 40 + 5] & 0xFFFFFF, 0u);         // nothing above
  EXPECT_EQ(p[7 * 40 + 8] & 0xFFFFFF, 0u);         // nothing to the right
  aBitmap empty;
  // An image without pixels can't be drawn and is refused.
  EXPECT_EQ(empty.drawTo(mem, 0, 0), ABM_ERR_ARGUMENT);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
}

}  // namespace
