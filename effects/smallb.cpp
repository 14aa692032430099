#include "effects/smallb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "render/texnames.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "engine/random.h"
#include "render/buffer.h"
#include "settings/view.h"
#include "sys/fatal.h"

SmallBurstsState SmallBursts;

namespace {



// A damaged stored value gives the nearest one the setup window could have set.
int32_t ringWidth() { return bounded(&ConfigRecord::smallb_width); }
int32_t growLength() { return bounded(&ConfigRecord::smallb_length); }
int32_t burstsPerScreen() { return int32_t(bounded(&ConfigRecord::smallb_bursts)); }
// The bursts' size never quite reaches the slider's top (4.984375): the look stops at 4.98.
constexpr float kLargestSizeDivisor = 4.98f;
float sizeDivisor() { return std::fmin(bounded(&ConfigRecord::smallb_size), kLargestSizeDivisor); }
float glowSpan() { return float(ringWidth()) * float(growLength()) / 32000.0f; }

size_t index(const Buffer& b, int x, int y) { return size_t(y) * size_t(b.columns) + size_t(x); }

// Rows of the burst's size box above and below its centre.
int32_t rowLimit(const SmallBurst& s, const Buffer& b) {
  return int32_t(int64_t(s.sizeA) * 4 * b.rows / (3 * int64_t(b.columns)));
}

void markSpan(SmallBurst& s, const Buffer& b, int y, int64_t from, int64_t to, float age) {
  if (from < 0) from = 0;
  if (to > b.columns) to = b.columns;
  if (from >= to) return;
  float* row = s.ageMap + index(b, 0, y);
  for (int64_t x = from; x < to; ++x)
    if (row[x] == 0) row[x] = age;
  if (s.right < s.left) {
    s.left = int32_t(from);
    s.right = int32_t(to - 1);
    s.top = s.bottom = y;
    return;
  }
  if (from < s.left) s.left = int32_t(from);
  if (to - 1 > s.right) s.right = int32_t(to - 1);
  if (y < s.top) s.top = y;
  if (y > s.bottom) s.bottom = y;
}

// Covers the border of the burst's ring at its clock; within its size box unless the
// bursts blend out.
void growRing(SmallBurst& s, const Buffer& b, int dt) {
  const float age = float(dt) * 0.001f;
  if (!(age > 0)) return;
  const int64_t C = b.columns, R = b.rows, W = ringWidth();
  const int64_t hy = int64_t(s.clock) * s.sizeA / growLength();
  const int64_t hx = hy * 3 * C / (4 * R);
  const int64_t by = 3 * C * W / (4 * R);
  const int64_t y0 = s.centreRow - hy, y1 = s.centreRow + hy;
  const int64_t x0 = s.centreColumn - hx, x1 = s.centreColumn + hx;
  // The columns and rows a cell may take.
  int64_t left = 0, right = C, top = 0, bottom = R;
  if (!settings().smallb_blend_out) {
    const int64_t lim = rowLimit(s, b);
    left = s.centreColumn - int64_t(s.sizeA);
    right = s.centreColumn + int64_t(s.sizeA);
    top = s.centreRow - lim;
    bottom = s.centreRow + lim;
    if (left < 0) left = 0;
    if (right > C) right = C;
    if (top < 0) top = 0;
    if (bottom > R) bottom = R;
  }
  auto mark = [&](int64_t y, int64_t from, int64_t to) {
    markSpan(s, b, int(y), from < left ? left : from, to > right ? right : to, age);
  };
  const int64_t px0 = s.centreColumn - s.lastHalfWidth, px1 = s.centreColumn + s.lastHalfWidth;
  const int64_t py0 = s.centreRow - s.lastHalfHeight, py1 = s.centreRow + s.lastHalfHeight;
  const int64_t first = y0 < top ? top : y0, last = y1 > bottom ? bottom : y1;
  for (int64_t y = first; y < last; ++y) {
    const int64_t k = y - y0;
    if (k <= by || 2 * hy - k <= by || y < py0 || y >= py1) {
      mark(y, x0, x1);
    } else {
      mark(y, x0, x0 + W < x1 ? x0 + W : x1);
      const int64_t edge = x0 + 2 * hx - W;
      mark(y, edge > x0 ? edge : x0, x1);
      mark(y, x0, px0);
      mark(y, px1, x1);
    }
  }
  s.lastHalfWidth = int32_t(hx > INT32_MAX ? INT32_MAX : hx);
  s.lastHalfHeight = int32_t(hy > INT32_MAX ? INT32_MAX : hy);
}

// One side's share of a blended-out glow: full within the size, falling off linearly to
// nothing at twice the size.
float falloff(int64_t offset, int64_t limit, float limitF) {
  if (offset >= -limit && offset < limit) return 1.0f;
  if (!(limitF > 0)) return 0.0f;
  const float ratio = float(offset < 0 ? -offset : offset) / limitF;
  return ratio > 2 ? 0.0f : 2.0f - ratio;
}

float blendFactor(const SmallBurst& s, const Buffer& b, int x, int y) {
  if (!settings().smallb_blend_out) return 1.0f;
  const float limF = float(s.sizeA) * 4.0f * float(b.rows) / (3.0f * float(b.columns));
  return falloff(x - s.centreColumn, s.sizeA, float(s.sizeA)) *
         falloff(y - s.centreRow, rowLimit(s, b), limF);
}

float brightness(const Cell& c) {
  int sum = 0;
  for (int l = 0; l < c.count; ++l) sum += c.layers[l].red + c.layers[l].green + c.layers[l].blue;
  return float(sum) / (255.0f * 3.0f * float(c.count));
}

// The glow of one covered cell: the code's glyph in its glow form, or with solid bursts the
// burst's own character where there is no code.
void tint(const SmallBurst& s, Buffer& b, int x, int y, float a, float k, float span) {
  Cell* c = b.at(x, y);
  const bool solid = settings().smallb_solid != 0;
  if (!c || (!c->active && !solid)) return;
  uint16_t name;
  int kind;
  float level;
  if (c->active && c->count >= 1 && c->layers[0].name != 0) {
    name = c->layers[0].name;
    kind = c->layers[0].kind;
    level = glyphIn(kRotatorSet, name) >= 0 ? 1.0f : brightness(*c);
  } else {
    if (!solid) return;
    name = uint16_t(s.glyphMap[index(b, x, y)]);
    if (name == 0) return;
    kind = 1;
    level = 1.0f;
  }
  const PathValue p = a >= span + 1 ? SmallBursts.fadePath.evaluate(a - span - 1)
                                     : SmallBursts.risePath.evaluate(a);
  float f = 6.0f * k * level;
  if (f > 1) f = 1;
  const int j = glyphIn(kPlainSet, name);
  if (j >= 0) {
    name = glyphName(kGlowSet, j);
    kind = 1;
  }
  b.pushLayer(x, y, name, float(p.a) * f, float(p.b) * f, float(p.c) * f, kind);
}

// Ages the cells the burst has covered and tints those within their glow; true when any
// cell was.
bool ageCells(SmallBurst& s, Buffer& b, int dt, float span) {
  if (s.right < s.left) return false;
  const float step = float(dt) * 0.001f;
  bool tinted = false;
  for (int y = s.top; y <= s.bottom; ++y) {
    float* row = s.ageMap + index(b, 0, y);
    for (int x = s.left; x <= s.right; ++x) {
      if (!(row[x] > 0)) continue;
      row[x] += step;
      if (row[x] <= span + 2) {
        tint(s, b, x, y, row[x], blendFactor(s, b, x, y), span);
        tinted = true;
      }
    }
  }
  return tinted;
}

// The burst's own characters, column by column like the code: a sixth of the columns
// empty, most at the code's density and some at the sparse one.
void fillGlyphs(SmallBurst& s, const Buffer& b) {
  const int32_t positive = settings().positive_density, negative = settings().negative_density;
  for (int x = 0; x < b.columns; ++x) {
    const bool empty = RandomInt(6) == 0;
    const int32_t density = RandomInt(8) != 0 ? positive : negative;
    for (int y = 0; y < b.rows; ++y) {
      int32_t name = 0;
      if (!empty && RandomInt(100) < density) name = glyphName(kRotatorSet, RandomInt(texname::kGlyphsPerSet));
      s.glyphMap[index(b, x, y)] = name;
    }
  }
}

void place(SmallBurst& s, int i, int screens) {
  std::memset(s.ageMap, 0, SmallBursts.capacity * sizeof(float));
  s.clock = int32_t(-int64_t(growLength() >> 1) * i);
  s.screen = settings().smallb_random_screen ? RandomInt(screens) : 0;
  s.lastHalfWidth = s.lastHalfHeight = 0;
  s.left = 0;
  s.right = -1;
  s.top = s.bottom = 0;
  const Buffer* b = effectScreen(s.screen, SmallBursts.capacity);
  if (!b) {
    s.sizeA = s.sizeB = 0;
    return;
  }
  s.centreColumn = RandomInt(b->columns);
  s.centreRow = RandomInt(b->rows);
  float f = 1.0f / sizeDivisor();
  if (settings().smallb_random_sizes) f *= 1.2f - 0.1f * float(RandomInt(5));
  s.sizeA = s.sizeB = int32_t(float(b->columns / 2) * f);
  if (settings().smallb_solid) fillGlyphs(s, *b);
}

void freeMaps() {
  for (SmallBurst& s : SmallBursts.bursts) {
    std::free(s.ageMap);
    std::free(s.glyphMap);
  }
  std::memset(SmallBursts.bursts, 0, sizeof SmallBursts.bursts);
  SmallBursts.count = 0;
  SmallBursts.capacity = 0;
}

void buildPaths() {
  const double r = settings().accent_color_r, g = settings().accent_color_g, b = settings().accent_color_b;
  buildRingGlowPaths(SmallBursts.risePath, SmallBursts.fadePath, r, g, b);
}

}  // namespace

int InitSmallBurstsModule() {
  registerEffect(startSmallBursts, stepSmallBursts);
  freeMaps();
  int columns, rows;
  largestGrid(columns, rows);
  const size_t cells = size_t(columns) * size_t(rows);
  const size_t n = cells ? cells : 1;
  for (SmallBurst& s : SmallBursts.bursts) {
    s.ageMap = static_cast<float*>(effectCalloc(n, sizeof(float)));
    if (!s.ageMap) sys::fatal(sys::FatalSite::kSmallBurstsAgeMap);
    s.glyphMap = static_cast<int32_t*>(effectCalloc(n, sizeof(int32_t)));
    if (!s.glyphMap)
      sys::fatal(sys::FatalSite::kSmallBurstsGlyphMap);
  }
  SmallBursts.capacity = cells;
  buildPaths();
  return 0;
}

void shutdownSmallBurstsModule() {
  freeMaps();
  SmallBursts.risePath.resize(0);
  SmallBursts.fadePath.resize(0);
}

int startSmallBursts(int) {
  const int screens = effectScreenCount();
  const int64_t bursts = burstsPerScreen();
  int64_t count = (bursts / 2 + RandomInt(int(bursts))) * screens;
  if (count > kSmallBurstSlots) count = kSmallBurstSlots;
  if (SmallBursts.capacity == 0) count = 0;
  SmallBursts.count = int32_t(count);
  for (int i = 0; i < SmallBursts.count; ++i) place(SmallBursts.bursts[i], i, screens);
  return 0;
}

int stepSmallBursts(int units) {
  if (units < 0) units = 0;
  const int64_t L = growLength();
  const float span = glowSpan();
  for (int i = 0; i < SmallBursts.count; ++i) {
    SmallBurst& s = SmallBursts.bursts[i];
    const int64_t clock = int64_t(s.clock) + units;
    s.clock = int32_t(clock > INT32_MAX ? INT32_MAX : clock);
    const Buffer* b = effectScreen(s.screen, SmallBursts.capacity);
    if (b && s.clock >= 0 && s.clock <= 4 * L) growRing(s, *b, units);
  }
  // The series is over once its last burst has grown to its size and nothing glows any
  // more; a gap between two bursts that glow does not cut the series short.
  bool finished = SmallBursts.count == 0 || SmallBursts.bursts[SmallBursts.count - 1].clock > L;
  for (int i = 0; i < SmallBursts.count; ++i) {
    SmallBurst& s = SmallBursts.bursts[i];
    Buffer* b = effectScreen(s.screen, SmallBursts.capacity);
    if (!b || s.clock < 0 || s.clock > 4 * L) continue;
    if (ageCells(s, *b, units, span)) finished = false;
  }
  return finished ? 1 : 0;
}
