#include "effects/bursts.h"

#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"
#include "sys/fatal.h"

BurstState Burst;
BurstTrace BurstTraces[kBurstTraces];
aPath BurstRisePath;
aPath BurstFadePath;

namespace {

// The still bursts light the code back up over this many units after the freeze before
// they may end.
constexpr int32_t kStillEnd = 16000;

float* Ages;
BurstSnapshot* Snapshot;
size_t Capacity;  // cells in each map

// The settings as the setup window's sliders bound them; a damaged stored value gives the
// nearest one the window could have set.
int32_t clampSetting(int32_t v, int32_t low, int32_t high) {
  return v < low ? low : v > high ? high : v;
}
int32_t ringWidth() { return clampSetting(Config.bursts_width, 1, 32); }
int32_t ringLength() { return clampSetting(Config.bursts_length, 2000, 27500); }
// How long a covered cell glows, in row steps beyond its first two.
float glowSpan() { return float(ringWidth()) * float(ringLength()) / 32000.0f; }

Buffer* screen() { return EffectScreen(Burst.screen, Capacity); }

size_t index(const Buffer& b, int x, int y) { return size_t(y) * size_t(b.columns) + size_t(x); }

void markSpan(const Buffer& b, int y, int64_t from, int64_t to, float age) {
  if (from < 0) from = 0;
  if (to > b.columns) to = b.columns;
  float* row = Ages + index(b, 0, y);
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
  const int64_t y0 = Burst.centreRow - hy, y1 = Burst.centreRow + hy;
  const int64_t x0 = Burst.centreColumn - hx, x1 = Burst.centreColumn + hx;
  // The rectangle of the previous step.
  const int64_t px0 = Burst.centreColumn - Burst.lastHalfWidth;
  const int64_t px1 = Burst.centreColumn + Burst.lastHalfWidth;
  const int64_t py0 = Burst.centreRow - Burst.lastHalfHeight;
  const int64_t py1 = Burst.centreRow + Burst.lastHalfHeight;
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
    Burst.lastHalfWidth = int32_t(hx > INT32_MAX ? INT32_MAX : hx);
    Burst.lastHalfHeight = int32_t(hy > INT32_MAX ? INT32_MAX : hy);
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
  const PathValue p = a >= span + 1 ? BurstFadePath.evaluate(a - span - 1) : BurstRisePath.evaluate(a);
  float f = 6.0f * brightness(*c);
  if (f > 1) f = 1;
  const Layer& first = c->layers[0];
  uint16_t name = first.name;
  int kind = first.kind;
  const int j = GlyphIn(kPlainSet, name);
  if (j >= 0) {
    name = GlyphName(kGlowSet, j);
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
    float* row = Ages + index(b, 0, y);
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
      BurstSnapshot& s = Snapshot[index(b, x, y)];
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
  const BurstSnapshot& s = Snapshot[index(b, x, y)];
  // Empty cells stay empty: a black layer would only cost the renderer a skipped quad.
  if (s.name == 0) return;
  b.pushLayer(x, y, uint16_t(s.name), s.red * level, s.green * level, s.blue * level, s.kind);
}

// The lit heads of a Trace Code burst; once the ring runs, each fades as it reaches it.
void pushHeads(Buffer& b, float baseLevel, float glowLevel, bool fadeByRing) {
  const int blurred = Config.char_blur_level != 0 ? 1 : 0;
  const float glow = Config.glow_intensity;
  for (int i = 0; i < Burst.traceCount; ++i) {
    const BurstTrace& t = BurstTraces[i];
    if (!b.at(t.column, t.row)) continue;
    float base = baseLevel, accent = glowLevel;
    if (fadeByRing) {  // release: each head fades as the ring reaches it
      const float a = Ages[index(b, t.column, t.row)];
      if (a > 1) continue;
      base *= 1 - a;
      accent *= 1 - a;
    }
    b.pushLayer(t.column, t.row, GlyphName(kPlainSet, t.glyph), Config.base_color_r * base,
                Config.base_color_g * base, Config.base_color_b * base, blurred);
    b.pushLayer(t.column, t.row, GlyphName(kGlowSet, t.glyph), Config.accent_color_r * accent * glow,
                Config.accent_color_g * accent * glow, Config.accent_color_b * accent * glow, 1);
  }
}

// The frozen picture, dimming to a fifth over the first row step, with the lit heads.
void showFrozen(Buffer& b) {
  b.clearAll();
  const float level = Burst.clock <= 1000 ? 1.0f - float(Burst.clock) * 0.0008f : 0.2f;
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.columns; ++x) pushFrozen(b, x, y, level);
  pushHeads(b, 2.0f * (1.2f - level), 1.0f, false);
}

// Behind the ring the live code comes back, from a fifth to full brightness over one row
// step; ahead of it the frozen picture stays.
void release(Buffer& b) {
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.columns; ++x) {
      const float a = Ages[index(b, x, y)];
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
  if (Ages) std::memset(Ages, 0, Capacity * sizeof(float));
  if (Snapshot) std::memset(Snapshot, 0, Capacity * sizeof(BurstSnapshot));
  std::memset(BurstTraces, 0, sizeof BurstTraces);
  std::memset(&Burst, 0, sizeof Burst);
  const int screens = EffectScreenCount();
  Burst.screen = Config.bursts_random_screen && screens > 0 ? RandomInt(screens) : 0;
  const Buffer* b = screen();
  const int columns = b ? b->columns : 0, rows = b ? b->rows : 0;
  if (Config.bursts_random_position) {
    Burst.centreColumn = RandomInt(columns);
    Burst.centreRow = RandomInt(rows);
  } else {
    Burst.centreColumn = columns / 2;
    Burst.centreRow = rows / 2;
  }
}

// The heads of the glowing streams shown on the burst's screen, at most 20.
void collectHeads(const Buffer& b) {
  for (const Tracer& t : Tracers) {
    if (Burst.traceCount >= kBurstTraces) break;
    if (!t.active || !t.glowing || t.buffer != Burst.screen || !t.cells) continue;
    if (t.head < 0 || t.head >= b.rows || t.head >= CellRows) continue;
    if (t.column < 0 || t.column >= b.columns) continue;
    const TraceCell& cell = t.cells[t.head];
    if (!cell.visible) continue;
    BurstTraces[Burst.traceCount++] = BurstTrace{t.column, t.head, cell.glyph};
  }
}

void freeMaps() {
  std::free(Ages);
  std::free(Snapshot);
  Ages = nullptr;
  Snapshot = nullptr;
  Capacity = 0;
}

void buildPaths() {
  const double r = Config.accent_color_r, g = Config.accent_color_g, b = Config.accent_color_b;
  BurstRisePath.resize(0);
  BurstRisePath.addKey(0, 0, 0, 0);
  BurstRisePath.addKey(0.9, r * 0.5, g * 0.5, b * 0.5);
  BurstRisePath.addKey(1.0, r, g, b);
  BurstFadePath.resize(0);
  BurstFadePath.addKey(0, r, g, b);
  BurstFadePath.addKey(1.0, 0, 0, 0);
}

int32_t advance(int units) {
  if (units < 0) units = 0;
  Burst.clock = int32_t(uint32_t(Burst.clock) + uint32_t(units));
  if (Burst.clock < 0) Burst.clock = INT32_MAX;  // a run this long only needs to end
  return units;
}

}  // namespace

float* BurstAge(int column, int row) {
  const Buffer* b = screen();
  if (!b || !Ages || column < 0 || row < 0 || column >= b->columns || row >= b->rows) return nullptr;
  return Ages + index(*b, column, row);
}

const BurstSnapshot* BurstFrozen(int column, int row) {
  const Buffer* b = screen();
  if (!b || !Snapshot || column < 0 || row < 0 || column >= b->columns || row >= b->rows)
    return nullptr;
  return Snapshot + index(*b, column, row);
}

int InitBurstsModule() {
  freeMaps();
  registerEffect(StartMovementBurst, StepMovementBurst);
  registerEffect(StartMovementBurst, StepStillBurst);
  registerEffect(StartTraceBurst, StepStillBurst);
  int columns, rows;
  LargestGrid(columns, rows);
  const size_t cells = size_t(columns) * size_t(rows);
  Ages = static_cast<float*>(EffectCalloc(cells ? cells : 1, sizeof(float)));
  Snapshot = static_cast<BurstSnapshot*>(EffectCalloc(cells ? cells : 1, sizeof(BurstSnapshot)));
  if (!Ages || !Snapshot)
    sys::fatal(sys::FatalSite::kBurstsMemory);
  Capacity = cells;
  buildPaths();
  return 0;
}

void ShutdownBurstsModule() {
  freeMaps();
  BurstRisePath.resize(0);
  BurstFadePath.resize(0);
}

int StartMovementBurst(int) {
  commonStart();
  return 0;
}

int StartTraceBurst(int) {
  commonStart();
  const Buffer* b = screen();
  if (!b) return 0;
  collectHeads(*b);
  if (Burst.traceCount > 0) {
    const BurstTrace& t = BurstTraces[RandomInt(Burst.traceCount)];
    Burst.centreColumn = t.column;
    Burst.centreRow = t.row;
  }
  return 0;
}

int StepMovementBurst(int units) {
  const int dt = advance(units);
  Buffer* b = screen();
  if (!b) return 1;
  const bool outgrown = growRing(*b, Burst.clock, dt);
  const bool tinted = ageCells(*b, dt);
  // Ends once the ring has left the screen and the last covered cell has faded: a ring
  // that has not reached any cell yet (a long length on a small screen) is still to come.
  return Burst.clock > 2000 && !tinted && outgrown ? 1 : 0;
}

int StepStillBurst(int units) {
  const int dt = advance(units);
  Buffer* b = screen();
  if (!b) return 1;
  if (Burst.clock <= kBurstFreeze) {
    if (!Burst.frozen) {
      // A catch-up slice composes no code: wait for a frame that shows some to freeze it.
      if (!anyCode(*b)) return 0;
      takeSnapshot(*b);
      Burst.frozen = 1;
      return 0;
    }
    showFrozen(*b);
    return 0;
  }
  const bool outgrown = growRing(*b, Burst.clock - kBurstFreeze, dt);
  release(*b);
  const bool tinted = ageCells(*b, dt);
  return Burst.clock > kStillEnd && !tinted && outgrown ? 1 : 0;
}
