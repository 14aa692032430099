/*
 * Unit tests for the DejaVu effect, which draws horizontal bars over the code on each screen.
 * DejaVuTest gives each test its screens, a fixed random seed and an initialised module, then
 * drives the effect through startDejaVu, which begins a run, and stepDejaVu, which advances it by
 * a number of units. The tests check DejaVu.run (slots, barsLeft, screenDelay), the shared pace
 * and the colour paths. DejaVuDraw places one bar by hand and steps by 0 units so that only
 * drawing happens, and DejaVuRewrite adds a tracer under that bar. DejaVu, Config, Engine and
 * Buffers are global, so cases that change settings call TearDown and SetUp first.
 */
#include <algorithm>
#include <set>

#include "effects_fixture.h"

namespace {

class DejaVuTest : public EffectsTest {
 protected:
  // The order matters: screens must exist before the module is initialised, and the seed is fixed
  // so that random choices repeat from run to run.
  void Screens(int n, int columns, int rows) {
    Outputs(n, columns, rows);
    seedRandom(5, 17);
    ASSERT_EQ(InitDejaVuModule(), 0);
  }
  // Runs one bar run to its end in 1000-unit steps; the number of steps, or -1 when the
  // run did not end in time.
  int RunToEnd(int limit = 5000) {
    // Buffers are cleared before every step, and the count is 1-based, so a run that ends on its
    // first step returns 1.
    startDejaVu(0);
    for (int i = 1; i <= limit; ++i) {
      Clear();
      if (stepDejaVu(1000)) return i;
    }
    return -1;
  }
  static int ActiveSlots(int screen = -1) {
    int n = 0;
    // A true flag adds 1; a negative screen counts active slots on every screen.
    for (const DejaVuSlot& s : DejaVu.run.slots) n += s.active && (screen < 0 || s.screen == screen);
    return n;
  }
};

TEST_F(DejaVuTest, InitBuildsBothPathsAndRegistersEffectZero) {
  Config.dejavu_length = 8000;
  Config.accent_color_r = 0.25f;
  Config.base_color_g = 0.5f;
  Screens(1, 16, 12);
  EXPECT_EQ(Effects.count, 1);
  EXPECT_EQ(Effects.steppers[0], stepDejaVu);
  // With a length of 8000 the keys fall at 0, 1, 6 and 8: the colour rises over the first unit,
  // holds, and falls over the last two.
  const double times[] = {0, 1, 6, 8};
  for (aPath* p : {&DejaVu.accentPath, &DejaVu.basePath}) {
    ASSERT_EQ(p->count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(p->keys[i].time, times[i]);
  }
  EXPECT_DOUBLE_EQ(DejaVu.accentPath.evaluate(3).a, 0.25);
  EXPECT_DOUBLE_EQ(DejaVu.accentPath.evaluate(0.5).a, 0.125);  // fading in
  // The point 7 lies halfway through the fall from 6 to 8, so it gives half of 0.5.
  EXPECT_DOUBLE_EQ(DejaVu.basePath.evaluate(7).b, 0.25);       // fading out
  EXPECT_EQ(DejaVu.accentPath.evaluate(9).a, 0);
}

// With randomise off, each flag is used as it is set and useAccent is the opposite of base colour.
// With randomise on, only flags that are set vary from run to run.
TEST_F(DejaVuTest, RunOptions) {
  struct Case {
    const char* name;
    uint8_t randomize, base, solid, sparse;
    std::set<int> accent, solidSeen, sparseSeen;
  } const cases[] = {
      {"plain", 0, 0, 0, 0, {1}, {0}, {0}},
      {"all set", 0, 1, 1, 1, {0}, {1}, {1}},
      {"randomise with nothing set", 1, 0, 0, 0, {1}, {0}, {0}},
      {"randomise with all set", 1, 1, 1, 1, {0, 1}, {0, 1}, {0, 1}},
  };
  Screens(1, 16, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config.dejavu_randomize = c.randomize;
    Config.dejavu_base_color = c.base;
    Config.dejavu_solid = c.solid;
    Config.dejavu_sparse = c.sparse;
    std::set<int> accent, solid, sparse;
    // Sixty starts are enough for both values of a randomised flag to appear.
    for (int i = 0; i < 60; ++i) {
      startDejaVu(0);
      accent.insert(DejaVu.run.useAccent);
      solid.insert(DejaVu.run.solid);
      sparse.insert(DejaVu.run.sparse);
    }
    EXPECT_EQ(accent, c.accent);
    EXPECT_EQ(solid, c.solidSeen);
    EXPECT_EQ(sparse, c.sparseSeen);
  }
}

TEST_F(DejaVuTest, BarCountAndScreenDelays) {
  struct Case {
    int screens, bars, low, high;
  } const cases[] = {{1, 96, 48, 143}, {3, 96, 3 * 48, 3 * 143}, {2, 10, 10, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screens);
    // Each case changes the screen count, so the global state is rebuilt first.
    TearDown();
    SetUp();
    Config.dejavu_bars = c.bars;
    Screens(c.screens, 16, 12);
    std::set<int> delays;
    for (int i = 0; i < 100; ++i) {
      startDejaVu(0);
      EXPECT_GE(DejaVu.run.barsLeft, c.low);
      EXPECT_LE(DejaVu.run.barsLeft, c.high);
      EXPECT_EQ(DejaVu.run.barsLeft % c.screens, 0);
      for (int k = 0; k < c.screens; ++k) delays.insert(DejaVu.run.screenDelay[k]);
    }
    // A single screen is never delayed. Several screens receive varied delays, none above 15.
    if (c.screens == 1) {
      EXPECT_EQ(delays, std::set<int>{0});
    } else {
      EXPECT_GT(delays.size(), 8u);
      EXPECT_LE(*delays.rbegin(), 15);
    }
  }
}

TEST_F(DejaVuTest, GenerationPaceCarriesOverToTheNextRun) {
  // A 40-row screen leaves room for bars, and each 1000-unit step crosses one row.
  Config.dejavu_sparse = 1;  // every tick places a bar while slot 0 is free
  Screens(1, 16, 40);
  startDejaVu(0);
  const int expected[] = {1, 2, 1, 2, 1};
  for (int i = 0; i < 5; ++i) {
    stepDejaVu(1000);
    EXPECT_EQ(DejaVu.pace, expected[i]) << i;
    if (i == 1) {
      EXPECT_EQ(ActiveSlots(), 0);
    }
    if (i == 2) {
      EXPECT_EQ(ActiveSlots(), 1);  // the first tick is the third crossing
    }
  }
  // Steps within one row do not count.
  stepDejaVu(300);
  stepDejaVu(300);
  EXPECT_EQ(DejaVu.pace, 1);
  startDejaVu(0);
  EXPECT_EQ(DejaVu.pace, 1);
  stepDejaVu(1000);
  EXPECT_EQ(DejaVu.pace, 2);
}

// On every step this test checks that no two bars on one screen share a row, that active slots
// stay below index 8, and that in sparse runs each bar is at most 15 rows tall (40 * 3 / 8) and
// each screen gains at most one bar per tick.
TEST_F(DejaVuTest, BarsNeverOverlapAndSparseRunsAddOneBarPerTick) {
  for (int sparse = 0; sparse < 2; ++sparse) {
    SCOPED_TRACE(sparse);
    TearDown();
    SetUp();
    Config.dejavu_sparse = uint8_t(sparse);
    Config.dejavu_bars = 30;
    Screens(2, 24, 40);
    startDejaVu(0);
    int maxActive = 0;
    bool ended = false;
    for (int step = 0; step < 3000 && !ended; ++step) {
      // The counts are taken before the step so that maxActive measures the bars alive together
      // going into it.
      int before[2] = {ActiveSlots(0), ActiveSlots(1)};
      bool wasActive[kDejaVuSlots];
      for (int s = 0; s < kDejaVuSlots; ++s) wasActive[s] = DejaVu.run.slots[s].active;
      Clear();
      ended = stepDejaVu(1000) != 0;
      int added[2] = {0, 0};
      for (int s = 0; s < kDejaVuSlots; ++s) {
        const DejaVuSlot& a = DejaVu.run.slots[s];
        if (!a.active) continue;
        if (!wasActive[s]) added[a.screen]++;
        EXPECT_LT(s, 8);  // the slot walk never passes the bar count of a tick
        for (int t = s + 1; t < kDejaVuSlots; ++t) {
          const DejaVuSlot& b = DejaVu.run.slots[t];
          if (b.active && b.screen == a.screen) {
            // Rows are inclusive, so bars that share a boundary row count as overlapping.
            ASSERT_TRUE(a.bottom < b.top || b.bottom < a.top) << s << " " << t;
          }
        }
        if (sparse) {
          EXPECT_LE(a.bottom - a.top, 40 * 3 / 8);
        }
      }
      if (sparse) {
        EXPECT_LE(std::max(added[0], added[1]), 1);
      }
      maxActive = std::max(maxActive, before[0] + before[1]);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(ActiveSlots(), 0);
    EXPECT_LE(DejaVu.run.barsLeft, 0);
    EXPECT_GT(maxActive, 1);
  }
}

TEST_F(DejaVuTest, RunsEndEvenWithBarSettingsThatGiveNoBars) {
  struct Case {
    const char* name;
    // The limit is the number of steps within which the run must end. Runs with zero, one or a
    // huge bar count, or with no screens, must end within two steps.
    int bars, screens, limit;  // steps
  } const cases[] = {
      {"default", 96, 1, 5000},  {"zero bars", 0, 1, 2},    {"one bar", 1, 1, 2},
      {"negative", -50, 1, 5000}, {"huge, no screens", 0x7FFFFFFF, 0, 2},
      {"no screens", 96, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.dejavu_bars = c.bars;
    Screens(c.screens, 16, 12);
    // A run that times out returns -1, which fails this check.
    const int steps = RunToEnd(c.limit);
    EXPECT_GT(steps, 0);
  }
}

// One bar placed by hand on a 10 x 12 screen, drawn without generation (steps of 0).
class DejaVuDraw : public DejaVuTest {
 protected:
  // Slot 0 covers rows 2 to 5 with 2000 units left. The pattern is indexed from the bar's top, so
  // row 4, column 4 is index (4 - 2) * 10 + 4 = 24, and -1 marks an empty cell.
  void SetUp() override {
    DejaVuTest::SetUp();
    Config.accent_color_r = 0.2f;
    Config.accent_color_g = 1.0f;
    Config.accent_color_b = 0.6f;
    Config.base_color_r = 0.8f;
    Config.base_color_g = 0.4f;
    Config.base_color_b = 1.0f;
    Screens(1, 10, 12);
    startDejaVu(0);
    // A large barsLeft keeps the run from ending while a test draws.
    DejaVu.run.barsLeft = 100;
    Bar(2, 5);
    int32_t* p = dejaVuPattern(0);
    for (int i = 0; i < 10 * 12; ++i) p[i] = -1;
    p[(4 - 2) * 10 + 4] = 9;   // row 4, column 4
    p[(2 - 2) * 10 + 6] = 30;  // top row, column 6
    p[(5 - 2) * 10 + 1] = 54;  // bottom row, column 1
  }
  void Bar(int top, int bottom, int timeLeft = 2000) {
    DejaVuSlot& s = DejaVu.run.slots[0];
    s = DejaVuSlot{};
    s.active = 1;
    s.top = top;
    s.bottom = bottom;
    s.timeLeft = timeLeft;
  }
  // Expected levels are turned into the byte the buffer stores, so that rounding matches.
  static uint8_t B(double v) { return Buffer::ColourByte(float(v)); }
  void ExpectLayer(const Layer& l, uint16_t name, double r, double g, double b) {
    EXPECT_EQ(l.name, name);
    EXPECT_EQ(l.red, B(r));
    EXPECT_EQ(l.green, B(g));
    EXPECT_EQ(l.blue, B(b));
    EXPECT_EQ(l.kind, 1);
  }
  int LayersOnScreen() { return Buffers[0]->layersInUse(); }
};

// Cells that hold a pattern glyph but no code get glyph set 2 at 1/8 of the accent colour. The
// bar's top and bottom rows get half of that.
TEST_F(DejaVuDraw, EmptyCellsShowTheDimPatternAndEdgesAtHalf) {
  EXPECT_EQ(stepDejaVu(0), 0);
  EXPECT_EQ(LayersOnScreen(), 3);
  const double k = 0.125;
  ExpectLayer(At(4, 4).layers[0], kDefaultGlyphNames[2][9], 0.2 * k, 1.0 * k, 0.6 * k);
  ExpectLayer(At(6, 2).layers[0], kDefaultGlyphNames[2][30], 0.1 * k, 0.5 * k, 0.3 * k);
  ExpectLayer(At(1, 5).layers[0], kDefaultGlyphNames[2][54], 0.1 * k, 0.5 * k, 0.3 * k);
}

TEST_F(DejaVuDraw, CodeInsideTheBarIsRetintedWithTheGlowSet) {
  // A dim code glyph: S = 3 x 25 / 255, f = 2 S.
  Buffers[0]->pushLayer(3, 3, kDefaultGlyphNames[0][7], 0.1f, 0.1f, 0.1f, 0);
  // A bright one saturates f at 1; a name outside set 1 is kept.
  Buffers[0]->pushLayer(7, 4, 999, 1.0f, 1.0f, 1.0f, 0);
  // Outside the bar: left alone.
  Buffers[0]->pushLayer(3, 8, kDefaultGlyphNames[0][7], 0.1f, 0.1f, 0.1f, 0);
  stepDejaVu(0);
  // f = 150 / 255, about 0.59. The retinted glyph from set 3 goes on top as layer 1, and the
  // original stays at layer 0.
  const double f = 2.0 * (3 * 25) / 255.0;
  ASSERT_EQ(At(3, 3).count, 2);
  ExpectLayer(At(3, 3).layers[1], kDefaultGlyphNames[3][7], 0.2 * f, 1.0 * f, 0.6 * f);
  ASSERT_EQ(At(7, 4).count, 2);
  // The name 999 is kept as it is, and the white glyph saturates at the full accent colour.
  ExpectLayer(At(7, 4).layers[1], 999, 0.2, 1.0, 0.6);
  EXPECT_EQ(At(3, 8).count, 1);
}

TEST_F(DejaVuDraw, SolidBaseBars) {
  DejaVu.run.solid = 1;
  DejaVu.run.useAccent = 0;
  Buffers[0]->pushLayer(3, 3, kDefaultGlyphNames[0][7], 1.0f, 1.0f, 1.0f, 0);
  stepDejaVu(0);
  // A solid bar in the base colour draws its pattern at the full base colour rather than at 1/8,
  // and retints white code at 0.25.
  ExpectLayer(At(3, 3).layers[1], kDefaultGlyphNames[3][7], 0.8 * 0.25, 0.4 * 0.25, 0.25);
  ExpectLayer(At(4, 4).layers[0], kDefaultGlyphNames[2][9], 0.8, 0.4, 1.0);
}

TEST_F(DejaVuDraw, ColourFollowsThePathOverTheBarsLife) {
  struct Case {
    int timeLeft;
    double level;
  } const cases[] = {{4000, 0}, {3750, 0.5}, {3500, 1}, {1000, 1}, {500, 0.5}, {1, 0.00025}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeLeft);
    Clear();
    Bar(2, 5, c.timeLeft);
    stepDejaVu(0);
    const double k = 0.125 * c.level;
    // When the level rounds to byte 0 the cell may stay empty, so only the green of any layer it
    // has is checked.
    if (B(1.0 * k) == 0) {
      EXPECT_EQ(At(4, 4).active ? At(4, 4).layers[0].green : 0, 0);
    } else {
      ExpectLayer(At(4, 4).layers[0], kDefaultGlyphNames[2][9], 0.2 * k, 1.0 * k, 0.6 * k);
    }
  }
}

TEST_F(DejaVuDraw, AFullCellKeepsItsLayers) {
  for (int i = 0; i < kMaxLayers; ++i)
    Buffers[0]->pushLayer(3, 3, kDefaultGlyphNames[0][i], 0.5f, 0.5f, 0.5f, 0);
  const Cell before = At(3, 3);
  stepDejaVu(0);
  // A cell already holding kMaxLayers layers must come through the step byte for byte unchanged.
  EXPECT_EQ(std::memcmp(&before, &At(3, 3), sizeof(Cell)), 0);
}

TEST_F(DejaVuDraw, BarsReachingPastTheScreenDrawOnlyInside) {
  Bar(-3, 2);
  int32_t* p = dejaVuPattern(0);
  for (int i = 0; i < 10 * 12; ++i) p[i] = 11;
  stepDejaVu(0);
  // A bar from -3 to 2 is drawn only on rows 0 to 2, which gives 3 rows of 10 layers.
  EXPECT_EQ(LayersOnScreen(), 3 * 10);  // rows 0..2
  // Row 0 is pattern row 3 of the bar.
  EXPECT_EQ(At(0, 0).layers[0].name, kDefaultGlyphNames[2][11]);
  Clear();
  Bar(9, 14);
  stepDejaVu(0);
  EXPECT_EQ(LayersOnScreen(), 3 * 10);  // rows 9..11; row 14 is outside
}

TEST_F(DejaVuDraw, ExpiredBarsEndTheRunAndDrawNothing) {
  DejaVu.run.barsLeft = 1;
  // The bar has 2000 units left, so the second 1000-unit step expires it. That step ends the run,
  // since barsLeft is 1, and draws nothing.
  EXPECT_EQ(stepDejaVu(1000), 0);
  Clear();
  EXPECT_EQ(stepDejaVu(1000), 1);
  EXPECT_EQ(ActiveSlots(), 0);
  EXPECT_EQ(LayersOnScreen(), 0);
}

// The rewrite on a hand-placed stream in column 4 under the bar of rows 2..5. The rewrite
// takes a screen row's own pattern row (the drawing counts from the bar's top), so the
// column's other pattern rows hold a marker that must never reach the code.
class DejaVuRewrite : public DejaVuDraw {
 protected:
  // Tracer 0 shows glyph r in each row r of column 4, and row 4 carries kRotatorRest. Every
  // pattern row in the column outside the bar holds kMarker. The clock is 999, so the next step
  // crosses a row.
  void SetUp() override {
    DejaVuDraw::SetUp();
    Tracer& t = Engine.tracers[0];
    t.active = 1;
    t.buffer = 0;
    t.column = 4;
    for (int r = 0; r < Engine.cellRows; ++r) t.cells[r] = TraceCell{1, uint8_t(r), kPlain, 0, 0, 0};
    t.cells[4].rotator = kRotatorRest;
    int32_t* p = dejaVuPattern(0);
    for (int r = 0; r < 12; ++r) p[r * 10 + 4] = kMarker;
    p[2 * 10 + 4] = 40;  // row 2
    p[3 * 10 + 4] = -1;  // row 3: erased
    p[4 * 10 + 4] = 9;   // row 4: a rotator, kept
    p[5 * 10 + 4] = 41;  // row 5
    // The next step crosses a row and is a generation tick.
    DejaVu.run.clock = 999;
    // This pace makes the next crossing a generation tick; the cases below set it as they need.
    DejaVu.pace = Config.dejavu_length / 2000;
  }
  static constexpr int kMarker = 50;
  std::vector<int> Column() const {
    std::vector<int> v;
    // Rows that are not visible read as -1, so an erased glyph shows as -1.
    for (int r = 0; r < 12; ++r) v.push_back(Engine.tracers[0].cells[r].visible ? Engine.tracers[0].cells[r].glyph : -1);
    return v;
  }
};

TEST_F(DejaVuRewrite, WhenTheCodeIsRewritten) {
  const std::vector<int> untouched = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Row 2 becomes 40 and row 3 is erased. Row 4 keeps its glyph because of its rotator, even
  // though its pattern holds 9. Row 5 becomes 41.
  const std::vector<int> rewritten = {0, 1, 40, -1, 4, 41, 6, 7, 8, 9, 10, 11};
  struct Case {
    const char* name;
    uint8_t rewrite;
    int timeLeft;
    int pace;  // 2: the row crossing of the step is a generation tick
    const std::vector<int>* expected;
  } const cases[] = {
      {"past half life on a tick", 1, 2500, 2, &rewritten},
      {"rewrite off", 0, 2500, 2, &untouched},
      {"before half life", 1, 3500, 2, &untouched},
      {"a crossing that is no tick", 1, 2500, 0, &untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.dejavu_rewrite = c.rewrite;
    Bar(2, 5, c.timeLeft);
    DejaVu.pace = c.pace;
    stepDejaVu(1000);
    EXPECT_EQ(Column(), *c.expected);
    // A slot is marked rewritten only in the case that changes the column.
    EXPECT_EQ(DejaVu.run.slots[0].rewritten, c.expected == &rewritten);
  }
}

TEST_F(DejaVuRewrite, EachBarRewritesOnce) {
  Bar(2, 5, 2500);
  stepDejaVu(1000);
  // After the first rewrite the slot is marked, so later row crossings must leave this glyph
  // alone.
  Engine.tracers[0].cells[2].glyph = 17;
  for (int i = 0; i < 4; ++i) stepDejaVu(400);
  EXPECT_EQ(Engine.tracers[0].cells[2].glyph, 17);
}

TEST_F(DejaVuRewrite, BarAboveTheTopRewritesTheRowsOnScreen) {
  Bar(-2, 3, 2500);
  int32_t* p = dejaVuPattern(0);
  // A bar from -2 to 3 rewrites screen rows 0 to 3 from their own pattern rows 0 to 3, and rows
  // below the bar are untouched.
  for (int r = 0; r < 4; ++r) p[r * 10 + 4] = 33 + r;  // screen rows 0..3
  stepDejaVu(1000);
  EXPECT_EQ(Column(), (std::vector<int>{33, 34, 35, 36, 4, 5, 6, 7, 8, 9, 10, 11}));
}

}  // namespace
