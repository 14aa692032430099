/*
 * Checks the HSL conversion pair and the keyframe curves against hand-worked values. The colour
 * cases run both ways through one conversion and back, and the curve cases probe times before,
 * between and after each curve's keys.
 */
#include "engine/colour.h"
#include "engine/curves.h"

#include <gtest/gtest.h>

namespace {

// Each case converts forward and then back from the computed HSL rather than from the table, so an
// error in either direction shows up. Greys, black and white expect hue 0 and saturation 0.
TEST(Colour, KnownColoursConvertBothWays) {
  struct Case {
    float r, g, b, h, s, l;
  } cases[] = {
      {1, 0, 0, 0, 1, 0.5f},          {0, 1, 0, 1 / 3.0f, 1, 0.5f}, {0, 0, 1, 2 / 3.0f, 1, 0.5f},
      {1, 0, 1, 5 / 6.0f, 1, 0.5f},   {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0},
      {1, 1, 1, 0, 0, 1},             {0.298f, 0.6468f, 0.306f, 0.337156f, 0.369179f, 0.4724f},
  };
  for (const Case& c : cases) {
    float h, s, l;
    RgbToHsl(c.r, c.g, c.b, &h, &s, &l);
    EXPECT_NEAR(h, c.h, 1e-4) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(s, c.s, 1e-4) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(l, c.l, 1e-4) << c.r << " " << c.g << " " << c.b;
    float r, g, b;
    HslToRgb(h, s, l, &r, &g, &b);
    EXPECT_NEAR(r, c.r, 1e-5);
    EXPECT_NEAR(g, c.g, 1e-5);
    EXPECT_NEAR(b, c.b, 1e-5);
  }
}

// Hues 1.25 and -0.75 must give the same colour as 0.25, so hue wraps by whole turns in both
// directions. Saturation 2 with lightness 1.5 must come out white on red and blue.
TEST(Colour, HueWrapsAndOutOfRangeInputsAreClamped) {
  float r1, g1, b1, r2, g2, b2;
  HslToRgb(0.25f, 0.8f, 0.4f, &r1, &g1, &b1);
  HslToRgb(1.25f, 0.8f, 0.4f, &r2, &g2, &b2);
  EXPECT_NEAR(r1, r2, 1e-5);
  EXPECT_NEAR(g1, g2, 1e-5);
  EXPECT_NEAR(b1, b2, 1e-5);
  HslToRgb(-0.75f, 0.8f, 0.4f, &r2, &g2, &b2);
  EXPECT_NEAR(r1, r2, 1e-5);
  HslToRgb(0.5f, 2.0f, 1.5f, &r1, &g1, &b1);  // lightness above 1 is white
  EXPECT_FLOAT_EQ(r1, 1);
  EXPECT_FLOAT_EQ(b1, 1);
  // A NaN hue is only checked to yield a channel inside 0 to 1, not any particular colour.
  HslToRgb(__builtin_nanf(""), 0.5f, 0.5f, &r1, &g1, &b1);
  EXPECT_GE(r1, 0);
  EXPECT_LE(r1, 1);
}

// Times below a curve's first key must hold its first value and times past the last key its last
// value. For example, GlowCurve gives 0 at -0.1 and 0 at 2, and EraseCurve gives 1 at -1.
TEST(Curves, InterpolateAndHoldTheirOutsideValues) {
  struct Case {
    const Curve* c;
    float t, y;
  } cases[] = {
      {&GlowCurve, -0.1f, 0},       {&GlowCurve, 0.35f, 0.1f},     {&GlowCurve, 0.9f, 0.6f},
      {&GlowCurve, 1.5f, 1},        {&GlowCurve, 1.9f, 0.5f},      {&GlowCurve, 2, 0},
      {&EraseCurve, -1, 1},         {&EraseCurve, 1, 0.5f},        {&EraseCurve, 2, 0},
      {&EraseBlurCurve, 2, 1},      {&EraseBlurCurve, 3, 0.5f},    {&EraseBlurCurve, 9, 0},
      {&RotateCurve, -0.5f, 1},     {&RotateCurve, 0.25f, 0.75f},  {&RotateCurve, 2, 0},
      {&RotateBlurCurve, 1.75f, 0.5f}, {&RotateBlurCurve, 2.5f, 0},
      {&LetterFadeCurve, 0.25f, 0.5f}, {&LetterFadeCurve, 3, 0},
      {&LetterFlashCurve, 0.75f, 0.5f},
      {&LetterHeadCurve, 1, 1},     {&LetterHeadCurve, 1.75f, 0.5f},
      {&LetterTrailCurve, -1, 0},   {&LetterTrailCurve, 0.5f, 0.5f}, {&LetterTrailCurve, 7, 1},
  };
  // The failure message prints only the time, so two cases on different curves with the same t
  // read alike.
  for (const Case& k : cases) EXPECT_NEAR(evaluateCurve(*k.c, k.t), k.y, 1e-5) << k.t;
}

}  // namespace
