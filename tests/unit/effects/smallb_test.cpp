/*
 * Tests the small-bursts effect: a series of ring bursts, each with an age map of where its ring
 * has passed and a glyph map of its own characters, drawn as accent-tinted layers over code. The
 * fixture picks an accent of (0.5, 0.25, 1.0), so each expected tint has red and green at half and
 * a quarter of its level. Screens seeds the random source before running the initialiser so each
 * run places its bursts the same way, and FillCode lays dim code everywhere. OneBurst cuts a
 * freshly started series down to one hand-placed burst whose box is the whole screen, and Age
 * writes into its age map, so a test can set ages and call stepSmallBursts(0) to see only the
 * drawing.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "effects_fixture.h"

namespace {

// Row 0 holds the code glyphs FillCode uses, and the tests expect row 3 as their glow counterparts
// and row 2 for the bursts' own characters.
const uint16_t (&Names)[texname::kGlyphSets][kGlyphCount] = kDefaultGlyphNames;

class SmallBurstsTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    Config.accent_color_r = 0.5f;
    Config.accent_color_g = 0.25f;
    Config.accent_color_b = 1.0f;
  }
  void Screens(int n, int columns, int rows) {
    Outputs(n, columns, rows);
    seedRandom(31, 7);
    ASSERT_EQ(InitSmallBurstsModule(), 0);
  }
  // Dim code in every cell of every screen: brightness 25 / 255, so the glow is not
  // saturated and shows the blend factor.
  void FillCode() {
    for (int k = 0; k < MonitorCount; ++k)
      for (int y = 0; y < Buffers[k]->rows; ++y)
        for (int x = 0; x < Buffers[k]->columns; ++x)
          Buffers[k]->pushLayer(x, y, Names[0][(x + y) % 55], 0.1f, 0.1f, 0.1f, 0);
  }
  // Leaves one burst of size s at (column, row) of screen 0, going off now.
  SmallBurst& OneBurst(int column, int row, int size) {
    // Starting first leaves the module in the state of a fresh series; setting the count to 1 then
    // drops every burst but the first.
    startSmallBursts(0);
    SmallBursts.count = 1;
    SmallBurst& s = SmallBursts.bursts[0];
    s.screen = 0;
    s.centreColumn = column;
    s.centreRow = row;
    s.sizeA = s.sizeB = size;
    s.clock = 0;
    // Ages set by hand anywhere on the screen count.
    s.left = s.top = 0;
    s.right = Buffers[0]->columns - 1;
    s.bottom = Buffers[0]->rows - 1;
    return s;
  }
  static float& Age(const SmallBurst& s, int x, int y) {
    // Row-major index into the burst's own screen; a non-const reference comes back from a const
    // burst because ageMap is reached through a pointer.
    return s.ageMap[size_t(y) * Buffers[s.screen]->columns + x];
  }
};

TEST_F(SmallBurstsTest, InitRegistersTheEffectAndBuildsThePaths) {
  Screens(1, 16, 12);
  ASSERT_EQ(Effects.count, 1);
  EXPECT_EQ(Effects.starters[0], startSmallBursts);
  EXPECT_EQ(Effects.steppers[0], stepSmallBursts);
  // These fix sample values of the rise and fade curves built at init, as the tints later in this
  // file depend on them.
  EXPECT_DOUBLE_EQ(SmallBursts.risePath.evaluate(0.45).c, 0.25);
  EXPECT_DOUBLE_EQ(SmallBursts.risePath.evaluate(3).a, 0.5);
  EXPECT_DOUBLE_EQ(SmallBursts.fadePath.evaluate(0.25).c, 0.75);
}

TEST_F(SmallBurstsTest, BurstsInASeries) {
  struct Case {
    const char* name;
    uint32_t bursts;
    int screens, low, high;
  } const cases[] = {
      {"default, one screen", 32, 1, 16, 47},
      {"default, four screens: cut to 130", 32, 4, 64, 130},
      {"fewest the setup offers", 2, 1, 1, 2},
      {"most, three screens", 65, 3, 96, 130},
      {"damaged zero: as few as the setup offers", 0, 1, 1, 2},
      {"damaged huge: as many as the setup offers", 0xFFFFFFF0u, 1, 32, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.smallb_bursts = c.bursts;
    Screens(c.screens, 16, 12);
    std::set<int> counts;
    for (int i = 0; i < 100; ++i) {
      startSmallBursts(0);
      ASSERT_GE(SmallBursts.count, c.low);
      ASSERT_LE(SmallBursts.count, c.high);
      // Below the cap of 130 the count is a whole multiple of the screen count; near the cap it
      // may be cut.
      if (c.high < 130) {
        EXPECT_EQ(SmallBursts.count % c.screens, 0);
      }
      counts.insert(SmallBursts.count);
    }
    // Over 100 starts more than one count turns up, so the count is drawn at random within its
    // range.
    EXPECT_GT(counts.size(), 1u);
  }
}

TEST_F(SmallBurstsTest, EachBurstGoesOffHalfALengthAfterTheOneBefore) {
  struct Case {
    int length, expectedGap;
  } const cases[] = {{9200, 4600}, {2001, 1000}, {27500, 13750}, {500, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TearDown();
    SetUp();
    Config.smallb_length = c.length;
    Screens(1, 16, 12);
    startSmallBursts(0);
    // Burst i starts at minus i gaps, so with a length of 9200 burst 3 begins at -13800 and goes
    // off after 13800 units.
    for (int i = 0; i < SmallBursts.count; ++i) EXPECT_EQ(SmallBursts.bursts[i].clock, -c.expectedGap * i);
  }
}

TEST_F(SmallBurstsTest, SizesAndScreens) {
  struct Case {
    const char* name;
    int screens, columns;
    float size;
    uint8_t randomSizes, randomScreen;
    std::set<int> sizes, screensUsed;
  } const cases[] = {
      {"fixed size", 1, 120, 3.0f, 0, 1, {20}, {0}},
      {"random sizes", 1, 120, 3.0f, 1, 1, {24, 22, 20, 18, 16}, {0}},
      {"largest", 1, 120, 1.0f, 0, 1, {60}, {0}},
      {"damaged size: the default", 1, 120, std::nanf(""), 0, 1, {20}, {0}},
      {"tiny screen, smallest size", 1, 8, 4.98f, 0, 1, {0}, {0}},
      {"random screens", 3, 120, 3.0f, 0, 1, {20}, {0, 1, 2}},
      {"screen 0 only", 3, 120, 3.0f, 0, 0, {20}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.smallb_size = c.size;
    Config.smallb_random_sizes = c.randomSizes;
    Config.smallb_random_screen = c.randomScreen;
    Screens(c.screens, c.columns, 42);
    std::set<int> sizes, screens;
    for (int run = 0; run < 5; ++run) {
      startSmallBursts(0);
      for (int i = 0; i < SmallBursts.count; ++i) {
        const SmallBurst& s = SmallBursts.bursts[i];
        sizes.insert(s.sizeA);
        EXPECT_EQ(s.sizeB, s.sizeA);
        screens.insert(s.screen);
        ASSERT_LT(s.centreColumn, c.columns);
        // Every centre lies inside the grid, whatever the size and screen.
        ASSERT_LT(s.centreRow, 42);
      }
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(screens, c.screensUsed);
  }
}

// One burst of size 20 at (60, 21) on a 120 x 42 screen: its box is 40 columns wide and
// 2 x 9 rows high (9 = 20 x 4 x 42 / (3 x 120)).
TEST_F(SmallBurstsTest, TheRingStaysInItsBoxUnlessItBlendsOut) {
  for (uint8_t blend : {0, 1}) {
    SCOPED_TRACE(int(blend));
    TearDown();
    SetUp();
    Config.smallb_blend_out = blend;
    Screens(1, 120, 42);
    SmallBurst& s = OneBurst(60, 21, 20);
    int outside = 0, inside = 0, glowingOutside = 0;
    // The run stops once the clock passes four lengths, when the ring has long left its box.
    for (int step = 0; step < 200 && s.clock <= 4 * 9200; ++step) {
      Clear();
      FillCode();
      stepSmallBursts(333);
      for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 120; ++x) {
          // The box is 60 ± 20 columns by 21 ± 9 rows.
          const bool inBox = x >= 40 && x < 80 && y >= 12 && y < 30;
          if (Age(s, x, y) > 0) (inBox ? inside : outside)++;
          // Only cells with a second layer can glow: FillCode gives each cell just one.
          if (!inBox && At(x, y).count > 1 && At(x, y).layers[1].blue > 0) ++glowingOutside;
        }
    }
    EXPECT_GT(inside, 0);
    if (blend) {
      EXPECT_GT(outside, 0);
      EXPECT_GT(glowingOutside, 0);
    } else {
      EXPECT_EQ(outside, 0);
      EXPECT_EQ(glowingOutside, 0);
    }
  }
}

// A step that grows the ring by more than its border still covers every cell the ring
// passed, so the look does not depend on the frame rate: with a border of one column and
// steps of 2000 units (over 4 rows and 9 columns each) the whole box glows.
TEST_F(SmallBurstsTest, ABigStepCoversEveryCellTheRingPassed) {
  // A border one column wide with 2000-unit steps: the ring moves several columns per step, so a
  // ring that marked only its border would leave gaps.
  Config.smallb_width = 1;
  Screens(1, 120, 42);
  SmallBurst& s = OneBurst(60, 21, 20);
  for (int step = 0; step < 5; ++step) stepSmallBursts(2000);
  int missed = 0;
  for (int y = 12; y < 30; ++y)
    for (int x = 40; x < 80; ++x) missed += !(Age(s, x, y) > 0);
  EXPECT_EQ(missed, 0);
}

// Blending out: the glow falls off linearly to nothing at twice the size on each axis.
TEST_F(SmallBurstsTest, BlendOutFalloff) {
  Config.smallb_blend_out = 1;
  Screens(1, 120, 42);
  const SmallBurst& s = OneBurst(60, 21, 20);
  struct Case {
    int x, y;
    double k;  // < 0: no layer
  } const cases[] = {
      {60, 21, 1},      {79, 29, 1},    {80, 21, 1},   {90, 21, 0.5},   {100, 21, 0},
      {101, 21, 0},     {60, 35, 0.5},  {90, 35, 0.25}, {30, 7, 0.25},  {60, 40, 0},
  };
  FillCode();
  for (const Case& c : cases) Age(s, c.x, c.y) = 2.5f;  // full accent
  stepSmallBursts(0);
  const double f = 6.0 * 25 / 255;  // brightness of the dim code
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const Cell& cell = At(c.x, c.y);
    // Every listed cell gains one layer, even where the falloff is 0; that layer then has no
    // colour.
    ASSERT_EQ(cell.count, 2);
    const double level = f * c.k;
    // The glow takes the row-3 glyph matching the code glyph that FillCode put at (x, y), drawn
    // with kind 1.
    ExpectQuad(cell.layers[1], Names[3][(c.x + c.y) % 55], 0.5 * level, 0.25 * level, level, 1);
  }
}

// What a covered cell shows, by what it holds and whether the bursts are solid.
TEST_F(SmallBurstsTest, TintOfACell) {
  struct Case {
    const char* name;
    uint8_t solid;
    int layerName;  // -1: empty cell
    float grey;
    int32_t own;    // the burst's own character there
    int expectName; // -1: nothing added
    double level;
    int kind;
  } const cases[] = {
      {"code: its glow glyph at its brightness", 0, Names[0][4], 0.1f, 0, Names[3][4], 6.0 * 25 / 255, 1},
      {"rotator glyph: full glow whatever its brightness", 0, Names[2][4], 0.1f, 0, Names[2][4], 1, 0},
      {"empty cell", 0, -1, 0, Names[2][9], -1, 0, 0},
      {"empty cell, solid: the burst's own character", 1, -1, 0, Names[2][9], Names[2][9], 1, 1},
      {"empty cell, solid, no character of its own", 1, -1, 0, 0, -1, 0, 0},
      {"blank texture, not solid", 0, 0, 1.0f, Names[2][9], -1, 0, 0},
      {"blank texture, solid", 1, 0, 1.0f, Names[2][9], Names[2][9], 1, 1},
      {"code under a solid burst wins", 1, Names[0][4], 1.0f, Names[2][9], Names[3][4], 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.smallb_solid = c.solid;
    Screens(1, 16, 12);
    const SmallBurst& s = OneBurst(8, 6, 4);
    // Same row-major layout as the age map, so this is the burst's own character at (8, 6).
    s.glyphMap[6 * 16 + 8] = c.own;
    if (c.layerName >= 0) Buffers[0]->pushLayer(8, 6, uint16_t(c.layerName), c.grey, c.grey, c.grey, 0);
    // An inactive cell counts as holding no layers.
    const int before = At(8, 6).active ? At(8, 6).count : 0;
    Age(s, 8, 6) = 2.0f;
    stepSmallBursts(0);
    const Cell& cell = At(8, 6);
    if (c.expectName < 0) {
      EXPECT_EQ(cell.active ? cell.count : 0, before);
      continue;
    }
    ASSERT_EQ(cell.count, before + 1);
    // Levels are clipped to 1, so full-grey code under a solid burst gives level 1.
    const double level = c.level > 1 ? 1 : c.level;
    ExpectQuad(cell.layers[before], uint16_t(c.expectName), 0.5 * level, 0.25 * level, level, c.kind);
  }
}

TEST_F(SmallBurstsTest, SolidBurstsCarryTheirOwnCharacters) {
  for (uint8_t solid : {0, 1}) {
    SCOPED_TRACE(int(solid));
    TearDown();
    SetUp();
    Config.positive_density = 100;
    Config.negative_density = 100;
    Config.smallb_solid = solid;
    Screens(1, 240, 84);
    startSmallBursts(0);
    int emptyColumns = 0, glyphs = 0;
    const SmallBurst& s = SmallBursts.bursts[0];
    for (int x = 0; x < 240; ++x) {
      int inColumn = 0;
      for (int y = 0; y < 84; ++y) {
        const int32_t n = s.glyphMap[y * 240 + x];
        if (n == 0) continue;
        ++inColumn;
        // Every own character comes from the range of row-2 names.
        ASSERT_TRUE(n >= Names[2][0] && n <= Names[2][54]) << n;
      }
      glyphs += inColumn;
      emptyColumns += inColumn == 0;
      if (inColumn) {
        EXPECT_EQ(inColumn, 84);  // density 100: a column is full or empty
      }
    }
    if (solid) {
      // Solid bursts leave some columns empty, more than a twelfth and fewer than a third of the
      // 240; without solid no characters are made at all.
      EXPECT_GT(emptyColumns, 240 / 12);
      EXPECT_LT(emptyColumns, 240 / 3);
    } else {
      EXPECT_EQ(glyphs, 0);
    }
  }
}

// Solid bursts show their characters over an empty screen as the ring passes.
TEST_F(SmallBurstsTest, SolidBurstsShowOnAnEmptyScreen) {
  for (uint8_t solid : {0, 1}) {
    SCOPED_TRACE(int(solid));
    TearDown();
    SetUp();
    Config.positive_density = 100;
    Config.negative_density = 100;
    Config.smallb_solid = solid;
    Screens(1, 120, 42);
    startSmallBursts(0);
    int most = 0;
    for (int i = 0; i < 40; ++i) {
      // No FillCode here: the screen is empty, so only a solid burst's own characters can add
      // layers.
      Clear();
      stepSmallBursts(333);
      most = std::max(most, Buffers[0]->layersInUse());
    }
    if (solid) {
      EXPECT_GT(most, 20);
    } else {
      EXPECT_EQ(most, 0);
    }
  }
}

TEST_F(SmallBurstsTest, ASeriesRunsEveryBurstAndEnds) {
  struct Case {
    int screens, columns, rows, units;
    uint8_t blend, solid;
    uint32_t bursts;
  } const cases[] = {
      {1, 8, 6, 333, 0, 0, 32},    {2, 8, 6, 1000, 1, 1, 32},   {1, 120, 42, 333, 0, 0, 32},
      {2, 240, 84, 1000, 0, 0, 4}, {2, 240, 84, 1000, 1, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screens << " x " << c.columns << "x" << c.rows
                                    << " blend " << int(c.blend) << " solid " << int(c.solid));
    TearDown();
    SetUp();
    Config.smallb_blend_out = c.blend;
    Config.smallb_solid = c.solid;
    Config.smallb_bursts = c.bursts;
    Screens(c.screens, c.columns, c.rows);
    startSmallBursts(0);
    const int count = SmallBursts.count;
    ASSERT_GT(count, 0);
    int steps = 0, glowing = 0;
    for (; steps < 100000; ++steps) {
      Clear();
      FillCode();
      // Counts every screen's layers before the step, so a step that adds any layer counts as
      // glowing.
      const int before = [] {
        int n = 0;
        for (int k = 0; k < MonitorCount; ++k) n += Buffers[k]->layersInUse();
        return n;
      }();
      const int done = stepSmallBursts(c.units);
      int after = 0;
      for (int k = 0; k < MonitorCount; ++k) after += Buffers[k]->layersInUse();
      glowing += after > before;
      if (done) break;
    }
    // Every burst has gone off and grown to its size.
    for (int i = 0; i < count; ++i) ASSERT_GT(SmallBursts.bursts[i].clock, 9200) << i;
    // The last burst goes off (count - 1) gaps of 4600 late and still needs a full 9200, so the
    // run cannot end sooner than that.
    EXPECT_GE(int64_t(steps + 1) * c.units, int64_t(count - 1) * 4600 + 9200);
    // The bursts add layers on more than half of all steps, across every grid, blend and solid
    // setting.
    EXPECT_GT(glowing, steps / 2);
  }
}

}  // namespace
