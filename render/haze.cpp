// The haze summed on the processor: GL's texture sampling of the small blurred glyphs
// (nearest, bilinear and mipmapped, edges clamped) and its additive blending, into a small
// picture per window, and the tiles of it that hold any haze.
#include "render/haze.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/sampling.h"

namespace {

constexpr int kMaxLevels = 16;
// The widest and tallest a haze quad may be in small texels: a quad larger than the window
// many times over is a damaged setting, clipped to the canvas anyway.
constexpr int kMaxSpan = 1 << 15;

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Texels nx x ny of the canvas from (x0, y0), sampled from one mipmap level of w texels a
// row.
struct Sampled {
  int x0, y0, nx, ny;
  const uint8_t* texels;
  int w;
};

// Adds (r, g, b) x the level sampled through the taps to the area's sums: each row blends
// two rows of the level once, then each texel two of that row.
void addSampled(HazeCanvas& c, const Sampled& a, const Tap* columns, const Tap* rows, float r,
                float g, float b) {
  float line[1 << 12];
  if (a.w > int(sizeof line / sizeof line[0])) return;
  for (int j = 0; j < a.ny; ++j) {
    const Tap& row = rows[j];
    const uint8_t* t0 = a.texels + size_t(row.i0) * a.w;
    const uint8_t* t1 = a.texels + size_t(row.i1) * a.w;
    for (int i = 0; i < a.w; ++i) line[i] = float(t0[i]) + (float(t1[i]) - float(t0[i])) * row.w;
    float* out = c.sums.data() + (size_t(a.y0 + j) * c.width + a.x0) * 3;
    for (int i = 0; i < a.nx; ++i, out += 3) {
      const Tap& col = columns[i];
      const float v = line[col.i0] + (line[col.i1] - line[col.i0]) * col.w;
      out[0] += r * v;
      out[1] += g * v;
      out[2] += b * v;
    }
  }
}

// The levels a quad samples and their weights: GL's choice by level of detail.
struct LevelChoice {
  int level[2] = {0, 0};
  float weight[2] = {1.0f, 0.0f};
  bool linear = true;
};

LevelChoice chooseLevels(const HazeImage& image, HazeFilter filter, double texelsPerX,
                         double texelsPerY) {
  LevelChoice c;
  const double rho = std::max(texelsPerX, texelsPerY);
  const double lod = rho > 0 ? std::log2(rho) : 0.0;
  const int last = image.levelCount - 1;
  if (lod <= 0.0) {
    c.linear = filter.magLinear;
    return c;
  }
  switch (filter.min) {
    case HazeMin::kNearest: c.linear = false; break;
    case HazeMin::kLinear: c.linear = true; break;
    case HazeMin::kNearestMipmapNearest:
    case HazeMin::kLinearMipmapNearest:
      c.linear = filter.min == HazeMin::kLinearMipmapNearest;
      c.level[0] = clampInt(int(std::ceil(lod + 0.5)) - 1, 0, last);
      break;
    case HazeMin::kLinearMipmapLinear: {
      const int l0 = clampInt(int(std::floor(lod)), 0, last);
      const int l1 = clampInt(l0 + 1, 0, last);
      const float f = l0 == last ? 0.0f : float(lod - std::floor(lod));
      c.level[0] = l0;
      c.level[1] = l1;
      c.weight[0] = 1.0f - f;
      c.weight[1] = f;
      break;
    }
  }
  return c;
}

}  // namespace

void buildHazeImage(HazeImage& image, const uint8_t* rgba, int w, int h) {
  image.levelCount = 0;
  image.texels.clear();
  if (!rgba || w <= 0 || h <= 0 || w > kMaxSpan || h > kMaxSpan) return;
  // Every level's size first, then the texels.
  size_t total = 0;
  int lw = w, lh = h, n = 0;
  while (n < kMaxLevels) {
    image.levels[n] = {lw, lh, uint32_t(total)};
    total += size_t(lw) * size_t(lh);
    ++n;
    if (lw == 1 && lh == 1) break;
    lw = std::max(1, lw / 2);
    lh = std::max(1, lh / 2);
  }
  image.texels.resize(total);
  uint8_t* base = image.texels.data();
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) base[i] = rgba[i * 4 + 3];
  for (int l = 1; l < n; ++l) {
    const HazeImage::Level& src = image.levels[l - 1];
    const HazeImage::Level& dst = image.levels[l];
    const uint8_t* s = base + src.offset;
    uint8_t* d = base + dst.offset;
    // A box of two by two texels of the level above (one where that side is already 1).
    for (int y = 0; y < dst.h; ++y)
      for (int x = 0; x < dst.w; ++x) {
        const int x0 = std::min(2 * x, src.w - 1), x1 = std::min(2 * x + 1, src.w - 1);
        const int y0 = std::min(2 * y, src.h - 1), y1 = std::min(2 * y + 1, src.h - 1);
        const int sum = s[y0 * src.w + x0] + s[y0 * src.w + x1] + s[y1 * src.w + x0] + s[y1 * src.w + x1];
        d[y * dst.w + x] = uint8_t((sum + 2) / 4);
      }
  }
  image.levelCount = n;
}

HazeFilter hazeFilterOf(int textureFilter, bool magnified) {
  HazeFilter f;
  f.magLinear = textureFilter >= 2;
  if (magnified) {
    f.min = f.magLinear ? HazeMin::kLinear : HazeMin::kNearest;
    return f;
  }
  switch (textureFilter) {
    case 0: f.min = HazeMin::kNearest; break;
    case 1: f.min = HazeMin::kNearestMipmapNearest; break;
    case 2: f.min = HazeMin::kLinearMipmapNearest; break;
    default: f.min = HazeMin::kLinearMipmapLinear; break;
  }
  return f;
}

bool sizeHazeCanvas(HazeCanvas& c, int w, int h, int scale) {
  if (w <= 0 || h <= 0 || scale <= 0) return false;
  const int cw = (w + scale - 1) / scale, ch = (h + scale - 1) / scale;
  if (cw > kMaxSpan || ch > kMaxSpan) return false;
  if (cw == c.width && ch == c.height && !c.texels.empty()) return true;
  c.width = cw;
  c.height = ch;
  c.tilesX = (cw + kHazeTile - 1) / kHazeTile;
  c.tilesY = (ch + kHazeTile - 1) / kHazeTile;
  c.sums.assign(size_t(cw) * size_t(ch) * 3, 0.0f);
  c.texels.assign(size_t(cw) * size_t(ch), 0u);
  return true;
}

HazeRect hazeRectOf(const HazeCanvas& c, int w, int h, int left, int top, int right, int bottom) {
  HazeRect r;
  if (w <= 0 || h <= 0) return r;
  // Texel i's centre is at window x = (i + 0.5) * w / width; it is inside when
  // left <= x < right.
  auto first = [](int edge, int window, int texels) {
    const double i = std::ceil(double(edge) * texels / window - 0.5);
    return int(std::max(0.0, std::min(double(texels), i)));
  };
  r.x0 = first(left, w, c.width);
  r.x1 = first(right, w, c.width);
  r.y0 = first(top, h, c.height);
  r.y1 = first(bottom, h, c.height);
  return r;
}

void clearHaze(HazeCanvas& c, HazeRect r) {
  if (r.empty()) return;
  for (int y = r.y0; y < r.y1; ++y)
    std::fill_n(c.sums.begin() + (size_t(y) * c.width + r.x0) * 3, size_t(r.x1 - r.x0) * 3, 0.0f);
}

void addHazeQuad(HazeCanvas& c, HazeRect clip, const HazeImage& image, HazeFilter filter,
                 const HazeMap& map, const float* q, uint32_t colour) {
  if (image.empty() || clip.empty()) return;
  const double a0 = q[0] * map.sx + map.ox, a1 = q[2] * map.sx + map.ox;
  const double b0 = q[1] * map.sy + map.oy, b1 = q[5] * map.sy + map.oy;
  if (!(a1 > a0) || !(b1 > b0)) return;  // empty, inverted or not a number
  // Texels whose centres lie in [a0, a1) x [b0, b1), within the clip.
  const double fx0 = std::ceil(a0 - 0.5), fx1 = std::ceil(a1 - 0.5);
  const double fy0 = std::ceil(b0 - 0.5), fy1 = std::ceil(b1 - 0.5);
  const int x0 = int(std::max<double>(clip.x0, fx0)), x1 = int(std::min<double>(clip.x1, fx1));
  const int y0 = int(std::max<double>(clip.y0, fy0)), y1 = int(std::min<double>(clip.y1, fy1));
  if (x1 <= x0 || y1 <= y0) return;
  const float red = float(colour & 0xFF) / 255.0f, green = float((colour >> 8) & 0xFF) / 255.0f,
              blue = float((colour >> 16) & 0xFF) / 255.0f;
  if (red == 0 && green == 0 && blue == 0) return;
  const int nx = x1 - x0, ny = y1 - y0;
  const HazeImage::Level& top = image.levels[0];
  const LevelChoice choice = chooseLevels(image, filter, top.w / (a1 - a0), top.h / (b1 - b0));
  // Texture coordinates of the first texel centre and per texel.
  const double su = 1.0 / (a1 - a0), sv = 1.0 / (b1 - b0);
  const double u0 = (x0 + 0.5 - a0) * su, v0 = (y0 + 0.5 - b0) * sv;
  TapList columns(nx), rows(ny);
  for (int k = 0; k < 2; ++k) {
    const float weight = choice.weight[k];
    if (weight <= 0.0f) continue;
    const HazeImage::Level& level = image.levels[choice.level[k]];
    tapsOf(nx, u0, su, level.w, choice.linear, columns.data());
    tapsOf(ny, v0, sv, level.h, choice.linear, rows.data());
    Sampled area{x0, y0, nx, ny, image.texels.data() + level.offset, level.w};
    addSampled(c, area, columns.data(), rows.data(), red * weight, green * weight, blue * weight);
  }
}

void finishHaze(HazeCanvas& c, HazeRect r, HazeTiles& tiles) {
  tiles.marks.assign(size_t(c.tilesX) * size_t(c.tilesY), 0);
  tiles.count = 0;
  if (r.empty()) return;
  auto level = [](float v) { return v >= 254.5f ? 255u : (v > 0.0f ? uint32_t(v + 0.5f) : 0u); };
  for (int y = r.y0; y < r.y1; ++y) {
    const float* s = c.sums.data() + (size_t(y) * c.width + r.x0) * 3;
    uint32_t* out = c.texels.data() + size_t(y) * c.width + r.x0;
    // Bilinear magnification reaches one texel beyond a lit one: its tiles are drawn too.
    const int ty0 = std::max(0, y - 1) / kHazeTile, ty1 = std::min(c.height - 1, y + 1) / kHazeTile;
    for (int x = r.x0; x < r.x1; ++x, s += 3, ++out) {
      const uint32_t red = level(s[0]), green = level(s[1]), blue = level(s[2]);
      *out = blue | green << 8 | red << 16 | 0xFF000000u;
      if ((red | green | blue) == 0) continue;
      const int tx0 = std::max(0, x - 1) / kHazeTile, tx1 = std::min(c.width - 1, x + 1) / kHazeTile;
      for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
          uint8_t& m = tiles.marks[size_t(ty) * c.tilesX + tx];
          tiles.count += m == 0;
          m = 1;
        }
    }
  }
}
