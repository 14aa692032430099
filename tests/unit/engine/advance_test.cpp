#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine_fixture.h"

namespace {

using Advance = EngineTest;

TEST_F(Advance, TheHeadMovesWhenMoreThanARowIsCollected) {
  Outputs(1, 10, 20);
  Tracer& t = Place(0, 4, -1, -30);
  t.advance(1000);
  EXPECT_EQ(t.head, -1);  // exactly 1,000 is not above 1,000
  t.advance(250);
  EXPECT_EQ(t.head, 0);
  EXPECT_EQ(t.head_acc, 250);
  // The row remembers the leftover, then ages with every step.
  EXPECT_EQ(t.cells[0].headTime, 500);
  t.advance(100);
  EXPECT_EQ(t.cells[0].headTime, 600);
  EXPECT_EQ(t.cells[1].headTime, 0);
}

TEST_F(Advance, FastStreamsMoveRowByRowLikeSeveralSteps) {
  Outputs(1, 10, 40);
  Tracer& fast = Place(0, 2, 5, -20);
  Tracer& slow = Place(1, 6, 5, -20);
  fast.speed_factor = 3;
  fast.head_acc = slow.head_acc = 1;
  fast.tail_acc = slow.tail_acc = 1;
  for (int i = 0; i < 4; ++i) {
    fast.advance(1000);
    for (int k = 0; k < 3; ++k) slow.advance(1000);
  }
  EXPECT_EQ(fast.speed_factor, 3);
  EXPECT_EQ(fast.head, slow.head);
  EXPECT_EQ(fast.tail, slow.tail);
  EXPECT_EQ(fast.head, 17);
  for (int r = 0; r < 40; ++r) EXPECT_EQ(fast.cells[r].headTime, slow.cells[r].headTime) << r;
}

TEST_F(Advance, AFadeEndsAnOrdinaryStreamAfter2500Units) {
  Outputs(1, 10, 20);
  Tracer& t = Place(0, 1, 10, 2);
  Tracer& letter = Place(1, 3, 10, 2);
  letter.is_letter = 1;
  letter.stop_row = 10;
  letter.landed = 1;
  t.fade_timer = letter.fade_timer = 1;
  t.advance(1000);
  t.advance(1000);
  EXPECT_EQ(t.active, 1);
  EXPECT_EQ(t.advance(600), -1);
  EXPECT_EQ(t.active, 0);
  for (int i = 0; i < 4; ++i) letter.advance(1000);
  EXPECT_EQ(letter.active, 1);  // letters leave through the incoming text, not by fading
}

TEST_F(Advance, WithBottomFadeAStreamFadesLinearlyBelowTheGridAndEnds) {
  Outputs(1, 10, 20);
  Config.fade_out_bottom = 1;
  Tracer& t = Place(0, 5, 19, 2);
  t.head_acc = 1;
  t.advance(1000);
  EXPECT_EQ(t.head, 20);
  EXPECT_EQ(t.fade_timer, 1);
  // Half way through the fade the body is drawn at half its colour.
  t.fade_timer = 1250;
  Buffers[0]->clearAll();
  t.compose();
  const Layer& l = At(5, 10).layers[0];
  EXPECT_EQ(l.green, Buffer::ColourByte(0.6f * 0.5f));
  t.fade_timer = 1;
  int steps = 0;
  while (t.active && steps < 10) {
    t.advance(500);
    ++steps;
  }
  EXPECT_EQ(t.active, 0);
  EXPECT_EQ(steps, 5);  // 1 + 5 x 500 > 2,500
}

TEST_F(Advance, TheEraserCatchingUpWaitsAndTheHeadRests) {
  Outputs(1, 30, 40);
  Tracer& t = Place(0, 5, 10, 8);
  t.head_pause = 50000;  // the head stands still
  t.tail_acc = 1;
  t.advance(1000);
  EXPECT_EQ(t.tail, 9);
  t.advance(1000);
  EXPECT_EQ(t.tail, 9);  // would reach the head: it stays behind it
  EXPECT_EQ(t.catch_count, 1);
  EXPECT_EQ(t.head_pause % 1000, 0);
  EXPECT_LT(t.head_pause, 15 * 1000);
  EXPECT_GE(t.tail_pause, t.head_pause + 10 * 1000);
  EXPECT_NE(t.cells[10].tailTime, 0);  // the head's row starts to erase
}

TEST_F(Advance, AHeadPauseEndsOnlyWhenTheEraserIsNotJustBehind) {
  Outputs(1, 30, 40);
  struct Case {
    int head, tail, pauseAfter, catches;
  } cases[] = {
      {20, 18, 12000 - 200, 0},  // eraser 2 rows behind: wait another 12,000
      {20, 11, 12000 - 200, 0},  // 9 rows behind: still waiting
      {20, 10, 0, -1},           // 10 rows behind: the head moves on
      {20, 19, 0, -1},           // 1 row behind (caught up): moves on
  };
  for (const Case& c : cases) {
    Tracer& t = Place(0, 5, c.head, c.tail);
    t.head_pause = 800;
    t.tail_pause = 100000;
    t.advance(1000);
    EXPECT_EQ(t.head_pause, c.pauseAfter) << c.head - c.tail;
    EXPECT_EQ(t.catch_count, c.catches) << c.head - c.tail;
    EXPECT_EQ(t.head, c.head);
  }
}

TEST_F(Advance, AStreamRunningIntoTheOneBelowMergesIntoIt) {
  Outputs(1, 10, 40);
  Tracer& below = Place(0, 4, 30, 6);
  Tracer& above = Place(1, 4, 5, -8);
  for (int r = 0; r < 40; ++r) above.cells[r].glyph = 50;
  above.head_acc = 1;
  above.tail_acc = 1;
  above.advance(1000);
  EXPECT_EQ(above.active, 0);
  EXPECT_EQ(below.active, 1);
  EXPECT_EQ(below.tail, -8);
  // Rows from the upper stream's tail - 4 to its head now belong to the lower one.
  for (int r = 0; r <= 6; ++r) EXPECT_EQ(below.cells[r].glyph, 50) << r;
  EXPECT_EQ(below.cells[7].glyph, 7);
}

TEST_F(Advance, CollisionsAreLeftAloneWhenOverwritingIsAllowed) {
  Outputs(1, 10, 40);
  Config.allow_overwrite = 1;
  Tracer& below = Place(0, 4, 30, 6);
  Tracer& above = Place(1, 4, 5, -8);
  above.head_acc = 1;
  above.advance(1000);
  EXPECT_EQ(above.active, 1);
  EXPECT_EQ(below.tail, 6);
}

TEST_F(Advance, LettersAndStreamsMeetingMakeTheStreamFade) {
  Outputs(1, 10, 40);
  struct Case {
    bool upperIsLetter;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    Tracer& below = Place(0, 4, 30, 6);
    Tracer& above = Place(1, 4, 5, -8);
    (c.upperIsLetter ? above : below).is_letter = 1;
    above.stop_row = below.stop_row = 35;
    above.head_acc = 1;
    above.advance(1000);
    Tracer& stream = c.upperIsLetter ? below : above;
    Tracer& letter = c.upperIsLetter ? above : below;
    EXPECT_EQ(above.active, 1) << c.upperIsLetter;
    EXPECT_NE(stream.fade_timer, 0) << c.upperIsLetter;
    EXPECT_EQ(letter.fade_timer, 0) << c.upperIsLetter;
    EXPECT_EQ(below.tail, 6) << c.upperIsLetter;
  }
}

int landedAt = -1;
void RecordLanding(int column) { landedAt = column; }

TEST_F(Advance, ALetterLandsOnceStaysAndClearsRoomAroundIt) {
  Outputs(1, 20, 30);
  Config.columns = 20;
  Config.rows = 30;
  TextShared text{};
  text.letterCount = 10;  // 20 / 10 + 1 = 3 streams may fade
  Hooks.text = &text;
  Hooks.playLanding = RecordLanding;
  landedAt = -1;
  Place(9, 8, 20, 18);                                    // a short one is spared
  for (int i = 0; i < 5; ++i) Place(10 + i, i, 20, 2);  // long streams
  Tracer& letter = Place(0, 12, 8, -20);
  letter.is_letter = 1;
  letter.stop_row = 9;
  letter.head_acc = 1;
  letter.advance(1000);
  EXPECT_EQ(letter.head, 9);
  EXPECT_EQ(letter.landed, 1);
  EXPECT_EQ(landedAt, 12);
  EXPECT_EQ(text.landedCount, 1);
  int fading = 0;
  for (int i = 0; i < 5; ++i) fading += Engine.tracers[10 + i].fade_timer != 0;
  EXPECT_EQ(fading, 3);
  EXPECT_EQ(Engine.tracers[9].fade_timer, 0);
  EXPECT_NE(letter.fade_timer, 0);  // its trail goes (text_hide_trailer)
  for (int i = 0; i < 50; ++i) letter.advance(1000);
  EXPECT_EQ(letter.head, 9);
  EXPECT_EQ(text.landedCount, 1);
  EXPECT_LE(letter.head_acc, 2000);
}

TEST_F(Advance, ALandedLetterDissolvesAboutOncePerSecond) {
  Outputs(1, 20, 30);
  Tracer& letter = Place(0, 2, 9, 8);
  letter.is_letter = 1;
  letter.stop_row = 9;
  letter.landed = 1;
  letter.dissolve = 0.001f;
  // One second at the default speed of 20 rows per second, in 50 steps.
  for (int i = 0; i < 50; ++i) letter.advance(400);
  EXPECT_NEAR(letter.dissolve, 1.0, 0.01);
}

TEST_F(Advance, ErasedRowsDisappearAfter4000Units) {
  Outputs(1, 10, 20);
  Tracer& t = Place(0, 1, 15, 5);
  t.tail_pause = 100000;
  t.head_pause = 100000;
  t.cells[3].tailTime = 1;
  t.advance(1000);
  t.advance(1000);
  t.advance(1000);
  t.advance(999);
  EXPECT_EQ(t.cells[3].visible, 1);
  t.advance(1);
  EXPECT_EQ(t.cells[3].visible, 0);
  EXPECT_EQ(t.cells[4].visible, 1);
}

TEST_F(Advance, RandomPausesFollowTheSpreadAndStopWhileTextHoldsTheRain) {
  Outputs(1, 10, 40);
  Config.length_spread = 1;  // a pause on about one row in 20
  int paused = 0;
  for (int i = 0; i < 200; ++i) {
    Tracer& t = Place(0, 1, 5, -100);
    t.head_acc = 1;
    t.tail_pause = 1 << 30;
    t.advance(1000);
    if (t.head_pause) {
      ++paused;
      EXPECT_EQ(t.head_pause % 2000, 0);
      EXPECT_GE(t.head_pause, 20 * 2000);
      EXPECT_LT(t.head_pause, 40 * 2000);
    }
  }
  EXPECT_GT(paused, 2);
  EXPECT_LT(paused, 30);
  TextShared text{};
  text.holdRelease = 1;
  Hooks.text = &text;
  for (int i = 0; i < 200; ++i) {
    Tracer& t = Place(0, 1, 5, -100);
    t.head_acc = 1;
    t.advance(1000);
    ASSERT_EQ(t.head_pause, 0);
    ASSERT_EQ(t.tail_pause, 0);
  }
}

TEST_F(Advance, StartLetterPlacesTheLetterAboveTheStreamsOfItsColumn) {
  // The start row is -1 minus a draw below 2 x rows; every stream of the column whose
  // eraser is already at or above that row moves it up by one more draw, so the letter
  // falls behind the stream instead of into it. Streams elsewhere move nothing.
  struct Stream {
    int column, tail;
  };
  struct Case {
    const char* what;
    std::vector<Stream> streams;
    int pushes;  // draws the start row moves up by
  } const cases[] = {
      {"an empty column", {}, 0},
      {"an eraser far above, same column", {{7, -100}}, 1},
      {"two erasers above, same column", {{7, -100}, {7, -250}}, 2},
      {"an eraser far above, another column", {{6, -100}}, 0},
      {"an eraser on the screen, same column", {{7, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outputs(1, 20, 30);
    Config.rows = 30;
    for (size_t i = 0; i < c.streams.size(); ++i)
      Place(5 + int(i), c.streams[i].column, 40, c.streams[i].tail);
    seedRandom(3, 4);
    int expected = -1;
    for (int d = 0; d <= c.pushes; ++d) {
      const int draw = RandomInt(60);
      ASSERT_TRUE(d == 0 || draw > 0) << "the seed must move the row for the case to show";
      expected -= draw;
    }
    seedRandom(3, 4);
    Tracer& letter = Engine.tracers[9];
    letter.id = 9;
    ASSERT_EQ(letter.startLetter('K', 7, 12), 0);
    EXPECT_EQ(letter.head, expected);
    EXPECT_EQ(letter.active, 1);
    EXPECT_EQ(letter.is_letter, 1);
    EXPECT_EQ(letter.glowing, 1);
    EXPECT_EQ(letter.id, 9);
    EXPECT_EQ(letter.buffer, 0);
    EXPECT_EQ(letter.letter, 'K');
    EXPECT_EQ(letter.stop_row, 12);
    EXPECT_LE(letter.tail, letter.head - 12);
    EXPECT_GE(letter.tail, letter.head - 12 - 14);
    EXPECT_FLOAT_EQ(letter.speed_factor, 2.0f);
    for (int r = 12; r < 30; ++r) EXPECT_EQ(letter.cells[r].visible, 0);
    // A stop row below the grid fills only the grid's rows.
    ASSERT_EQ(Engine.tracers[10].startLetter('A', 3, 5000), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(Advance, HugeStoredRowsStartALetterJustAboveTheScreen) {
  Outputs(1, 20, 30);
  Config.rows = INT_MAX;  // twice the rows no longer fits an int
  Place(5, 7, 40, INT_MIN / 2);  // an eraser far above: the letter starts above it
  for (int i = 0; i < 16; ++i) {
    Tracer& letter = Engine.tracers[10 + i];
    ASSERT_EQ(letter.startLetter('K', 7, 12), 0);
    EXPECT_LE(letter.head, -1);
    EXPECT_GE(letter.head, INT16_MIN / 2);
    EXPECT_LT(letter.tail, letter.head);
    EXPECT_GE(letter.tail, INT_MIN / 2);
  }
}

}  // namespace
