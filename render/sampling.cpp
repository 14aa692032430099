// GL's texture sampling along one axis, on the processor.
#include "render/sampling.h"

#include <algorithm>
#include <cmath>

namespace {
int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void tapsOf(int n, double start, double step, int size, bool linear, Tap* out) {
  // Coordinates far outside the image (a damaged quad) clamp to its edge texels either way:
  // kept near the image before they become integers.
  const double lo = -2.0, hi = double(size) + 2.0;
  for (int k = 0; k < n; ++k) {
    const double u = start + double(k) * step;
    if (linear) {
      const double x = u * size - 0.5;
      const double f = std::floor(x);
      const int i = int(std::isnan(f) ? 0.0 : std::min(hi, std::max(lo, f)));
      out[k] = {clampInt(i, 0, size - 1), clampInt(i + 1, 0, size - 1),
                std::isfinite(x - f) ? float(x - f) : 0.0f};
    } else {
      const double f = std::floor(u * size);
      const int i = clampInt(int(std::isnan(f) ? 0.0 : std::min(hi, std::max(lo, f))), 0, size - 1);
      out[k] = {i, i, 0.0f};
    }
  }
}
