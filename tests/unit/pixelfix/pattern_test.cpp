/*
 * Tests the pattern pieces without windows. PixelRandom starts at state 1 and gives values in
 * 0..32767. A pure colour has every channel fully on or off, giving eight colours. drawTile paints
 * one kTileSize square with three draws per pixel. stepPattern draws the tile, copies it along the
 * top strip, then copies that strip downwards with small random upward shifts. MemoryCanvas
 * records each copy, so positions and counts can be matched with how far the generator advanced.
 */
#include "pixelfix/pattern.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/unit/pixelfix/canvas_fixture.h"

namespace {

TEST(PixelRandom, StartsFromStateOneWithTheKnownSequence) {
  // The classic unseeded sequence of this generator.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  PixelRandom r;
  for (int v : expected) EXPECT_EQ(r.next(), v);
  // Nothing may seed the shared generator, so it still holds state 1.
  EXPECT_EQ(processRandom().state, 1u) << "the process generator must never be seeded";
}

TEST(PixelRandom, StaysInRangeAndWrapsTheState) {
  PixelRandom r;
  // Starting from the largest state forces the 32-bit state to wrap on the first step; outputs
  // must still stay within 0..32767.
  r.state = 0xffffffffu;
  for (int i = 0; i < 100000; ++i) {
    int v = r.next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST(PureColour, AcceptsTheEightAndNothingElse) {
  std::set<uint32_t> pure;
  for (int i = 0; i < 8; ++i) pure.insert(pureColour(i & 1, i & 2, i & 4));
  EXPECT_EQ(pure.size(), 8u);
  for (uint32_t c : pure) EXPECT_TRUE(isPureColour(c));
  // Rejected values: a half-strength channel, a bit above the colour bytes, a nearly full channel,
  // the canvas's unpainted grey, and an alpha byte.
  for (uint32_t c : {0x000080u, 0x01000000u, 0x00fe00ffu, 0x00808080u, 0xff000000u}) EXPECT_FALSE(isPureColour(c)) << c;
}

TEST(Tile, UsesOnlyPureColoursAndAllEightAppear) {
  PixelRandom r;
  MemoryCanvas canvas(kTileSize, kTileSize);
  drawTile(r, canvas);
  std::set<uint32_t> seen;
  for (uint32_t c : canvas.pixels) {
    ASSERT_TRUE(isPureColour(c)) << std::hex << c;
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(canvas.pixel_calls, kTileSize * kTileSize);
}

TEST(Tile, FirstPixelsComeFromRedGreenBlueDrawsInOrder) {
  // Draws 41, 18467, 6334 -> red on, green on, blue off: yellow.
  // Draws 26500, 19169, 15724 -> red off, green on, blue off: green.
  PixelRandom r;
  MemoryCanvas canvas(kTileSize, kTileSize);
  drawTile(r, canvas);
  EXPECT_EQ(canvas.at(0, 0), pureColour(true, true, false));
  EXPECT_EQ(canvas.at(1, 0), pureColour(false, true, false));
  // A fresh generator advanced three draws per tile pixel must reach the same state, so drawTile
  // takes no other draws.
  PixelRandom after;
  for (int i = 0; i < 3 * kTileSize * kTileSize; ++i) after.next();
  EXPECT_EQ(r.state, after.state) << "exactly three draws per tile pixel";
}

struct FrameCase {
  int width, height;
};

class Frame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frame, CoversEveryPixelWithTheTileRepeatedAndShifted) {
  const FrameCase fc = GetParam();
  PixelRandom r;
  MemoryCanvas canvas(fc.width, fc.height);
  stepPattern(r, canvas, fc.width, fc.height);

  // Strip copies are the tiles to the right of the first. Width 200 gives (199)/64 = 3 copies at x
  // = 64, 128 and 192; width 64 gives none, and 65 gives one.
  const int strips = fc.width > kTileSize ? (fc.width - 1) / kTileSize : 0;
  int down = 0;
  int last_y = 0;
  for (size_t i = 0; i < canvas.copies.size(); ++i) {
    const auto& c = canvas.copies[i];
    if (static_cast<int>(i) < strips) {
      // Along the top strip: the tile at every multiple of 64.
      EXPECT_EQ(c.srcX, 0);
      EXPECT_EQ(c.w, kTileSize);
      EXPECT_EQ(c.h, kTileSize);
      EXPECT_EQ(c.dstX, kTileSize * (static_cast<int>(i) + 1));
      EXPECT_EQ(c.dstY, 0);
    } else {
      // Downwards: the whole strip, moved up by 0..15 rows over the previous one.
      EXPECT_EQ(c.w, fc.width);
      EXPECT_EQ(c.h, kTileSize);
      EXPECT_EQ(c.dstX, 0);
      // Each downward copy overlaps the previous strip by 0 to 15 rows.
      EXPECT_GE(c.dstY, last_y + kTileSize - 15);
      EXPECT_LE(c.dstY, last_y + kTileSize);
      EXPECT_LT(c.dstY, fc.height);
      last_y = c.dstY;
      ++down;
    }
  }
  EXPECT_EQ(static_cast<int>(canvas.copies.size()) - down, strips);
  if (fc.height <= kTileSize) {
    EXPECT_EQ(down, 0);
  }
  // With no downward copies last_y stays 0, so the tile's 64 rows alone must cover the height.
  EXPECT_GE(last_y + kTileSize, fc.height) << "the copies must reach the bottom";

  // No pixel is left unpainted or gets a colour that is not pure, and every row is a
  // row of the tile repeated along x.
  for (int y = 0; y < fc.height; ++y) {
    for (int x = 0; x < fc.width; ++x) {
      ASSERT_TRUE(isPureColour(canvas.at(x, y))) << x << "," << y;
      // Every pixel repeats the pixel at x % kTileSize in the same row.
      ASSERT_EQ(canvas.at(x, y), canvas.at(x % kTileSize, y)) << x << "," << y;
    }
  }

  // Draws: 3 per tile pixel, 1 per strip copy, 1 per downward copy.
  PixelRandom count;
  // Draw count for the whole frame: 3 per tile pixel, 1 per strip copy and 1 per downward copy.
  for (int i = 0; i < 3 * kTileSize * kTileSize + strips + down; ++i) count.next();
  EXPECT_EQ(r.state, count.state);
}

// Sizes sit on either side of 64 in each direction, plus a one-pixel frame and a very tall one.
INSTANTIATE_TEST_SUITE_P(Sizes, Frame,
                         ::testing::Values(FrameCase{1920, 1080}, FrameCase{64, 64}, FrameCase{63, 200},
                                           FrameCase{30, 30}, FrameCase{1, 1}, FrameCase{65, 65},
                                           FrameCase{200, 64}, FrameCase{200, 65}, FrameCase{172, 172},
                                           FrameCase{1, 2000}),
                         [](const ::testing::TestParamInfo<FrameCase>& i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

// A zero-size frame still draws the whole tile but makes no copies.
TEST(Frame, EmptyWindowStillAdvancesTheSequence) {
  PixelRandom r;
  MemoryCanvas canvas(0, 0);
  stepPattern(r, canvas, 0, 0);
  EXPECT_TRUE(canvas.copies.empty());
  PixelRandom tile_only;
  for (int i = 0; i < 3 * kTileSize * kTileSize; ++i) tile_only.next();
  EXPECT_EQ(r.state, tile_only.state);
}

// Two generators from the default state paint identical frames; a's second frame continues the
// sequence and so differs.
TEST(Frame, TwoRunsShowTheSameSequenceAndSuccessiveFramesDiffer) {
  PixelRandom a, b;
  MemoryCanvas first_a(300, 200), first_b(300, 200);
  stepPattern(a, first_a, 300, 200);
  stepPattern(b, first_b, 300, 200);
  EXPECT_EQ(first_a.pixels, first_b.pixels);
  MemoryCanvas second(300, 200);
  stepPattern(a, second, 300, 200);
  EXPECT_NE(second.pixels, first_a.pixels);
}

}  // namespace
