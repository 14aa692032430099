#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/consolestart.h"

namespace {

// A scripted generator: hands out the listed draws in order and records each bound asked.
struct Script {
  std::vector<int> values;
  std::vector<int> bounds;
  size_t next = 0;
};
Script* script = nullptr;
int Scripted(int n) {
  script->bounds.push_back(n);
  return script->next < script->values.size() ? script->values[script->next++] : 0;
}

class ConsoleStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console = ConsoleStartState{};
    for (ScanLine& s : console.lines[0]) s = ScanLine{-1, -1, 0, 0, 0};
    RenderCalls = RenderCallPoints{};
  }
  void TearDown() override { RenderCalls = RenderCallPoints{}; }

  // The quads of a 1920 x 1080 monitor with 16 x 27 cells at clock t.
  std::vector<ConsoleQuad> At(float t, int m = 0) {
    ConsoleQuad q[kConsoleMaxQuads];
    const int n = consoleQuads(console, t, m, 1920, 1080, 16, 27, q);
    return std::vector<ConsoleQuad>(q, q + n);
  }
  // The sprites and factors drawn at t, in drawing order.
  std::vector<std::pair<int, float>> Phases(float t) {
    std::vector<std::pair<int, float>> out;
    for (const ConsoleQuad& q : At(t)) out.push_back({q.sprite, q.factor});
    return out;
  }

  ConsoleStartState console;
};

TEST_F(ConsoleStartTest, SlotsAreDrawnInTheirOrder) {
  // Slot 0: double, vertical line (horizontal position) at 0.37, size 0.20 + 0.45,
  //         moving at 0.01 x (10 - 4).
  // Slot 1: plain, empty. Slot 2: plain, horizontal line at 0.5, size 0.79, still.
  Script s;
  s.values = {0, 1, 0, 37, 45, 1, 4, /**/ 3, 0, /**/ 5, 2, 1, 50, 59, 0};
  script = &s;
  initConsoleStart(console, 1, Scripted);
  const std::vector<int> bounds = {8, 3, 2, 101, 60, 2, 21, 8, 3, 8, 3, 2, 101, 60, 2};
  ASSERT_GE(s.bounds.size(), bounds.size());
  EXPECT_EQ(std::vector<int>(s.bounds.begin(), s.bounds.begin() + bounds.size()), bounds);
  const ScanLine& a = console.lines[0][0];
  EXPECT_EQ(a.doubleLine, 1);
  EXPECT_FLOAT_EQ(a.horizontalPos, 0.37f);
  EXPECT_EQ(a.verticalPos, -1.0f);
  EXPECT_FLOAT_EQ(a.size, 0.65f);
  EXPECT_FLOAT_EQ(a.velocity, 0.06f);
  const ScanLine& b = console.lines[0][1];
  EXPECT_EQ(b.horizontalPos, -1.0f);
  EXPECT_EQ(b.verticalPos, -1.0f);
  const ScanLine& c = console.lines[0][2];
  EXPECT_EQ(c.doubleLine, 0);
  EXPECT_FLOAT_EQ(c.verticalPos, 0.5f);
  EXPECT_FLOAT_EQ(c.size, 0.79f);
  EXPECT_EQ(c.velocity, 0.0f);
  // 56 slots per monitor: two monitors ask for twice the draws of one.
  Script one, two;
  script = &one;
  initConsoleStart(console, 1, Scripted);
  script = &two;
  initConsoleStart(console, 2, Scripted);
  EXPECT_EQ(two.bounds.size(), 2 * one.bounds.size());
  script = nullptr;
}

TEST_F(ConsoleStartTest, PhasesFollowTheClock) {
  const int S1 = texname::kSprite1, S2 = texname::kSprite2;
  struct Case {
    float t;
    std::vector<std::pair<int, float>> phases;  // sprite and factor, in drawing order
  };
  const Case cases[] = {
      {30.0f, {}},
      {33.0f, {{S1, 3.0f / 18}}},                    // dot growing
      {46.0f, {{S1, 1.0f}}},                         // dot at full, no beam yet
      {48.0f, {{S1, 0.5f}, {S1, 1.2f}}},             // dot fading, beam
      {51.0f, {{S1, 0.6f}, {S1, 0.5f}}},             // beam fading, widening
      {54.0f, {{S1, 1.0f}, {S1, 1.0f}, {S2, 0.5f}}}, // widening at full, flash peak, slot 1
      {74.0f, {{S1, 1.0f}, {S1, 0.5f}, {S2, 0.5f}}}, // flash, backdrop, scan line
      {100.0f, {{S1, 0.5f}, {S2, 0.5f}}},
      {111.0f, {{0, 0.5f}, {S1, 0.25f}}},            // curtain and backdrop fading
      {114.0f, {}},
      {500.0f, {}},
  };
  // Every slot holds a plain vertical line, so each shown slot draws one quad.
  for (ScanLine& s : console.lines[0]) s = ScanLine{0.5f, -1, 0.1f, 0, 0};
  for (const Case& c : cases) {
    const auto got = Phases(c.t);
    ASSERT_EQ(got.size(), c.phases.size()) << c.t;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.phases[i].first) << c.t << " #" << i;
      EXPECT_NEAR(got[i].second, c.phases[i].second, 1e-5) << c.t << " #" << i;
    }
  }
}

TEST_F(ConsoleStartTest, QuadsSitOnTheMonitorsCentreAndEdges) {
  // The dot: a square of one cell height around the centre.
  std::vector<ConsoleQuad> q = At(40);
  ASSERT_EQ(q.size(), 1u);
  const float dot[8] = {960 - 27, 540 - 27, 960 - 27, 540 + 27, 960 + 27, 540 + 27, 960 + 27, 540 - 27};
  const float dotTc[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(q[0].v[i], dot[i]) << i;
    EXPECT_FLOAT_EQ(q[0].tc[i], dotTc[i]) << i;
  }
  // The beam at 48: 1.1 cells either side of the centre, from half to one and a half cy.
  q = At(48);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[1].v[0], 960 - 17.6f);
  EXPECT_FLOAT_EQ(q[1].v[1], 540 * 0.0f);
  EXPECT_FLOAT_EQ(q[1].v[3], 1080);
  // A flash covers the monitor and shows the sprite from b down.
  q = At(55);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[1].factor, 0.5f);
  EXPECT_FLOAT_EQ(q[1].v[4], 1920);
  EXPECT_FLOAT_EQ(q[1].v[5], 1080);
  EXPECT_FLOAT_EQ(q[1].tc[1], (54 - 2 - 55) / 12.0f + 0.5f);
  // The backdrop uses only the sprite's middle.
  q = At(80);
  ASSERT_GE(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].tc[0], 0.2f);
  EXPECT_FLOAT_EQ(q[0].tc[5], 0.8f);
}

TEST_F(ConsoleStartTest, ScanLinesDriftAndDoubleLinesMirror) {
  // t = 60: slot 4. A double vertical line at 0.5, size 0.4, velocity 0.1.
  console.lines[0][4] = ScanLine{0.5f, -1, 0.4f, 0.1f, 1};
  std::vector<ConsoleQuad> q = At(60);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_NEAR(console.lines[0][4].horizontalPos, 0.6f, 1e-6);
  EXPECT_NEAR(q[1].v[0], (0.6f - 0.2f) * 1920, 1e-3);
  EXPECT_NEAR(q[1].v[4], (0.6f - 0.08f) * 1920, 1e-3);
  EXPECT_NEAR(q[2].v[0], (0.6f + 0.2f) * 1920, 1e-3);
  EXPECT_NEAR(q[2].v[4], (0.6f + 0.08f) * 1920, 1e-3);
  EXPECT_FLOAT_EQ(q[2].tc[0], 0);  // same coordinates as the first: mirrored on screen
  // Ten frames at 0.1 cross the whole monitor; a line with velocity 0 stays.
  for (int i = 0; i < 9; ++i) At(60);
  EXPECT_NEAR(console.lines[0][4].horizontalPos, 1.5f, 1e-5);
  console.lines[0][5] = ScanLine{-1, 0.25f, 0.1f, 0, 0};
  for (int i = 0; i < 5; ++i) q = At(62);
  EXPECT_FLOAT_EQ(console.lines[0][5].verticalPos, 0.25f);
  EXPECT_NEAR(q.back().v[1], 0.15f * 1080, 1e-3);  // a horizontal line: full width
  EXPECT_FLOAT_EQ(q.back().v[4], 1920);
  // The last slot shown is 27, just before the curtain.
  console.lines[0][27] = ScanLine{0.3f, -1, 0.1f, 0, 0};
  q = At(107.5f);
  EXPECT_NEAR(q.back().v[0], 0.2f * 1920, 1e-3);
}

TEST_F(ConsoleStartTest, TheBeamSoundPlaysOnceWhenTheClockPasses46) {
  static int played = 0;
  played = 0;
  RenderCalls.playConsoleBeamSound = [] { ++played; };
  At(46.0f);
  EXPECT_EQ(played, 0);
  At(46.5f);
  At(47.0f);
  EXPECT_EQ(played, 1);
  // A second monitor in the same frame does not play it again.
  At(47.0f, 1);
  EXPECT_EQ(played, 1);
}

TEST_F(ConsoleStartTest, ColoursSaturateAndNeverGoNegative) {
  EXPECT_FLOAT_EQ(consoleChannel(0.7f, 1.2f), 0.84f);
  EXPECT_FLOAT_EQ(consoleChannel(1.0f, 1.2f), 1.0f);
  EXPECT_FLOAT_EQ(consoleChannel(0.5f, -0.3f), 0.0f);
  EXPECT_FLOAT_EQ(consoleChannel(0.5f, std::nanf("")), 0.0f);
}

}  // namespace
