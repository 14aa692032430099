// Grouping of the enumerated display modes for the setup dialog's three lists.
#include "display/displaymodes.h"

#include <gtest/gtest.h>

namespace {

// SetUp fills the table with twelve enumerated modes before each test.
class Modes : public ::testing::Test {
 protected:
  ModeTable t;
  void SetUp() override {
    const DisplayMode enumerated[] = {
        {640, 480, 8, 60},     // palette: never listed
        {640, 480, 32, 60},  {640, 480, 16, 60},  {640, 480, 32, 75},
        {1920, 1080, 32, 0},   // "default" rate: never listed
        {1920, 1080, 32, 60}, {800, 600, 32, 60},  {1920, 1080, 16, 60},
        {1920, 1080, 32, 144}, {1920, 1080, 32, 60},  // a repeat stays
        {1024, 768, 15, 60},  {1024, 768, 14, 60},
    };
    // Mode entries with 8 or 14 bits or rate 0 are not listed; a repeat is kept.
    for (const DisplayMode& m : enumerated) t.add(m.width, m.height, m.bits, m.rate);
  }
};

// Resolutions come in order of first appearance; an index past the end or negative returns false.
TEST_F(Modes, ResolutionsInOrderOfFirstAppearance) {
  int w = 0, h = 0;
  const int want[][2] = {{640, 480}, {1920, 1080}, {800, 600}, {1024, 768}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(t.resolution(i, &w, &h)) << i;
    EXPECT_EQ(w, want[i][0]);
    EXPECT_EQ(h, want[i][1]);
  }
  EXPECT_FALSE(t.resolution(4, &w, &h));
  EXPECT_FALSE(t.resolution(-1, &w, &h));
}

TEST_F(Modes, DepthsAndRatesPerResolution) {
  EXPECT_EQ(t.bitDepth(0, 640, 480), 32);
  EXPECT_EQ(t.bitDepth(1, 640, 480), 16);
  EXPECT_EQ(t.bitDepth(2, 640, 480), 0);
  EXPECT_EQ(t.bitDepth(0, 1024, 768), 15);
  EXPECT_EQ(t.bitDepth(1, 1024, 768), 0);  // 14 bits is not listed
  EXPECT_EQ(t.bitDepth(0, 1280, 1024), 0);

  const int rates[] = {60, 144, 60, 0};
  // 1920x1080 at 32 bits lists 60, 144 and the repeated 60; index 3 is past the end and gives 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.frequency(i, 1920, 1080, 32), rates[i]) << i;
  EXPECT_EQ(t.frequency(0, 640, 480, 32), 60);
  EXPECT_EQ(t.frequency(1, 640, 480, 32), 75);
  EXPECT_EQ(t.frequency(0, 640, 480, 8), 0);
  EXPECT_EQ(t.frequency(-1, 640, 480, 32), 0);
  // Twelve modes less the 8-bit, rate-0 and 14-bit ones leave 9.
  EXPECT_EQ(t.size(), 9);
}

// Adds kCapacity + 10 modes; size stops at kCapacity and further adds return false; after clear,
// resolution on the empty table returns false with null outputs.
TEST(ModeTableCapacity, ModesBeyondCapacityAreDropped) {
  static ModeTable t;
  for (int i = 0; i < ModeTable::kCapacity + 10; ++i) t.add(640 + i, 480, 32, 60);
  EXPECT_EQ(t.size(), ModeTable::kCapacity);
  EXPECT_FALSE(t.add(1, 1, 32, 60));
  t.clear();
  EXPECT_EQ(t.size(), 0);
  EXPECT_FALSE(t.resolution(0, nullptr, nullptr));
}

}  // namespace
