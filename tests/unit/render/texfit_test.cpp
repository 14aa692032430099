// Glyph textures fitted to their quads: the fitted side and the area resample.
#include "render/texfit.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(FittedTextureSide, NeverLargerThanTheQuadNorTheImage) {
  struct Case {
    int image;
    float quad;
    int side;
  } cases[] = {
      {64, 15.52f, 15},    // the default 1080p cell: drawn texel for pixel
      {64, 24.94f, 24},
      {64, 31.1f, 31},     // padded-blur quad
      {64, 64.0f, 64},     // exactly the image
      {64, 200.0f, 64},    // magnified anyway: the image stays
      {4, 15.52f, 4},      // low-detail glyphs are smaller than the cell
      {128, 0.5f, 1},      // a sub-pixel quad keeps one texel
      {64, 0.0f, 64},      // no quad size known: the image as it is
      {64, -3.0f, 64},
      {64, NAN, 64},
      {0, 15.0f, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittedTextureSide(c.image, c.quad), c.side) << c.image << " on " << c.quad;
}

std::vector<uint8_t> image(int w, int h, uint8_t (*alpha)(int x, int y)) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = alpha(x, y);
    }
  return px;
}

double alphaSum(const std::vector<uint8_t>& px) {
  double s = 0;
  for (size_t i = 3; i < px.size(); i += 4) s += px[i];
  return s;
}

TEST(ResampleRgbaByArea, HalvingIsTheMeanOfEachTwoByTwoBlock) {
  const auto src = image(4, 2, [](int x, int y) { return uint8_t(x * 60 + y * 10); });
  std::vector<uint8_t> dst(2 * 1 * 4);
  ResampleRgbaByArea(src.data(), 4, 2, dst.data(), 2, 1);
  EXPECT_EQ(dst[3], 35);   // (0 + 60 + 10 + 70) / 4
  EXPECT_EQ(dst[7], 155);  // (120 + 180 + 130 + 190) / 4
  EXPECT_EQ(dst[0], 255);
}

TEST(ResampleRgbaByArea, FractionalScaleKeepsCoverageAndTransparentMargins) {
  // A glyph-like shape: a stroke inside a transparent margin, as the glyph images are.
  const auto src = image(64, 64, [](int x, int y) {
    return uint8_t(x >= 8 && x < 56 && ((y >= 8 && y < 14) || (x >= 28 && x < 34 && y >= 8 && y < 56)) ? 255 : 0);
  });
  std::vector<uint8_t> dst(15 * 24 * 4);
  ResampleRgbaByArea(src.data(), 64, 64, dst.data(), 15, 24);
  // Coverage is kept: the mean alpha per area is the same within rounding.
  EXPECT_NEAR(alphaSum(dst) / (15 * 24), alphaSum(src) / (64 * 64), 0.5);
  // The margin of 8 texels is wider than a 64/15 step: the border texels stay empty, so the
  // edge of the quad shows nothing whatever the wrap mode.
  for (int x = 0; x < 15; ++x) {
    EXPECT_EQ(dst[(0 * 15 + x) * 4 + 3], 0) << x;
    EXPECT_EQ(dst[(23 * 15 + x) * 4 + 3], 0) << x;
  }
  for (int y = 0; y < 24; ++y) {
    EXPECT_EQ(dst[(y * 15 + 0) * 4 + 3], 0) << y;
    EXPECT_EQ(dst[(y * 15 + 14) * 4 + 3], 0) << y;
  }
  // The bar covers source rows 8-13; output row 3 (8.0-10.67) lies wholly inside it.
  int opaque = 0;
  for (int x = 0; x < 15; ++x) opaque += dst[(3 * 15 + x) * 4 + 3] == 255;
  EXPECT_GE(opaque, 9);
}

TEST(ResampleRgbaByArea, SizesItCannotMakeLeaveTheOutputAlone) {
  const auto src = image(8, 8, [](int, int) { return uint8_t(200); });
  std::vector<uint8_t> dst(16 * 16 * 4, 7);
  ResampleRgbaByArea(src.data(), 8, 8, dst.data(), 16, 16);  // upscaling is not its job
  ResampleRgbaByArea(src.data(), 8, 8, dst.data(), 0, 4);
  ResampleRgbaByArea(nullptr, 8, 8, dst.data(), 4, 4);
  for (uint8_t v : dst) ASSERT_EQ(v, 7);
}

// The haze image of a glyph whose shape reaches its border (as the 8 x 8 blurred glyphs do):
// doubled, transparent on the border, rising without a jump, and as much light in all as
// before the fade (the haze of many cells adds up to the screen's glow).
TEST(FadedHazeImage, BorderIsTransparentAndTheLightIsKept) {
  const auto src = image(8, 8, [](int, int) { return uint8_t(60); });
  std::vector<uint8_t> dst(16 * 16 * 4);
  FadedHazeImage(src.data(), 8, 8, dst.data(), 16, 16, 0.3f);
  auto alpha = [&](int x, int y) { return int(dst[(size_t(y) * 16 + size_t(x)) * 4 + 3]); };
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(alpha(i, 0), 0) << i;
    EXPECT_EQ(alpha(i, 15), 0) << i;
    EXPECT_EQ(alpha(0, i), 0) << i;
    EXPECT_EQ(alpha(15, i), 0) << i;
  }
  EXPECT_NEAR(alphaSum(dst), 60.0 * 16 * 16, 16 * 16 * 0.5);
  EXPECT_GT(alpha(8, 8), 60);  // the middle carries what the border gave up
  for (int x = 1; x < 8; ++x) {
    EXPECT_GE(alpha(x, 8), alpha(x - 1, 8)) << x;
    EXPECT_LE(alpha(x, 8) - alpha(x - 1, 8), alpha(8, 8) * 2 / 5) << x;
    EXPECT_EQ(alpha(x, 8), alpha(15 - x, 8)) << x;
  }
  // Colour is resampled, not faded: the shape is in alpha.
  EXPECT_EQ(dst[0], 255);
}

TEST(FadedHazeImage, ResamplesBetweenTexelCentres) {
  // A ramp 0, 20, 40, 60 across four texels doubles into eight texels halfway between:
  // texels 3 and 4 of 8 sit at source 1.25 and 1.75 (25 and 35), and the fade leaves them
  // alone, so only the light given back scales them.
  const auto src = image(4, 4, [](int x, int) { return uint8_t(x * 20); });
  std::vector<uint8_t> dst(8 * 8 * 4);
  FadedHazeImage(src.data(), 4, 4, dst.data(), 8, 8, 0.25f);
  const uint8_t* row = &dst[4 * 8 * 4];
  EXPECT_NEAR(double(row[3 * 4 + 3]) / row[4 * 4 + 3], 25.0 / 35.0, 0.03);
  EXPECT_EQ(row[0 * 4 + 3], 0);
  EXPECT_EQ(row[7 * 4 + 3], 0);
}

TEST(FadedHazeImage, LightGivenBackStopsAtFullAlpha) {
  const auto src = image(8, 8, [](int, int) { return uint8_t(250); });
  std::vector<uint8_t> dst(16 * 16 * 4);
  FadedHazeImage(src.data(), 8, 8, dst.data(), 16, 16, 0.3f);
  EXPECT_EQ(dst[(8 * 16 + 8) * 4 + 3], 255);
  EXPECT_EQ(dst[3], 0);
}

TEST(FadedHazeImage, NothingToReadOrWriteLeavesTheOutputAlone) {
  const auto src = image(8, 8, [](int, int) { return uint8_t(200); });
  std::vector<uint8_t> dst(16 * 16 * 4, 7);
  FadedHazeImage(nullptr, 8, 8, dst.data(), 16, 16, 0.3f);
  FadedHazeImage(src.data(), 0, 8, dst.data(), 16, 16, 0.3f);
  FadedHazeImage(src.data(), 8, 8, dst.data(), 16, -1, 0.3f);
  for (uint8_t v : dst) ASSERT_EQ(v, 7);
}

// Monitors are grouped by the quads their glyphs are drawn on. A 24-inch FHD panel (120 x 42
// cells of 16 x 25.7 pixels) beside a 43-inch TV at 1280 x 1024 (196 x 97 cells of 6.5 x
// 10.6) need two sets: fitted to the TV's cells, the panel's glyphs were stretched 2.5
// times. Equal monitors share one set, and the first monitor's set is always set 0.
TEST(GroupGlyphFits, OneSetPerDistinctCellSize) {
  auto key = [](float cw, float ch, int blurLevel) {
    float q[kQuadKinds][8];
    computeCellQuads(cw, ch, 0.97f, 0, q);
    return GlyphFitKeyOf(q[blurLevel > 0 ? 1 : 0], q[1], q[2]);
  };
  const GlyphFitKey panel = key(1920.0f / 120, 1080.0f / 42, 0);
  const GlyphFitKey tv = key(1280.0f / 196, 1024.0f / 97, 0);
  EXPECT_EQ(panel.plainW, 15);
  EXPECT_EQ(panel.plainH, 24);
  EXPECT_EQ(tv.plainW, 6);
  EXPECT_EQ(tv.plainH, 10);
  EXPECT_FALSE(panel == tv);
  // Cells a hair apart are drawn on the same whole pixels.
  EXPECT_TRUE(panel == key(1920.0f / 120 + 0.001f, 1080.0f / 42, 0));
  EXPECT_FALSE(key(16, 20, 0) == key(16, 20, 3));

  struct Case {
    const char* what;
    std::vector<GlyphFitKey> keys;
    int classes;
    std::vector<int> classOf, firstOf;
  } cases[] = {
      {"one monitor", {panel}, 1, {0}, {0}},
      {"panel and TV", {panel, tv}, 2, {0, 1}, {0, 1}},
      {"TV first", {tv, panel}, 2, {0, 1}, {0, 1}},
      {"two panels", {panel, panel}, 1, {0, 0}, {0}},
      {"panel, TV, panel, TV", {panel, tv, panel, tv}, 2, {0, 1, 0, 1}, {0, 1}},
      {"none", {}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    const int n = int(c.keys.size());
    std::vector<int> classOf(size_t(n) + 1, -1), firstOf(size_t(n) + 1, -1);
    ASSERT_EQ(GroupGlyphFits(c.keys.data(), n, classOf.data(), firstOf.data()), c.classes) << c.what;
    for (int m = 0; m < n; ++m) EXPECT_EQ(classOf[size_t(m)], c.classOf[size_t(m)]) << c.what << " " << m;
    for (int k = 0; k < c.classes; ++k) EXPECT_EQ(firstOf[size_t(k)], c.firstOf[size_t(k)]) << c.what << " " << k;
  }
}

// A damaged quad (not a number, negative, absurdly large) still makes a key.
TEST(GroupGlyphFits, DamagedQuadsMakeBoundedKeys) {
  const float nan[8] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
  const float huge[8] = {0, 0, 1e30f, 0, 1e30f, 1e30f, 0, 1e30f};
  const float inverted[8] = {10, 10, 0, 10, 0, 0, 10, 0};
  const GlyphFitKey a = GlyphFitKeyOf(nan, huge, inverted);
  EXPECT_EQ(a.plainW, 0);
  EXPECT_EQ(a.paddedW, 4096);
  EXPECT_EQ(a.haze, 0);
}

}  // namespace
