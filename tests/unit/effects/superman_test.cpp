#include <algorithm>
#include <cmath>
#include <set>

#include "effects_fixture.h"

namespace {

const uint16_t (&Names)[texname::kGlyphSets][kGlyphCount] = kDefaultGlyphNames;

class SupermanTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    Config.accent_color_r = 0.5f;
    Config.accent_color_g = 0.25f;
    Config.accent_color_b = 1.0f;
  }
  void Screens(int n, int columns, int rows) {
    Outputs(n, columns, rows);
    seedRandom(19, 4);
    ASSERT_EQ(InitSupermanModule(), 0);
  }
  // Rows covered by band j of frame f in column k (a negative wave makes an empty span).
  static int Thickness(int f, int j, int k) {
    const BandSpan& s = Superman.frames[f].bands[j][k];
    return s.bottom > s.top ? s.bottom - s.top : 0;
  }
};

TEST_F(SupermanTest, InitRegistersTheEffectAndBuildsThePath) {
  Screens(1, 16, 12);
  ASSERT_EQ(Effects.count, 1);
  EXPECT_EQ(Effects.starters[0], startSuperman);
  EXPECT_EQ(Effects.steppers[0], stepSuperman);
  EXPECT_DOUBLE_EQ(Superman.path.evaluate(0.5).c, 0.5);
  EXPECT_DOUBLE_EQ(Superman.path.evaluate(1.5).a, 0.25);
}

// Four wavy bands around the middle of the screen in every frame; the first and the last
// frame of a run have none.
TEST_F(SupermanTest, BandsOnEveryGrid) {
  struct Case {
    int screens, columns, rows;
  } const cases[] = {{1, 8, 6}, {1, 120, 42}, {3, 240, 84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    TearDown();
    SetUp();
    Screens(c.screens, c.columns, c.rows);
    std::set<int> counts, screens, thickness;
    for (int run = 0; run < 20; ++run) {
      startSuperman(0);
      const int n = Superman.frameCount;
      counts.insert(n);
      screens.insert(Superman.screen);
      ASSERT_GE(n, 48);
      ASSERT_LE(n, 95);
      EXPECT_EQ(Superman.currentFrame, 1);
      for (int f = 0; f < kSupermanFrames; ++f) {
        EXPECT_EQ(Superman.frames[f].timeLeft, 1500);
        for (int j = 0; j < kSupermanBands; ++j)
          for (int k = 0; k < c.columns; ++k) {
            const BandSpan& s = Superman.frames[f].bands[j][k];
            ASSERT_TRUE(0 <= s.top && s.top <= c.rows && 0 <= s.bottom && s.bottom <= c.rows);
            if (f == 0 || f == n - 1) {
              ASSERT_EQ(Thickness(f, j, k), 0);
            } else if (f < n) {
              thickness.insert(Thickness(f, j, k));
            }
          }
      }
    }
    EXPECT_GT(counts.size(), 5u);
    EXPECT_EQ(int(screens.size()), c.screens);
    EXPECT_TRUE(thickness.count(0));  // a quarter of the columns have a gap
    EXPECT_GT(thickness.size(), 3u);
  }
}

// Each band's centre line is R / 2 + (a c / 10^6) (R / 2) sin(...), a and c drawn from
// 0..999: the middle row on average, spread as far as the screen's edges, on average
// (1/4) (2 / pi) R / 2 = 0.0796 R from the middle. A span's top and bottom lie h either
// side of it (h may be 0 or negative), so where neither is clamped the centre is their mean.
TEST_F(SupermanTest, BandsCentreOnTheMiddleRowWithASineSwing) {
  constexpr int kColumns = 120, kRows = 42;
  Screens(1, kColumns, kRows);
  double sum = 0, swing = 0;
  int spans = 0, farthest = 0;
  for (int run = 0; run < 20; ++run) {
    startSuperman(0);
    for (int f = 1; f < Superman.frameCount - 1; ++f)
      for (int j = 0; j < kSupermanBands; ++j)
        for (int k = 0; k < kColumns; ++k) {
          const BandSpan& s = Superman.frames[f].bands[j][k];
          if (s.top <= 0 || s.top >= kRows || s.bottom <= 0 || s.bottom >= kRows) continue;
          ASSERT_EQ((s.top + s.bottom) % 2, 0);
          const int centre = (s.top + s.bottom) / 2;
          sum += centre;
          swing += std::abs(centre - kRows / 2);
          farthest = std::max(farthest, std::abs(centre - kRows / 2));
          ++spans;
        }
  }
  ASSERT_GT(spans, 100000);
  // Truncating, then halving in whole rows, puts the centres half a row above the middle.
  EXPECT_NEAR(sum / spans, kRows / 2 - 0.5, 0.2);
  EXPECT_NEAR(swing / spans, 0.0796 * kRows, 0.3);
  EXPECT_GE(farthest, kRows / 2 - 2);
}

TEST_F(SupermanTest, TheSpeedSetsHowLongEachFrameShows) {
  struct Case {
    int32_t speed, frames;
    int units;  // until the end
  } const cases[] = {{1500, 60, 59 * 1500}, {1000, 48, 47 * 1000}, {13750, 95, 94 * 13750},
                     {-7, 48, 47 * 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    TearDown();
    SetUp();
    Config.superman_speed = c.speed;
    Screens(1, 16, 12);
    startSuperman(0);
    Superman.frameCount = c.frames;
    int units = 0;
    while (units < 2000000) {
      units += 250;
      if (stepSuperman(250)) break;
    }
    EXPECT_EQ(units, c.units);
  }
}

// A band by hand over rows 3..4 of every column of frame 1, on a 16 x 12 screen.
class SupermanDraw : public SupermanTest {
 protected:
  void SetUp() override {
    SupermanTest::SetUp();
    Screens(1, 16, 12);
    startSuperman(0);
    Superman.screen = 0;
    for (int f = 0; f < 3; ++f)
      for (int j = 0; j < kSupermanBands; ++j)
        for (int k = 0; k < 16; ++k) Superman.frames[f].bands[j][k] = BandSpan{0, 0};
    for (int k = 0; k < 16; ++k) Superman.frames[1].bands[0][k] = BandSpan{3, 5};
  }
};

TEST_F(SupermanDraw, OnlyCodeUnderTheBandsGlows) {
  for (int blur : {0, 1}) {
    SCOPED_TRACE(blur);
    Config.char_blur_level = blur;
    Clear();
    Superman.currentFrame = 1;
    Superman.frames[1].timeLeft = 1500;
    Buffers[0]->pushLayer(2, 3, Names[0][10], 0.2f, 0.2f, 0.2f, 0);
    Buffers[0]->pushLayer(2, 3, Names[1][11], 1.0f, 1.0f, 1.0f, 1);
    Buffers[0]->pushLayer(5, 4, 1065, 1.0f, 1.0f, 1.0f, 0);  // a letter on top
    Buffers[0]->pushLayer(7, 6, Names[0][12], 1.0f, 1.0f, 1.0f, 0);  // below the band
    stepSuperman(750);  // frame 1 rising, half way: half accent
    const double h = 0.5;
    ASSERT_EQ(At(2, 3).count, 5);
    ExpectQuad(At(2, 3).layers[2], Names[3][10], 0.5 * h * 0.2, 0.25 * h * 0.2, h * 0.2, 1);
    ExpectQuad(At(2, 3).layers[3], Names[3][11], 0.5 * h, 0.25 * h, h, 1);
    ExpectQuad(At(2, 3).layers[4], Names[0][11], 0.5 * h, 0.25 * h, h, blur);
    EXPECT_EQ(At(5, 4).count, 1);
    EXPECT_EQ(At(7, 6).count, 1);
    EXPECT_EQ(Buffers[0]->activeCells(), 3);  // empty cells in the band stay empty
  }
}

TEST_F(SupermanDraw, EachFrameFadesWhileTheNextRises) {
  Buffers[0]->pushLayer(2, 3, Names[0][10], 1.0f, 1.0f, 1.0f, 0);
  Superman.currentFrame = 2;  // frame 1 fading, frame 2 (empty) rising
  Superman.frames[2].timeLeft = 1500;
  stepSuperman(375);
  ASSERT_EQ(At(2, 3).count, 3);
  ExpectQuad(At(2, 3).layers[2], Names[0][10], 0.5 * 0.75, 0.25 * 0.75, 0.75, 0);
}

TEST_F(SupermanTest, ARunEndsAndDrawsOnlyOnItsScreen) {
  Screens(2, 240, 84);
  startSuperman(0);
  const int other = 1 - Superman.screen;
  int drawn = 0, steps = 0;
  for (; steps < 10000; ++steps) {
    Clear();
    for (int k = 0; k < 2; ++k)
      for (int y = 0; y < 84; ++y)
        for (int x = 0; x < 240; x += 3) Buffers[k]->pushLayer(x, y, Names[0][x % 55], 0.5f, 0.5f, 0.5f, 0);
    const int before = Buffers[other]->layersInUse();
    const int done = stepSuperman(333);
    ASSERT_EQ(Buffers[other]->layersInUse(), before);
    drawn += Buffers[Superman.screen]->layersInUse() > 84 * 80;
    if (done) break;
  }
  EXPECT_LT(steps, 10000);
  EXPECT_GT(drawn, steps / 2);
}

}  // namespace
