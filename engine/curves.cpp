/*
 * Defines the code rain's intensity curves as fixed point tables, each wrapped with its before and
 * after values, and evaluates a curve by finding the segment around t and interpolating linearly.
 */
#include "engine/curves.h"

namespace {
const CurvePoint kGlow[] = {{0, 0}, {0.7f, 0.2f}, {1.1f, 1}, {1.8f, 1}, {2, 0}};
const CurvePoint kErase[] = {{0, 1}, {2, 0}};
const CurvePoint kEraseBlur[] = {{0, 0}, {2, 1}, {4, 0}};
const CurvePoint kRotate[] = {{0, 1}, {1, 0}};
const CurvePoint kRotateBlur[] = {{0, 0}, {1, 1}, {2.5f, 0}};
const CurvePoint kLetterFade[] = {{0, 1}, {0.5f, 0}};
const CurvePoint kLetterFlash[] = {{0, 0}, {0.5f, 1}, {1, 0}};
const CurvePoint kLetterHead[] = {{0, 0}, {0.5f, 1}, {1.5f, 1}, {2, 0}};
const CurvePoint kLetterTrail[] = {{0, 0}, {1, 1}};

// N comes from the array's own size, so no count can drift from its table.
template <int N>
constexpr Curve makeCurve(const CurvePoint (&p)[N], float before, float after) {
  return Curve{p, N, before, after};
}
}  // namespace

const Curve GlowCurve = makeCurve(kGlow, 0, 0);
const Curve EraseCurve = makeCurve(kErase, 1, 0);
const Curve EraseBlurCurve = makeCurve(kEraseBlur, 0, 0);
const Curve RotateCurve = makeCurve(kRotate, 1, 0);
const Curve RotateBlurCurve = makeCurve(kRotateBlur, 0, 0);
const Curve LetterFadeCurve = makeCurve(kLetterFade, 1, 0);
const Curve LetterFlashCurve = makeCurve(kLetterFlash, 0, 0);
const Curve LetterHeadCurve = makeCurve(kLetterHead, 0, 0);
const Curve LetterTrailCurve = makeCurve(kLetterTrail, 0, 1);

float evaluateCurve(const Curve& c, float t) {
  if (!(t >= c.points[0].x)) return c.before;  // also NaN
  if (t >= c.points[c.count - 1].x) return c.after;
  int i = 0;
  while (c.points[i + 1].x <= t) ++i;
  const CurvePoint& a = c.points[i];
  const CurvePoint& b = c.points[i + 1];
  return a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x);
}
