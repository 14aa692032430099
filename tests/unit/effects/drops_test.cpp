#include <set>

#include "effects_fixture.h"

namespace {

const uint16_t (&Names)[texname::kGlyphSets][kGlyphCount] = kDefaultGlyphNames;

class DropsTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    Config.accent_color_r = 0.5f;
    Config.accent_color_g = 0.25f;
    Config.accent_color_b = 1.0f;
  }
  void Screens(int n, int columns, int rows) {
    Outputs(n, columns, rows);
    seedRandom(2, 99);
    ASSERT_EQ(InitDropsModule(), 0);
  }
  static int ActiveDrops() {
    int n = 0;
    for (int i = 0; i < Drops.slotCount; ++i) n += Drops.drops[i].active;
    return n;
  }
};

TEST_F(DropsTest, InitRegistersTheEffectAndBuildsThePaths) {
  Screens(1, 16, 12);
  ASSERT_EQ(Effects.count, 1);
  EXPECT_EQ(Effects.starters[0], startDrops);
  EXPECT_EQ(Effects.steppers[0], stepDrops);
  EXPECT_DOUBLE_EQ(Drops.glowPath.evaluate(0.5).c, 0.5);
  EXPECT_DOUBLE_EQ(Drops.glowPath.evaluate(1.25).a, 0.5);
  EXPECT_DOUBLE_EQ(Drops.glowPath.evaluate(1.75).c, 0.5);
  EXPECT_DOUBLE_EQ(Drops.flarePath.evaluate(1.0).c, 0);
  EXPECT_DOUBLE_EQ(Drops.flarePath.evaluate(2.5).c, 0.5);
}

TEST_F(DropsTest, DropsInASeries) {
  struct Case {
    const char* name;
    int32_t number;
    int low, high;
  } const cases[] = {
      {"default", 24, 12, 35},
      {"one: the slider's lowest", 1, 1, 1},
      {"most", 256, 128, 383},
      {"damaged zero", 0, 1, 1},
      {"damaged negative", -40, 1, 1},
      {"damaged huge: as many as the slider allows", 1 << 30, 128, 383},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.drops_number = c.number;
    Screens(2, 16, 12);
    int pauses = 0, slots = 0;
    for (int run = 0; run < 40; ++run) {
      startDrops(0);
      const int drops = ActiveDrops();
      ASSERT_GE(drops, c.low);
      ASSERT_LE(drops, c.high);
      ASSERT_GE(Drops.slotCount, drops);
      ASSERT_LE(Drops.slotCount, kDropSlots);
      EXPECT_EQ(Drops.current, 0);
      // The series ends on its last drop, not on a pause.
      EXPECT_TRUE(Drops.drops[Drops.slotCount - 1].active);
      pauses += Drops.slotCount - drops;
      slots += Drops.slotCount;
    }
    if (c.high > 1) {
      // About one slot in six is a pause.
      EXPECT_GT(pauses * 12, slots);
      EXPECT_LT(pauses * 4, slots);
    }
  }
}

TEST_F(DropsTest, EveryDropIsAColumnOfItsScreen) {
  // Screens of different sizes; the patterns have room for the tallest.
  Buffers[0] = new Buffer(8, 6);
  Buffers[1] = new Buffer(240, 84);
  Buffers[2] = new Buffer(30, 20);
  MonitorCount = 3;
  initEvaluatorSeeded(3, 3);
  seedRandom(1, 2);
  InitDropsModule();
  Config.drops_number = 256;
  std::set<int> screens;
  for (int run = 0; run < 5; ++run) {
    startDrops(0);
    for (int i = 0; i < Drops.slotCount; ++i) {
      const Drop& d = Drops.drops[i];
      if (!d.active) continue;
      screens.insert(d.screen);
      const Buffer& b = *Buffers[d.screen];
      ASSERT_GE(d.column, 0);
      ASSERT_LT(d.column, b.columns);
      EXPECT_EQ(d.position, 0.0f);
      for (int r = 0; r < b.rows; ++r) ASSERT_TRUE(d.pattern[r] >= -1 && d.pattern[r] < 55);
    }
  }
  EXPECT_EQ(screens, (std::set<int>{0, 1, 2}));
}

// The pattern alternates runs at the code's density with runs at the sparse one.
TEST_F(DropsTest, PatternDensity) {
  struct Case {
    int positive, negative;
    double lowShare, highShare;  // of rows with a glyph
  } const cases[] = {{100, 100, 1, 1}, {0, 0, 0, 0}, {100, 0, 0.3, 0.7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.positive << "/" << c.negative);
    TearDown();
    SetUp();
    Screens(1, 16, 84);
    Config.positive_density = c.positive;
    Config.negative_density = c.negative;
    Config.drops_number = 256;
    int glyphs = 0, rows = 0;
    for (int run = 0; run < 5; ++run) {
      startDrops(0);
      for (int i = 0; i < Drops.slotCount; ++i) {
        if (!Drops.drops[i].active) continue;
        for (int r = 0; r < 84; ++r) glyphs += Drops.drops[i].pattern[r] >= 0;
        rows += 84;
      }
    }
    EXPECT_GE(double(glyphs) / rows, c.lowShare);
    EXPECT_LE(double(glyphs) / rows, c.highShare);
  }
}

// With the code's density at 100 and the sparse one at 0 a lit cell is a dense row. A run
// ends after a row with odds 1 in rows / 4, and the run in progress carries on from one
// drop into the next: a series begins dense, but about half of its later drops begin
// with an unlit run.
TEST_F(DropsTest, DenseRunsFlipAboutEveryQuarterScreenAndCarryOnIntoTheNextDrop) {
  constexpr int kRows = 84;
  Screens(1, 16, kRows);
  Config.positive_density = 100;
  Config.negative_density = 0;
  Config.drops_number = 24;
  int series = 0, firstLit = 0, later = 0, laterUnlit = 0, changes = 0, drops = 0;
  for (; series < 200; ++series) {
    startDrops(0);
    bool first = true;
    for (int i = 0; i < Drops.slotCount; ++i) {
      const Drop& d = Drops.drops[i];
      if (!d.active) continue;
      if (first) {
        firstLit += d.pattern[0] >= 0;
      } else {
        ++later;
        laterUnlit += d.pattern[0] < 0;
      }
      first = false;
      for (int r = 1; r < kRows; ++r) changes += (d.pattern[r] >= 0) != (d.pattern[r - 1] >= 0);
      ++drops;
    }
  }
  EXPECT_EQ(firstLit, series);
  ASSERT_GT(later, 2000);
  EXPECT_GT(laterUnlit, later * 4 / 10);
  EXPECT_LT(laterUnlit, later * 6 / 10);
  // 83 chances of 1 in 21 per column: about 3.95 changes between lit and unlit.
  const double perDrop = double(changes) / drops;
  EXPECT_GT(perDrop, 3.6);
  EXPECT_LT(perDrop, 4.3);
}

// One drop by hand in column 3 of a 16 x 10 screen with glyphs on rows 0, 5 and 9; steps of
// 0 units draw it at its position. Row i is reached at position i / 10; it glows up over a
// row step, holds, fades between 1.5 and 2, and flares between 1.5 and 3.
class DropDraw : public DropsTest {
 protected:
  void SetUp() override {
    DropsTest::SetUp();
    Screens(1, 16, 10);
    startDrops(0);
    Drops.slotCount = 2;
    Drops.current = 0;
    Drop& d = Drops.drops[0];
    d.active = 1;
    d.screen = 0;
    d.column = 3;
    d.position = 0;
    for (int r = 0; r < 10; ++r) d.pattern[r] = -1;
    d.pattern[0] = 7;
    d.pattern[5] = 20;
    d.pattern[9] = 54;
  }
};

TEST_F(DropDraw, GlowAndFlareAlongTheColumn) {
  struct Layers {
    double glow, flare;  // accent levels; < 0: no layer
  };
  struct Case {
    float position;
    Layers rows[3];  // rows 0, 5, 9
  } const cases[] = {
      {0.5f, {{0.5, -1}, {-1, -1}, {-1, -1}}},
      {1.0f, {{1, -1}, {0.5, -1}, {0.1, -1}}},
      {1.75f, {{0.5, 0.5}, {1, -1}, {0.85, -1}}},
      {2.5f, {{-1, 0.5}, {-1, 1}, {0.8, 0.2}}},
      {3.5f, {{-1, -1}, {-1, -1}, {-1, 0.4}}},
      {4.0f, {{-1, -1}, {-1, -1}, {-1, -1}}},
  };
  const int rows[3] = {0, 5, 9};
  const int glyphs[3] = {7, 20, 54};
  for (int blur : {0, 1}) {
    Config.char_blur_level = blur;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "position " << c.position << " blur " << blur);
      Clear();
      Drops.drops[0].position = c.position;
      stepDrops(0);
      for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(rows[k]);
        const Cell& cell = At(3, rows[k]);
        const Layers& e = c.rows[k];
        const int expected = (e.glow >= 0) + (e.flare >= 0);
        ASSERT_EQ(cell.active ? cell.count : 0, expected);
        int l = 0;
        if (e.glow >= 0) {
          ExpectQuad(cell.layers[l++], Names[0][glyphs[k]], 0.5 * e.glow, 0.25 * e.glow, e.glow, blur);
        }
        if (e.flare >= 0) {
          ExpectQuad(cell.layers[l], Names[1][glyphs[k]], 0.5 * e.flare, 0.25 * e.flare, e.flare, 1);
        }
      }
      // Rows without a glyph in the pattern and other columns are left alone.
      EXPECT_EQ(Buffers[0]->activeCells(),
                int(c.rows[0].glow >= 0 || c.rows[0].flare >= 0) +
                    int(c.rows[1].glow >= 0 || c.rows[1].flare >= 0) +
                    int(c.rows[2].glow >= 0 || c.rows[2].flare >= 0));
    }
  }
}

TEST_F(DropDraw, EachSlotLastsFourRowStepsAndPausesDrawNothing) {
  Drops.drops[1].active = 0;  // a pause
  Drops.drops[1].position = 0;
  int drawn[2] = {0, 0}, steps[2] = {0, 0};
  int result = 0;
  for (int i = 0; i < 100 && !result; ++i) {
    Clear();
    const int slot = Drops.current;
    result = stepDrops(500);
    steps[slot]++;
    drawn[slot] += Buffers[0]->layersInUse();
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(steps[0], 9);  // 4.5 row steps: past 4
  EXPECT_EQ(steps[1], 9);
  EXPECT_GT(drawn[0], 0);
  EXPECT_EQ(drawn[1], 0);
  // Done: further steps draw nothing.
  Clear();
  EXPECT_EQ(stepDrops(500), 1);
  EXPECT_EQ(Buffers[0]->layersInUse(), 0);
}

TEST_F(DropsTest, ASeriesRunsToItsEndOnEveryGrid) {
  struct Case {
    int screens, columns, rows, units;
  } const cases[] = {{1, 8, 6, 333}, {4, 240, 84, 1000}, {2, 120, 42, 333}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screens << " x " << c.columns << "x" << c.rows);
    TearDown();
    SetUp();
    Screens(c.screens, c.columns, c.rows);
    startDrops(0);
    const int slots = Drops.slotCount;
    int drawnSteps = 0, steps = 0;
    for (; steps < 100000; ++steps) {
      Clear();
      const int done = stepDrops(c.units);
      int layers = 0;
      for (int k = 0; k < MonitorCount; ++k) layers += Buffers[k]->layersInUse();
      drawnSteps += layers > 0;
      if (done) break;
    }
    // Each slot takes just over 4 row steps.
    const int perSlot = 4000 / c.units + 1;
    EXPECT_EQ(steps + 1, slots * perSlot);
    EXPECT_GT(drawnSteps, 0);
  }
}

}  // namespace
