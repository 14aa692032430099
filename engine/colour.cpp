/*
 * Converts colours between RGB and HSL with every component in 0..1. RgbToHsl clamps its inputs;
 * HslToRgb wraps hue, clamps the rest, then builds each channel through hueToChannel at hue
 * offsets of a third.
 */
#include "engine/colour.h"

#include <cmath>

namespace {

float clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // also NaN
  return v > 1.0f ? 1.0f : v;
}

float hueToChannel(float p, float q, float t) {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

}  // namespace

void RgbToHsl(float r, float g, float b, float* h, float* s, float* l) {
  r = clamp01(r);
  g = clamp01(g);
  b = clamp01(b);
  const float mx = std::fmax(r, std::fmax(g, b));
  const float mn = std::fmin(r, std::fmin(g, b));
  const float light = (mx + mn) * 0.5f;
  *l = light;
  const float d = mx - mn;
  if (d <= 0.0f) {
    *h = 0.0f;
    *s = 0.0f;
    return;
  }
  *s = light > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
  float hue;
  if (mx == r)
    hue = (g - b) / d + (g < b ? 6.0f : 0.0f);
  else if (mx == g)
    hue = (b - r) / d + 2.0f;
  else
    hue = (r - g) / d + 4.0f;
  hue /= 6.0f;
  if (hue >= 1.0f) hue -= 1.0f;
  *h = hue;
}

void HslToRgb(float h, float s, float l, float* r, float* g, float* b) {
  // Hue wraps; lightness and saturation are clamped so callers may pass sums freely.
  h = h - std::floor(h);
  if (!(h >= 0.0f && h < 1.0f)) h = 0.0f;  // NaN or a rounding edge
  s = clamp01(s);
  l = clamp01(l);
  if (s <= 0.0f) {
    *r = *g = *b = l;
    return;
  }
  // Example: l=0.5, s=1 gives q=1, p=0, so hue 0 yields red 1, green 0, blue 0.
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  *r = hueToChannel(p, q, h + 1.0f / 3.0f);
  *g = hueToChannel(p, q, h);
  *b = hueToChannel(p, q, h - 1.0f / 3.0f);
}
