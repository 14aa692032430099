#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "effects/crash.h"
#include "settings/view.h"
#include "effects/glyphs.h"
#include "effects/modules.h"
#include "effects_fixture.h"
#include "render/crashoverlay.h"

namespace {

// Stand-ins for the chained effects: they record their starts and end after three steps.
std::vector<int> Started;
int StepsLeft[kKnownEffects];
int Refuse = -1;  // the stand-in that refuses to start

template <int N>
int FakeStart(int) {
  Started.push_back(N);
  StepsLeft[N] = 3;
  return N == Refuse ? 1 : 0;
}
template <int N>
int FakeStep(int) {
  return --StepsLeft[N] <= 0 ? 1 : 0;
}

std::vector<std::string> Events;
void Record(const char* e, int v) { Events.push_back(std::string(e) + " " + std::to_string(v)); }

class CrashTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    Started.clear();
    Events.clear();
    Refuse = -1;
    EffectCalls.crashEvent = Record;
    // Only what a test turns on.
    Config.crash_flashes = Config.crash_dirty_flashes = Config.crash_error_flashes = 0;
    Config.crash_dejavu = Config.crash_drops = Config.crash_lightnings = 0;
    Config.crash_bursts = Config.crash_small_bursts = Config.crash_superman = 0;
  }
  void TearDown() override {
    shutdownCrashModule();
    EffectCalls.crashEvent = nullptr;
    EffectsTest::TearDown();
  }
  // Outputs, the stand-ins at their numbers and the real crash at 7.
  void World(int n, int columns, int rows, int seed = 5) {
    Outputs(n, columns, rows);
    seedRandom(seed, seed * 7);
    registerEffect(FakeStart<0>, FakeStep<0>);
    registerEffect(FakeStart<1>, FakeStep<1>);
    registerEffect(FakeStart<2>, FakeStep<2>);
    registerEffect(FakeStart<3>, FakeStep<3>);
    registerEffect(FakeStart<4>, FakeStep<4>);
    registerEffect(FakeStart<5>, FakeStep<5>);
    registerEffect(FakeStart<6>, FakeStep<6>);
    ASSERT_EQ(InitCrashModule(), 0);
    registerEffect(FakeStart<8>, FakeStep<8>);
    ASSERT_EQ(Effects.steppers[kEffectCrash], stepCrash);
  }
  // Steps the crash by 1000 units until it reports its end; the number of steps, or -1.
  static int RunToEnd(int limit = 100000) {
    for (int i = 1; i <= limit; ++i) {
      for (int k = 0; k < MonitorCount; ++k) Buffers[k]->clearAll();
      if (stepCrash(1000)) return i;
    }
    return -1;
  }
};

TEST_F(CrashTest, InitLeavesTheCrashIdle) {
  World(1, 20, 12);
  EXPECT_EQ(Crash->idle, 1);
  EXPECT_NE(Crash->darkness, nullptr);
}

TEST_F(CrashTest, WhichScreensTakePart) {
  struct Case {
    const char* name;
    int screens;
    uint8_t stable;
    int low, high;  // screens taking part over 40 starts
  } const cases[] = {
      {"one screen always", 1, 0, 40, 40},
      {"stable: every screen", 3, 1, 120, 120},
      {"three in four otherwise", 2, 0, 45, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.crash_stable = c.stable;
    World(c.screens, 20, 12);
    int taking = 0;
    for (int run = 0; run < 40; ++run) {
      Crash->idle = 1;
      startCrash(0);
      for (int j = 0; j < c.screens; ++j) taking += Crash->screens[j].takesPart;
    }
    EXPECT_GE(taking, c.low);
    EXPECT_LE(taking, c.high);
  }
}

TEST_F(CrashTest, RectanglesPerScreenFollowTheGrid) {
  struct Case {
    int columns, rows, count;
  } const cases[] = {{8, 6, 0}, {20, 12, 4}, {240, 84, 403}, {400, 200, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    TearDown();
    SetUp();
    World(1, c.columns, c.rows);
    startCrash(0);
    const CrashScreen& s = Crash->screens[0];
    ASSERT_EQ(s.rectangleCount, c.count);
    for (int i = 0; i < s.rectangleCount; ++i) {
      const CrashRectangle& r = s.rectangles[i];
      EXPECT_GE(r.right, 4.0f);  // at least partly on the screen, at least 4 x 2
      EXPECT_GE(r.bottom, 2.0f);
      EXPECT_LT(r.left, float(c.columns));
      EXPECT_LT(r.top, float(c.rows));
    }
  }
}

TEST_F(CrashTest, WithNothingIncludedTheChainIsPausesAndSettingsComeBack) {
  Config.crash_effects = 2;
  Config.dejavu_length = 777;
  Config.drops_number = 3;
  Config.lightnings_speed = 55;
  Config.smallb_blend_out = 1;
  World(1, 20, 12);
  startEffect(kEffectCrash);
  ASSERT_TRUE(effectRunning());
  EXPECT_EQ(int32_t(settings().dejavu_length), 4000);  // forced while the crash runs
  EXPECT_EQ(int32_t(settings().drops_number), 8);
  EXPECT_EQ(int32_t(settings().lightnings_speed), 1000);
  EXPECT_EQ(settings().smallb_blend_out, 1);  // not forced
  // ... over the settings, never in Config itself.
  EXPECT_EQ(int32_t(Config.dejavu_length), 777);
  EXPECT_EQ(int32_t(Config.drops_number), 3);
  EXPECT_EQ(int32_t(Config.lightnings_speed), 55);
  // The first pause of 6000, then pauses of 3000 until done exceeds 2 links.
  int steps = 0;
  while (effectRunning() && steps < 1000) {
    Clear();
    stepEffects(1000);
    ++steps;
  }
  EXPECT_EQ(steps, 6 + 3 + 3);
  EXPECT_EQ(Events, (std::vector<std::string>{"pause 3000", "pause 3000", "over 3"}));
  EXPECT_TRUE(Started.empty());
  EXPECT_EQ(int32_t(Config.dejavu_length), 777);
  EXPECT_EQ(int32_t(Config.drops_number), 3);
  EXPECT_EQ(int32_t(Config.lightnings_speed), 55);
  EXPECT_EQ(Config.smallb_blend_out, 1);
  EXPECT_EQ(&settings(), &Config);  // the overrides are lifted
  EXPECT_EQ(Crash->idle, 1);
}

TEST_F(CrashTest, TheChainRunsOnlyIncludedEffectsAndNeverItself) {
  struct Case {
    const char* name;
    void (*include)();
    std::set<int> allowed;
  } const cases[] = {
      {"drops only", [] { Config.crash_drops = 1; }, {5}},
      {"bursts", [] { Config.crash_bursts = 1; }, {1, 2, 3}},
      {"every effect",
       [] {
         Config.crash_dejavu = Config.crash_drops = Config.crash_lightnings = 1;
         Config.crash_bursts = Config.crash_small_bursts = Config.crash_superman = 1;
       },
       {0, 1, 2, 3, 4, 5, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.include();
    Config.crash_effects = 12;
    World(2, 20, 12);
    startCrash(0);
    ASSERT_GT(RunToEnd(), 0);
    ASSERT_FALSE(Started.empty());
    for (int a : Started) EXPECT_EQ(c.allowed.count(a), 1u) << a;
    // done counts every finished link; it ended once it exceeded 12 x 2 screens.
    EXPECT_EQ(Crash->done, 25);
    if (c.allowed.size() > 3) {
      EXPECT_GE(std::set<int>(Started.begin(), Started.end()).size(), 4u);
    }
  }
}

TEST_F(CrashTest, DejaVuLinksForceTheirLook) {
  Config.crash_dejavu = 1;
  Config.dejavu_bars = 13;
  Config.dejavu_solid = 0;
  World(1, 20, 12);
  startCrash(0);
  for (int i = 0; i < 7 && Started.empty(); ++i) stepCrash(1000);
  ASSERT_EQ(Started, std::vector<int>{0});
  EXPECT_EQ(settings().dejavu_solid, 1);
  EXPECT_EQ(int32_t(settings().dejavu_bars), settings().dejavu_sparse ? 8 : 24);
  EXPECT_EQ(int32_t(Config.dejavu_bars), 13);
  EXPECT_EQ(Config.dejavu_solid, 0);
  RunToEnd();
  EXPECT_EQ(int32_t(settings().dejavu_bars), 13);
  EXPECT_EQ(settings().dejavu_solid, 0);
}

TEST_F(CrashTest, ARefusedLinkBecomesAPause) {
  Config.crash_drops = 1;
  Refuse = 5;
  Config.crash_effects = 1;
  World(1, 20, 12);
  startCrash(0);
  // 6000 first, then the refused drops, then 6000 more before the next draw.
  for (int i = 0; i < 7; ++i) stepCrash(1000);
  ASSERT_EQ(Events, std::vector<std::string>{"refused 5"});
  EXPECT_EQ(Crash->pause, 6000 - 1000);
}

TEST_F(CrashTest, DarknessCoversCellsByTheirShareAndNeverClearsThem) {
  World(1, 10, 8);
  startCrash(0);
  CrashScreen& s = Crash->screens[0];
  s.rectangleCount = 3;
  s.rectangles[0] = {1.5f, 0.5f, 5.25f, 3.75f, 1, 1};
  s.rectangles[1] = {1.0f, 0.0f, 6.0f, 3.0f, 1, 1};  // overlaps: sums, clamped to 0.96
  s.rectangles[2] = {-0.5f, 5.0f, 2.5f, 7.25f, 1, 1};
  Crash->pause = 100000;  // the chain waits
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 8; ++y) Buffers[0]->pushLayer(x, y, 1, 1, 1, 1, 0);
  stepCrash(0);
  struct Case {
    int x, y;
    double darkness;
  } const cases[] = {
      {1, 0, 0.5 * 0.5 + 1.0},  // the first one's corner and the second: clamped
      {1, 3, 0.5 * 0.75},       // the second one's bottom row has no share (frac 0)
      {5, 1, 0.25 + 1.0},
      {2, 3, 0.75},
      {5, 3, 0.25 * 0.75},
      {6, 1, 0.0},              // the second one's right column has no share either
      {7, 4, 0.0},
      {0, 6, 1.0},              // reaching in from the left: the first column fully
      {2, 7, 0.5 * 0.25},
      {1, 7, 0.25},
      {0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const double m = c.darkness > 0.96 ? 0.96 : c.darkness;
    const Cell& cell = At(c.x, c.y);
    ASSERT_TRUE(cell.active);
    EXPECT_NEAR(cell.layers[0].red, Byte(1 - m), 1);
  }
}

TEST_F(CrashTest, FlashesBrightenTheirBlocksAndEndAsLinks) {
  World(1, 8, 8);
  startCrash(0);
  CrashScreen& s = Crash->screens[0];
  s.rectangleCount = 0;
  s.flashRunning = 1;
  s.flashLeft = 4000;
  s.flashLength = 3000;
  for (float& b : s.blocks) b = 0.25f;
  s.blocks[0] = 1.0f;
  Crash->pause = 100000;
  Buffers[0]->pushLayer(0, 0, 1, 0.25f, 0.25f, 0.25f, 0);  // block 0
  Buffers[0]->pushLayer(7, 7, 1, 0.25f, 0.25f, 0.25f, 0);  // block 15
  stepCrash(1000);
  EXPECT_NEAR(At(0, 0).layers[0].red, Byte(0.5), 1);
  EXPECT_NEAR(At(7, 7).layers[0].red, Byte(0.25 * 1.25), 1);
  EXPECT_EQ(Crash->done, 0);
  for (int i = 0; i < 3; ++i) stepCrash(1000);
  EXPECT_EQ(s.flashRunning, 0);
  EXPECT_EQ(Crash->done, 1);
}

TEST_F(CrashTest, DirtyFlashGlaresTheStreamsInTheEraserSet) {
  World(1, 8, 12);
  startCrash(0);
  CrashScreen& s = Crash->screens[0];
  s.rectangleCount = 0;
  s.flashRunning = 1;
  s.dirty = 1;
  s.flashLeft = 3000;
  s.flashLength = 6000;
  s.glareCount = 2048;
  for (float& b : s.blocks) b = 0;  // leaves the brightness alone
  Crash->pause = 100000;
  Tracer& t = Engine.tracers[0];
  ASSERT_NE(t.cells, nullptr);
  ASSERT_GT(Engine.cellRows, 6);
  t.active = 1;
  t.buffer = 0;
  t.column = 3;
  t.tail = 2;
  t.head = 6;
  for (int r = 0; r < 8; ++r) t.cells[r].rotator = r == 4 ? kRotatorRest : kPlain;
  Buffer& b = *Buffers[0];
  b.pushLayer(3, 2, glyphName(kPlainSet, 7), 0.2f, 0.4f, 0.1f, 0);
  b.pushLayer(3, 3, 1065, 0.2f, 0.2f, 0.2f, 0);  // a letter does not glare
  b.pushLayer(3, 4, glyphName(kPlainSet, 8), 0.2f, 0.2f, 0.2f, 0);  // a rotator's row
  b.pushLayer(3, 5, glyphName(kPlainSet, 9), 0.2f, 0.2f, 0.2f, 0);
  b.pushLayer(3, 5, glyphName(kGlowSet, 9), 0.3f, 0.3f, 0.3f, 0);
  b.pushLayer(3, 6, glyphName(kEraserSet, 1), 0.1f, 0.1f, 0.1f, 0);
  b.pushLayer(3, 7, glyphName(kPlainSet, 2), 0.1f, 0.1f, 0.1f, 0);  // below the head
  // A stream of another screen glares there, not in this screen's column of its number.
  Tracer& other = Engine.tracers[1];
  other.active = 1;
  other.buffer = 1;
  other.column = 5;
  other.tail = 0;
  other.head = 6;
  for (int r = 0; r < 8; ++r) other.cells[r].rotator = kPlain;
  for (int r = 0; r <= 6; ++r) b.pushLayer(5, r, glyphName(kPlainSet, r), 0.2f, 0.2f, 0.2f, 0);
  stepCrash(0);
  for (int r = 0; r <= 6; ++r) EXPECT_EQ(At(5, r).count, 1) << "row " << r;
  struct Case {
    int row, layers;
    uint16_t name;
    double colour;
  } const cases[] = {
      {2, 2, glyphName(kEraserSet, 7), 0.2},
      {3, 1, 1065, 0.2},
      {4, 1, glyphName(kPlainSet, 8), 0.2},
      {5, 3, glyphName(kEraserSet, 9), 0.3},
      {6, 2, glyphName(kEraserSet, 1), 0.1},
      {7, 1, glyphName(kPlainSet, 2), 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const Cell& cell = At(3, c.row);
    ASSERT_EQ(cell.count, c.layers);
    const Layer& top = cell.layers[c.layers - 1];
    EXPECT_EQ(top.name, c.name);
    // min(left / length, 1) x 2 = 1 here.
    EXPECT_NEAR(top.red, Byte(c.colour), 1);
    if (c.layers > 1) {
      EXPECT_EQ(top.kind, 1);
    }
  }
}

TEST_F(CrashTest, ErrorFlashesPublishAFallingIntensityForTheOverlay) {
  Config.crash_error_flashes = 1;
  Config.crash_stable = 1;
  Config.rows = 12;
  World(2, 20, 12);
  startCrash(0);
  Crash->pause = 1000000;
  // The first crossing of 2000 units may start an error flash (probability 1/2) per screen:
  // step until one begins on screen 0.
  int guard = 0;
  while (!Crash->screens[0].errorRunning && guard++ < 200) stepCrash(1000);
  ASSERT_TRUE(Crash->screens[0].errorRunning);
  const CrashScreen& s = Crash->screens[0];
  EXPECT_FLOAT_EQ(CrashOverlay[0].intensity, 1.0f);
  EXPECT_EQ(CrashOverlay[0].kind, s.errorKind);
  if (s.errorKind == 1) {
    EXPECT_GE(s.errorLength, 1000);
    EXPECT_LT(s.errorLength, 3000);
  } else {
    EXPECT_EQ(s.errorLength, 6000);
  }
  float last = 1.0f;
  while (s.errorRunning) {
    const float before = CrashOverlay[0].intensity;
    EXPECT_LE(before, last);
    last = before;
    stepCrash(500);
  }
  EXPECT_EQ(CrashOverlay[0].intensity, 0.0f);
}

// What each flash and error flash was when it started, over a long crash on one 20 x 12
// screen (a crossing every 2000 units) whose chain waits.
struct FlashStarts {
  int normal = 0, dirty = 0;
  int blocks[5] = {0, 0, 0, 0, 0};  // normal flashes' blocks at 0, 0.25, 0.5, 0.75, 1
  int errors[3] = {0, 0, 0};
  std::vector<int> barLengths;  // error flashes of kind 1
};
FlashStarts Seen;
void SeeStart(const char* e, int v) {
  const CrashScreen& s = Crash->screens[0];
  const std::string what = e;
  if (what == "dirty") {
    ++Seen.dirty;
    for (float b : s.blocks) EXPECT_EQ(b, 1.0f) << "a dirty flash lights every block";
  } else if (what == "flash") {
    ++Seen.normal;
    for (float b : s.blocks) {
      const int k = int(b * 4 + 0.5f);
      ASSERT_EQ(float(k) * 0.25f, b);
      Seen.blocks[k]++;
    }
  } else if (what == "error") {
    Seen.errors[v]++;
    if (v == 1) {
      Seen.barLengths.push_back(s.errorLength);
    } else {
      EXPECT_EQ(s.errorLength, 6000);
    }
  }
}

void RunLongCrash(int steps) {
  Seen = FlashStarts();
  EffectCalls.crashEvent = SeeStart;
  Config.crash_effects = 1 << 20;
  startCrash(0);
  Crash->pause = 1 << 30;
  for (int i = 0; i < steps; ++i) stepCrash(1000);
}

TEST_F(CrashTest, FlashKindsAndBlockStrengthsByTheirOdds) {
  struct Case {
    const char* name;
    uint8_t flashes, dirtyFlashes;
    double dirtyLow, dirtyHigh;    // share of dirty flashes
    double patchyLow, patchyHigh;  // share of a normal flash's blocks below full strength
  } const cases[] = {
      // A third of the flashes are dirty; half of the normal ones (1 in 3 overall) are
      // patchy, each block of those below 1 with odds 1/6 x 4/5: 1/15 of the blocks.
      {"both", 1, 1, 0.28, 0.39, 0.055, 0.078},
      // Patchy one time in three: 2/45 of the blocks.
      {"flashes only", 1, 0, 0, 0, 0.036, 0.053},
      {"dirty flashes only", 0, 1, 1, 1, 0, 0},
      {"neither", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Config.crash_flashes = c.flashes;
    Config.crash_dirty_flashes = c.dirtyFlashes;
    World(1, 20, 12);
    RunLongCrash(20000);
    const int flashes = Seen.normal + Seen.dirty;
    if (!c.flashes && !c.dirtyFlashes) {
      EXPECT_EQ(flashes, 0);
      continue;
    }
    // A crossing starts a flash with odds 1/3 while none runs.
    ASSERT_GT(flashes, 1000);
    const double dirty = double(Seen.dirty) / flashes;
    EXPECT_GE(dirty, c.dirtyLow);
    EXPECT_LE(dirty, c.dirtyHigh);
    if (!Seen.normal) continue;
    const int blocks = Seen.normal * kCrashBlocks;
    const double patchy = double(blocks - Seen.blocks[4]) / blocks;
    EXPECT_GE(patchy, c.patchyLow);
    EXPECT_LE(patchy, c.patchyHigh);
    // The weaker strengths 0, 0.25, 0.5 and 0.75 are equally likely.
    if (c.patchyHigh > 0) {
      const int weak = blocks - Seen.blocks[4];
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(Seen.blocks[k] * 5, weak);
        EXPECT_LT(Seen.blocks[k] * 3, weak);
      }
    }
  }
}

// A screen of fewer than six rows still has flash crossings: one every row step.
TEST_F(CrashTest, OnAScreenOfFewRowsFlashesComeEveryRowStep) {
  Config.crash_flashes = 1;
  World(1, 8, 5);
  RunLongCrash(3000);
  // Odds of 1/3 at each crossing while no flash runs, and a flash runs 4 crossings.
  EXPECT_GT(Seen.normal, 300);
  EXPECT_LT(Seen.normal, 750);
}

// Error flashes come as the picture, the bar and the band alike; the bar lasts 1000 to
// 2999 units, the others 6000.
TEST_F(CrashTest, ErrorFlashKindsAndLengths) {
  Config.crash_error_flashes = 1;
  World(1, 20, 12);
  RunLongCrash(20000);
  const int errors = Seen.errors[0] + Seen.errors[1] + Seen.errors[2];
  ASSERT_GT(errors, 1000);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(Seen.errors[k] * 4, errors);
    EXPECT_LT(Seen.errors[k] * 5, errors * 2);
  }
  ASSERT_FALSE(Seen.barLengths.empty());
  long sum = 0;
  int shortest = 1 << 30, longest = 0;
  for (int n : Seen.barLengths) {
    sum += n;
    shortest = std::min(shortest, n);
    longest = std::max(longest, n);
  }
  EXPECT_GE(shortest, 1000);
  EXPECT_LT(shortest, 1100);
  EXPECT_LT(longest, 3000);
  EXPECT_GE(longest, 2900);
  const double mean = double(sum) / Seen.barLengths.size();
  EXPECT_GT(mean, 1900);
  EXPECT_LT(mean, 2100);
}

// Rectangles drift a row step per 1000 units. One that has left the screen turns back, and
// that turn flips its other direction one time in four; one already heading back, or still
// on the screen, keeps its directions.
TEST_F(CrashTest, RectanglesDriftAndTurnBackAtTheEdges) {
  struct Case {
    const char* name;
    CrashRectangle from;
    uint8_t rightward, downward;  // afterwards, before any flip of the other direction
    bool turns;
  } const cases[] = {
      {"on the screen", {5, 4, 9, 6, 1, 0}, 1, 0, false},
      {"right edge at 0 is still on the screen", {-4, 4, 0, 6, 0, 1}, 0, 1, false},
      {"gone past the left edge", {-4.5f, 4, -0.5f, 6, 0, 1}, 1, 1, true},
      {"gone past the right edge", {20, 4, 24, 6, 1, 1}, 0, 1, true},
      {"gone past the top", {5, -2.25f, 9, -0.25f, 1, 0}, 1, 1, true},
      {"gone past the bottom", {5, 12, 9, 14, 0, 1}, 0, 0, true},
      {"past the right edge but heading back", {20, 4, 24, 6, 0, 1}, 0, 1, false},
      {"past the bottom but heading back", {5, 12, 9, 14, 1, 0}, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    World(1, 20, 12);
    startCrash(0);
    CrashScreen& s = Crash->screens[0];
    s.rectangleCount = kCrashRectangles;
    for (CrashRectangle& r : s.rectangles) r = c.from;
    Crash->pause = 1 << 30;
    stepCrash(500);
    const bool across = c.from.rightward != c.rightward, along = c.from.downward != c.downward;
    int flipped = 0;
    for (const CrashRectangle& r : s.rectangles) {
      // The direction that turns is as wanted; a flip shows in the other one.
      if (across) {
        ASSERT_EQ(r.rightward, c.rightward);
        flipped += r.downward != c.downward;
      } else if (along) {
        ASSERT_EQ(r.downward, c.downward);
        flipped += r.rightward != c.rightward;
      } else {
        flipped += r.rightward != c.rightward || r.downward != c.downward;
      }
      // Half a row step along both directions it has now.
      const float h = r.rightward ? 0.5f : -0.5f, v = r.downward ? 0.5f : -0.5f;
      ASSERT_FLOAT_EQ(r.left, c.from.left + h);
      ASSERT_FLOAT_EQ(r.right, c.from.right + h);
      ASSERT_FLOAT_EQ(r.top, c.from.top + v);
      ASSERT_FLOAT_EQ(r.bottom, c.from.bottom + v);
    }
    if (c.turns) {
      EXPECT_GT(flipped, kCrashRectangles * 18 / 100);
      EXPECT_LT(flipped, kCrashRectangles * 32 / 100);
    } else {
      EXPECT_EQ(flipped, 0);
    }
  }
}

TEST(CrashOverlayQuads, EachKindFitsItsPicture) {
  clearCrashOverlay();
  CrashQuad q;
  EXPECT_FALSE(crashOverlayQuad(0, 800, 600, RandomInt, q));  // nothing runs
  startCrashOverlay(0, 0);
  setCrashOverlayIntensity(0, 0.5f);
  ASSERT_TRUE(crashOverlayQuad(0, 800, 600, RandomInt, q));
  EXPECT_EQ(q.sprite, texname::kSprite1);
  EXPECT_FLOAT_EQ(q.factor, 0.5f);
  const float zoom[8] = {0.125f, 0.6f, 0.125f, 0.875f, 0.875f, 0.875f, 0.875f, 0.6f};
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(q.tc[k], zoom[k]);
  EXPECT_FLOAT_EQ(q.v[4], 800);
  EXPECT_FLOAT_EQ(q.v[5], 600);

  seedRandom(3, 4);
  for (int kind : {1, 2}) {
    for (int run = 0; run < 50; ++run) {
      SCOPED_TRACE(kind);
      startCrashOverlay(1, kind);
      ASSERT_TRUE(crashOverlayQuad(1, 800, 600, RandomInt, q));
      const CrashOverlayScreen placed = CrashOverlay[1];
      EXPECT_EQ(q.sprite, texname::kSprite2);
      EXPECT_LE(q.v[0], q.v[4]);
      if (kind == 1) {
        EXPECT_FLOAT_EQ(q.v[3] - q.v[1], 6);  // a 6-pixel bar
        EXPECT_TRUE(placed.xa == 0 || placed.xb == 800);
        EXPECT_FLOAT_EQ(q.factor, 1);
      } else {
        EXPECT_FLOAT_EQ(q.factor, 0);  // a band rises from nothing
        EXPECT_GE(placed.half, 60);
      }
      // A later frame keeps the placement.
      setCrashOverlayIntensity(1, 0.5f);
      ASSERT_TRUE(crashOverlayQuad(1, 800, 600, RandomInt, q));
      EXPECT_EQ(CrashOverlay[1].xa, placed.xa);
      EXPECT_EQ(CrashOverlay[1].xb, placed.xb);
      if (kind == 2) {
        EXPECT_FLOAT_EQ(q.factor, 1);
      }
    }
  }
  // A monitor of a few pixels never asks the generator for an empty range.
  startCrashOverlay(2, 2);
  EXPECT_TRUE(crashOverlayQuad(2, 1, 1, RandomInt, q));
  EXPECT_FALSE(crashOverlayQuad(kMaxMonitors, 800, 600, RandomInt, q));
  clearCrashOverlay();
}

TEST_F(CrashTest, TheRealModulesChainOnLargeAndTinyGrids) {
  struct Case {
    int screens, columns, rows;
  } const cases[] = {{4, 240, 84}, {1, 8, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    TearDown();
    SetUp();
    // Finished flashes count as links too; without them the chain shows more effects.
    Config.crash_error_flashes = 1;
    Config.crash_dejavu = Config.crash_drops = Config.crash_lightnings = 1;
    Config.crash_bursts = Config.crash_small_bursts = Config.crash_superman = 1;
    Config.crash_effects = 12 / c.screens;
    Outputs(c.screens, c.columns, c.rows);
    seedRandom(11, 12);
    for (int (*init)() : kModuleInitialisers) init();
    ASSERT_EQ(Effects.steppers[kEffectCrash], stepCrash);
    startEffect(kEffectCrash);
    int steps = 0;
    while (effectRunning() && steps < 20000) {
      Clear();
      stepEffects(700);
      ++steps;
    }
    EXPECT_FALSE(effectRunning());
    std::set<std::string> links;
    for (const std::string& e : Events)
      if (e.rfind("link ", 0) == 0) links.insert(e);
    EXPECT_GE(links.size(), 3u) << testing::PrintToString(Events);
    EXPECT_EQ(Events.back().rfind("over ", 0), 0u);
    for (int m = 0; m < c.screens; ++m) EXPECT_EQ(CrashOverlay[m].intensity, 0.0f);
  }
}

}  // namespace
