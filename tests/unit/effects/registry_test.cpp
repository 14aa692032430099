/*
 * Tests the effect registry and scheduler: how start/step pairs are numbered, the fixed numbers
 * the module initialisers claim, one effect running at a time, starts that are ignored or refused,
 * start/end events, the interval-to-spacing table, and the counters that start effects at
 * boundaries. Probe effects, made from templates indexed into the shared probes array, record
 * every call so a test can see exactly which callbacks the scheduler made. Registry clears the
 * probes after the base fixture's SetUp. Counters registers probe 0 under every known number, sets
 * every interval to 255 with all effects enabled, and each test then lowers only what it examines.
 */
#include <string>
#include <vector>

#include "effects/modules.h"
#include "effects_fixture.h"
#include "tests/unit/effects/wiring.h"

namespace {

// A scripted effect: counts its calls and finishes after `steps` steps.
struct Probe {
  int starts = 0;
  int stepsTaken = 0;
  int steps = 3;
  int refuse = 0;
  int lastUnits = -1;
};
Probe probes[3];

template <int I>
int ProbeStart(int arg) {
  EXPECT_EQ(arg, 0);
  probes[I].starts++;
  probes[I].stepsTaken = 0;
  return probes[I].refuse;
}
template <int I>
int ProbeStep(int units) {
  probes[I].lastUnits = units;
  // Ends on the steps-th call, whatever units are passed; the default of 3 means the third
  // stepEffects ends the effect.
  return ++probes[I].stepsTaken >= probes[I].steps ? 1 : 0;
}

class Registry : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    for (Probe& p : probes) p = Probe{};
  }
  void RegisterProbes() {
    ASSERT_EQ(registerEffect(ProbeStart<0>, ProbeStep<0>), 0);
    ASSERT_EQ(registerEffect(ProbeStart<1>, ProbeStep<1>), 1);
    ASSERT_EQ(registerEffect(ProbeStart<2>, ProbeStep<2>), 2);
  }
};

TEST_F(Registry, RegistrationNumbersAndErrors) {
  // A null start or step is rejected with -1 and takes no number, so the count stays 0.
  EXPECT_EQ(registerEffect(nullptr, ProbeStep<0>), -1);
  EXPECT_EQ(registerEffect(ProbeStart<0>, nullptr), -1);
  EXPECT_EQ(Effects.count, 0);
  EXPECT_EQ(registerEffect(ProbeStart<0>, ProbeStep<0>), 0);
  // reserveEffect takes the next number without any functions; once kMaxEffects numbers are taken,
  // both it and registerEffect return -2.
  EXPECT_EQ(reserveEffect(), 1);
  for (int i = 2; i < kMaxEffects; ++i) ASSERT_EQ(registerEffect(ProbeStart<1>, ProbeStep<1>), i);
  EXPECT_EQ(registerEffect(ProbeStart<2>, ProbeStep<2>), -2);
  EXPECT_EQ(reserveEffect(), -2);
  EXPECT_EQ(Effects.count, kMaxEffects);
}

TEST_F(Registry, ModulesTakeTheFixedNumbersEveryTime) {
  Outputs(1, 20, 12);
  // Two rounds with resetEffects in between show the initialisers claim the same numbers each
  // time, not numbers that depend on earlier registrations.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    resetEffects();
    for (auto init : kModuleInitialisers) EXPECT_EQ(init(), 0);
    EXPECT_EQ(Effects.count, kKnownEffects);
    const struct {
      EffectStart start;
      EffectStep step;
    } expected[kKnownEffects] = {
        {startDejaVu, stepDejaVu},
        {startMovementBurst, stepMovementBurst},
        {startMovementBurst, stepStillBurst},
        {startTraceBurst, stepStillBurst},
        {startSmallBursts, stepSmallBursts},
        {startDrops, stepDrops},
        {startLightning, stepLightning},
        {startCrash, stepCrash},
        {startSuperman, stepSuperman},
    };
    for (int i = 0; i < kKnownEffects; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Effects.starters[i], expected[i].start);
      EXPECT_EQ(Effects.steppers[i], expected[i].step);
      startEffect(i);
      EXPECT_TRUE(effectRunning());
      EXPECT_EQ(Effects.current, i);
      // Forces the scheduler idle so the next startEffect is not ignored as a start made while
      // busy.
      Effects.running = 0;
    }
  }
}

TEST_F(Registry, OneEffectAtATimeAndBusyStartsAreForgotten) {
  RegisterProbes();
  startEffect(0);
  ASSERT_TRUE(effectRunning());
  // A start made while another effect runs is dropped, not queued: probe 1 never starts, even
  // after probe 0 finishes.
  startEffect(1);  // while 0 runs: ignored, not queued
  EXPECT_EQ(probes[1].starts, 0);
  EXPECT_EQ(Effects.current, 0);
  stepEffects(400);
  stepEffects(1000);
  EXPECT_TRUE(effectRunning());
  // The third step ends probe 0 regardless of its units; lastUnits shows the 7 reached it.
  stepEffects(7);
  EXPECT_FALSE(effectRunning());
  EXPECT_EQ(probes[0].stepsTaken, 3);
  EXPECT_EQ(probes[0].lastUnits, 7);
  stepEffects(1000);  // idle: nobody is stepped
  EXPECT_EQ(probes[0].stepsTaken, 3);
  EXPECT_EQ(probes[1].starts, 0);
  startEffect(1);
  EXPECT_EQ(probes[1].starts, 1);
  EXPECT_EQ(Effects.current, 1);
}

TEST_F(Registry, StartsThatDoNothing) {
  RegisterProbes();
  reserveEffect();  // 3: a module that is not there
  bool textRuns = false;
  // Static so the captureless lambda can reach the flag; only a lambda without captures converts
  // to the plain function pointer EffectCalls expects.
  static bool* text;
  text = &textRuns;
  EffectCalls.textRunning = [] { return *text; };
  struct Case {
    const char* name;
    int index;
    bool text;
  };
  const Case cases[] = {
      {"reserved number", 3, false},     {"never registered", 4, false},
      {"negative", -1, false},           {"past the table", kMaxEffects, false},
      {"far past the table", 1 << 30, false}, {"incoming text runs", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textRuns = c.text;
    startEffect(c.index);
    EXPECT_FALSE(effectRunning());
    stepEffects(1000);
  }
  EXPECT_EQ(probes[0].starts, 0);
  EXPECT_EQ(probes[0].stepsTaken, 0);
}

TEST_F(Registry, RefusedStartLeavesTheSchedulerIdle) {
  RegisterProbes();
  probes[1].refuse = 1;
  // A non-zero return from the start callback counts as a refusal: the probe was called once, but
  // nothing runs and later steps reach no one.
  startEffect(1);
  EXPECT_EQ(probes[1].starts, 1);
  EXPECT_FALSE(effectRunning());
  stepEffects(500);
  EXPECT_EQ(probes[1].stepsTaken, 0);
  startEffect(2);
  EXPECT_TRUE(effectRunning());
}

TEST_F(Registry, StartAndEndAreReported) {
  RegisterProbes();
  static std::vector<std::string> events;
  events.clear();
  EffectCalls.effectEvent = [](const char* e, int i) { events.push_back(std::string(e) + " " + std::to_string(i)); };
  probes[2].steps = 1;
  startEffect(2);
  startEffect(0);
  stepEffects(10);
  probes[1].refuse = 1;
  startEffect(1);
  // Only effect 2 is reported: the start of 0 while 2 runs is dropped silently, 2 ends on its
  // first step, and the refused start of 1 produces no event.
  EXPECT_EQ(events, (std::vector<std::string>{"start 2", "end 2"}));
}

TEST(EffectCheckSpacing, Table) {
  struct Case {
    int interval, rows, spacing;
  } const cases[] = {
      {0, 42, 14},    {2, 42, 42},  {254, 42, 3570}, {255, 42, 0}, {1000, 42, 0},
      {-7, 42, 14},   {0, 1, 0},    {254, 1 << 30, INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(effectCheckSpacing(c.interval, c.rows), c.spacing)
        << c.interval << " " << c.rows;
}

class Counters : public Registry {
 protected:
  void SetUp() override {
    Registry::SetUp();
    // Every number gets probe 0, which ends at its first step.
    for (int i = 0; i < kKnownEffects; ++i) registerEffect(ProbeStart<0>, ProbeStep<0>);
    // Each started effect ends on its first step, so every boundary leaves the scheduler idle and
    // ready for the next start.
    probes[0].steps = 1;
    Config.rows = 42;
    Config.dejavu_interval = 255;
    Config.bursts_interval_e = Config.bursts_interval_r = Config.bursts_interval_t = 255;
    Config.smallb_interval = Config.drops_interval = Config.lightnings_interval = 255;
    Config.crash_interval = Config.superman_interval = 255;
    Config.bursts_enabled = Config.smallb_enabled = Config.drops_enabled = 1;
    Config.lightnings_enabled = Config.crash_enabled = Config.superman_enabled = 1;
    seedRandom(11, 22);
  }
  // Boundaries as the evaluator delivers them; each started effect ends at once.
  int Boundaries(int n, bool full = true) {
    int started = 0;
    for (int i = 0; i < n; ++i) {
      const int before = probes[0].starts;
      // With full false only the crash counter advances, as on a quick step; since every number
      // shares probe 0, its start count is the total number of starts.
      if (full) stepEffectCounters();
      stepCrashCounter();
      started += probes[0].starts - before;
      stepEffects(1000);
    }
    return started;
  }
};

TEST_F(Counters, OnlyByKeyNeverStartsButTheKeyStillWorks) {
  // At interval 255 nothing starts in 20000 boundaries and every counter stays 0, yet a direct
  // start by number still works.
  EXPECT_EQ(Boundaries(20000), 0);
  for (int i = 0; i < kKnownEffects; ++i) EXPECT_EQ(Effects.counters[i], 0);
  startEffect(kEffectCrash);
  EXPECT_EQ(probes[0].starts, 1);
}

TEST_F(Counters, IntervalZeroChecksEveryFourteenBoundariesWithOneInFiveStarting) {
  Config.dejavu_interval = 0;
  Boundaries(13);
  EXPECT_EQ(Effects.counters[kEffectDejaVu], 13);
  EXPECT_EQ(probes[0].starts, 0);
  // The counter reaches 13 and resets on the 14th boundary, matching the spacing of 14 the table
  // gives for interval 0 with 42 rows.
  Boundaries(1);
  EXPECT_EQ(Effects.counters[kEffectDejaVu], 0);
  // Adds any start on that 14th boundary to 999 more cycles of 14: 1000 checks at one in five
  // expect about 200.
  const int started = probes[0].starts + Boundaries(14 * 999);
  // 1000 checks at 1/5 each.
  EXPECT_GT(started, 150);
  EXPECT_LT(started, 250);
  for (int i = 1; i < kKnownEffects; ++i) EXPECT_EQ(Effects.counters[i], 0) << i;
}

TEST_F(Counters, WhichCountersAdvance) {
  struct Case {
    const char* name;
    void (*set)();
    bool full;
    int effect;
    int expected;  // counter after 5 boundaries
  } const cases[] = {
      {"crash on quick steps", [] { Config.crash_interval = 100; }, false, kEffectCrash, 5},
      {"others not on quick steps", [] { Config.drops_interval = 100; }, false, kEffectDrops, 0},
      {"drops on full steps", [] { Config.drops_interval = 100; }, true, kEffectDrops, 5},
      {"bursts need bursts_enabled",
       [] {
         Config.bursts_interval_r = 100;
         Config.bursts_enabled = 0;
       },
       true, kEffectStillBurst, 0},
      {"bursts", [] { Config.bursts_interval_t = 100; }, true, kEffectTraceBurst, 5},
      {"disabled effect",
       [] {
         Config.superman_interval = 100;
         Config.superman_enabled = 0;
       },
       true, kEffectSuperman, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rerunning SetUp restores every interval to 255 and every enable flag to 1, so no case
    // inherits the setting the previous one changed.
    SetUp();
    c.set();
    Boundaries(5, c.full);
    EXPECT_EQ(Effects.counters[c.effect], c.expected);
  }
}

TEST_F(Counters, ALongFrameAdvancesOnlyTheCrashInItsWholeSlices) {
  Outputs(1, 20, 42);
  // From here the counters advance through EvaluateStep, not through Boundaries.
  wireEffectCounters();
  Config.dejavu_interval = 100;
  Config.crash_interval = 100;
  // 2500 units: two quick slices and a full one; each crosses a row boundary.
  EvaluateStep(1000, true);
  EvaluateStep(1000, true);
  // The two 1000-unit calls with true advance only the crash counter, once each; the 500 and 600
  // calls with false then add one to both counters.
  EXPECT_EQ(Effects.counters[kEffectDejaVu], 0);
  EXPECT_EQ(Effects.counters[kEffectCrash], 2);
  EvaluateStep(500, false);
  EvaluateStep(600, false);
  EXPECT_EQ(Effects.counters[kEffectDejaVu], 1);
  EXPECT_EQ(Effects.counters[kEffectCrash], 3);
}

}  // namespace
