#include "effects/bursts.h"

#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "engine/eval.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/view.h"
#include "sys/fatal.h"

BurstState Bursts;

namespace {

// The still bursts light the code back up over this many units after the freeze before
// they may end.
constexpr int32_t kStillEnd = 16000;

// A damaged stored value gives the nearest one the setup window could have set.
int32_t ringWidth() { return bounded(&ConfigRecord::bursts_width); }
int32_t ringLength() { return bounded(&ConfigRecord::bursts_length); }
// How long a covered cell glows, in row steps beyond its first two.
float glowSpan() { return float(ringWidth()) * float(ringLength()) / 32000.0f; }

Buffer* screen() { return effectScreen(Bursts.run.screen, Bursts.capacity); }

size_t index(const Buffer& b, int x, int y) { return size_t(y) * size_t(b.columns) + size_t(x); }

void markSpan(const Buffer& b, int y, int64_t from, int64_t to, float age) {
  if (from < 0) from = 0;
  if (to > b.columns) to = b.columns;
  float* row = Bursts.ages + index(b, 0, y);
  for (int64_t x = from; x < to; ++x)
    if (row[x] == 0) row[x] = age;
}

// Covers the cells of the ring's border at t units after it began, and those the ring
// passed since the previous step: they start to age. True once the ring's rectangle holds
// the whole screen, after which it covers nothing new.
bool growRing(const Buffer& b, int32_t t, int dt) {
  const int64_t C = b.columns, R = b.rows, W = ringWidth();
  const int64_t hx = int64_t(t) * R / ringLength();
  const int64_t hy = hx * R * 4 / (3 * C);
  const int64_t by = 3 * C * W / (4 * R);
  const int64_t y0 = Bursts.run.centreRow - hy, y1 = Bursts.run.centreRow + hy;
  const int64_t x0 = Bursts.run.centreColumn - hx, x1 = Bursts.run.centreColumn + hx;
  // The rectangle of the previous step.
  const int64_t px0 = Bursts.run.centreColumn - Bursts.run.lastHalfWidth;
  const int64_t px1 = Bursts.run.centreColumn + Bursts.run.lastHalfWidth;
  const int64_t py0 = Bursts.run.centreRow - Bursts.run.lastHalfHeight;
  const int64_t py1 = Bursts.run.centreRow + Bursts.run.lastHalfHeight;
  const float age = float(dt) * 0.001f;
  if (age > 0) {
    const int64_t top = y0 < 0 ? 0 : y0, bottom = y1 > R ? R : y1;
    for (int64_t y = top; y < bottom; ++y) {
      const int64_t k = y - y0;
      if (k <= by || 2 * hy - k <= by || y < py0 || y >= py1) {
        markSpan(b, int(y), x0, x1, age);
      } else {
        markSpan(b, int(y), x0, x0 + W < x1 ? x0 + W : x1, age);
        const int64_t right = x0 + 2 * hx - W;
        markSpan(b, int(y), right > x0 ? right : x0, x1, age);
        markSpan(b, int(y), x0, px0, age);
        markSpan(b, int(y), px1, x1, age);
      }
    }
    Bursts.run.lastHalfWidth = int32_t(hx > INT32_MAX ? INT32_MAX : hx);
    Bursts.run.lastHalfHeight = int32_t(hy > INT32_MAX ? INT32_MAX : hy);
  }
  return x0 <= 0 && y0 <= 0 && x1 >= C && y1 >= R;
}

// The mean of the cell's layers' (red + green + blue) / (3 x 255): 1 for white.
float brightness(const Cell& c) {
  int sum = 0;
  for (int l = 0; l < c.count; ++l) sum += c.layers[l].red + c.layers[l].green + c.layers[l].blue;
  return float(sum) / (255.0f * 3.0f * float(c.count));
}

// The glow of a covered cell: rising to full accent at age 1, then after the border's span
// fading out over one row step. The glyph gets its glow counterpart on top.
void tint(Buffer& b, int x, int y, float a, float span) {
  Cell* c = b.at(x, y);
  if (!c || !c->active || c->count < 1) return;
  const PathValue p = a >= span + 1 ? Bursts.fadePath.evaluate(a - span - 1) : Bursts.risePath.evaluate(a);
  float f = 6.0f * brightness(*c);
  if (f > 1) f = 1;
  const Layer& first = c->layers[0];
  uint16_t name = first.name;
  int kind = first.kind;
  const int j = glyphIn(kPlainSet, name);
  if (j >= 0) {
    name = glyphName(kGlowSet, j);
    kind = 1;
  }
  b.pushLayer(x, y, name, float(p.a) * f, float(p.b) * f, float(p.c) * f, kind);
}

// Ages every covered cell by dt and tints those still within their glow; true when any
// cell was.
bool ageCells(Buffer& b, int dt) {
  const float step = float(dt) * 0.001f, span = glowSpan();
  bool tinted = false;
  for (int y = 0; y < b.rows; ++y) {
    float* row = Bursts.ages + index(b, 0, y);
    for (int x = 0; x < b.columns; ++x) {
      if (!(row[x] > 0)) continue;
      row[x] += step;
      if (row[x] <= span + 2) {
        tint(b, x, y, row[x], span);
        tinted = true;
      }
    }
  }
  return tinted;
}

// Freezes the screen's picture: the first layer of every cell that shows something.
void takeSnapshot(Buffer& b) {
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.columns; ++x) {
      const Cell& c = *b.at(x, y);
      BurstSnapshot& s = Bursts.snapshot[index(b, x, y)];
      if (!c.active || c.count < 1) continue;
      s.name = c.layers[0].name;
      s.red = c.layers[0].red / 255.0f;
      s.green = c.layers[0].green / 255.0f;
      s.blue = c.layers[0].blue / 255.0f;
      s.kind = c.layers[0].kind;
    }
}

bool anyCode(const Buffer& b) {
  for (int i = 0; i < b.columns * b.rows; ++i)
    if (b.cells[i].active) return true;
  return false;
}

void pushFrozen(Buffer& b, int x, int y, float level) {
  const BurstSnapshot& s = Bursts.snapshot[index(b, x, y)];
  // Empty cells stay empty: a black layer would only cost the renderer a skipped quad.
  if (s.name == 0) return;
  b.pushLayer(x, y, uint16_t(s.name), s.red * level, s.green * level, s.blue * level, s.kind);
}

// The lit heads of a Trace Code burst; once the ring runs, each fades as it reaches it.
void pushHeads(Buffer& b, float baseLevel, float glowLevel, bool fadeByRing) {
  const int blurred = settings().char_blur_level != 0 ? 1 : 0;
  const float glow = settings().glow_intensity;
  for (int i = 0; i < Bursts.run.traceCount; ++i) {
    const BurstTrace& t = Bursts.traces[i];
    if (!b.at(t.column, t.row)) continue;
    float base = baseLevel, accent = glowLevel;
    if (fadeByRing) {  // release: each head fades as the ring reaches it
      const float a = Bursts.ages[index(b, t.column, t.row)];
      if (a > 1) continue;
      base *= 1 - a;
      accent *= 1 - a;
    }
    b.pushLayer(t.column, t.row, glyphName(kPlainSet, t.glyph), settings().base_color_r * base,
                settings().base_color_g * base, settings().base_color_b * base, blurred);
    b.pushLayer(t.column, t.row, glyphName(kGlowSet, t.glyph), settings().accent_color_r * accent * glow,
                settings().accent_color_g * accent * glow, settings().accent_color_b * accent * glow, 1);
  }
}

// The frozen picture, dimming to a fifth over the first row step, with the lit heads.
void showFrozen(Buffer& b) {
  b.clearAll();
  const float level = Bursts.run.clock <= 1000 ? 1.0f - float(Bursts.run.clock) * 0.0008f : 0.2f;
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.columns; ++x) pushFrozen(b, x, y, level);
  pushHeads(b, 2.0f * (1.2f - level), 1.0f, false);
}

// Behind the ring the live code comes back, from a fifth to full brightness over one row
// step; ahead of it the frozen picture stays.
void release(Buffer& b) {
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.columns; ++x) {
      const float a = Bursts.ages[index(b, x, y)];
      if (a >= 2) continue;
      Cell& c = *b.at(x, y);
      if (a >= 1) {
        if (!c.active) continue;
        const float s = (a - 1) * 0.8f + 0.2f;
        for (int l = 0; l < c.count; ++l) {
          const Layer was = c.layers[l];
          b.setLayer(x, y, l, was.name, was.red / 255.0f * s, was.green / 255.0f * s,
                     was.blue / 255.0f * s, was.kind);
        }
      } else {
        b.deactivate(x, y);
        pushFrozen(b, x, y, 0.2f);
      }
    }
  pushHeads(b, 2.0f, 1.0f, true);
}

void commonStart() {
  if (Bursts.ages) std::memset(Bursts.ages, 0, Bursts.capacity * sizeof(float));
  if (Bursts.snapshot) std::memset(Bursts.snapshot, 0, Bursts.capacity * sizeof(BurstSnapshot));
  std::memset(Bursts.traces, 0, sizeof Bursts.traces);
  Bursts.run = BurstRun{};
  const int screens = effectScreenCount();
  Bursts.run.screen = settings().bursts_random_screen && screens > 0 ? RandomInt(screens) : 0;
  const Buffer* b = screen();
  const int columns = b ? b->columns : 0, rows = b ? b->rows : 0;
  if (settings().bursts_random_position) {
    Bursts.run.centreColumn = RandomInt(columns);
    Bursts.run.centreRow = RandomInt(rows);
  } else {
    Bursts.run.centreColumn = columns / 2;
    Bursts.run.centreRow = rows / 2;
  }
}

// The heads of the glowing streams shown on the burst's screen, at most 20.
void collectHeads(const Buffer& b) {
  for (const Tracer& t : Engine.tracers) {
    if (Bursts.run.traceCount >= kBurstTraces) break;
    if (!t.active || !t.glowing || t.buffer != Bursts.run.screen || !t.cells) continue;
    if (t.head < 0 || t.head >= b.rows || t.head >= Engine.cellRows) continue;
    if (t.column < 0 || t.column >= b.columns) continue;
    const TraceCell& cell = t.cells[t.head];
    if (!cell.visible) continue;
    Bursts.traces[Bursts.run.traceCount++] = BurstTrace{t.column, t.head, cell.glyph};
  }
}

void freeMaps() {
  std::free(Bursts.ages);
  std::free(Bursts.snapshot);
  Bursts.ages = nullptr;
  Bursts.snapshot = nullptr;
  Bursts.capacity = 0;
}

void buildPaths() {
  const double r = settings().accent_color_r, g = settings().accent_color_g, b = settings().accent_color_b;
  buildRingGlowPaths(Bursts.risePath, Bursts.fadePath, r, g, b);
}

int32_t advance(int units) {
  if (units < 0) units = 0;
  Bursts.run.clock = int32_t(uint32_t(Bursts.run.clock) + uint32_t(units));
  if (Bursts.run.clock < 0) Bursts.run.clock = INT32_MAX;  // a run this long only needs to end
  return units;
}

}  // namespace

float* burstAge(int column, int row) {
  const Buffer* b = screen();
  if (!b || !Bursts.ages || column < 0 || row < 0 || column >= b->columns || row >= b->rows) return nullptr;
  return Bursts.ages + index(*b, column, row);
}

const BurstSnapshot* burstFrozen(int column, int row) {
  const Buffer* b = screen();
  if (!b || !Bursts.snapshot || column < 0 || row < 0 || column >= b->columns || row >= b->rows)
    return nullptr;
  return Bursts.snapshot + index(*b, column, row);
}

int InitBurstsModule() {
  freeMaps();
  registerEffect(startMovementBurst, stepMovementBurst);
  registerEffect(startMovementBurst, stepStillBurst);
  registerEffect(startTraceBurst, stepStillBurst);
  int columns, rows;
  largestGrid(columns, rows);
  const size_t cells = size_t(columns) * size_t(rows);
  Bursts.ages = static_cast<float*>(effectCalloc(cells ? cells : 1, sizeof(float)));
  Bursts.snapshot = static_cast<BurstSnapshot*>(effectCalloc(cells ? cells : 1, sizeof(BurstSnapshot)));
  if (!Bursts.ages || !Bursts.snapshot)
    sys::fatal(sys::FatalSite::kBurstsMemory);
  Bursts.capacity = cells;
  buildPaths();
  return 0;
}

void shutdownBurstsModule() {
  freeMaps();
  Bursts.risePath.resize(0);
  Bursts.fadePath.resize(0);
}

int startMovementBurst(int) {
  commonStart();
  return 0;
}

int startTraceBurst(int) {
  commonStart();
  const Buffer* b = screen();
  if (!b) return 0;
  collectHeads(*b);
  if (Bursts.run.traceCount > 0) {
    const BurstTrace& t = Bursts.traces[RandomInt(Bursts.run.traceCount)];
    Bursts.run.centreColumn = t.column;
    Bursts.run.centreRow = t.row;
  }
  return 0;
}

int stepMovementBurst(int units) {
  const int dt = advance(units);
  Buffer* b = screen();
  if (!b) return 1;
  const bool outgrown = growRing(*b, Bursts.run.clock, dt);
  const bool tinted = ageCells(*b, dt);
  // Ends once the ring has left the screen and the last covered cell has faded: a ring
  // that has not reached any cell yet (a long length on a small screen) is still to come.
  return Bursts.run.clock > 2000 && !tinted && outgrown ? 1 : 0;
}

int stepStillBurst(int units) {
  const int dt = advance(units);
  Buffer* b = screen();
  if (!b) return 1;
  if (Bursts.run.clock <= kBurstFreeze) {
    if (!Bursts.run.frozen) {
      // A catch-up slice composes no code: wait for a frame that shows some to freeze it.
      if (!anyCode(*b)) return 0;
      takeSnapshot(*b);
      Bursts.run.frozen = 1;
      return 0;
    }
    showFrozen(*b);
    return 0;
  }
  const bool outgrown = growRing(*b, Bursts.run.clock - kBurstFreeze, dt);
  release(*b);
  const bool tinted = ageCells(*b, dt);
  return Bursts.run.clock > kStillEnd && !tinted && outgrown ? 1 : 0;
}
