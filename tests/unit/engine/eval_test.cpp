/*
 * Drives EvaluateStep through the fixture's Frame and checks its ticks, releases, freeing,
 * rotators, tracer sound, fan-out modes and clock range. Hooks are pointed at recorders that fill
 * one file-wide Calls record, so a test can read how often each hook ran. Several tests hold the
 * release through a TextShared with holdRelease set, so only hand-placed streams move. Multi-case
 * tests call TearDown and then SetUp between cases, resetting buffers, Config, hooks and the
 * fan-out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "sys/fatal.h"

namespace {

using Evaluator = EngineTest;

// lastVolume starts at -1, so a volume of 0 that was really set can be told from one never set.
struct Calls {
  int text = 0, textUnits = 0, counters = 0, crash = 0, pan = 0, volume = 0;
  float lastPan = 0, lastVolume = -1;
};
Calls calls;
void CountText(int units) {
  calls.text++;
  calls.textUnits += units;
}
void CountCounters() { calls.counters++; }
void CountCrash() { calls.crash++; }
void RecordPan(float p) {
  calls.pan++;
  calls.lastPan = p;
}
void RecordVolume(float v) {
  calls.volume++;
  calls.lastVolume = v;
}

// Resets the record and then points the five hooks at the recorders.
void InstallCounters() {
  calls = Calls{};
  Hooks.textStep = CountText;
  Hooks.stepEffectCounters = CountCounters;
  Hooks.stepCrashCounter = CountCrash;
  Hooks.setTracerPan = RecordPan;
  Hooks.setTracerVolume = RecordVolume;
}

// The effect counters must run once for each step whose clock reaches or passes a multiple of
// 1,000, the very first step at clock 0 included. Tracing the steps, the clock goes 0 (tick), 500,
// 999, 1000 (tick), 2000 (tick), 2300, 3000 (tick), 3999, then 4001 (tick).
TEST_F(Evaluator, TicksAreCrossingsOfWholeRows) {
  Outputs(1, 20, 20);
  InstallCounters();
  struct Step {
    int units;
    bool tick;
  } steps[] = {{0, true}, {500, false}, {499, false}, {1, true}, {1000, true},
               {300, false}, {700, true}, {999, false}, {2, true}};
  for (const Step& s : steps) {
    const int before = calls.counters;
    Frame(s.units);
    EXPECT_EQ(calls.counters - before, s.tick ? 1 : 0) << "after clock " << Engine.EngineClock;
  }
}

// Forty quick steps still release streams and run the crash counter each time, but they draw
// nothing and call neither the text step, the counters nor the volume. The next full step hands
// its 400 units to the text step once.
TEST_F(Evaluator, QuickStepsSkipTextCompositionAndAllButTheCrashCounter) {
  Outputs(1, 20, 20);
  InstallCounters();
  Config.release_shift = 0;
  for (int i = 0; i < 40; ++i) EvaluateStep(1000, true);
  EXPECT_EQ(calls.text, 0);
  EXPECT_EQ(calls.counters, 0);
  EXPECT_EQ(calls.crash, 40);
  EXPECT_EQ(calls.volume, 0);
  EXPECT_GT(tracersInUse(), 0);
  EXPECT_EQ(Buffers[0]->activeCells(), 0);
  Frame(400);
  EXPECT_EQ(calls.text, 1);
  EXPECT_EQ(calls.textUnits, 400);
  EXPECT_GT(Buffers[0]->activeCells(), 0);
}

// Slots that went from free to running in the last step.
int NewStarts(std::vector<uint8_t>& was) {
  // Comparing against the snapshot and then updating it makes each call count only slots that
  // became active since the previous call. A slot freed and restarted between two calls is not
  // counted.
  int n = 0;
  for (int s = 0; s < kTracerCount; ++s) {
    if (Engine.tracers[s].active && !was[s]) ++n;
    was[s] = Engine.tracers[s].active;
  }
  return n;
}

// Starts are sorted by the parity of ReleaseTick read before the step. Shift 1 must release only
// on even ticks, while shifts 0, 9 and -3 release on both.
TEST_F(Evaluator, ReleaseShiftPicksTheReleasingTicks) {
  struct Case {
    int shift;
    bool evenTicks, oddTicks;  // by Engine.ReleaseTick before the step
  } cases[] = {{0, true, true}, {1, true, false}, {9, true, true}, {-3, true, true}};
  for (const Case& c : cases) {
    Config.release_shift = c.shift;
    Outputs(1, 120, 30, 11);
    std::vector<uint8_t> was(kTracerCount, 0);
    int starts[2] = {0, 0};
    for (int i = 0; i < 300; ++i) {
      const int64_t tickBefore = Engine.ReleaseTick;
      Frame(1000, true);
      starts[tickBefore & 1] += NewStarts(was);
    }
    EXPECT_EQ(starts[0] > 0, c.evenTicks) << c.shift;
    EXPECT_EQ(starts[1] > 0, c.oddTicks) << c.shift;
    TearDown();
    SetUp();
  }
}

// Without splashes the largest start count on one tick stays within outputs × release_count. With
// splash_every 1 and splash_factor 3, some tick must exceed 1 × 4 while staying within 4 × 3 = 12.
TEST_F(Evaluator, AReleaseStartsAtMostOutputsTimesTheFactor) {
  struct Case {
    int outputs, count;
    uint32_t splashEvery;
    int limit;         // most starts on one tick
    bool reachesOver;  // some tick starts more than outputs x count
  } cases[] = {
      {1, 2, 0xFFFFFFFF, 2, false},  // factor 1 or 2, no splash: at most 2
      {3, 2, 0xFFFFFFFF, 6, false},
      {1, 4, 1, 12, true},           // every release a splash of up to 4 x 3
  };
  for (const Case& c : cases) {
    Config.release_shift = 0;
    Config.release_count = c.count;
    Config.splash_every = c.splashEvery;
    Config.splash_factor = 3;
    Outputs(c.outputs, 200, 30, 5);
    std::vector<uint8_t> was(kTracerCount, 0);
    int most = 0;
    for (int i = 0; i < 400; ++i) {
      Frame(1000, true);
      const int n = NewStarts(was);
      most = n > most ? n : most;
    }
    EXPECT_LE(most, c.limit) << c.outputs << "/" << c.count;
    EXPECT_EQ(most > c.outputs * c.count, c.reachesOver) << c.outputs << "/" << c.count;
    TearDown();
    SetUp();
  }
}

// ReleaseTick must also stay 0, so held steps do not advance the release count.
TEST_F(Evaluator, NothingIsReleasedWhileTheTextHoldsTheRain) {
  Outputs(1, 50, 20);
  TextShared text{};
  text.holdRelease = 1;
  Hooks.text = &text;
  Config.release_shift = 0;
  for (int i = 0; i < 100; ++i) Frame(1000);
  EXPECT_EQ(tracersInUse(), 0);
  EXPECT_EQ(Engine.ReleaseTick, 0);
}

// Steps of 700 and 500 leave the clock at 1,200, so each later 1,000-unit step ends 200 units into
// a row. The loop stops after the first step that starts any stream.
TEST_F(Evaluator, ANewStreamIsCreditedWithTheClocksPartialRow) {
  Outputs(1, 50, 20);
  Config.release_shift = 0;
  Frame(700);
  Frame(500);  // clock 1200; from here every step is a tick 200 units into a row
  std::vector<uint8_t> was(kTracerCount, 0);
  NewStarts(was);
  int checked = 0;
  for (int i = 0; i < 30 && checked == 0; ++i) {
    std::vector<uint8_t> before = was;
    Frame(1000);
    NewStarts(was);
    for (int s = 0; s < kTracerCount; ++s) {
      if (!Engine.tracers[s].active || before[s]) continue;
      // 200 units of credit plus this step's 1,000: one row and 200 units on.
      EXPECT_EQ(Engine.tracers[s].head_acc, 200) << s;
      EXPECT_EQ(Engine.tracers[s].tail_acc, 200) << s;
      EXPECT_EQ(Engine.tracers[s].head, 0) << s;
      EXPECT_EQ(Engine.tracers[s].id, s);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// On 20-row outputs, a tail at row 24 keeps its stream while a tail at 25 frees it, on the first
// and second output alike. The huge tail pauses keep the erasers from moving before the check.
TEST_F(Evaluator, StreamsFarBelowTheirOutputAreFreed) {
  Outputs(2, 10, 20);
  Config.release_shift = 9;
  Config.release_count = 0;
  TextShared text{};
  text.holdRelease = 1;  // no new streams in the way
  Hooks.text = &text;
  Place(0, 1, 40, 24).tail_pause = 1 << 30;
  Place(1, 2, 40, 25).tail_pause = 1 << 30;
  Place(2, 2, 40, 25, 1).tail_pause = 1 << 30;
  Frame(10);
  EXPECT_EQ(Engine.tracers[0].active, 1);
  EXPECT_EQ(Engine.tracers[1].active, 0);
  EXPECT_EQ(Engine.tracers[2].active, 0);
}

// The first two frames leave every rotator as it was, and the third, reaching clock 3,000, applies
// the change. Row 16 was changing, so it takes next 9 as its glyph and draws a new next. Row 17
// was last and becomes plain showing 9, while row 15 only starts changing and keeps 3.
TEST_F(Evaluator, RotatorsChangeOncePerThreeTicksAndRestNearTheEraser) {
  Outputs(1, 10, 40);
  TextShared text{};
  text.holdRelease = 1;
  Hooks.text = &text;
  Tracer& t = Place(0, 4, 30, 5);
  t.head_pause = t.tail_pause = 1 << 30;
  struct Row {
    int row;
    uint8_t before, after;
  } rows[] = {
      {15, kRotatorRest, kRotatorChanging}, {16, kRotatorChanging, kRotatorChanging},
      {17, kRotatorLast, kPlain},           {10, kRotatorRest, kRotatorRest},  // <= tail + 5
      {11, kRotatorRest, kRotatorChanging}, {26, kRotatorRest, kRotatorRest},  // not < head - 4
      {7, kRotatorChanging, kRotatorChanging},                                // not > tail + 2
  };
  for (const Row& r : rows) {
    t.cells[r.row].rotator = r.before;
    t.cells[r.row].glyph = 3;
    t.cells[r.row].next = 9;
  }
  Frame(1000);
  Frame(1000);
  for (const Row& r : rows) EXPECT_EQ(t.cells[r.row].rotator, r.before) << r.row;
  Frame(1000);  // clock 3000: a rotator tick
  for (const Row& r : rows) EXPECT_EQ(t.cells[r.row].rotator, r.after) << r.row;
  EXPECT_EQ(t.cells[16].glyph, 9);
  EXPECT_NE(t.cells[16].next, 9);
  EXPECT_EQ(t.cells[17].glyph, 9);
  EXPECT_EQ(t.cells[15].glyph, 3);
  EXPECT_EQ(t.cells[7].glyph, 3);
}

// Only slots 0 and 1 count: glowing, on the grid and not paused. Heads at columns 10 and 30 with 2
// outputs of 100 columns give pan 40 × 2 / 200 − 1 = −0.6 and volume 2 / 200 = 0.01, and the pan
// hook runs once for the step.
TEST_F(Evaluator, TracerSoundFollowsTheGlowingHeadsOnScreen) {
  Outputs(2, 100, 20);
  Config.columns = 100;
  InstallCounters();
  TextShared text{};
  text.holdRelease = 1;
  Hooks.text = &text;
  Place(0, 10, 5, 0).glowing = 1;
  Place(1, 30, 5, 0, 1).glowing = 1;
  Place(2, 90, 5, 0).glowing = 0;       // not glowing
  Place(3, 90, 25, 0).glowing = 1;      // head below the grid
  Tracer& paused = Place(4, 90, 5, 0);  // resting head
  paused.glowing = 1;
  for (int s = 0; s < 5; ++s) Engine.tracers[s].tail_pause = 1 << 30;
  Engine.tracers[4].head_pause = 5000000;
  Frame(0);
  EXPECT_EQ(calls.pan, 1);
  EXPECT_FLOAT_EQ(calls.lastPan, 40.0f * 2 / (2 * 100) - 1);
  EXPECT_FLOAT_EQ(calls.lastVolume, 2.0f / (100 * 2));
}

// The volume must first be set one step after the clock passes `from`. Without the console start
// that is clock 1,000, with it 55,000, and with the jump-in as well 54,000 + 168,000 + 1,000 =
// 223,000.
TEST_F(Evaluator, TracerVolumeWaitsForTheConsoleStart) {
  struct Case {
    bool console, jumpin;
    int64_t from;  // clock above which the volume is set
  } cases[] = {{false, false, 0}, {true, false, 54000}, {true, true, 54000 + 4000 * 42}};
  for (const Case& c : cases) {
    Outputs(1, 120, 42);
    InstallCounters();
    Config.console_start = c.console;
    Config.jumpin_start = c.jumpin;
    Config.release_shift = 9;
    int64_t firstSet = -1;
    while (Engine.EngineClock < 300000 && firstSet < 0) {
      Frame(1000, false);
      if (calls.volume) firstSet = Engine.EngineClock;
    }
    EXPECT_EQ(firstSet, c.from + 1000) << c.console << c.jumpin;
    TearDown();
    SetUp();
  }
}

// Four outputs, so the pool really runs items beside the main thread, and streams that
// pause often, so the items draw many numbers while they run: whichever thread comes
// first, a seed gives the same frames, and the same as one thread doing them all.
TEST_F(Evaluator, EveryFanOutGivesTheSameFrames) {
  // 60 × 30 matches the Outputs size, so kCells is each buffer's whole cell array. The cells are
  // snapshotted every 50th frame of 600.
  constexpr int kOutputs = 4, kCells = 60 * 30;
  std::vector<Cell> reference;
  const FanOut modes[] = {FanOut::Direct, FanOut::Shared, FanOut::Pool, FanOut::Shared,
                          FanOut::Pool};
  for (FanOut m : modes) {
    Config.length_spread = 1;
    Outputs(kOutputs, 60, 30, 99);
    EvalFanOut = m;
    std::vector<Cell> cells;
    for (int i = 0; i < 600; ++i) {
      Frame(333);
      if (i % 50 != 49) continue;
      for (int b = 0; b < kOutputs; ++b)
        cells.insert(cells.end(), Buffers[b]->cells, Buffers[b]->cells + kCells);
    }
    for (int b = 0; b < kOutputs; ++b) ASSERT_GT(Buffers[b]->activeCells(), 100) << b;
    if (reference.empty())
      reference = cells;
    else
      EXPECT_EQ(0, std::memcmp(reference.data(), cells.data(), sizeof(Cell) * cells.size()))
          << static_cast<int>(m);
    TearDown();
    SetUp();
  }
}

// After a pool run and then a shared run, each of the four outputs must still hold more than ten
// streams and draw more than 100 cells.
TEST_F(Evaluator, SeveralOutputsRunOnThePoolAndEachGetsItsStreams) {
  Outputs(4, 80, 30, 3);
  EvalFanOut = FanOut::Pool;
  for (int i = 0; i < 1200; ++i) Frame(333);
  EvalFanOut = FanOut::Shared;
  for (int i = 0; i < 300; ++i) Frame(333);
  int perOutput[4] = {};
  for (const Tracer& t : Engine.tracers)
    if (t.active) perOutput[t.buffer]++;
  for (int b = 0; b < 4; ++b) {
    EXPECT_GT(perOutput[b], 10) << b;
    EXPECT_GT(Buffers[b]->activeCells(), 100) << b;
  }
}

TEST_F(Evaluator, StreamsMergeDuringTheStepToo) {
  // The same meeting as the tracer test, but through the evaluator's column index.
  Outputs(1, 10, 40);
  TextShared text{};
  text.holdRelease = 1;
  Hooks.text = &text;
  Tracer& below = Place(0, 4, 30, 6);
  below.head_pause = below.tail_pause = 1 << 30;
  Tracer& above = Place(7, 4, 5, -8);
  above.head_acc = 1;
  above.tail_pause = 1 << 30;
  // Slot 3 sits above both merging streams in the same column and must come through the merge
  // untouched.
  Place(3, 4, 2, -30).head_pause = 1 << 30;  // a stream above both, unaffected
  Engine.tracers[3].tail_pause = 1 << 30;
  Frame(1000);
  EXPECT_EQ(above.active, 0);
  EXPECT_EQ(below.tail, -8);
  EXPECT_EQ(Engine.tracers[3].active, 1);
}

TEST_F(Evaluator, CellsCoverTheTallestOutput) {
  Config.rows = 10;
  Buffers[0] = new Buffer(30, 10);
  Buffers[1] = new Buffer(30, 90);  // a secondary display with far more rows
  MonitorCount = 2;
  initEvaluatorSeeded(1, 2);
  // cellRows follows the 90-row second buffer, not Config.rows of 10. The 3,000 frames then show
  // that streams draw on that buffer's rows.
  EXPECT_EQ(Engine.cellRows, 90);
  Config.release_shift = 0;
  for (int i = 0; i < 3000; ++i) Frame(400);
  EXPECT_GT(Buffers[1]->activeCells(), 0);
}

TEST_F(Evaluator, TheClockKeepsCountingPast32Bits) {
  Outputs(1, 20, 20);
  InstallCounters();
  // The clock starts 648 below 2^31. One 1,000-unit step must land exactly on 2,147,484,000, a
  // whole row, so it ticks, while the next 999 units do not.
  Engine.EngineClock = 2147483000LL;
  Frame(1000);
  EXPECT_EQ(Engine.EngineClock, 2147484000LL);
  EXPECT_EQ(calls.counters, 1);
  Frame(999);
  EXPECT_EQ(calls.counters, 1);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Writes the code, description id, file, line and function in the form the death test's pattern
// expects on stderr.
void PrintFatal(void*, int code, const sys::FatalText& t) {
  std::fprintf(stderr, "fatal %d %d %s %d %s\n", code, t.descriptionId, t.file, t.line, t.function);
}

TEST(EvaluatorDeath, AnImpossibleCellAllocationIsReportedAndEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The threadsafe style runs the body in a fresh process. Asking for 2^28 rows must make the cell
  // allocation fail, report through PrintFatal from Tracer::alloc, and exit with code 8.
  EXPECT_EXIT(
      {
        sys::setFatalReporter({PrintFatal, nullptr});
        Config = kDefaultConfig;
        Config.rows = 1 << 28;
        initEvaluatorSeeded(1, 1);
      },
      ::testing::ExitedWithCode(8), "fatal 8 9101 eval 89 int Tracer::alloc\\(\\)");
}
#endif

}  // namespace
