#include "display/desktopfade.h"

#include <gtest/gtest.h>

// The fade reaches full opacity on the 17th tick and asks to stop on the 18th.
TEST(DesktopFade, SeventeenStepsOfFifteen) {
  int opacity = 0, ticks = 0;
  while (true) {
    int next = NextFadeOpacity(opacity);
    ++ticks;
    if (next < 0) break;
    EXPECT_EQ(next, opacity + 15);
    opacity = next;
    ASSERT_LE(ticks, 18);
  }
  EXPECT_EQ(opacity, 255);
  EXPECT_EQ(ticks, 18);
}
