#include <set>
#include <utility>

#include "effects_fixture.h"

namespace {

const uint16_t (&Names)[texname::kGlyphSets][kGlyphCount] = kDefaultGlyphNames;

class BurstsTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    // Colours that are exact in binary, so expected bytes need no rounding care.
    Config.accent_color_r = 0.5f;
    Config.accent_color_g = 0.25f;
    Config.accent_color_b = 1.0f;
    Config.base_color_r = 0.75f;
    Config.base_color_g = 0.5f;
    Config.base_color_b = 0.25f;
    Config.glow_intensity = 0.5f;
  }
  void Screens(int n, int columns, int rows) {
    Outputs(n, columns, rows);
    for (Tracer& t : Engine.tracers) t.active = 0;
    seedRandom(11, 23);
    ASSERT_EQ(InitBurstsModule(), 0);
  }
  // Code in every cell of every screen: glyph (x + y) % 55 of the plain set, grey 0.8.
  void FillCode() {
    for (int k = 0; k < MonitorCount; ++k)
      for (int y = 0; y < Buffers[k]->rows; ++y)
        for (int x = 0; x < Buffers[k]->columns; ++x)
          Buffers[k]->pushLayer(x, y, Names[0][(x + y) % 55], 0.8f, 0.8f, 0.8f, 0);
  }
  // Steps a running burst to its end over a screen full of code; the steps taken or -1.
  int RunOverCode(int (*step)(int), int units, int limit = 20000) {
    for (int i = 1; i <= limit; ++i) {
      Clear();
      FillCode();
      if (step(units)) return i;
    }
    return -1;
  }
  // Cells of the burst's screen the ring has covered.
  std::set<std::pair<int, int>> Covered() {
    std::set<std::pair<int, int>> s;
    const Buffer& b = *Buffers[Bursts.run.screen];
    for (int y = 0; y < b.rows; ++y)
      for (int x = 0; x < b.columns; ++x)
        if (*burstAge(x, y) > 0) s.insert({x, y});
    return s;
  }
  static std::set<std::pair<int, int>> Rect(int x0, int x1, int y0, int y1) {
    std::set<std::pair<int, int>> s;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) s.insert({x, y});
    return s;
  }
};

TEST_F(BurstsTest, InitRegistersThreeEffectsAndBuildsThePaths) {
  Screens(1, 16, 12);
  ASSERT_EQ(Effects.count, 3);
  EXPECT_EQ(Effects.starters[0], startMovementBurst);
  EXPECT_EQ(Effects.steppers[0], stepMovementBurst);
  EXPECT_EQ(Effects.starters[1], startMovementBurst);
  EXPECT_EQ(Effects.steppers[1], stepStillBurst);
  EXPECT_EQ(Effects.starters[2], startTraceBurst);
  EXPECT_EQ(Effects.steppers[2], stepStillBurst);
  EXPECT_DOUBLE_EQ(Bursts.risePath.evaluate(0.9).c, 0.5);
  EXPECT_DOUBLE_EQ(Bursts.risePath.evaluate(0.95).a, 0.375);
  EXPECT_DOUBLE_EQ(Bursts.risePath.evaluate(7).b, 0.25);
  EXPECT_DOUBLE_EQ(Bursts.fadePath.evaluate(0.5).c, 0.5);
  EXPECT_DOUBLE_EQ(Bursts.fadePath.evaluate(2).c, 0);
}

TEST_F(BurstsTest, WhereTheBurstGoesOff) {
  struct Case {
    const char* name;
    uint8_t randomScreen, randomPosition;
    std::set<int> screens;
    bool centred;  // always at (columns / 2, rows / 2) of its screen
  } const cases[] = {
      {"screen 0, centred", 0, 0, {0}, true},
      {"random screen, centred", 1, 0, {0, 1, 2}, true},
      {"screen 0, random place", 0, 1, {0}, false},
      {"random screen and place", 1, 1, {0, 1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.bursts_random_screen = c.randomScreen;
    Config.bursts_random_position = c.randomPosition;
    // Three screens of different sizes; the map is sized for the largest.
    Buffers[0] = new Buffer(16, 12);
    Buffers[1] = new Buffer(9, 7);
    Buffers[2] = new Buffer(30, 8);
    MonitorCount = 3;
    initEvaluatorSeeded(3, 9);
    seedRandom(4, 4);
    InitBurstsModule();
    std::set<int> screens;
    std::set<std::pair<int, int>> centres;
    for (int i = 0; i < 200; ++i) {
      startMovementBurst(0);
      screens.insert(Bursts.run.screen);
      const Buffer& b = *Buffers[Bursts.run.screen];
      ASSERT_GE(Bursts.run.centreColumn, 0);
      ASSERT_LT(Bursts.run.centreColumn, b.columns);
      ASSERT_GE(Bursts.run.centreRow, 0);
      ASSERT_LT(Bursts.run.centreRow, b.rows);
      if (c.centred) {
        EXPECT_EQ(Bursts.run.centreColumn, b.columns / 2);
        EXPECT_EQ(Bursts.run.centreRow, b.rows / 2);
      }
      if (Bursts.run.screen == 0) centres.insert({Bursts.run.centreColumn, Bursts.run.centreRow});
    }
    EXPECT_EQ(screens, c.screens);
    if (!c.centred) {
      EXPECT_GT(centres.size(), 20u);
    }
  }
}

// The cells the ring covers in a step from t1 to t1 + t2 units after its start, on a
// 120 x 42 screen centred at (60, 21): those of its rectangle (2 hx columns wide, hx
// growing by the screen's rows every length units) that it had not covered before.
TEST_F(BurstsTest, RingGeometry) {
  std::set<std::pair<int, int>> between;  // from the rectangle of 11000 units to 12000
  for (int y = 2; y < 40; ++y)
    for (int x = 18; x < 102; ++x)
      if (y < 4 || y >= 38 || x < 22 || x >= 98) between.insert({x, y});
  struct Case {
    const char* name;
    int columns, rows, width, length, t1, t2;
    std::set<std::pair<int, int>> covered;
  } const cases[] = {
      {"first row step: a small rectangle", 120, 42, 8, 12000, 0, 1000, Rect(57, 63, 20, 22)},
      {"a longer length grows more slowly", 120, 42, 8, 24000, 0, 2000, Rect(57, 63, 20, 22)},
      {"a step wider than the border covers everything passed", 120, 42, 1, 12000, 11000, 1000,
       between},
      {"ring larger than a tiny screen", 8, 6, 8, 12000, 0, 12000, Rect(0, 8, 0, 6)},
      {"before the ring has any size", 120, 42, 8, 12000, 0, 200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.bursts_random_screen = 0;
    Config.bursts_width = c.width;
    Config.bursts_length = c.length;
    Screens(1, c.columns, c.rows);
    startMovementBurst(0);
    if (c.t1) stepMovementBurst(c.t1);
    const std::set<std::pair<int, int>> before = Covered();
    stepMovementBurst(c.t2);
    std::set<std::pair<int, int>> fresh;
    for (const auto& cell : Covered())
      if (!before.count(cell)) fresh.insert(cell);
    EXPECT_EQ(fresh, c.covered);
  }
}

// One cell of code at (3, 3) whose ring age is set by hand; steps of 0 units age nothing,
// so the tint shows the colour at exactly that age. Width 8 and length 12000 make the
// glow span W' = 3: rise to full accent at age 1, hold, fade between ages 4 and 5.
class BurstTint : public BurstsTest {
 protected:
  void SetUp() override {
    BurstsTest::SetUp();
    Config.bursts_random_screen = 0;
    Screens(1, 16, 12);
    startMovementBurst(0);
  }
  const Cell& TintAt(float age) {
    *burstAge(3, 3) = age;
    stepMovementBurst(0);
    return At(3, 3);
  }
};

TEST_F(BurstTint, ColourFollowsTheRiseAndFadePaths) {
  struct Case {
    float age;
    double level;  // of the accent colour; < 0: not tinted at all
  } const cases[] = {{0.45f, 0.25}, {0.95f, 0.75}, {1.0f, 1},  {2.5f, 1},
                     {4.5f, 0.5},   {5.0f, 0},     {5.5f, -1}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    Clear();
    Buffers[0]->pushLayer(3, 3, Names[0][7], 1.0f, 1.0f, 1.0f, 0);
    const Cell& cell = TintAt(c.age);
    if (c.level < 0) {
      EXPECT_EQ(cell.count, 1);
      continue;
    }
    ASSERT_EQ(cell.count, 2);
    ExpectQuad(cell.layers[1], Names[3][7], 0.5 * c.level, 0.25 * c.level, c.level, 1);
  }
}

// The border width sets how long a covered cell glows: W' = width x length / 32000 row
// steps at full accent before its last row step of fading.
TEST_F(BurstTint, TheWidthSetsHowLongACellGlows) {
  struct Case {
    int width, length;
    float age;
    double level;  // < 0: not tinted
  } const cases[] = {
      {1, 12000, 1.2f, 1},  {1, 12000, 1.875f, 0.5}, {1, 12000, 2.5f, -1},
      {32, 12000, 12.5f, 1}, {32, 12000, 13.5f, 0.5}, {8, 27500, 7.5f, 1}, {8, 2000, 2.0f, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " length " << c.length << " age "
                                    << c.age);
    TearDown();
    SetUp();
    Config.bursts_width = c.width;
    Config.bursts_length = c.length;
    InitBurstsModule();
    startMovementBurst(0);
    Buffers[0]->pushLayer(3, 3, Names[0][7], 1.0f, 1.0f, 1.0f, 0);
    const Cell& cell = TintAt(c.age);
    if (c.level < 0) {
      EXPECT_EQ(cell.count, 1);
      continue;
    }
    ASSERT_EQ(cell.count, 2);
    ExpectQuad(cell.layers[1], Names[3][7], 0.5 * c.level, 0.25 * c.level, c.level, 1);
  }
}

TEST_F(BurstTint, TheCodesBrightnessAndTextureCarryOver) {
  struct Case {
    const char* name;
    uint16_t name0;
    float grey;
    int kind, layers;
    uint16_t expectName;
    int expectKind;
    double f;
  } const cases[] = {
      // 0.2 is stored as 51, so the brightness is 51 / 255 = 0.2 and f = 6 x 0.2.
      {"dim plain glyph: its glow glyph, brighter", Names[0][7], 0.2f, 0, 1, Names[3][7], 1, 1.2},
      {"very dim glyph", Names[0][9], 0.1f, 0, 1, Names[3][9], 1, 6.0 * 25 / 255},
      {"rotator glyph keeps its texture and kind", Names[2][5], 1.0f, 0, 1, Names[2][5], 0, 1},
      {"letter keeps its texture and kind", 1065, 1.0f, 1, 1, 1065, 1, 1},
      {"brightness is the mean over the layers", Names[0][3], 0.0f, 0, 3, Names[3][3], 1,
       6.0 * 51 / 255 / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    Buffers[0]->pushLayer(3, 3, c.name0, c.grey, c.grey, c.grey, c.kind);
    for (int l = 1; l < c.layers; ++l)
      Buffers[0]->pushLayer(3, 3, Names[1][0], l == 1 ? 0.2f : 0.0f, l == 1 ? 0.2f : 0.0f,
                            l == 1 ? 0.2f : 0.0f, 0);
    const Cell& cell = TintAt(2.5f);
    ASSERT_EQ(cell.count, c.layers + 1);
    const double f = c.f > 1 ? 1 : c.f;
    ExpectQuad(cell.layers[c.layers], c.expectName, 0.5 * f, 0.25 * f, 1.0 * f, c.expectKind);
  }
}

TEST_F(BurstTint, EmptyAndFullCellsAreLeftAlone) {
  TintAt(2.5f);
  EXPECT_FALSE(At(3, 3).active);
  Clear();
  for (int i = 0; i < kMaxLayers; ++i) Buffers[0]->pushLayer(3, 3, Names[0][i], 1, 1, 1, 0);
  const Cell before = At(3, 3);
  TintAt(2.5f);
  EXPECT_EQ(std::memcmp(&before, &At(3, 3), sizeof(Cell)), 0);
}

TEST_F(BurstsTest, MovementBurstSweepsTheWholeScreenAndEnds) {
  struct Case {
    int columns, rows, length, units;
  } const cases[] = {
      {8, 6, 12000, 333},    {8, 6, 27500, 333},   {120, 42, 12000, 333},
      {240, 84, 2000, 1000}, {240, 84, 12000, 333}, {120, 42, 12000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " length " << c.length
                                    << " steps of " << c.units);
    TearDown();
    SetUp();
    Config.bursts_length = c.length;
    Screens(2, c.columns, c.rows);
    startMovementBurst(0);
    const int other = 1 - Bursts.run.screen;
    int glowing = 0;
    for (int i = 1; i <= 20000; ++i) {
      Clear();
      FillCode();
      const int before = Buffers[other]->layersInUse();
      const int done = stepMovementBurst(c.units);
      ASSERT_EQ(Buffers[other]->layersInUse(), before) << "only the burst's screen changes";
      if (Buffers[Bursts.run.screen]->layersInUse() > c.columns * c.rows) ++glowing;
      if (done) break;
    }
    ASSERT_GT(Bursts.run.clock, 2000);
    EXPECT_LT(Bursts.run.clock, 20000 * c.units);
    EXPECT_GT(glowing, 2);
    // Every cell was passed by the ring and has faded (W' + 2 row steps at most).
    EXPECT_EQ(Covered().size(), size_t(c.columns) * c.rows);
    const float span = 8.0f * float(c.length) / 32000.0f + 2;
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.columns; ++x) ASSERT_GT(*burstAge(x, y), span);
  }
}

// A still burst on a 16 x 12 screen full of grey code.
class StillBurst : public BurstsTest {
 protected:
  void SetUp() override {
    BurstsTest::SetUp();
    Config.bursts_random_screen = 0;
    Screens(1, 16, 12);
    startMovementBurst(0);
  }
  // Other code than FillCode's: what the rain shows after the freeze.
  void FillLiveCode() {
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) Buffers[0]->pushLayer(x, y, Names[0][40], 0.4f, 0.4f, 0.4f, 0);
  }
};

TEST_F(StillBurst, TheFirstStepOnlyFreezesThenThePictureDims) {
  FillCode();
  const int before = Buffers[0]->layersInUse();
  EXPECT_EQ(stepStillBurst(333), 0);
  EXPECT_EQ(Buffers[0]->layersInUse(), before);
  EXPECT_EQ(At(5, 2).layers[0].red, Byte(0.8));
  EXPECT_EQ(burstFrozen(5, 2)->name, Names[0][7]);

  struct Step {
    int units;
    double level;
  } const steps[] = {{333, 1 - 666 * 0.0008}, {334, 0.2}, {5000, 0.2}, {6000, 0.2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.units);
    Clear();
    FillLiveCode();
    EXPECT_EQ(stepStillBurst(s.units), 0);
    // The live code is gone; the frozen picture shows at the level.
    ASSERT_EQ(At(5, 2).count, 1);
    ExpectQuad(At(5, 2).layers[0], Names[0][7], 0.8 * s.level, 0.8 * s.level, 0.8 * s.level, 0);
    EXPECT_EQ(Buffers[0]->layersInUse(), 16 * 12);
  }
  EXPECT_EQ(Bursts.run.clock, 12000);
}

TEST_F(StillBurst, ACatchUpSliceWithoutCodeDoesNotFreezeAnEmptyPicture) {
  EXPECT_EQ(stepStillBurst(1000), 0);
  EXPECT_FALSE(Bursts.run.frozen);
  FillCode();
  stepStillBurst(333);
  EXPECT_TRUE(Bursts.run.frozen);
  EXPECT_EQ(burstFrozen(0, 0)->name, Names[0][0]);
}

TEST_F(StillBurst, EmptyCellsStayEmptyWhileFrozen) {
  Buffers[0]->pushLayer(4, 4, Names[0][1], 1, 1, 1, 0);
  stepStillBurst(333);
  Clear();
  FillLiveCode();
  stepStillBurst(333);
  EXPECT_EQ(Buffers[0]->activeCells(), 1);
  EXPECT_EQ(Buffers[0]->layersInUse(), 1);
}

// After the freeze each cell shows, by the age the ring gave it, the frozen picture at a
// fifth (not reached yet), the live code brightening (age 1 to 2) or the live code as it is.
TEST_F(StillBurst, BehindTheRingTheLiveCodeReturns) {
  FillCode();
  stepStillBurst(333);
  Bursts.run.clock = 12500;  // the ring (t = 500) has no size yet on this screen
  struct Case {
    int x, y;
    float age;
    uint16_t name;    // of the first layer
    double level;     // its grey / 0.8 (frozen) or / 0.4 (live)
    bool glow;        // a tint layer on top
  } const cases[] = {
      {1, 1, 0.0f, Names[0][2], 0.2, false},   // not reached: frozen at a fifth
      {2, 1, 0.5f, Names[0][3], 0.2, true},    // just covered: frozen, glowing
      {3, 1, 1.5f, Names[0][40], 0.6, true},   // live, coming back
      {4, 1, 2.5f, Names[0][40], 1.0, true},   // live as it is, still glowing
      {5, 1, 6.0f, Names[0][40], 1.0, false},  // live, glow over
  };
  for (const Case& c : cases) *burstAge(c.x, c.y) = c.age;
  Clear();
  FillLiveCode();
  EXPECT_EQ(stepStillBurst(0), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    const Cell& cell = At(c.x, c.y);
    ASSERT_TRUE(cell.active);
    ASSERT_EQ(cell.count, c.glow ? 2 : 1);
    const double grey = (c.name == Names[0][40] ? 0.4 : 0.8) * c.level;
    EXPECT_EQ(cell.layers[0].name, c.name);
    EXPECT_NEAR(cell.layers[0].red, grey * 255, 1.0);
  }
}

TEST_F(BurstsTest, StillBurstsEndWithThePlainRainBack) {
  struct Case {
    int screens, columns, rows, units;
  } const cases[] = {{1, 8, 6, 333}, {2, 8, 6, 1000}, {1, 120, 42, 333}, {4, 240, 84, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screens << " x " << c.columns << "x" << c.rows);
    TearDown();
    SetUp();
    Screens(c.screens, c.columns, c.rows);
    startMovementBurst(0);
    const int steps = RunOverCode(stepStillBurst, c.units);
    ASSERT_GT(steps, 0);
    EXPECT_GT(Bursts.run.clock, 16000);
    // Every cell was reached, so the live code is back at full brightness everywhere.
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.columns; ++x) ASSERT_GE(*burstAge(x, y), 2.0f);
  }
}

// Streams placed by hand on a 16 x 12 screen (and one on a second screen).
class TraceBurst : public BurstsTest {
 protected:
  void SetUp() override {
    BurstsTest::SetUp();
    Config.bursts_random_screen = 0;
    Screens(2, 16, 12);
  }
  Tracer& Stream(int slot, int column, int head, bool glowing = true, int buffer = 0,
                 bool visible = true) {
    Tracer& t = Engine.tracers[slot];
    t.active = 1;
    t.glowing = glowing;
    t.buffer = int16_t(buffer);
    t.column = int16_t(column);
    t.head = int16_t(head);
    for (int r = 0; r < Engine.cellRows; ++r) t.cells[r] = TraceCell{1, uint8_t(10 + slot), kPlain, 0, 0, 0};
    t.cells[head >= 0 && head < Engine.cellRows ? head : 0].visible = visible;
    return t;
  }
};

TEST_F(TraceBurst, OnlyLitHeadsOnItsScreenAreCollected) {
  Stream(0, 2, 3);
  Stream(1, 5, 7);
  Stream(2, 9, 0);
  Stream(3, 11, 4, false);         // not glowing
  Stream(4, 12, 4, true, 1);       // other screen
  Stream(5, 13, 12);               // head below the screen
  Stream(6, 14, 5, true, 0, false);  // head cell empty
  std::set<std::pair<int, int>> centres;
  for (int i = 0; i < 50; ++i) {
    startTraceBurst(0);
    ASSERT_EQ(Bursts.run.traceCount, 3);
    centres.insert({Bursts.run.centreColumn, Bursts.run.centreRow});
  }
  EXPECT_EQ(centres, (std::set<std::pair<int, int>>{{2, 3}, {5, 7}, {9, 0}}));
  const BurstTrace first = Bursts.traces[0];
  EXPECT_EQ(first.column, 2);
  EXPECT_EQ(first.row, 3);
  EXPECT_EQ(first.glyph, 10);
}

TEST_F(TraceBurst, AtMostTwentyHeadsAndNoneLeavesTheCentre) {
  for (int i = 0; i < 25; ++i) Stream(i, i % 16, i % 12);
  startTraceBurst(0);
  EXPECT_EQ(Bursts.run.traceCount, 20);
  for (int i = 0; i < 25; ++i) Engine.tracers[i].active = 0;
  startTraceBurst(0);
  EXPECT_EQ(Bursts.run.traceCount, 0);
  EXPECT_EQ(Bursts.run.centreColumn, 8);
  EXPECT_EQ(Bursts.run.centreRow, 6);
}

// The heads stay lit in the base colour and glow in the accent colour while frozen, then
// fade as the ring reaches them; blur and glow intensity come from the settings.
TEST_F(TraceBurst, HeadsStayLitWhileFrozenAndFadeUnderTheRing) {
  struct Case {
    int blur;
    float glow;
  } const cases[] = {{0, 0.5f}, {2, 1.0f}, {1, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blur " << c.blur << " glow " << c.glow);
    Config.char_blur_level = c.blur;
    Config.glow_intensity = c.glow;
    Stream(0, 6, 4);
    startTraceBurst(0);
    ASSERT_EQ(Bursts.run.traceCount, 1);
    Clear();
    Buffers[0]->pushLayer(0, 0, Names[0][1], 1, 1, 1, 0);  // some code to freeze, elsewhere
    stepStillBurst(333);
    stepStillBurst(1667);
    const double b = 0.2, base = 2 * (1.2 - b);
    ASSERT_EQ(At(6, 4).count, 2);
    ExpectQuad(At(6, 4).layers[0], Names[0][10], 0.75 * base, 0.5 * base, 0.25 * base,
               c.blur ? 1 : 0);
    ExpectQuad(At(6, 4).layers[1], Names[3][10], 0.5 * c.glow, 0.25 * c.glow, 1.0 * c.glow, 1);
    // Released: the head's cell at age 0.25, with the ring's glow over the head.
    Bursts.run.clock = 12500;
    *burstAge(6, 4) = 0.25f;
    Clear();
    stepStillBurst(0);
    ASSERT_EQ(At(6, 4).count, 3);
    ExpectQuad(At(6, 4).layers[0], Names[0][10], 0.75 * 1.5, 0.5 * 1.5, 0.25 * 1.5, c.blur ? 1 : 0);
    ExpectQuad(At(6, 4).layers[1], Names[3][10], 0.5 * c.glow * 0.75, 0.25 * c.glow * 0.75,
               c.glow * 0.75, 1);
    // Past age 1 the head is out.
    *burstAge(6, 4) = 1.5f;
    Clear();
    stepStillBurst(0);
    EXPECT_FALSE(At(6, 4).active);
  }
}

}  // namespace
