#include "effects/drops.h"

#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "render/texnames.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "engine/random.h"
#include "render/buffer.h"
#include "settings/config.h"
#include "sys/fatal.h"

Drop Drops[kDropSlots];
DropsState DropRun;
aPath DropGlowPath;
aPath DropFlarePath;

namespace {

int PatternRows;  // entries in each pattern

// Drops per series as the setup window's slider bounds it (1..256).
int32_t dropsNumber() {
  const int32_t n = Config.drops_number;
  return n < 1 ? 1 : n > 256 ? 256 : n;
}

Buffer* screen(const Drop& d) {
  Buffer* b = EffectScreen(d.screen, size_t(-1));
  return b && b->rows <= PatternRows ? b : nullptr;
}

// The drop's column pattern: runs of the code's density alternating with runs of the
// sparse one, a run ending on average every rows / 4 rows. The run in progress carries on
// into the next drop of the series, so a drop may begin sparse, as a stream would.
void fillPattern(Drop& d, int rows, bool& dense) {
  const int32_t positive = Config.positive_density, negative = Config.negative_density;
  for (int i = 0; i < rows; ++i) {
    const int change = RandomInt(rows / 4);
    d.pattern[i] = RandomInt(100) < (dense ? positive : negative) ? RandomInt(texname::kGlyphsPerSet) : -1;
    if (change == 0) dense = !dense;
  }
}

void drawDrop(const Drop& d) {
  Buffer* b = screen(d);
  if (!b) return;
  const int blurred = Config.char_blur_level != 0 ? 1 : 0;
  for (int i = 0; i < b->rows; ++i) {
    const int32_t g = d.pattern[i];
    if (g < 0) continue;
    const double t = double(d.position) - double(i) / b->rows;
    // Outside its paths' spans a row would only get black layers.
    if (t > 0 && t < 2) {
      const PathValue glow = DropGlowPath.evaluate(t);
      b->pushLayer(d.column, i, GlyphName(kPlainSet, g), float(glow.a), float(glow.b),
                   float(glow.c), blurred);
    }
    if (t > 1.5 && t < 3) {
      const PathValue flare = DropFlarePath.evaluate(t);
      b->pushLayer(d.column, i, GlyphName(kEraserSet, g), float(flare.a), float(flare.b),
                   float(flare.c), 1);
    }
  }
}

void freePatterns() {
  for (Drop& d : Drops) std::free(d.pattern);
  std::memset(Drops, 0, sizeof Drops);
  std::memset(&DropRun, 0, sizeof DropRun);
  PatternRows = 0;
}

void buildPaths() {
  const double r = Config.accent_color_r, g = Config.accent_color_g, b = Config.accent_color_b;
  DropGlowPath.resize(0);
  DropGlowPath.addKey(0, 0, 0, 0);
  DropGlowPath.addKey(1.0, r, g, b);
  DropGlowPath.addKey(1.5, r, g, b);
  DropGlowPath.addKey(2.0, 0, 0, 0);
  DropFlarePath.resize(0);
  DropFlarePath.addKey(1.5, 0, 0, 0);
  DropFlarePath.addKey(2.0, r, g, b);
  DropFlarePath.addKey(3.0, 0, 0, 0);
}

}  // namespace

int InitDropsModule() {
  registerEffect(StartDrops, StepDrops);
  freePatterns();
  int columns, rows;
  LargestGrid(columns, rows);
  for (Drop& d : Drops) {
    d.pattern = static_cast<int32_t*>(EffectCalloc(rows > 0 ? size_t(rows) : 1, sizeof(int32_t)));
    if (!d.pattern)
      sys::fatal(sys::FatalSite::kDropsMemory);
  }
  PatternRows = rows;
  buildPaths();
  return 0;
}

void ShutdownDropsModule() {
  freePatterns();
  DropGlowPath.resize(0);
  DropFlarePath.resize(0);
}

int StartDrops(int) {
  const int32_t number = dropsNumber();
  // A series has at least one drop: the slider's lowest setting means one, not none.
  int32_t wanted = number / 2 + RandomInt(number);
  if (wanted < 1) wanted = 1;
  const int screens = EffectScreenCount();
  int32_t made = 0, walked = 0;
  bool dense = true;  // for the whole series
  for (int i = 0; i < kDropSlots && made < wanted && screens > 0; ++i) {
    Drop& d = Drops[i];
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
  DropRun.slotCount = walked;
  DropRun.current = 0;
  return 0;
}

int StepDrops(int units) {
  if (units < 0) units = 0;
  if (DropRun.current >= DropRun.slotCount) return 1;
  Drop& d = Drops[DropRun.current];
  if (d.active) drawDrop(d);
  d.position += float(units) * 0.001f;
  if (d.position > kDropSpan) DropRun.current++;
  return DropRun.current >= DropRun.slotCount ? 1 : 0;
}
