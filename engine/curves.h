// The intensity curves of the code rain: piecewise-linear functions of time in rows of
// head travel (units / 1000), each with its own value before the first point and from the
// last point on.
#pragma once

struct CurvePoint {
  float x, y;
};

struct Curve {
  const CurvePoint* points;
  int count;
  float before;  // for t below the first point
  float after;   // for t at or after the last point
};

// Linear between the last point with x <= t and the first point with x > t.
float evaluateCurve(const Curve& c, float t);

extern const Curve GlowCurve;
extern const Curve EraseCurve;
extern const Curve EraseBlurCurve;
extern const Curve RotateCurve;
extern const Curve RotateBlurCurve;
extern const Curve LetterFadeCurve;
extern const Curve LetterFlashCurve;
extern const Curve LetterHeadCurve;
extern const Curve LetterTrailCurve;
