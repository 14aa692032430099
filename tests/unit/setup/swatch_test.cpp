/*
 * Checks swatchPreview, which fills a width-by-height buffer of packed pixels from a base colour
 * and two variances, along with colourByte and the default colour menus. The expected bytes come
 * from the base components through colourByte, so the same 0.298 input reads 75 in the pixel tests
 * and in the byte table.
 */
#include "setup/swatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Pixels are packed as 0xRRGGBB: red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. sum
// serves as a rough brightness.
int red(uint32_t p) { return int(p >> 16 & 255); }
int green(uint32_t p) { return int(p >> 8 & 255); }
int blue(uint32_t p) { return int(p & 255); }
int sum(uint32_t p) { return red(p) + green(p) + blue(p); }

TEST(Swatch, WithoutVarianceEveryPixelIsTheBaseColour) {
  std::vector<uint32_t> px(40 * 16);
  swatchPreview(0.298f, 0.6468f, 0.306f, 0.0f, 0.0f, 40, 16, px.data());
  for (uint32_t p : px) {
    EXPECT_NEAR(red(p), 75, 1);
    EXPECT_NEAR(green(p), 164, 1);
    EXPECT_NEAR(blue(p), 78, 1);
  }
}

TEST(Swatch, HueSpreadsAcrossAndLightnessDown) {
  // Odd sizes give a true centre pixel at row 10, column 20, which is index 10 * 41 + 20 = 430.
  const int w = 41, h = 21;
  std::vector<uint32_t> px(size_t(w) * h);
  swatchPreview(0.298f, 0.6468f, 0.306f, 0.4f, 0.4f, w, h, px.data());
  const uint32_t mid = px[size_t(h / 2) * w + w / 2];
  EXPECT_NEAR(red(mid), 75, 2);
  EXPECT_NEAR(green(mid), 164, 2);
  // Left the hue runs back towards yellow (more red), right towards cyan (more blue).
  const uint32_t left = px[size_t(h / 2) * w], right = px[size_t(h / 2) * w + w - 1];
  EXPECT_GT(red(left), blue(left));
  EXPECT_GT(blue(right), red(right));
  // Top lighter than the bottom, every column.
  for (int x = 0; x < w; ++x) EXPECT_GT(sum(px[size_t(x)]), sum(px[size_t(h - 1) * w + x])) << x;
}

TEST(Swatch, LightnessIsClampedAndDamagedVariancesStayInRange) {
  std::vector<uint32_t> px(8 * 8);
  swatchPreview(1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 8, 8, px.data());
  EXPECT_EQ(px[0], 0xFFFFFFu);       // white stays white above
  EXPECT_EQ(px[7 * 8], 0x7F7F7Fu);   // and goes down to mid grey
  // No expectation follows this call: with a NaN and a huge variance it only has to return without
  // writing outside the 64 pixels.
  swatchPreview(0.5f, 0.2f, 0.1f, NAN, 1e9f, 8, 8, px.data());
  swatchPreview(0.5f, 0.2f, 0.1f, 0.5f, 0.5f, 1, 1, px.data());  // a single pixel is the centre
  EXPECT_NEAR(red(px[0]), 127, 1);
  swatchPreview(0.5f, 0.2f, 0.1f, 0.5f, 0.5f, 0, 8, px.data());  // nothing to draw
}

TEST(Swatch, ColourBytes) {
  // The cases fit scaling by 255 and dropping the fraction, so 0.5 gives 127.5 and then 127, and
  // 0.298 gives 75.99 and then 75. Values out of range and NaN are held to 0..255.
  const struct { float v; int want; } cases[] = {
      {0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {0.298f, 75}, {-1.0f, 0}, {2.0f, 255}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(colourByte(c.v), c.want) << c.v;
}

TEST(Swatch, MenusStartWithTheDefaults) {
  ASSERT_EQ(kBaseColourCount, 6u);
  ASSERT_EQ(kAccentColourCount, 3u);
  EXPECT_EQ(kBaseColours[0].textId, 7402u);
  EXPECT_EQ(kAccentColours[0].textId, 7402u);
  EXPECT_FLOAT_EQ(kBaseColours[0].g, 0.6468f);
  EXPECT_FLOAT_EQ(kAccentColours[0].r, 0.7f);
}

}  // namespace
