/*
 * Checks the drawing arithmetic of the setup's controls: colour scaling, fixed-step animations,
 * button frame and bracket layout, slider position and marker mapping, and the progress block's
 * travel. buttonPicture reads the hot, focused and pressed flags and the hoverIn, hoverOut and
 * click animations from ButtonState. The button tests therefore start an animation and set its
 * progress by hand instead of stepping it.
 */
#include "setup/ctrlpaint.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "setup/controls.h"

namespace {

using namespace ctl;

TEST(ControlColours, ChannelsAreScaledAlike) {
  // Each channel is halved on its own: 0x7F becomes 0x3F and 0xDF becomes 0x6F.
  EXPECT_EQ(halfIntensity(0x7FDF7F), 0x3F6F3Fu);
  EXPECT_EQ(halfIntensity(0xFFFFFF), 0x7F7F7Fu);  // no bit leaks into the next channel
  // Channels are scaled and truncated: 127 * 0.7 = 88.9 gives 0x58, and 223 * 0.7 = 156.1 gives
  // 0x9C.
  EXPECT_EQ(scaleColour(0x7FDF7F, 0.7), 0x589C58u);
  EXPECT_EQ(scaleColour(0xFFFFFF, 0), 0u);
  EXPECT_EQ(scaleColour(0x102030, 2.0), 0x102030u);  // never brighter than the colour
  EXPECT_EQ(scaleColour(0x102030, -0.5), 0u);
  // Adds 64 to each channel: 127 + 64 = 191 = 0xBF.
  EXPECT_EQ(brighten(0x7FDF7F, 64), 0xBFFFBFu);    // green capped at 255
  EXPECT_EQ(brighten(0xFFFFFF, 64), 0xFFFFFFu);
}

TEST(ControlAnimation, EndsOnItsLastTickAndStops) {
  const struct { double step; int ticks; } cases[] = {
      {kButtonStep, 24}, {kBoxHoverStep, 16}, {kBoxClickStep, 8}};
  for (auto c : cases) {
    Animation a;
    EXPECT_FALSE(stepAnimation(a, c.step)) << "not started";
    startAnimation(a);
    int ticks = 1;
    while (stepAnimation(a, c.step)) ++ticks;
    EXPECT_EQ(ticks, c.ticks) << c.step;
    EXPECT_DOUBLE_EQ(a.progress, 1.0);
    EXPECT_FALSE(a.running);
  }
}

// A 140 x 50 page button in the setup's green.
constexpr uint32_t kGreen = 0x7FDF7F;
// With this size the idle bracket arms are 140 / 3 = 46 and 50 / 3 = 16 pixels long.
constexpr int kW = 140, kH = 50;

TEST(ButtonPicture, IdleShowsOuterFrameAndFullBrackets) {
  const ButtonPicture p = buttonPicture(kW, kH, ButtonState{}, kGreen);
  // The outer frame is inset 12 pixels at the top left and ends at 129, 39 at the bottom right.
  EXPECT_EQ(p.outer.left, 12);
  EXPECT_EQ(p.outer.top, 12);
  EXPECT_EQ(p.outer.right, kW - 11);
  EXPECT_EQ(p.outer.bottom, kH - 11);
  EXPECT_FALSE(p.hasInner);
  ASSERT_EQ(p.bracketCount, 2);
  const Bracket& tl = p.brackets[0];
  const Bracket& br = p.brackets[1];
  EXPECT_EQ(tl.x, 10);
  EXPECT_EQ(tl.y, 10);
  EXPECT_EQ(tl.armX, kW / 3);
  EXPECT_EQ(tl.armY, kH / 3);
  EXPECT_EQ(br.x, kW - 11);
  EXPECT_EQ(br.y, kH - 11);
  EXPECT_EQ(br.armX, -(kW / 3));
  EXPECT_EQ(br.armY, -(kH / 3));
  EXPECT_EQ(tl.colour, kGreen);
  EXPECT_EQ(p.textColour, kGreen);
}

TEST(ButtonPicture, HoverAndFocusShowTheInnerFrame) {
  const struct { bool hot, focused, inner; } cases[] = {
      {true, false, true}, {false, true, true}, {false, false, false}};
  for (auto c : cases) {
    ButtonState s;
    s.hot = c.hot;
    s.focused = c.focused;
    const ButtonPicture p = buttonPicture(kW, kH, s, kGreen);
    EXPECT_EQ(p.hasInner, c.inner);
    if (c.inner) {
      EXPECT_EQ(p.inner.left, 14);
      EXPECT_EQ(p.inner.right, kW - 13);
      // Hover and focus alike show the inner frame at 70 % of the colour.
      EXPECT_EQ(p.innerColour, scaleColour(kGreen, 0.7));
    }
  }
}

TEST(ButtonPicture, HoverInFadesBracketsAndSlidesASecondPairIn) {
  ButtonState s;
  s.hot = true;
  startAnimation(s.hoverIn);
  s.hoverIn.progress = 0.5;
  const ButtonPicture p = buttonPicture(kW, kH, s, kGreen);
  ASSERT_EQ(p.bracketCount, 4);
  // The expected colours fit 1 - t for the first pair, t for the second pair and 0.7 * t for the
  // inner frame, checked at t = 0.5 and t = 0.25.
  EXPECT_EQ(p.brackets[0].colour, scaleColour(kGreen, 0.5));
  // At t = 0.5 the extra pair sits 5 pixels in from each corner, outside the idle brackets at 10.
  EXPECT_EQ(p.brackets[2].x, 5);
  EXPECT_EQ(p.brackets[2].y, 5);
  EXPECT_EQ(p.brackets[3].x, kW - 6);
  EXPECT_EQ(p.brackets[3].y, kH - 6);
  EXPECT_EQ(p.brackets[2].colour, scaleColour(kGreen, 0.5));
  EXPECT_EQ(p.innerColour, scaleColour(kGreen, 0.35));

  s.hoverIn.progress = 0.25;
  const ButtonPicture q = buttonPicture(kW, kH, s, kGreen);
  EXPECT_EQ(q.brackets[0].colour, scaleColour(kGreen, 0.75));
  EXPECT_EQ(q.brackets[2].colour, scaleColour(kGreen, 0.25));
}

TEST(ButtonPicture, HoverOutDimsTheInnerFrame) {
  ButtonState s;
  startAnimation(s.hoverOut);
  s.hoverOut.progress = 0.75;
  const ButtonPicture p = buttonPicture(kW, kH, s, kGreen);
  EXPECT_TRUE(p.hasInner);
  // Although hot is false, the inner frame stays while it fades: 0.7 * (1 - 0.75) = 0.175 of the
  // colour.
  EXPECT_EQ(p.innerColour, scaleColour(kGreen, 0.7 * 0.25));
  EXPECT_EQ(p.bracketCount, 2);
}

TEST(ButtonPicture, ClickBlinksAndStretchesTheArms) {
  const struct { double t; double fade; double grow; } cases[] = {
      {0.0, 1.0, 1.0}, {0.25, 0.5, 1 + 2 * 0.70710678}, {0.5, 0.0, 3.0}, {1.0, 1.0, 1.0}};
  for (auto c : cases) {
    ButtonState s;
    startAnimation(s.click);
    s.click.progress = c.t;
    s.pressed = true;
    const ButtonPicture p = buttonPicture(kW, kH, s, kGreen);
    EXPECT_EQ(p.brackets[0].colour, scaleColour(kGreen, c.fade)) << c.t;
    EXPECT_NEAR(p.brackets[0].armX, kW / 3 * c.grow, 1.0) << c.t;
    EXPECT_NEAR(p.brackets[1].armY, -(kH / 3 * c.grow), 1.0) << c.t;
    EXPECT_EQ(p.textColour, 0xBFFFBFu);
  }
}

TEST(SliderMouse, PositionFollowsTheMouseAndIsClamped) {
  // A width of 259 leaves a 255-pixel track from x = 2 to x = 257, so x = 130 gives 128. The
  // vertical track of 104 - 4 = 100 pixels runs from 255 at y = 2 down to 0 at y = 102.
  const struct { bool vertical; int x, y, w, h, pos; } cases[] = {
      {false, 2, 5, 259, 20, 0},      // the track starts 2 pixels in
      {false, 257, 5, 259, 20, 255},
      {false, 130, 5, 259, 20, 128},
      {false, -40, 5, 259, 20, 0},    // dragged past either end
      {false, 900, 5, 259, 20, 255},
      {true, 5, 2, 20, 104, 255},     // vertical: top is 255
      {true, 5, 102, 20, 104, 0},
      {true, 5, 52, 20, 104, 128},    // (510 - 13260) / 100 + 255, truncated
      {true, 5, -30, 20, 104, 255},
      {true, 5, 500, 20, 104, 0},
      {false, 3, 3, 4, 4, 0},         // no track at all
      {true, 3, 3, 4, 3, 0},
  };
  for (auto c : cases) {
    EXPECT_EQ(sliderPositionFromMouse(c.vertical, c.x, c.y, c.w, c.h), c.pos)
        << c.vertical << " " << c.x << "," << c.y;
  }
}

TEST(SliderKeys, StepWithinTheRange) {
  // Up and Right add one and Down and Left take one away. The page keys move by 16 (100 to 84).
  // Every result is held within 0 to 255, and unused keys give -1.
  const struct { int key, from, to; } cases[] = {
      {key::kHome, 100, 0},   {key::kEnd, 100, 255},  {key::kRight, 100, 101},
      {key::kUp, 255, 255},   {key::kLeft, 0, 0},     {key::kDown, 7, 6},
      {key::kPrior, 250, 255}, {key::kNext, 10, 0},   {key::kNext, 100, 84},
      {key::kSpace, 100, -1}, {key::kTab, 100, -1},
  };
  for (auto c : cases) EXPECT_EQ(sliderPositionFromKey(c.key, c.from), c.to) << c.key;
}

TEST(SliderMarker, StylesChooseBarLineOrBlock) {
  using namespace tick;
  // In a 200 x 20 slider the bar is pos * 200 / 255 long, so 51 gives 40. The frame style insets 2
  // pixels and the marker style draws a 1-pixel line. Adding the wide style makes the line a
  // 20-pixel block.
  const struct {
    uint32_t style;
    int pos;
    Box marker;
    bool striped;
  } cases[] = {
      {0, 0, {0, 0, 0, 20}, false},                          // empty bar
      {0, 255, {0, 0, 200, 20}, false},                      // full bar
      {0, 51, {0, 0, 40, 20}, false},
      {kStyleFrame, 255, {2, 2, 198, 18}, false},             // inset by the frame
      {kStyleMarker, 0, {0, 0, 1, 20}, false},                // a line at each end
      {kStyleMarker, 255, {199, 0, 200, 20}, false},
      {kStyleMarker | kStyleWideMarker, 255, {180, 0, 200, 20}, false},  // a tenth long
      {kStyleMarker | kStyleWideMarker, 0, {0, 0, 20, 20}, false},
      {kStyleWideMarker, 255, {0, 0, 200, 20}, false},        // 4 alone is still a bar
  };
  for (auto c : cases) {
    const SliderMarker m = sliderMarker(c.style, c.pos, 200, 20);
    EXPECT_EQ(m.frame, (c.style & kStyleFrame) != 0);
    EXPECT_EQ(m.marker.left, c.marker.left) << c.style << "/" << c.pos;
    EXPECT_EQ(m.marker.top, c.marker.top) << c.style << "/" << c.pos;
    EXPECT_EQ(m.marker.right, c.marker.right) << c.style << "/" << c.pos;
    EXPECT_EQ(m.marker.bottom, c.marker.bottom) << c.style << "/" << c.pos;
    EXPECT_EQ(m.striped, c.striped);
  }
}

TEST(SliderMarker, VerticalRunsUpFromTheBottom) {
  using namespace tick;
  // The vertical bar grows up from the bottom: 51 gives 40 pixels, from 160 to 200, and it is
  // striped.
  const SliderMarker bar = sliderMarker(kStyleVertical, 51, 20, 200);
  EXPECT_TRUE(bar.striped);
  EXPECT_EQ(bar.marker.bottom, 200);
  EXPECT_EQ(bar.marker.top, 160);
  const SliderMarker block = sliderMarker(kStyleVertical | kStyleMarker | kStyleWideMarker | kStyleFrame, 255, 20, 200);
  EXPECT_FALSE(block.striped);
  // Inside the frame the block has 196 pixels to travel; a tenth truncates to 19, and position 255
  // puts the block at the top.
  EXPECT_EQ(block.marker.top, 2);
  EXPECT_EQ(block.marker.bottom, 2 + 19);
  EXPECT_EQ(block.marker.left, 2);
  EXPECT_EQ(block.marker.right, 18);
  const SliderMarker tiny = sliderMarker(kStyleFrame, 255, 3, 3);  // nothing left inside
  EXPECT_EQ(tiny.marker.left, tiny.marker.right);
}

TEST(ProgressBlock, GlidesEndToEndAndBackInsideTheFrame) {
  const int w = 196, h = 21;
  int least = w, most = 0;
  for (unsigned step = 0; step < 2 * kProgressSteps; ++step) {
    const Box b = progressBlock(w, h, step);
    // (196 - 4) / 5 = 38: the block is a fifth of the inside width between the 2-pixel borders.
    EXPECT_EQ(b.right - b.left, (w - 4) / 5);
    EXPECT_GE(b.left, 2);
    EXPECT_LE(b.right, w - 2);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.bottom, h - 2);
    least = std::min(least, b.left);
    most = std::max(most, b.right);
  }
  EXPECT_EQ(least, 2);
  EXPECT_EQ(most, w - 2);
  // One sweep takes kProgressSteps steps. The block moves right around the first quarter and left
  // around the third.
  EXPECT_EQ(progressBlock(w, h, 0).left, progressBlock(w, h, kProgressSteps).left);
  EXPECT_LT(progressBlock(w, h, kProgressSteps / 4).left, progressBlock(w, h, kProgressSteps / 4 + 1).left);
  EXPECT_GT(progressBlock(w, h, 3 * kProgressSteps / 4).left, progressBlock(w, h, 3 * kProgressSteps / 4 + 1).left);
  // Too small to hold anything: an empty block, never one outside the window.
  for (int tiny : {0, 3, 4}) {
    const Box b = progressBlock(tiny, tiny, 5);
    EXPECT_EQ(b.right - b.left, 0) << tiny;
  }
}

}  // namespace
