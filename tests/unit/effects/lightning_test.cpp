#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "effects_fixture.h"

namespace {

const uint16_t (&Names)[texname::kGlyphSets][kGlyphCount] = kDefaultGlyphNames;

class LightningTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    Config.accent_color_r = 0.5f;
    Config.accent_color_g = 0.25f;
    Config.accent_color_b = 1.0f;
  }
  void Screens(int n, int columns, int rows) {
    Config.columns = columns;
    Outputs(n, columns, rows);
    seedRandom(8, 15);
    ASSERT_EQ(InitLightningModule(), 0);
  }
  static std::vector<std::pair<int, int>> CellsOf(int f) {
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < Lightning.frames[f].count; ++i)
      v.push_back({Lightning.frames[f].cells[i].column, Lightning.frames[f].cells[i].row});
    return v;
  }
  static std::vector<std::pair<int, int>> Rows(const std::vector<std::pair<int, int>>& v, int low,
                                               int high) {
    std::vector<std::pair<int, int>> out;
    for (const auto& c : v)
      if (c.second >= low && c.second <= high) out.push_back(c);
    return out;
  }
};

TEST_F(LightningTest, InitRegistersTheEffectAndBuildsThePath) {
  Screens(1, 16, 12);
  ASSERT_EQ(Effects.count, 1);
  EXPECT_EQ(Effects.starters[0], startLightning);
  EXPECT_EQ(Effects.steppers[0], stepLightning);
  EXPECT_DOUBLE_EQ(Lightning.path.evaluate(0.5).c, 0.5);
  EXPECT_DOUBLE_EQ(Lightning.path.evaluate(1).a, 0.5);
  EXPECT_DOUBLE_EQ(Lightning.path.evaluate(1.75).c, 0.25);
  EXPECT_EQ(boltCap(), 16 * 8);
}

// Every start builds 16 to 47 frames of a bolt from a top corner across its screen; the
// first two show the upper third and two thirds of frame 2, the last two the lower two
// thirds and third of the frame three from the end.
TEST_F(LightningTest, BoltsOnEveryGrid) {
  struct Case {
    int screens, columns, rows;
  } const cases[] = {{1, 8, 6}, {1, 120, 42}, {2, 240, 84}, {1, 20, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    TearDown();
    SetUp();
    Screens(c.screens, c.columns, c.rows);
    std::set<int> counts, screens, sides;
    for (int run = 0; run < 30; ++run) {
      startLightning(0);
      const int n = Lightning.run.frameCount;
      counts.insert(n);
      screens.insert(Lightning.run.screen);
      sides.insert(Lightning.run.leftward);
      ASSERT_GE(n, 16);
      ASSERT_LE(n, 47);
      for (int f = n; f < kBoltFrames; ++f) ASSERT_EQ(Lightning.frames[f].count, 0);
      for (int f = 0; f < n; ++f) {
        const auto cells = CellsOf(f);
        ASSERT_LE(int(cells.size()), boltCap());
        std::set<std::pair<int, int>> unique(cells.begin(), cells.end());
        ASSERT_EQ(unique.size(), cells.size()) << "frame " << f;
        for (const auto& cell : cells) {
          ASSERT_TRUE(cell.first >= 0 && cell.first < c.columns && cell.second >= 0 &&
                      cell.second < c.rows);
        }
      }
      const auto third = CellsOf(2), late = CellsOf(n - 3);
      EXPECT_EQ(CellsOf(0), Rows(third, 0, c.rows / 3));
      EXPECT_EQ(CellsOf(1), Rows(third, 0, 2 * c.rows / 3));
      EXPECT_EQ(CellsOf(n - 2), Rows(late, c.rows / 3, c.rows));
      EXPECT_EQ(CellsOf(n - 1), Rows(late, 2 * c.rows / 3, c.rows));
      // A full bolt starts at its corner and reaches the far side or the bottom.
      const auto bolt = CellsOf(5);
      ASSERT_FALSE(bolt.empty());
      int far = 0, bottom = 0;
      for (const auto& cell : bolt) {
        far = std::max(far, Lightning.run.leftward ? c.columns - 1 - cell.first : cell.first);
        bottom = std::max(bottom, cell.second);
      }
      // (Its first cell may be that of a branch grown from the first step.)
      EXPECT_LE(Lightning.run.leftward ? c.columns - 1 - bolt[0].first : bolt[0].first, 3);
      EXPECT_LE(bolt[0].second, 3);
      EXPECT_TRUE(far >= c.columns - 2 || bottom >= c.rows - 2) << far << " " << bottom;
    }
    EXPECT_GT(counts.size(), 5u);
    EXPECT_EQ(sides.size(), 2u);
    EXPECT_EQ(int(screens.size()), c.screens);
  }
}

// The walk's odds, over the full frames of many bolts. On a screen three times wider than
// tall a step goes down one time in three and sideways five times in six, so the bolt
// itself comes down about 2.5 columns a row and would reach the bottom row some 97 columns
// from its corner; on a screen three times taller than wide the same holds with rows and
// columns exchanged. Side branches, one per 2 x columns steps, run at about 45 degrees, so
// they reach the far edge sooner and add cells: more of them on the narrow screen. Half of
// the cells are never drawn, the rest dim or bright alike.
TEST_F(LightningTest, TheWalkStepsByItsOdds) {
  struct Case {
    const char* name;
    int columns, rows;
    double low, high;              // mean distance from the start side to the far edge
    double fewestCells, mostCells;  // per frame, on average
  } const cases[] = {
      {"wide", 120, 40, 67, 80, 180, 230},
      {"tall", 40, 120, 50, 61, 237, 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Screens(1, c.columns, c.rows);
    const bool wide = c.columns > c.rows;
    long reach = 0, cells = 0, kinds[3] = {0, 0, 0};
    int frames = 0, missed = 0;
    for (int run = 0; run < 40; ++run) {
      startLightning(0);
      for (int f = 2; f < Lightning.run.frameCount - 2; ++f) {
        const BoltFrame& frame = Lightning.frames[f];
        int nearest = 1 << 30;
        for (int i = 0; i < frame.count; ++i) {
          const BoltCell& cell = frame.cells[i];
          kinds[cell.kind]++;
          const int across = Lightning.run.leftward ? c.columns - 1 - cell.column : cell.column;
          // The far edge: the bottom row of a wide screen, the far column of a tall one.
          if (wide ? cell.row == c.rows - 1 : across == c.columns - 1)
            nearest = std::min(nearest, wide ? across : cell.row);
        }
        cells += frame.count;
        ++frames;
        if (nearest == 1 << 30) {
          ++missed;
          continue;
        }
        reach += nearest;
      }
    }
    ASSERT_GT(frames, 500);
    EXPECT_LT(missed * 20, frames);
    const double mean = double(reach) / (frames - missed);
    EXPECT_GE(mean, c.low);
    EXPECT_LE(mean, c.high);
    EXPECT_GE(double(cells) / frames, c.fewestCells);
    EXPECT_LE(double(cells) / frames, c.mostCells);
    EXPECT_NEAR(double(kinds[0]) / cells, 0.5, 0.02);
    EXPECT_NEAR(double(kinds[1]) / cells, 0.25, 0.02);
  }
}

// The grid setting's columns are the main screen's; a wider screen beside it (a larger
// monitor gets more columns) still gets whole bolts, not ones cut off part of the way.
TEST_F(LightningTest, TheCellStoreHoldsABoltAcrossTheWidestScreen) {
  Config.columns = 40;
  Buffers[0] = new Buffer(40, 14);
  Buffers[1] = new Buffer(240, 84);
  MonitorCount = 2;
  initEvaluatorSeeded(3, 9);
  seedRandom(8, 15);
  ASSERT_EQ(InitLightningModule(), 0);
  EXPECT_EQ(boltCap(), 240 * 8);
  int wide = 0;
  for (int run = 0; run < 30; ++run) {
    startLightning(0);
    if (Lightning.run.screen != 1) continue;
    ++wide;
    for (int f = 2; f < Lightning.run.frameCount - 2; ++f) {
      int far = 0, bottom = 0;
      for (int i = 0; i < Lightning.frames[f].count; ++i) {
        const BoltCell& cell = Lightning.frames[f].cells[i];
        far = std::max(far, Lightning.run.leftward ? 239 - cell.column : cell.column);
        bottom = std::max(bottom, cell.row);
      }
      ASSERT_TRUE(far >= 238 || bottom >= 82) << "frame " << f << ": " << far << " " << bottom;
    }
  }
  EXPECT_GT(wide, 5);
}

TEST_F(LightningTest, TheSpeedSetsHowLongEachFrameShows) {
  struct Case {
    int32_t speed;
    int frames, steps;  // of 500 units until the effect ends
  } const cases[] = {
      {1000, 20, 42},   // 21 000 units
      {500, 16, 17},    // the fastest: 8 500 units
      {3050, 47, 293},  // the slowest
      {0, 16, 17},      // damaged: the fastest the setup offers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    TearDown();
    SetUp();
    Config.lightnings_speed = c.speed;
    Screens(1, 16, 12);
    startLightning(0);
    Lightning.run.frameCount = c.frames;
    int steps = 1;
    while (!stepLightning(500) && steps < 10000) ++steps;
    EXPECT_EQ(steps, c.steps);
  }
}

// Frame 0 by hand on a 16 x 12 screen: what each bolt cell draws over the code.
class LightningDraw : public LightningTest {
 protected:
  void SetUp() override {
    LightningTest::SetUp();
    Screens(1, 16, 12);
    startLightning(0);
    Lightning.run.screen = 0;
    Lightning.run.frameCount = 20;
    BoltFrame& f = Lightning.frames[0];
    f.count = 4;
    f.cells[0] = BoltCell{1, 1, 5, 1};   // dim, on an empty cell
    f.cells[1] = BoltCell{2, 1, 6, 2};   // bright, over code
    f.cells[2] = BoltCell{3, 1, 7, 0};   // part of the shape, never drawn
    f.cells[3] = BoltCell{4, 1, 8, 2};   // over a letter
  }
};

TEST_F(LightningDraw, CellsOfABoltFrame) {
  for (int blur : {0, 3}) {
    SCOPED_TRACE(blur);
    Config.char_blur_level = blur;
    Clear();
    Buffers[0]->pushLayer(2, 1, Names[0][30], 0.2f, 0.2f, 0.2f, 0);
    Buffers[0]->pushLayer(2, 1, Names[2][31], 1.0f, 1.0f, 1.0f, 0);
    Buffers[0]->pushLayer(4, 1, 1065, 1.0f, 1.0f, 1.0f, 0);
    Lightning.frames[0].cells[1].glyph = 6;
    Lightning.run.clock = 0;
    stepLightning(500);  // frame 0 glowing at half accent
    const double h = 0.5;
    ASSERT_EQ(At(1, 1).count, 1);
    ExpectQuad(At(1, 1).layers[0], Names[0][5], 0.5 * h * 0.8, 0.25 * h * 0.8, h * 0.8, blur ? 1 : 0);
    // The code's glyphs again in glow glyphs at their own brightness, then the bolt's glyph
    // (now the code's top glyph) plain and bright.
    ASSERT_EQ(At(2, 1).count, 5);
    ExpectQuad(At(2, 1).layers[2], Names[3][30], 0.5 * h * 0.2, 0.25 * h * 0.2, h * 0.2, 1);
    ExpectQuad(At(2, 1).layers[3], Names[3][31], 0.5 * h, 0.25 * h, h, 1);
    ExpectQuad(At(2, 1).layers[4], Names[0][31], 0.5 * h * 1.2, 0.25 * h * 1.2, h * 1.2, blur ? 1 : 0);
    EXPECT_FALSE(At(3, 1).active);
    // A letter has no glow glyph: only the bolt's own glyph is added.
    ASSERT_EQ(At(4, 1).count, 2);
    EXPECT_EQ(At(4, 1).layers[1].name, Names[0][8]);
  }
}

TEST_F(LightningDraw, EachFrameFadesWhileTheNextGlows) {
  BoltFrame& next = Lightning.frames[1];
  next.count = 1;
  next.cells[0] = BoltCell{9, 9, 3, 1};
  Lightning.run.clock = 1000;
  stepLightning(250);  // frame 1 at a quarter, frame 0 at three quarters fading
  ExpectQuad(At(1, 1).layers[0], Names[0][5], 0.5 * 0.75 * 0.8, 0.25 * 0.75 * 0.8, 0.75 * 0.8, 0);
  ExpectQuad(At(9, 9).layers[0], Names[0][3], 0.5 * 0.25 * 0.8, 0.25 * 0.25 * 0.8, 0.25 * 0.8, 0);
}

TEST_F(LightningTest, ARunEndsAndDrawsOnlyOnItsScreen) {
  Screens(2, 240, 84);
  startLightning(0);
  const int other = 1 - Lightning.run.screen;
  int drawn = 0, steps = 0;
  for (; steps < 1000; ++steps) {
    Clear();
    const int done = stepLightning(333);
    ASSERT_EQ(Buffers[other]->layersInUse(), 0);
    drawn += Buffers[Lightning.run.screen]->layersInUse() > 0;
    if (done) break;
  }
  EXPECT_LT(steps, 1000);
  EXPECT_GT(drawn, steps / 2);
}

}  // namespace
