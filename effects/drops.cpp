#include "effects/drops.h"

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

DropsState Drops;

namespace {


// Drops per series as the setup window's slider bounds it.
int32_t dropsNumber() { return bounded(&ConfigRecord::drops_number); }

Buffer* screen(const Drop& d) {
  Buffer* b = effectScreen(d.screen, size_t(-1));
  return b && b->rows <= Drops.patternRows ? b : nullptr;
}

// The drop's column pattern: runs of the code's density alternating with runs of the
// sparse one, a run ending on average every rows / 4 rows. The run in progress carries on
// into the next drop of the series, so a drop may begin sparse, as a stream would.
void fillPattern(Drop& d, int rows, bool& dense) {
  const int32_t positive = settings().positive_density, negative = settings().negative_density;
  for (int i = 0; i < rows; ++i) {
    const int change = RandomInt(rows / 4);
    d.pattern[i] = RandomInt(100) < (dense ? positive : negative) ? RandomInt(texname::kGlyphsPerSet) : -1;
    if (change == 0) dense = !dense;
  }
}

void drawDrop(const Drop& d) {
  Buffer* b = screen(d);
  if (!b) return;
  const int blurred = settings().char_blur_level != 0 ? 1 : 0;
  for (int i = 0; i < b->rows; ++i) {
    const int32_t g = d.pattern[i];
    if (g < 0) continue;
    const double t = double(d.position) - double(i) / b->rows;
    // Outside its paths' spans a row would only get black layers.
    if (t > 0 && t < 2) {
      const PathValue glow = Drops.glowPath.evaluate(t);
      b->pushLayer(d.column, i, glyphName(kPlainSet, g), float(glow.a), float(glow.b),
                   float(glow.c), blurred);
    }
    if (t > 1.5 && t < 3) {
      const PathValue flare = Drops.flarePath.evaluate(t);
      b->pushLayer(d.column, i, glyphName(kEraserSet, g), float(flare.a), float(flare.b),
                   float(flare.c), 1);
    }
  }
}

void freePatterns() {
  for (Drop& d : Drops.drops) std::free(d.pattern);
  std::memset(Drops.drops, 0, sizeof Drops.drops);
  Drops.slotCount = Drops.current = 0;
  Drops.patternRows = 0;
}

void buildPaths() {
  const double r = settings().accent_color_r, g = settings().accent_color_g, b = settings().accent_color_b;
  Drops.glowPath.resize(0);
  Drops.glowPath.addKey(0, 0, 0, 0);
  Drops.glowPath.addKey(1.0, r, g, b);
  Drops.glowPath.addKey(1.5, r, g, b);
  Drops.glowPath.addKey(2.0, 0, 0, 0);
  Drops.flarePath.resize(0);
  Drops.flarePath.addKey(1.5, 0, 0, 0);
  Drops.flarePath.addKey(2.0, r, g, b);
  Drops.flarePath.addKey(3.0, 0, 0, 0);
}

}  // namespace

int InitDropsModule() {
  registerEffect(startDrops, stepDrops);
  freePatterns();
  int columns, rows;
  largestGrid(columns, rows);
  for (Drop& d : Drops.drops) {
    d.pattern = static_cast<int32_t*>(effectCalloc(rows > 0 ? size_t(rows) : 1, sizeof(int32_t)));
    if (!d.pattern)
      sys::fatal(sys::FatalSite::kDropsMemory);
  }
  Drops.patternRows = rows;
  buildPaths();
  return 0;
}

void shutdownDropsModule() {
  freePatterns();
  Drops.glowPath.resize(0);
  Drops.flarePath.resize(0);
}

int startDrops(int) {
  const int32_t number = dropsNumber();
  // A series has at least one drop: the slider's lowest setting means one, not none.
  int32_t wanted = number / 2 + RandomInt(number);
  if (wanted < 1) wanted = 1;
  const int screens = effectScreenCount();
  int32_t made = 0, walked = 0;
  bool dense = true;  // for the whole series
  for (int i = 0; i < kDropSlots && made < wanted && screens > 0; ++i) {
    Drop& d = Drops.drops[i];
    d.active = 0;
    d.position = 0;
    walked = i + 1;
    if (RandomInt(6) == 0) continue;  // a pause
    d.screen = RandomInt(screens);
    const Buffer* b = screen(d);
    if (!b) continue;
    d.column = RandomInt(b->columns);
    fillPattern(d, b->rows, dense);
    d.active = 1;
    ++made;
  }
  Drops.slotCount = walked;
  Drops.current = 0;
  return 0;
}

int stepDrops(int units) {
  if (units < 0) units = 0;
  if (Drops.current >= Drops.slotCount) return 1;
  Drop& d = Drops.drops[Drops.current];
  if (d.active) drawDrop(d);
  d.position += float(units) * 0.001f;
  if (d.position > kDropSpan) Drops.current++;
  return Drops.current >= Drops.slotCount ? 1 : 0;
}
