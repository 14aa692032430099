#include "shell/frameloop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FrameUnits, SplitsFrameTimeIntoSlices) {
  struct Case { uint32_t ms; float speed; uint32_t draw, quick, last; };
  const Case cases[] = {
      {0, 20.0f, 1, 0, 1},           // the first frame advances by one unit
      {16, 20.0f, 320, 0, 320},
      {50, 20.0f, 1000, 0, 1000},    // exactly 1000: one whole slice that composes
      {100, 20.0f, 2000, 1, 1000},
      {51, 20.0f, 1020, 1, 20},
      {3000, 20.0f, 60000, 59, 1000},  // a 3 s stall: 59 quick seconds and a whole last one
      {16, 0.2f, 3, 0, 3},
      {1, 0.0001f, 1, 0, 1},         // below one unit still moves by one
      {125, 20.0f, 2500, 2, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ms) + " ms at " + std::to_string(c.speed));
    FrameUnits u = computeFrameUnits(c.ms, c.speed);
    EXPECT_EQ(u.drawUnits, c.draw);
    EXPECT_EQ(u.quickSlices, c.quick);
    EXPECT_EQ(u.lastSlice, c.last);
  }
}

TEST(FrameUnits, HugeStallsStayBounded) {
  // 72 minutes at top speed would overflow 32-bit arithmetic.
  FrameUnits u = computeFrameUnits(4300000u, 50.0f);
  EXPECT_EQ(u.quickSlices, kMaxQuickSlices);
  EXPECT_LE(u.lastSlice, 1000u);
  u = computeFrameUnits(0xFFFFFFFFu, 51.2f);
  EXPECT_EQ(u.quickSlices, kMaxQuickSlices);
}

struct FakeWork : FrameWork {
  uint32_t now = 100000;
  uint32_t busyMs = 10;  // time spent between clear and present
  std::vector<std::string> calls;
  int tracers = 5;
  uint32_t layers = 77;
  uint32_t slept = 0;
  int countersFps = -1;

  uint32_t tick() override { return now; }
  void clearBuffers() override { calls.push_back("clear"); }
  void clearScreen() override {}
  void evaluate(int units, bool quick) override {
    calls.push_back(std::string(quick ? "q" : "e") + std::to_string(units));
  }
  void stepEffects(int units) override { calls.push_back("fx" + std::to_string(units)); }
  void draw(int units) override { calls.push_back("draw" + std::to_string(units)); now += busyMs; }
  int tracersInUse() override { return tracers; }
  uint32_t layersInUse() override { return layers; }
  void drawCounters(int fps, int, int, uint32_t) override { countersFps = fps; }
  void present() override { calls.push_back("present"); }
  void sleep(uint32_t ms) override { slept = ms; now += ms; }
};

TEST(FrameLoop, RunsTheStepsInOrderAndPaces) {
  FakeWork w;
  FrameLoop loop(w);
  FrameSettings s;
  s.reduceHwUsage = true;
  FrameFigures fig;
  loop.step(s, fig);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"clear", "e1", "fx1", "draw1", "present"}));
  EXPECT_EQ(w.slept, 41u);  // 10 ms of work, paced to 51
  EXPECT_EQ(loop.lastFrameMs(), 51u);
  EXPECT_FALSE(loop.firstFrame());

  w.calls.clear();
  loop.step(s, fig);  // 51 ms at speed 20: one quick second, then 20 units
  EXPECT_EQ(w.calls, (std::vector<std::string>{"clear", "q1000", "fx1000", "clear", "e20", "fx20", "draw1020", "present"}));

  s.reduceHwUsage = false;
  loop.step(s, fig);
  EXPECT_EQ(w.slept, 1u);
}

TEST(FrameLoop, TimeBetweenStepsStillMovesTheRain) {
  FakeWork w;
  FrameLoop loop(w);
  FrameSettings s;
  s.reduceHwUsage = false;
  FrameFigures fig;
  loop.step(s, fig);  // 10 ms of work and a 1 ms yield
  w.now += 39;        // the message loop kept the thread away between the steps
  loop.step(s, fig);  // 50 ms since the first step began: exactly one row at speed 20
  EXPECT_EQ(loop.lastUnits().drawUnits, 1000u);
}

TEST(FrameLoop, SlowFrameOnlyYields) {
  FakeWork w;
  w.busyMs = 50;
  FrameLoop loop(w);
  FrameSettings s;
  FrameFigures fig;
  loop.step(s, fig);
  EXPECT_EQ(w.slept, 1u);
}

TEST(FrameLoop, JumpInStartRunsSixScreensOfQuickSteps) {
  FakeWork w;
  FrameLoop loop(w);
  FrameSettings s;
  s.jumpinStart = true;
  s.rows = 7;
  s.reduceHwUsage = false;  // short frames: no catch-up slices of their own
  FrameFigures fig;
  loop.step(s, fig);
  int quick = 0;
  for (auto& c : w.calls) quick += c == "q1000";
  EXPECT_EQ(quick, 42);
  w.calls.clear();
  loop.step(s, fig);  // only once
  for (auto& c : w.calls) EXPECT_NE(c, "q1000");
}

TEST(FrameLoop, FiguresAndFrameRate) {
  FakeWork w;
  FrameLoop loop(w);
  FrameSettings s;
  s.showCounters = true;
  FrameFigures fig;
  fig.peakTextures = 100;
  for (int i = 0; i < 30; ++i) loop.step(s, fig);
  // Frames 51 ms apart: the last second holds 20 of them.
  EXPECT_EQ(loop.frameRate(), 20);
  EXPECT_EQ(fig.fps, 20.0);
  EXPECT_EQ(w.countersFps, 20);
  EXPECT_EQ(fig.peakThreads, 5u);
  EXPECT_EQ(fig.peakTextures, 100u);  // peaks never fall
  w.layers = 150;
  loop.step(s, fig);
  EXPECT_EQ(fig.peakTextures, 150u);
}

TEST(FrameLoop, FixedFrameTimeMakesRunsRepeatable) {
  FakeWork w;
  w.busyMs = 3;
  FrameLoop loop(w);
  FrameSettings s;
  FrameFigures fig;
  loop.step(s, fig, 16);
  EXPECT_EQ(loop.lastUnits().drawUnits, 1u);
  loop.step(s, fig, 16);
  EXPECT_EQ(loop.lastUnits().drawUnits, 320u);
}

TEST(MouseRule, GraceTimeThenNineMovesClose) {
  MouseRule m;
  const uint32_t start = 0xFFFFF000u;  // across the tick wrap
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(m.onMove(start + 3000, start, false));
  EXPECT_EQ(m.count(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(m.onMove(start + 3001, start, false));
  EXPECT_TRUE(m.onMove(start + 3001, start, false));

  MouseRule allowed;
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(allowed.onMove(5000, 0, true));
}

TEST(MouseRule, SlowMovementIsForgiven) {
  MouseRule m;
  for (int i = 0; i < 8; ++i) m.onMove(5000, 0, false);
  for (int i = 0; i < 33; ++i) m.onFrame();
  EXPECT_EQ(m.count(), 4);
  for (int i = 0; i < 66; ++i) m.onFrame();
  EXPECT_EQ(m.count(), 0);
}

}  // namespace
