/*
 * Tests the display rectangle helpers. addDisplayRect puts the rectangle at 0,0 first, keeps the
 * others in arrival order, and refuses additions beyond capacity. multiTestRects derives three
 * test windows from a screen width.
 */
#include "pixelfix/displays.h"

#include <gtest/gtest.h>

namespace {

bool same(const DisplayRect& a, const DisplayRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The rectangle starting at 0,0 moves to the front even when added last; the other two keep their
// order.
TEST(DisplayRects, PrimaryGoesFirstWhateverTheEnumerationOrder) {
  const DisplayRect left = {-1280, 0, 0, 1024}, primary = {0, 0, 1920, 1080}, right = {1920, 0, 3840, 1080};
  DisplayRect rects[4];
  int n = 0;
  n = addDisplayRect(rects, n, 4, left);
  n = addDisplayRect(rects, n, 4, right);
  n = addDisplayRect(rects, n, 4, primary);
  ASSERT_EQ(n, 3);
  EXPECT_TRUE(same(rects[0], primary));
  EXPECT_TRUE(same(rects[1], left));
  EXPECT_TRUE(same(rects[2], right));
}

TEST(DisplayRects, AFullListTakesNoMore) {
  DisplayRect rects[2];
  int n = 0;
  n = addDisplayRect(rects, n, 2, {100, 0, 200, 100});
  n = addDisplayRect(rects, n, 2, {200, 0, 300, 100});
  EXPECT_EQ(addDisplayRect(rects, n, 2, {0, 0, 100, 100}), 2);
  EXPECT_EQ(rects[0].left, 100) << "the list is left as it was";
}

// Expected corners are quarters, thirds, halves and two thirds of the width, truncated. For 1024
// they are 256, 341, 512 and 682.
TEST(DisplayRects, ThreeTestWindowsFromTheScreenWidth) {
  struct Case {
    int width;
    DisplayRect expected[3];
  };
  const Case cases[] = {
      {1920, {{480, 480, 1280, 1280}, {0, 480, 480, 960}, {1280, 640, 1920, 1280}}},
      {1024, {{256, 256, 682, 682}, {0, 256, 256, 512}, {682, 341, 1024, 682}}},
  };
  for (const Case& c : cases) {
    DisplayRect out[3];
    multiTestRects(c.width, out);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(out[i], c.expected[i])) << c.width << " window " << i;
  }
}

}  // namespace
