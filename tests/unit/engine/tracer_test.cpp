#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine_fixture.h"

namespace {

using TracerStart = EngineTest;

TEST_F(TracerStart, NewStreamStartsAboveTheScreenWithItsRowsDrawn) {
  Config.rows = 20;
  Config.keep_pattern = 0;
  Config.rotators = 10;
  Outputs(2, 40, 20);
  for (int i = 0; i < 200; ++i) {
    Tracer& t = Engine.tracers[i];
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.active, 1);
    EXPECT_EQ(t.head, -1);
    EXPECT_LE(t.tail, -10);
    EXPECT_GT(t.tail, -10 - 20 * Config.stream_length - 1);
    EXPECT_GE(t.buffer, 0);
    EXPECT_LT(t.buffer, 2);
    EXPECT_GE(t.column, 0);
    EXPECT_LT(t.column, 40);
    for (int r = 0; r < 20; ++r) {
      // Every row is a rotator here, and a rotator never changes into its own glyph.
      EXPECT_EQ(t.cells[r].rotator, kRotatorRest);
      EXPECT_NE(t.cells[r].next, t.cells[r].glyph);
      EXPECT_LT(t.cells[r].glyph, 55);
    }
    // Rows below the output stay empty.
    EXPECT_EQ(t.cells[20].visible + t.cells[20].glyph + t.cells[20].rotator, 0);
    t.active = 0;
  }
}

TEST_F(TracerStart, AboutOneStreamInEightIsNegative) {
  Outputs(1, 200, 30);
  Config.positive_density = 100;
  Config.negative_density = 0;
  Config.allow_overwrite = 1;
  int negative = 0;
  for (int i = 0; i < 2000; ++i) {
    Tracer& t = Engine.tracers[0];
    ASSERT_EQ(t.start(), 0);
    int visible = 0;
    for (int r = 0; r < 30; ++r) visible += t.cells[r].visible;
    ASSERT_TRUE(visible == 0 || visible == 30);
    negative += visible == 0;
    t.active = 0;
  }
  EXPECT_GT(negative, 180);
  EXPECT_LT(negative, 320);
}

TEST_F(TracerStart, SpeedFactorsAreWholeStepsUpOrTenthsDown) {
  Outputs(1, 100, 20);
  Config.allow_overwrite = 1;
  struct Case {
    int variability;
    float lowest, highest;
  } cases[] = {{0, 1, 1}, {3, 0.8f, 3}, {10, 0.1f, 10}, {50, 0.1f, 10}, {-4, 1, 1}};
  for (const Case& c : cases) {
    Config.speed_variability = c.variability;
    std::set<float> seen;
    for (int i = 0; i < 400; ++i) {
      Engine.tracers[0].start();
      seen.insert(Engine.tracers[0].speed_factor);
      Engine.tracers[0].active = 0;
    }
    EXPECT_FLOAT_EQ(*seen.begin(), c.lowest) << c.variability;
    EXPECT_FLOAT_EQ(*seen.rbegin(), c.highest) << c.variability;
    for (float f : seen) {
      if (f > 1) {
        EXPECT_FLOAT_EQ(f, static_cast<int>(f)) << c.variability;
      }
    }
  }
}

TEST_F(TracerStart, ColourIsTheBaseColourUnlessVariationIsOn) {
  Outputs(1, 8, 20);
  Config.intensity_variance = 0;
  Config.color_variance = 0;
  Config.reserved_2d0 = 0;
  Tracer& t = Engine.tracers[3];
  ASSERT_EQ(t.start(), 0);
  EXPECT_FLOAT_EQ(t.colour[0], Config.base_color_r);
  EXPECT_FLOAT_EQ(t.colour[1], Config.base_color_g);
  EXPECT_FLOAT_EQ(t.colour[2], Config.base_color_b);

  Config.intensity_variance = 1;
  Config.color_variance = 1;
  bool differs = false;
  for (int i = 0; i < 20; ++i) {
    t.start();
    for (float c : t.colour) {
      EXPECT_GE(c, 0);
      EXPECT_LE(c, 1);
    }
    differs |= t.colour[1] != Config.base_color_g;
    t.active = 0;
  }
  EXPECT_TRUE(differs);
}

TEST_F(TracerStart, AStreamFollowingAnotherInItsColumnKeepsItsColour) {
  // One column only, so the new stream must follow the one in slot 0 (whose id is 0,
  // like the id of a slot that is being started).
  Outputs(1, 1, 20);
  Config.intensity_variance = 1;
  Tracer& first = Place(0, 0, 15, 5);
  first.colour[0] = 0.9f;
  first.colour[1] = 0.1f;
  first.colour[2] = 0.3f;
  Tracer& t = Engine.tracers[1];
  ASSERT_EQ(t.start(), 0);
  EXPECT_EQ(t.column, 0);
  EXPECT_FLOAT_EQ(t.colour[0], 0.9f);
  EXPECT_FLOAT_EQ(t.colour[1], 0.1f);
  EXPECT_FLOAT_EQ(t.colour[2], 0.3f);
}

TEST_F(TracerStart, KeptPatternGivesEveryStreamTheSameCharacters) {
  Config.keep_pattern = 1;
  Config.allow_overwrite = 1;
  Outputs(1, 3, 25);
  ASSERT_NE(Engine.PatternMemory[0], nullptr);
  for (int i = 0; i < 30; ++i) {
    Tracer& t = Engine.tracers[i];
    ASSERT_EQ(t.start(), 0);
    for (int r = 0; r < 25; ++r) {
      const PatternEntry& e = Engine.PatternMemory[0][t.column * 25 + r];
      EXPECT_EQ(t.cells[r].glyph, e.glyph);
      EXPECT_EQ(t.cells[r].rotator != 0, e.rotator != 0);
    }
  }
  shutdownEvaluator();
  Config.keep_pattern = 0;
  initEvaluatorSeeded(1, 1);
  EXPECT_EQ(Engine.PatternMemory[0], nullptr);
}

// Rows and lengths come from stored settings (registry, preset files) and may be huge; the
// tail drawn from them must neither overflow nor leave the row range. Each case starts
// streams until one draws the extreme tail; an overflow aborts under UBSan.
TEST_F(TracerStart, HugeStoredRowsAndLengthsGiveATailInRange) {
  struct Case {
    int rows, length;
    int ij, kl, skip;  // the generator's seed and the draws skipped before the first start
    int starts;
  };
  const Case cases[] = {
      // The stored record of the report: this point of the sequence draws the longest tail.
      {2000, 2000000, 7, 196, 1580, 1},
      {INT_MAX, 1, 5, 15, 0, 64},  // half the draws pass the int range
      {INT_MAX, INT_MAX, 5, 15, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Config.allow_overwrite = 1;
    Outputs(1, 10, 40);
    // Set after the pool is built: the cell arrays stay small, the draws see the values.
    Config.rows = c.rows;
    Config.stream_length = c.length;
    seedRandom(c.ij, c.kl);
    for (int i = 0; i < c.skip; ++i) RandomUnit();
    for (int i = 0; i < c.starts; ++i) {
      Tracer& t = Engine.tracers[i];
      ASSERT_EQ(t.start(), 0);
      EXPECT_LE(t.tail, -(c.rows / 2));
      EXPECT_GE(t.tail, INT_MIN / 2);
    }
    shutdownEvaluator();
    delete Buffers[0];
    Buffers[0] = nullptr;
    Config = kDefaultConfig;
  }
}

using ChooseColumnTest = EngineTest;

TEST_F(ChooseColumnTest, BlockedColumnsGiveNoStreamAndTheSlotStaysFree) {
  Outputs(1, 16, 20);
  // A stream whose eraser has not passed row 2 blocks its column.
  for (int c = 0; c < 16; ++c) Place(c, c, 3, 2);
  EXPECT_EQ(ChooseColumn(0), -1);
  EXPECT_EQ(Engine.tracers[100].start(), 2);
  EXPECT_EQ(Engine.tracers[100].active, 0);
  // Overwriting streams may start anywhere.
  Config.allow_overwrite = 1;
  EXPECT_GE(ChooseColumn(0), 0);
  Config.allow_overwrite = 0;
  // Once the erasers are past row 2 the columns are free again.
  for (int c = 0; c < 16; ++c) Engine.tracers[c].tail = 3;
  EXPECT_GE(ChooseColumn(0), 0);
}

TEST_F(ChooseColumnTest, NewStreamsPreferAPlaceBesideAnExistingOne) {
  Outputs(1, 120, 42);
  Place(0, 60, 30, 10);
  int beside = 0;
  for (int i = 0; i < 2000; ++i) {
    const int c = ChooseColumn(0);
    ASSERT_GE(c, 0);
    beside += c == 59 || c == 61;
  }
  // Chance alone would give 2 in 120.
  EXPECT_GT(beside, 2000 / 8);
}

TEST_F(ChooseColumnTest, OnlyTheOutputsOwnStreamsCount) {
  Outputs(2, 8, 20);
  for (int c = 0; c < 8; ++c) Place(c, c, 1, 0, /*buffer=*/1);
  EXPECT_EQ(ChooseColumn(1), -1);
  EXPECT_GE(ChooseColumn(0), 0);
  EXPECT_EQ(ChooseColumn(2), -1);  // no such output
  EXPECT_EQ(ChooseColumn(-1), -1);
}

}  // namespace
