/*
 * Runs the deja vu effect. Horizontal bars appear on each screen in the base or accent colour,
 * fade up, hold and fade out. They draw over the glyphs they cover and fill empty cells from a
 * random glyph pattern. startDejaVu fixes the bar budget and the look for one run. stepDejaVu
 * advances a clock, generates bars on ticks counted in row crossings, retires expired bars, can
 * rewrite the tracers' code under a bar at half its life, and draws every active bar. Each bar
 * slot owns one pattern map, which InitDejaVuModule allocates and which it must do before any run.
 */
#include "effects/dejavu.h"

#include <cstdlib>
#include <cstring>

#include "effects/registry.h"
#include "engine/hooks.h"
#include "engine/eval.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/view.h"
#include "sys/fatal.h"

DejaVuState DejaVu;

namespace {


// Bar lifetime in units; a damaged negative setting gives bars that end at once.
int32_t barLength() {
  const int32_t length = settings().dejavu_length;
  return length < 0 ? 0 : length;
}

int screenCount() {
  int n = MonitorCount;
  if (n < 0) n = 0;
  if (n > kMaxOutputs) n = kMaxOutputs;
  // The count is also capped at kDejaVuScreens; screens past that cap get no bars.
  if (n > kDejaVuScreens) n = kDejaVuScreens;
  return n;
}

// The screen's buffer when its grid fits the patterns, else null.
Buffer* screenBuffer(int k) {
  if (k < 0 || k >= screenCount()) return nullptr;
  Buffer* b = Buffers[k];
  if (!b || b->columns <= 0 || b->rows <= 0) return nullptr;
  // A grid with more cells than each pattern holds gets no bars, so pattern indexing stays inside
  // the allocation.
  if (size_t(b->columns) * size_t(b->rows) > DejaVu.patternCapacity) return nullptr;
  return b;
}

// Pattern entry of pattern row r in column c; -1 outside the rows the pattern filled (a
// bar taller than a tiny screen).
int32_t patternAt(int slot, const Buffer& b, int r, int c) {
  if (r < 0 || r >= b.rows || c < 0 || c >= b.columns) return -1;
  return DejaVu.patterns[slot][size_t(r) * b.columns + c];
}

void fillPattern(int slot, const Buffer& b) {
  int32_t* p = DejaVu.patterns[slot];
  const int32_t positive = settings().positive_density;
  const int32_t negative = settings().negative_density;
  for (int c = 0; c < b.columns; ++c) {
    // One column in six stays entirely empty. Of the others, one in eight uses negative_density
    // instead of positive_density, the percentage chance that a cell gets a random glyph.
    if (RandomInt(6) == 0) {
      for (int r = 0; r < b.rows; ++r) p[size_t(r) * b.columns + c] = -1;
      continue;
    }
    const int32_t density = RandomInt(8) == 0 ? negative : positive;
    for (int r = 0; r < b.rows; ++r)
      p[size_t(r) * b.columns + c] = RandomInt(100) < density ? RandomInt(kGlyphCount) : -1;
  }
}

bool rowsTaken(int screen, int top, int bottom) {
  for (const DejaVuSlot& s : DejaVu.run.slots)
    if (s.active && s.screen == screen && top <= s.bottom && bottom >= s.top) return true;
  return false;
}

void generate(int k) {
  // Each screen waits out its start delay one tick at a time before it gets any bars.
  if (DejaVu.run.screenDelay[k] != 0) {
    DejaVu.run.screenDelay[k]--;
    return;
  }
  // n is both the number of bars asked for and the divisor of their height; n = 0 (one draw in
  // eight outside sparse mode) gives no bars this tick.
  int n = RandomInt(8);
  if (DejaVu.run.sparse) n = 1 + RandomInt(2);
  if (DejaVu.run.barsLeft <= 0 || n <= 0) return;
  Buffer* b = screenBuffer(k);
  if (!b) return;
  const int32_t length = barLength();
  int remaining = n;
  // Both s and remaining move with every free slot tried, so fewer than n slots may be filled;
  // slots that are already active are skipped without counting.
  for (int s = 0; s < kDejaVuSlots && s < remaining; ++s) {
    DejaVuSlot& slot = DejaVu.run.slots[s];
    if (slot.active) continue;
    slot.screen = k;
    slot.timeLeft = length;
    // Bars share three quarters of the screen: 48 rows and n = 2 give 18 minus 0 to 3, at least 4.
    // Sparse mode halves a lone bar and takes two thirds for each of two.
    int h = (b->rows * 3 / 4) / n - RandomInt(4);
    if (h < 4) h = 4;
    if (DejaVu.run.sparse) {
      if (n == 1) h >>= 1;
      else if (n == 2) h = 2 * h / 3;
    }
    // Up to 32 random centres are tried, and a bar may reach past the top or bottom edge. If every
    // try overlaps another bar on the screen, the slot stays inactive.
    for (int attempt = 0; attempt < 32; ++attempt) {
      const int c = RandomInt(b->rows);
      // Both ends are inclusive, so the bar spans 2 * (h / 2) + 1 rows.
      const int top = c - h / 2, bottom = c + h / 2;
      if (rowsTaken(k, top, bottom)) continue;
      slot.top = top;
      slot.bottom = bottom;
      slot.rewritten = 0;
      slot.active = 1;
      fillPattern(s, *b);
      break;
    }
    --remaining;
  }
}

// Writes the bar's pattern into the code cells of the tracers of its screen.
void rewrite(int s) {
  const DejaVuSlot& slot = DejaVu.run.slots[s];
  Buffer* b = screenBuffer(slot.screen);
  if (!b) return;
  int from = slot.top < 0 ? 0 : slot.top;
  int to = slot.bottom;
  if (to > b->rows - 1) to = b->rows - 1;
  // Clipped to both the buffer and the tracers' cell rows.
  if (to > Engine.cellRows - 1) to = Engine.cellRows - 1;
  for (Tracer& t : Engine.tracers) {
    if (!t.active || t.buffer != slot.screen || !t.cells) continue;
    if (t.column < 0 || t.column >= b->columns) continue;
    for (int r = from; r <= to; ++r) {
      // The screen row's own pattern row, not the one the bar shows there (that counts
      // from the bar's top): the code left behind is fresh code, not a copy of the flash.
      // This is why a pattern fills every row of the screen.
      const int32_t p = patternAt(s, *b, r, t.column);
      TraceCell& cell = t.cells[r];
      // Rotating cells keep their glyph. A plain cell takes the pattern's glyph, or is hidden
      // where the pattern is empty.
      if (cell.rotator != kPlain) continue;
      if (p >= 0) {
        cell.glyph = uint8_t(p);
        cell.visible = 1;
      } else if (cell.visible) {
        cell.visible = 0;
      }
    }
  }
}

void buildPlainGlyphTable() {
  std::memset(DejaVu.plainGlyphOf, -1, sizeof DejaVu.plainGlyphOf);
  // Filled from the last index down, so when a name occurs twice in set 0 the lower index wins.
  for (int g = kGlyphCount - 1; g >= 0; --g) DejaVu.plainGlyphOf[Hooks.glyphSets[0][g]] = int8_t(g);
}

void draw(int s) {
  const DejaVuSlot& slot = DejaVu.run.slots[s];
  Buffer* b = screenBuffer(slot.screen);
  if (!b || slot.top > slot.bottom) return;
  const int32_t length = barLength();
  // Evaluated in thousandths of the elapsed units, matching the keys buildPath sets.
  const PathValue base = (DejaVu.run.useAccent ? DejaVu.accentPath : DejaVu.basePath)
                             .evaluate((double(length) - slot.timeLeft) * 0.001);
  const int first = slot.top < 0 ? 0 : slot.top;
  const int last = slot.bottom >= b->rows ? b->rows - 1 : slot.bottom;
  for (int i = first; i <= last; ++i) {
    // Only the bar's own first and last rows get half strength; an edge clipped off the screen
    // leaves no half-strength row on that side.
    const float edge = (i == slot.top || i == slot.bottom) ? 0.5f : 1.0f;
    for (int c = 0; c < b->columns; ++c) {
      Cell* cell = b->at(c, i);
      double r = base.a, g = base.b, bl = base.c;
      if (cell->active && cell->count >= 1) {
        double sum = 0;
        for (int l = 0; l < cell->count; ++l) {
          const Layer& y = cell->layers[l];
          sum += (double(y.red) + y.green + y.blue) / 255.0;
        }
        // Twice the layers' mean brightness, capped at 1: one layer of (255, 0, 0) gives 6 * 1 / 3
        // = 2, so 1.
        double f = 6.0 * sum / (3.0 * cell->count);
        if (f > 1) f = 1;
        if (DejaVu.run.solid && !DejaVu.run.useAccent) f *= 0.25;
        f *= edge;
        // The bottom layer's glyph is drawn from set 3 when it is a plain glyph, and as itself
        // otherwise.
        uint16_t name = cell->layers[0].name;
        const int j = DejaVu.plainGlyphOf[name];
        if (j >= 0) name = Hooks.glyphSets[3][j];
        b->pushLayer(c, i, name, float(r * f), float(g * f), float(bl * f), 1);
      } else {
        // Empty cells show the pattern at one eighth strength, or at full strength when the bar is
        // solid.
        double f = DejaVu.run.solid ? 1.0 : 0.125;
        f *= edge;
        const int32_t p = patternAt(s, *b, i - slot.top, c);  // from the bar's top
        if (p >= 0)
          b->pushLayer(c, i, Hooks.glyphSets[2][p], float(r * f), float(g * f),
                       float(bl * f), 1);
      }
    }
  }
}

void freePatterns() {
  for (int32_t*& p : DejaVu.patterns) {
    std::free(p);
    p = nullptr;
  }
  DejaVu.patternCapacity = 0;
}

void buildPath(aPath& path, float r, float g, float b, int32_t length) {
  // Keys are black at 0, full colour from L * 0.000125 to L * 0.00075, and black again at L *
  // 0.001. With L = 4000 a bar rises over its first 500 units, holds until 3000 and has faded out
  // by 4000.
  path.resize(0);
  const double L = length;
  path.addKey(0, 0, 0, 0);
  path.addKey(L * 0.000125, r, g, b);
  path.addKey(L * 0.00075, r, g, b);
  path.addKey(L * 0.001, 0, 0, 0);
}

}  // namespace

int32_t* dejaVuPattern(int slot) {
  // Out-of-range slots give null.
  return slot >= 0 && slot < kDejaVuSlots ? DejaVu.patterns[slot] : nullptr;
}

int InitDejaVuModule() {
  freePatterns();
  int columns = 0, rows = 0;
  // The widest column count and the tallest row count are taken separately, possibly from
  // different screens, so every screen's grid fits each pattern.
  for (int k = 0; k < MonitorCount && k < kMaxOutputs; ++k) {
    if (!Buffers[k]) continue;
    if (Buffers[k]->columns > columns) columns = Buffers[k]->columns;
    if (Buffers[k]->rows > rows) rows = Buffers[k]->rows;
  }
  const size_t entries = size_t(columns) * size_t(rows);
  for (int32_t*& p : DejaVu.patterns) {
    // Each pattern gets at least one entry, so no pointer is null even on an empty grid.
    p = static_cast<int32_t*>(std::calloc(entries ? entries : 1, sizeof(int32_t)));
    if (!p)
      sys::fatal(sys::FatalSite::kDejaVuMemory);
  }
  DejaVu.patternCapacity = entries;
  buildPath(DejaVu.accentPath, settings().accent_color_r, settings().accent_color_g,
            settings().accent_color_b, barLength());
  buildPath(DejaVu.basePath, settings().base_color_r, settings().base_color_g, settings().base_color_b,
            barLength());
  registerEffect(startDejaVu, stepDejaVu);
  return 0;
}

void shutdownDejaVuModule() {
  freePatterns();
  DejaVu.accentPath.resize(0);
  DejaVu.basePath.resize(0);
}

int startDejaVu(int) {
  // Resetting run clears the slots, the clock and the delays; pace lives outside run and carries
  // over between runs.
  DejaVu.run = DejaVuRun{};
  const int screens = screenCount();
  // Screens without a usable grid get no bars, so they must not be waited for either.
  int usable = 0;
  for (int k = 0; k < screens; ++k) usable += screenBuffer(k) != nullptr;
  const int32_t bars = settings().dejavu_bars;
  // Budget per usable screen is bars / 2 plus 0 to bars - 1, so bars = 8 on two screens gives 8 to
  // 22.
  int64_t left = int64_t(usable) * (int64_t(bars / 2) + RandomInt(bars));
  if (left > INT32_MAX) left = INT32_MAX;
  if (left < INT32_MIN) left = INT32_MIN;
  DejaVu.run.barsLeft = int32_t(left);
  if (screens > 1)
    for (int k = 0; k < screens; ++k) DejaVu.run.screenDelay[k] = RandomInt(16);
  if (!settings().dejavu_randomize) {
    DejaVu.run.useAccent = !settings().dejavu_base_color;
    DejaVu.run.solid = settings().dejavu_solid != 0;
    DejaVu.run.sparse = settings().dejavu_sparse != 0;
  } else {
    // Each flag that is set becomes a coin toss; a clear flag gives accent colour, non-solid bars
    // and dense bars.
    DejaVu.run.useAccent = settings().dejavu_base_color ? RandomInt(2) : 1;
    DejaVu.run.solid = settings().dejavu_solid ? RandomInt(2) : 0;
    DejaVu.run.sparse = settings().dejavu_sparse ? RandomInt(2) : 0;
  }
  return 0;
}

int stepDejaVu(int units) {
  if (units < 0) units = 0;
  const int32_t length = barLength();

  // Generation ticks come every length / 2000 row crossings.
  const int32_t before = DejaVu.run.clock;
  DejaVu.run.clock = int32_t(uint32_t(before) + uint32_t(units));  // wraps, never overflows
  bool tick = false;
  // Only whether this step crossed a row boundary counts, not how many it crossed. With length
  // 4000, pace cycles 1, 2, so every second crossing ticks; a length under 2000 ticks on every
  // crossing.
  if (before / kUnitsPerRow != DejaVu.run.clock / kUnitsPerRow) {
    if (DejaVu.pace < length / 2000) {
      DejaVu.pace++;
    } else {
      DejaVu.pace = 1;
      tick = true;
    }
  }
  const int screens = screenCount();
  if (tick)
    for (int k = 0; k < screens; ++k) generate(k);

  for (int s = 0; s < kDejaVuSlots; ++s) {
    DejaVuSlot& slot = DejaVu.run.slots[s];
    if (!slot.active) continue;
    slot.timeLeft -= units;
    if (slot.timeLeft <= 0) {
      slot.active = 0;
      // Each expired bar spends one unit of the budget; at zero the loop stops, and later slots
      // are not aged this step.
      DejaVu.run.barsLeft--;
      if (DejaVu.run.barsLeft <= 0) break;
      continue;
    }
    // The rewrite happens once, on the first tick step at or after half the bar's life.
    if (settings().dejavu_rewrite && slot.timeLeft <= length / 2 && !slot.rewritten && tick) {
      DejaVu.run.slots[s].rewritten = 1;
      rewrite(s);
    }
  }

  bool anyActive = false;
  for (const DejaVuSlot& slot : DejaVu.run.slots) anyActive = anyActive || slot.active;
  if (anyActive) {
    // The glyph table is rebuilt on every step that draws.
    buildPlainGlyphTable();
    for (int s = 0; s < kDejaVuSlots; ++s)
      if (DejaVu.run.slots[s].active) draw(s);
  }
  // Also ends a run that never had a bar to wait for (no screens, or too few bars set).
  return DejaVu.run.barsLeft <= 0 && !anyActive ? 1 : 0;
}
