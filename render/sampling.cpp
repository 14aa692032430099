// GL's texture sampling along one axis, on the processor.
#include "render/sampling.h"

#include <cmath>

namespace {
int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void tapsOf(int n, double start, double step, int size, bool linear, Tap* out) {
  for (int k = 0; k < n; ++k) {
    const double u = start + double(k) * step;
    if (linear) {
      const double x = u * size - 0.5;
      const double f = std::floor(x);
      const int i = int(f);
      out[k] = {clampInt(i, 0, size - 1), clampInt(i + 1, 0, size - 1), float(x - f)};
    } else {
      const int i = clampInt(int(std::floor(u * size)), 0, size - 1);
      out[k] = {i, i, 0.0f};
    }
  }
}
