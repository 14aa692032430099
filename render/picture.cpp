// The frame composed on the processor: the haze magnified and the code's atlas quads added,
// with GL's sampling and its 8-bit blending arithmetic.
#include "render/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/sampling.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The widest or tallest picture: far past any screen, and its texel count inside a size_t
// on every platform.
constexpr int kMaxSide = 1 << 15;

// x * y / 255 rounded, for bytes, as 8-bit blending multiplies.
inline uint32_t mul8(uint32_t x, uint32_t y) {
  const uint32_t p = x * y + 128;
  return (p + (p >> 8)) >> 8;
}

// Every pixel of the picture is opaque, whichever way it was written.
constexpr uint32_t kBlack = 0xFF000000u;

// A linear weight as an 8-bit fraction.
inline uint32_t weight8(float w) { return uint32_t(w * 256.0f + 0.5f); }

// Room for one row of a band, on the stack for a screen's width.
template <typename T>
using Line = ScratchArray<T, 4096>;

// One row of the haze stretched to the window's width: blue, green, red and a zero, each in
// 1/128 of a level (at most 32640, so two of them weigh in 16-bit arithmetic).
struct WideTexel {
  int16_t c[4];
};

// Pixels n of a band row: wide rows a and b blended with weights w0 + w1 = 256, rounded to
// levels, opaque.
void blendWide(uint32_t* out, const WideTexel* a, const WideTexel* b, int n, int w0, int w1) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i weights = _mm_set1_epi32(w0 | w1 << 16);
  const __m128i round = _mm_set1_epi32(1 << 14);
  const __m128i opaque = _mm_set1_epi32(int(kBlack));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 2));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 2));
    __m128i* o = reinterpret_cast<__m128i*>(out + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(b0, b1));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) {
      _mm_storeu_si128(o, opaque);
      continue;
    }
    // Each channel's two values side by side, times (w0, w1) and summed: level << 15.
    auto blend = [&](__m128i x) {
      return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(x, weights), round), 15);
    };
    const __m128i p0 = blend(_mm_unpacklo_epi16(a0, b0));
    const __m128i p1 = blend(_mm_unpackhi_epi16(a0, b0));
    const __m128i p2 = blend(_mm_unpacklo_epi16(a1, b1));
    const __m128i p3 = blend(_mm_unpackhi_epi16(a1, b1));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    _mm_storeu_si128(o, _mm_or_si128(bytes, opaque));
  }
#endif
  for (; i < n; ++i) {
    uint32_t px = kBlack;
    for (int k = 0; k < 3; ++k) {
      const int v = (a[i].c[k] * w0 + b[i].c[k] * w1 + (1 << 14)) >> 15;
      px |= uint32_t(std::min(255, std::max(0, v))) << (8 * k);
    }
    out[i] = px;
  }
}

// Adds (blue, green, red) x texel[i] / 255, rounded as 8-bit blending rounds, to pixels n,
// each byte stopping at 255.
void addTexels(uint32_t* out, const uint16_t* texel, int n, uint32_t blue, uint32_t green, uint32_t red) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i colour = _mm_setr_epi16(short(blue), short(green), short(red), 0, short(blue), short(green),
                                        short(red), 0);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texel + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(t, zero)) == 0xFFFF) continue;  // a glyph's margin
    const __m128i pairs = _mm_unpacklo_epi16(t, t);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi32(pairs, pairs), colour), half);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi32(pairs, pairs), colour), half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    __m128i* o = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(o, _mm_adds_epu8(_mm_loadu_si128(o), _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; i < n; ++i) {
    const uint32_t t = texel[i];
    if (t == 0) continue;
    const uint32_t d = out[i];
    const uint32_t b = std::min<uint32_t>(255, (d & 0xFF) + mul8(blue, t));
    const uint32_t g = std::min<uint32_t>(255, ((d >> 8) & 0xFF) + mul8(green, t));
    const uint32_t r = std::min<uint32_t>(255, ((d >> 16) & 0xFF) + mul8(red, t));
    out[i] = b | g << 8 | r << 16 | (d & 0xFF000000u);
  }
}

}  // namespace

bool sizeFramePicture(FramePicture& p, int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  if (w == p.width && h == p.height && !p.texels.empty()) return true;
  p.texels.assign(size_t(w) * size_t(h), kBlack);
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
    for (int y = r.y0; y < r.y1; ++y) std::fill_n(p.row(y) + r.x0, nx, kBlack);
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
  Line<WideTexel> wide0(nx), wide1(nx);
  WideTexel* wide[2] = {wide0.data(), wide1.data()};
  int wideRow[2] = {-1, -1};
  bool wideLit[2] = {false, false};
  auto stretch = [&](int small, int slot) {
    const uint32_t* t = haze->texels.data() + size_t(small) * cw;
    WideTexel* out = wide[slot];
    bool lit = false;
    for (int i = 0; i < nx; ++i) {
      const Tap& c = columns.data()[i];
      const uint32_t a = t[c.i0], b = t[c.i1];
      if (((a | b) & 0xFFFFFFu) == 0) {
        out[i] = WideTexel{{0, 0, 0, 0}};
        continue;
      }
      lit = true;
      const uint32_t w1 = weight8(c.w), w0 = 256 - w1;
      for (int k = 0; k < 3; ++k)
        out[i].c[k] = int16_t((((a >> (8 * k)) & 0xFF) * w0 + ((b >> (8 * k)) & 0xFF) * w1 + 1) >> 1);
      out[i].c[3] = 0;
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
  for (int y = r.y0; y < r.y1; ++y) {
    Tap row;
    tapsOf(1, (y + 0.5) / p.height, 0.0, ch, true, &row);
    keep(row, own.y0, own.y1 - 1);
    const int k0 = slotOf(row.i0);
    const int k1 = row.i1 == row.i0 ? k0 : slotOf(row.i1);
    uint32_t* out = p.row(y) + r.x0;
    if (!wideLit[k0] && !wideLit[k1]) {  // the black between the streams
      std::fill_n(out, nx, kBlack);
      continue;
    }
    const int w1 = int(weight8(row.w));
    blendWide(out, wide[k0], wide[k1], nx, 256 - w1, w1);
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
  // The colour with its alpha folded in: GL modulates the texel's alpha by it first, the
  // same product but for a rounding.
  const uint32_t alpha = colour >> 24;
  const uint32_t red = mul8(colour & 0xFF, alpha), green = mul8((colour >> 8) & 0xFF, alpha),
                 blue = mul8((colour >> 16) & 0xFF, alpha);
  if ((red | green | blue) == 0) return;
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
  Line<uint32_t> at0(nx), at1(nx), weight(nx), line(span);
  Line<uint16_t> texels(nx);
  for (int i = 0; i < nx; ++i) {
    const Tap& c = columns.data()[i];
    at0.data()[i] = uint32_t(c.i0 - first);
    at1.data()[i] = uint32_t(c.i1 - first);
    weight.data()[i] = weight8(c.w);
  }
  uint32_t* l = line.data();
  uint16_t* t = texels.data();
  for (int j = 0; j < ny; ++j) {
    const Tap& row = rows.data()[j];
    const uint8_t* r0 = atlas.texels + size_t(row.i0) * atlas.w + first;
    const uint8_t* r1 = atlas.texels + size_t(row.i1) * atlas.w + first;
    const uint32_t w1 = weight8(row.w), w0 = 256 - w1;
    for (int i = 0; i < span; ++i) l[i] = r0[i] * w0 + r1[i] * w1;
    for (int i = 0; i < nx; ++i) {
      const uint32_t v1 = weight.data()[i];
      t[i] = uint16_t((l[at0.data()[i]] * (256 - v1) + l[at1.data()[i]] * v1 + 32768) >> 16);
    }
    addTexels(p.row(y0 + j) + x0, t, nx, blue, green, red);
  }
}
