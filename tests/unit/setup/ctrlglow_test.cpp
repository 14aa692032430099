#include "setup/ctrlglow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ctl;

TEST(ControlPixels, ColourrefChannelsSwap) {
  EXPECT_EQ(pixelFromColour(0x7FDF7F), 0x7FDF7Fu);
  EXPECT_EQ(pixelFromColour(0x112233), 0x332211u);
}

// One lit pixel in the middle of a black row of 31.
TEST(TitleGlow, ALonePixelLightsTenOnEachSide) {
  const uint32_t c = 0x00FF80;  // r 0, g 255, b 128
  std::vector<uint32_t> drawn(31, 0), out(31, 0xDEAD);
  drawn[15] = c;
  titleGlowRow(drawn.data(), out.data(), 31, c);
  EXPECT_EQ(out[15], c);
  for (int d = 1; d <= 10; ++d) {
    const uint32_t w = uint32_t(10 * (11 - d));
    const uint32_t want = (((0xFFu * w) >> 8) << 8) | ((0x80u * w) >> 8);
    EXPECT_EQ(out[15 - d], want) << d;
    EXPECT_EQ(out[15 + d], want) << d;
  }
  EXPECT_EQ(out[4], 0u);
  EXPECT_EQ(out[26], 0u);
}

TEST(TitleGlow, GlowsAddUpAndStayInTheRow) {
  const uint32_t c = 0xFFFFFF;
  std::vector<uint32_t> drawn(12, 0), out(12, 0);
  drawn[0] = c;  // glow to the left falls outside the row
  drawn[4] = c;
  titleGlowRow(drawn.data(), out.data(), 12, c);
  // Pixel 2 is two away from both: 90/256 of the glow from pixel 0, then 90/256 more
  // towards white from pixel 4 on top of it.
  const uint32_t first = (255u * 90) >> 8;
  const uint32_t both = ((first * (255 - 90)) >> 8) + ((255u * 90) >> 8);
  EXPECT_EQ(out[2] & 0xFF, both);
  EXPECT_EQ(out[4], c);
  // A pixel near but not equal to the colour does not glow.
  std::vector<uint32_t> near(12, 0), outNear(12, 0);
  near[6] = 0xFEFFFF;
  titleGlowRow(near.data(), outNear.data(), 12, c);
  EXPECT_EQ(outNear, near);
}

TEST(TitleGlow, OddRowsAreCopiedUnchanged) {
  const uint32_t c = 0x7FDF7F;
  const int w = 24, h = 4;
  std::vector<uint32_t> drawn(size_t(w * h), 0), out(size_t(w * h), 0);
  for (int y = 0; y < h; ++y) drawn[size_t(y * w + 12)] = c;
  titleGlow(drawn.data(), out.data(), w, h, c);
  EXPECT_NE(out[size_t(0 * w + 11)], 0u);
  EXPECT_EQ(out[size_t(1 * w + 11)], 0u);
  EXPECT_EQ(out[size_t(1 * w + 12)], c);
  EXPECT_NE(out[size_t(2 * w + 13)], 0u);
  EXPECT_EQ(out[size_t(3 * w + 13)], 0u);
}

TEST(Divider, ShadedLinesBrightestInTheMiddle) {
  const int w = 14, h = 450;
  std::vector<uint32_t> px(size_t(w * h), 0xDEADBEEF);
  dividerPixels(px.data(), w, h, 0xFFFFFF);
  auto at = [&](int x, int y) { return px[size_t(y * w + x)]; };
  for (int x = 0; x < w; ++x) EXPECT_EQ(at(x, 224), 0u) << "even rows black";
  EXPECT_EQ(at(0, 225), 0u);             // sin(0) at the left edge
  EXPECT_EQ(at(7, 225) & 0xFF, 255u);    // full in the middle
  EXPECT_EQ(at(3, 225), at(11, 225));    // symmetric across
  EXPECT_LT(at(7, 1) & 0xFF, 4u);        // dark at the ends
  EXPECT_LT(at(7, 449) & 0xFF, 4u);
  EXPECT_LT(at(7, 101) & 0xFF, at(7, 225) & 0xFF);
}

}  // namespace
