/*
 * Tests a grid buffer of cells, where each cell holds a stack of coloured, named layers addressed
 * as x + y * columns. A fixture builds a 4 x 3 buffer, and each test drives pushLayer, popLayer,
 * setLayer, deactivate and clearAll on it. The tests then check cell flags, layer counts, byte
 * colours and the activeCells and layersInUse totals. Calls outside the grid are checked to return
 * -1 and change nothing.
 */
#include "render/buffer.h"

#include <gtest/gtest.h>

namespace {

class BufferTest : public ::testing::Test {
 protected:
  // Four columns by three rows gives 12 cells, so valid indices are 0 to 11.
  Buffer b{4, 3};
};

TEST_F(BufferTest, StartsZeroedAndKeepsTheGeometry) {
  EXPECT_EQ(b.columns, 4);
  EXPECT_EQ(b.rows, 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b.cells[i].active, 0);
}

TEST_F(BufferTest, FifteenLayersFitAndTheSixteenthIsDropped) {
  for (int i = 0; i < 16; ++i) b.pushLayer(1, 2, static_cast<uint16_t>(i + 1), 1, 0, 0, 0);
  // Cell (1, 2) is at index 1 + 2 * 4 = 9. Of the layers named 1 to 16, only the first 15 are
  // kept.
  const Cell& c = b.cells[1 + 2 * 4];
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.count, 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(c.layers[i].name, i + 1);
}

TEST_F(BufferTest, ColoursAreScaledClampedAndTruncated) {
  struct Case {
    float in;
    uint8_t out;
  } cases[] = {{1.2f, 255}, {-0.1f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0},
               {0.999f, 254}, {__builtin_nanf(""), 0}, {1e30f, 255}};
  for (const Case& k : cases) {
    // Clearing first makes each case's push land in layer 0.
    b.clearAll();
    b.pushLayer(0, 0, 7, k.in, k.in, k.in, 1);
    EXPECT_EQ(b.cells[0].layers[0].red, k.out) << k.in;
    EXPECT_EQ(b.cells[0].layers[0].blue, k.out) << k.in;
  }
  EXPECT_EQ(b.cells[0].layers[0].kind, 1);
  EXPECT_EQ(b.cells[0].layers[0].name, 7);
}

TEST_F(BufferTest, PushesOutsideTheGridChangeNothing) {
  // {4, 0} and {0, 3} are each one step past the last column and row, and 1 << 30 checks very
  // large coordinates.
  const int outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {-100000, 2}, {1 << 30, 1}};
  for (const auto& p : outside) b.pushLayer(p[0], p[1], 1, 1, 1, 1, 0);
  EXPECT_EQ(b.activeCells(), 0);
  EXPECT_EQ(b.deactivate(4, 0), -1);
  EXPECT_EQ(b.popLayer(0, 3), -1);
  EXPECT_EQ(b.setLayer(-1, 0, 0, 1, 1, 1, 1, 0), -1);
}

TEST_F(BufferTest, PopOfTheLastLayerDeactivatesAndTheNextPushStartsAfresh) {
  b.pushLayer(2, 1, 5, 1, 1, 1, 0);
  b.pushLayer(2, 1, 6, 1, 1, 1, 0);
  // Cell (2, 1) is at index 2 + 1 * 4 = 6.
  Cell& c = b.cells[2 + 4];
  EXPECT_EQ(b.popLayer(2, 1), 0);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.active, 1);
  // Popping the last layer clears active but leaves count at 1. The next push overwrites layer 0
  // instead of appending, so count stays 1.
  EXPECT_EQ(b.popLayer(2, 1), 0);
  EXPECT_EQ(c.active, 0);
  EXPECT_EQ(c.count, 1);
  b.pushLayer(2, 1, 9, 0, 1, 0, 1);
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.layers[0].name, 9);
  // Popping an empty cell is harmless.
  EXPECT_EQ(b.popLayer(0, 0), 0);
  EXPECT_EQ(b.cells[0].count, 0);
}

TEST_F(BufferTest, SetLayerOnlyReplacesExistingLayersOfActiveCells) {
  b.pushLayer(0, 0, 1, 0, 0, 0, 0);
  // The arguments are x, y, layer index, name, red, green, blue and kind. Green 0.5 becomes 127 by
  // truncation.
  EXPECT_EQ(b.setLayer(0, 0, 0, 42, 1, 0.5f, 0, 1), 0);
  const Layer& l = b.cells[0].layers[0];
  EXPECT_EQ(l.name, 42);
  EXPECT_EQ(l.red, 255);
  EXPECT_EQ(l.green, 127);
  EXPECT_EQ(l.kind, 1);
  // Beyond the count, negative, or on an inactive cell: nothing is written.
  EXPECT_EQ(b.setLayer(0, 0, 1, 43, 1, 1, 1, 0), 0);
  EXPECT_EQ(b.setLayer(0, 0, -1, 43, 1, 1, 1, 0), 0);
  EXPECT_EQ(b.setLayer(1, 0, 0, 43, 1, 1, 1, 0), 0);
  EXPECT_EQ(b.cells[0].count, 1);
  EXPECT_EQ(b.cells[1].active, 0);
  EXPECT_EQ(b.cells[0].layers[1].name, 0);
  EXPECT_EQ(b.deactivate(0, 0), 0);
  EXPECT_EQ(b.cells[0].active, 0);
}

TEST_F(BufferTest, ClearAllEmptiesEveryCellAndTheCountsFollow) {
  b.pushLayer(0, 0, 1, 1, 1, 1, 0);
  b.pushLayer(0, 0, 2, 1, 1, 1, 0);
  b.pushLayer(3, 2, 3, 1, 1, 1, 0);
  EXPECT_EQ(b.activeCells(), 2);
  EXPECT_EQ(b.layersInUse(), 3);
  b.clearAll();
  EXPECT_EQ(b.activeCells(), 0);
  EXPECT_EQ(b.layersInUse(), 0);
  EXPECT_EQ(b.cells[0].count, 0);
}

// A negative column count clamps to 0. Pushing and clearing on the empty grid then do nothing, and
// release leaves cells null.
TEST(BufferShape, DegenerateSizesGiveAnEmptyGrid) {
  Buffer b(-3, 5);
  EXPECT_EQ(b.columns, 0);
  b.pushLayer(0, 0, 1, 1, 1, 1, 0);
  b.clearAll();
  EXPECT_EQ(b.activeCells(), 0);
  b.release();
  EXPECT_EQ(b.cells, nullptr);
}

}  // namespace
