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

namespace {

float smoothStep(float t) {
  t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  return t * t * (3.0f - 2.0f * t);
}

// The fade at texel i of n: 0 at the border, 1 once `fade` of the side in; squared, so it
// leaves the border flat and the haze there stays black for a few pixels.
float edgeFade(int i, int n, float fade) {
  const float centre = (float(i) + 0.5f) / float(n);
  const float from = std::min(centre, 1.0f - centre) - 0.5f / float(n);  // 0 on the border texels
  const float s = smoothStep(from / fade);
  return s * s;
}

}  // namespace

void FadedHazeImage(const uint8_t* src, int w, int h, uint8_t* dst, int dw, int dh, float fade) {
  if (!src || !dst || w < 1 || h < 1 || dw < 1 || dh < 1) return;
  if (!(fade > 0.0f)) fade = 0.25f;
  if (fade > 0.5f) fade = 0.5f;
  auto texel = [&](int x, int y, int c) {
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
    return float(src[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]);
  };
  double before = 0, after = 0;
  for (int y = 0; y < dh; ++y) {
    const float sy = (float(y) + 0.5f) * float(h) / float(dh) - 0.5f;
    const int y0 = int(std::floor(sy));
    const float fy = sy - float(y0);
    const float wy = edgeFade(y, dh, fade);
    for (int x = 0; x < dw; ++x) {
      const float sx = (float(x) + 0.5f) * float(w) / float(dw) - 0.5f;
      const int x0 = int(std::floor(sx));
      const float fx = sx - float(x0);
      uint8_t* out = dst + (size_t(y) * size_t(dw) + size_t(x)) * 4;
      for (int c = 0; c < 4; ++c) {
        float v = (1 - fy) * ((1 - fx) * texel(x0, y0, c) + fx * texel(x0 + 1, y0, c)) +
                  fy * ((1 - fx) * texel(x0, y0 + 1, c) + fx * texel(x0 + 1, y0 + 1, c));
        if (c == 3) {
          before += v;
          v *= wy * edgeFade(x, dw, fade);
          after += v;
        }
        v = std::round(v);
        out[c] = uint8_t(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
      }
    }
  }
  // The haze adds up over many cells: what the fade took from the border goes back to the
  // rest of the shape, so a screen of code keeps its glow.
  if (after > 0 && before > after) {
    const double gain = before / after;
    for (size_t i = 3; i < size_t(dw) * size_t(dh) * 4; i += 4) {
      const double v = std::round(dst[i] * gain);
      dst[i] = uint8_t(v > 255 ? 255 : v);
    }
  }
}

namespace {

// A quad side in whole pixels, as FittedTextureSide rounds it; kept within a range no glyph
// image reaches, so a damaged size cannot make keys that differ for nothing.
int wholeSide(float side) {
  if (!(side > 0.0f)) return 0;
  return side >= 4096.0f ? 4096 : int(std::floor(side));
}

}  // namespace

GlyphFitKey GlyphFitKeyOf(const float plain[8], const float padded[8], const float halo[8]) {
  GlyphFitKey k;
  k.plainW = wholeSide(plain[2] - plain[0]);
  k.plainH = wholeSide(plain[5] - plain[1]);
  k.paddedW = wholeSide(padded[2] - padded[0]);
  k.paddedH = wholeSide(padded[5] - padded[1]);
  k.haze = wholeSide(std::min(halo[2] - halo[0], halo[5] - halo[1]));
  return k;
}

int GroupGlyphFits(const GlyphFitKey* keys, int n, int* classOf, int* firstOf) {
  int classes = 0;
  for (int m = 0; m < n; ++m) {
    int c = 0;
    while (c < classes && !(keys[firstOf[c]] == keys[m])) ++c;
    if (c == classes) firstOf[classes++] = m;
    classOf[m] = c;
  }
  return classes;
}
