// The frame composed on the processor: the haze magnified and the code's atlas quads added,
// with GL's sampling and its 8-bit blending arithmetic.
#include "render/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/sampling.h"

namespace {

// The widest or tallest picture: far past any screen, and its texel count inside a size_t
// on every platform.
constexpr int kMaxSide = 1 << 15;

// x * y / 255 rounded, for bytes, as 8-bit blending multiplies.
inline uint32_t mul8(uint32_t x, uint32_t y) {
  const uint32_t p = x * y + 128;
  return (p + (p >> 8)) >> 8;
}

// A linear weight as an 8-bit fraction.
inline uint32_t weight8(float w) { return uint32_t(w * 256.0f + 0.5f); }

// Room for one blended row of texels, on the stack for a screen's width.
template <typename T>
class Line {
 public:
  explicit Line(int n) : data_(stack_) {
    if (n > kStack) {
      heap_.resize(size_t(n));
      data_ = heap_.data();
    }
  }
  T* data() { return data_; }

 private:
  static constexpr int kStack = 4096;
  T stack_[kStack];
  std::vector<T> heap_;
  T* data_;
};

}  // namespace

bool sizeFramePicture(FramePicture& p, int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  if (w == p.width && h == p.height && !p.texels.empty()) return true;
  p.texels.assign(size_t(w) * size_t(h), 0u);
  p.width = w;
  p.height = h;
  return true;
}

void magnifyHaze(FramePicture& p, const HazeCanvas* haze, HazeRect own, HazeRect r) {
  r.x0 = std::max(r.x0, 0);
  r.y0 = std::max(r.y0, 0);
  r.x1 = std::min(r.x1, p.width);
  r.y1 = std::min(r.y1, p.height);
  if (r.empty()) return;
  const int nx = r.x1 - r.x0;
  if (haze) {
    own.x0 = std::max(own.x0, 0);
    own.y0 = std::max(own.y0, 0);
    own.x1 = std::min(own.x1, haze->width);
    own.y1 = std::min(own.y1, haze->height);
  }
  if (!haze || own.empty() || haze->texels.size() < size_t(haze->width) * size_t(haze->height)) {
    for (int y = r.y0; y < r.y1; ++y) std::fill_n(p.row(y) + r.x0, nx, 0u);
    return;
  }
  const int cw = haze->width, ch = haze->height;
  // Stretched across first: each small row the band reads becomes a row of the window's
  // width once (a quarter of the rows, at a quarter of the resolution), kept in a ring of
  // two; then every pixel of the band blends two of them. Pixel centre x + 0.5 of the window
  // is small-picture coordinate (x + 0.5) * cw / width.
  TapList columns(nx);
  tapsOf(nx, (r.x0 + 0.5) / p.width, 1.0 / p.width, cw, true, columns.data());
  auto keep = [](Tap& t, int lo, int hi) {
    t.i0 = std::min(std::max(t.i0, lo), hi);
    t.i1 = std::min(std::max(t.i1, lo), hi);
  };
  for (int i = 0; i < nx; ++i) keep(columns.data()[i], own.x0, own.x1 - 1);
  Line<uint64_t> wide0(nx), wide1(nx);
  uint64_t* wide[2] = {wide0.data(), wide1.data()};
  int wideRow[2] = {-1, -1};
  bool wideLit[2] = {false, false};
  // One small row stretched: blue, green and red, each in 1/256 of a level, in lanes of
  // 21 bits (room for the blend of two rows below in 1/32 steps).
  auto stretch = [&](int small, int slot) {
    const uint32_t* t = haze->texels.data() + size_t(small) * cw;
    uint64_t* out = wide[slot];
    bool lit = false;
    for (int i = 0; i < nx; ++i) {
      const Tap& c = columns.data()[i];
      const uint32_t a = t[c.i0] & 0xFFFFFFu, b = t[c.i1] & 0xFFFFFFu;
      if ((a | b) == 0) {
        out[i] = 0;
        continue;
      }
      lit = true;
      const uint64_t w1 = weight8(c.w), w0 = 256 - w1;
      const uint64_t pa = (a & 0xFF) | uint64_t((a >> 8) & 0xFF) << 21 | uint64_t(a >> 16) << 42;
      const uint64_t pb = (b & 0xFF) | uint64_t((b >> 8) & 0xFF) << 21 | uint64_t(b >> 16) << 42;
      out[i] = pa * w0 + pb * w1;
    }
    wideRow[slot] = small;
    wideLit[slot] = lit;
  };
  auto slotOf = [&](int small) {
    for (int k = 0; k < 2; ++k)
      if (wideRow[k] == small) return k;
    // Rows only move down: the slot not holding the other row of this pair is free.
    const int k = wideRow[0] < wideRow[1] ? 0 : 1;
    stretch(small, k);
    return k;
  };
  constexpr uint64_t kHalf = uint64_t(1) << 12 | uint64_t(1) << 33 | uint64_t(1) << 54;
  for (int y = r.y0; y < r.y1; ++y) {
    Tap row;
    tapsOf(1, (y + 0.5) / p.height, 0.0, ch, true, &row);
    keep(row, own.y0, own.y1 - 1);
    const int k0 = slotOf(row.i0);
    const int k1 = row.i1 == row.i0 ? k0 : slotOf(row.i1);
    uint32_t* out = p.row(y) + r.x0;
    if (!wideLit[k0] && !wideLit[k1]) {  // the black between the streams
      std::fill_n(out, nx, 0u);
      continue;
    }
    const uint64_t* a = wide[k0];
    const uint64_t* b = wide[k1];
    const uint64_t v1 = uint64_t(row.w * 32.0f + 0.5f), v0 = 32 - v1;
    for (int i = 0; i < nx; ++i) {
      if ((a[i] | b[i]) == 0) {
        out[i] = 0;
        continue;
      }
      const uint64_t v = a[i] * v0 + b[i] * v1 + kHalf;  // each lane: level x 8192
      out[i] = uint32_t((v >> 13) & 0xFF) | uint32_t((v >> 34) & 0xFF) << 8 |
               uint32_t((v >> 55) & 0xFF) << 16 | 0xFF000000u;
    }
  }
}

void addCodeQuad(FramePicture& p, HazeRect clip, const AlphaImage& atlas, bool linear,
                 const HazeMap& map, const float* q, const float* tc, uint32_t colour) {
  if (atlas.empty()) return;
  const double a0 = q[0] * map.sx + map.ox, a1 = q[2] * map.sx + map.ox;
  const double b0 = q[1] * map.sy + map.oy, b1 = q[5] * map.sy + map.oy;
  if (!(a1 > a0) || !(b1 > b0)) return;  // empty, inverted or not a number
  if (!std::isfinite(a1 - a0) || !std::isfinite(b1 - b0)) return;
  const double s0 = tc[0], s1 = tc[2], t0 = tc[1], t1 = tc[5];
  if (!std::isfinite(s0) || !std::isfinite(s1) || !std::isfinite(t0) || !std::isfinite(t1)) return;
  // Pixels whose centres lie in [a0, a1) x [b0, b1), within the clip and the picture.
  const double fx0 = std::ceil(a0 - 0.5), fx1 = std::ceil(a1 - 0.5);
  const double fy0 = std::ceil(b0 - 0.5), fy1 = std::ceil(b1 - 0.5);
  const int x0 = int(std::max<double>(std::max(clip.x0, 0), fx0));
  const int x1 = int(std::min<double>(std::min(clip.x1, p.width), fx1));
  const int y0 = int(std::max<double>(std::max(clip.y0, 0), fy0));
  const int y1 = int(std::min<double>(std::min(clip.y1, p.height), fy1));
  if (x1 <= x0 || y1 <= y0) return;
  const uint32_t alpha = colour >> 24;
  // The colour with its alpha folded in (GL modulates the texel's alpha by it first: the
  // same product but for a rounding), blue, green and red in lanes of 16 bits.
  const uint64_t lanes = uint64_t(mul8((colour >> 16) & 0xFF, alpha)) |
                         uint64_t(mul8((colour >> 8) & 0xFF, alpha)) << 16 |
                         uint64_t(mul8(colour & 0xFF, alpha)) << 32;
  if (lanes == 0) return;
  const int nx = x1 - x0, ny = y1 - y0;
  // Texture coordinates of the first pixel centre and per pixel.
  const double su = (s1 - s0) / (a1 - a0), sv = (t1 - t0) / (b1 - b0);
  TapList columns(nx), rows(ny);
  tapsOf(nx, s0 + (x0 + 0.5 - a0) * su, su, atlas.w, linear, columns.data());
  tapsOf(ny, t0 + (y0 + 0.5 - b0) * sv, sv, atlas.h, linear, rows.data());
  int first = atlas.w, last = -1;
  for (int i = 0; i < nx; ++i) {
    first = std::min(first, std::min(columns.data()[i].i0, columns.data()[i].i1));
    last = std::max(last, std::max(columns.data()[i].i0, columns.data()[i].i1));
  }
  const int span = last - first + 1;
  // Per pixel of a row: where in the blended line its two texels are, and its weight.
  Line<uint32_t> from(nx), weight(nx), line(span);
  for (int i = 0; i < nx; ++i) {
    const Tap& c = columns.data()[i];
    from.data()[i] = uint32_t(c.i0 - first) | uint32_t(c.i1 - c.i0) << 16;
    weight.data()[i] = weight8(c.w);
  }
  uint32_t* l = line.data();
  constexpr uint64_t kLow = 0x000000FF00FF00FFull;
  constexpr uint64_t kRound = 0x0000008000800080ull;
  for (int j = 0; j < ny; ++j) {
    const Tap& row = rows.data()[j];
    const uint8_t* r0 = atlas.texels + size_t(row.i0) * atlas.w + first;
    const uint8_t* r1 = atlas.texels + size_t(row.i1) * atlas.w + first;
    const uint32_t w1 = weight8(row.w), w0 = 256 - w1;
    for (int i = 0; i < span; ++i) l[i] = r0[i] * w0 + r1[i] * w1;
    uint32_t* out = p.row(y0 + j) + x0;
    for (int i = 0; i < nx; ++i) {
      const uint32_t at = from.data()[i] & 0xFFFF, step = from.data()[i] >> 16;
      const uint32_t v1 = weight.data()[i];
      const uint32_t texel = (l[at] * (256 - v1) + l[at + step] * v1 + 32768) >> 16;
      if (texel == 0) continue;
      // colour x texel / 255, rounded, in every lane at once.
      uint64_t m = lanes * texel + kRound;
      m = ((m + ((m >> 8) & kLow)) >> 8) & kLow;
      const uint32_t add = (uint32_t(m) & 0xFF) | (uint32_t(m >> 8) & 0xFF00) | (uint32_t(m >> 16) & 0xFF0000);
      // Byte-wise sum of the pixel and what is added, each byte stopping at 255.
      const uint32_t d = out[i];
      const uint32_t sum = (d & 0x7F7F7F7Fu) + (add & 0x7F7F7F7Fu);
      const uint32_t carry = ((d & add) | (sum & (d | add))) & 0x80808080u;
      out[i] = (sum ^ ((d ^ add) & 0x80808080u)) | (carry >> 7) * 0xFFu;
    }
  }
}
