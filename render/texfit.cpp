#include "render/texfit.h"

#include <algorithm>
#include <cmath>
#include <vector>

int FittedTextureSide(int imageSide, float quadSide) {
  if (imageSide < 1) return 1;
  // A quad side that is not a number or not positive leaves the image as it is.
  if (!(quadSide >= 1.0f)) return quadSide > 0.0f ? 1 : imageSide;
  const float fitted = std::floor(quadSide);
  return fitted >= float(imageSide) ? imageSide : int(fitted);
}

namespace {

// The source texels output texel i of n covers along an axis of `size` texels, with their
// weights (the share of each texel inside [i, i + 1) * size / n), summing to 1.
struct Span {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Span> spans(int size, int n) {
  std::vector<Span> out(static_cast<size_t>(n));
  const double scale = double(size) / double(n);
  for (int i = 0; i < n; ++i) {
    const double a = i * scale, b = (i + 1) * scale;
    Span& s = out[size_t(i)];
    s.first = int(std::floor(a));
    const int last = std::min(size - 1, int(std::ceil(b)) - 1);
    for (int t = s.first; t <= last; ++t) {
      const double cover = std::min(b, double(t + 1)) - std::max(a, double(t));
      s.weights.push_back(float(cover / scale));
    }
  }
  return out;
}

}  // namespace

void ResampleRgbaByArea(const uint8_t* src, int w, int h, uint8_t* dst, int dw, int dh) {
  if (!src || !dst || w < 1 || h < 1 || dw < 1 || dh < 1 || dw > w || dh > h) return;
  const std::vector<Span> xs = spans(w, dw), ys = spans(h, dh);
  // Rows first into a float plane of dw x h, then columns.
  std::vector<float> rows(size_t(dw) * size_t(h) * 4, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < dw; ++x) {
      const Span& s = xs[size_t(x)];
      float* out = &rows[(size_t(y) * size_t(dw) + size_t(x)) * 4];
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const uint8_t* p = src + (size_t(y) * size_t(w) + size_t(s.first) + k) * 4;
        for (int c = 0; c < 4; ++c) out[c] += s.weights[k] * float(p[c]);
      }
    }
  for (int y = 0; y < dh; ++y) {
    const Span& s = ys[size_t(y)];
    for (int x = 0; x < dw; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const float* p = &rows[((size_t(s.first) + k) * size_t(dw) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += s.weights[k] * p[c];
      }
      uint8_t* out = dst + (size_t(y) * size_t(dw) + size_t(x)) * 4;
      for (int c = 0; c < 4; ++c) {
        const float v = std::round(sum[c]);
        out[c] = uint8_t(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
      }
    }
  }
}
