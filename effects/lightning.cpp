#include "effects/lightning.h"

#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "engine/random.h"
#include "render/buffer.h"
#include "render/texnames.h"
#include "settings/config.h"
#include "sys/fatal.h"

BoltFrame BoltFrames[kBoltFrames];
LightningState Lightning;
aPath LightningPath;

namespace {

// Branches grow from branches only this deep; deeper ones would add nothing visible.
constexpr int kMaxBranchDepth = 32;

int32_t Cap;
// Cells already in the frame being built, one byte per cell of the largest grid: a bolt
// that doubles back over itself keeps one cell there.
uint8_t* Taken;
size_t TakenSize;

// Units per frame as the setup window's slider bounds it (500..3050).
int32_t framePeriod() {
  const int32_t v = Config.lightnings_speed;
  return v < 500 ? 500 : v > 3050 ? 3050 : v;
}

Buffer* screen() { return EffectScreen(Lightning.screen, TakenSize); }

struct Walk {
  BoltFrame* frame;
  int columns, rows;
  int side;  // +1 rightwards, -1 leftwards
};

bool onScreen(const Walk& w, int x, int y) { return x >= 0 && x < w.columns && y >= 0 && y < w.rows; }

// Adds a cell with a random glyph and kind, unless the frame is full or already has it.
void store(Walk& w, int x, int y) {
  const uint8_t glyph = uint8_t(RandomInt(texname::kGlyphsPerSet));
  const uint8_t kind = RandomInt(2) == 0 ? 0 : uint8_t(1 + RandomInt(2));
  if (w.frame->count >= Cap || !onScreen(w, x, y)) return;
  uint8_t& taken = Taken[size_t(y) * size_t(w.columns) + size_t(x)];
  if (taken) return;
  taken = 1;
  w.frame->cells[w.frame->count++] = BoltCell{x, y, glyph, kind};
}

// A side branch from (x, y): a walk of its own, steeper or flatter than the bolt.
void branch(Walk& w, int x, int y, int depth) {
  const bool steep = RandomInt(w.rows / 4) != 0;
  const bool wide = w.rows < w.columns;
  while (w.frame->count < Cap && onScreen(w, x, y)) {
    int nx = x, ny = y;
    if (wide == steep) {
      const int r = RandomInt(w.rows / w.columns + 3);
      if (r <= 1) nx += w.side;
      if (r != 1) ny += 1;
    } else {
      const int r = RandomInt(w.columns / w.rows + 3);
      if (r < 2) ny += 1;
      if (r != 1) nx += w.side;
    }
    if (RandomInt(2 * w.columns) == 0 && depth < kMaxBranchDepth) branch(w, nx, ny, depth + 1);
    store(w, nx, ny);
    if (RandomInt(2) == 0) {
      x = nx;
      y = ny;
    }
  }
}

// One frame's bolt from the start corner across the screen.
void walk(Walk& w) {
  int x = w.side > 0 ? 0 : w.columns - 1, y = 0;
  w.frame->count = 0;
  std::memset(Taken, 0, TakenSize);
  while (w.frame->count < Cap && x >= 0 && x < w.columns && y < w.rows) {
    int nx = x, ny = y;
    if (w.rows < w.columns) {
      const int r = RandomInt(w.columns / w.rows + 3);
      if (r < 2) ny += 1;
      if (r != 1) nx += w.side;
    } else {
      const int r = RandomInt(w.rows / w.columns + 3);
      if (r < 2) nx += w.side;
      if (r != 1) ny += 1;
    }
    if (RandomInt(2 * w.columns) == 0) branch(w, nx, ny, 1);
    store(w, nx, ny);
    if (RandomInt(2) == 0) {
      x = nx;
      y = ny;
    }
  }
}

// Frame to becomes a copy of frame from with only the cells whose row passes keep().
void copyRows(int to, int from, int low, int high) {
  BoltFrame& t = BoltFrames[to];
  const BoltFrame& f = BoltFrames[from];
  int n = 0;
  for (int i = 0; i < f.count; ++i)
    if (f.cells[i].row >= low && f.cells[i].row <= high) t.cells[n++] = f.cells[i];
  t.count = n;
}

// The code under a bolt cell in its glow glyphs, then the bolt's own glyph.
void drawCell(Buffer& b, BoltCell& c, const PathValue& p, int blurred) {
  Cell* cell = b.at(c.column, c.row);
  if (!cell) return;
  if (cell->active && cell->count > 0) {
    const int n = cell->count;
    for (int l = n > 4 ? n - 4 : 0; l < n; ++l) {
      const Layer layer = cell->layers[l];
      const uint16_t name = layer.name;
      // Letters of the incoming text have no glyph number: they are left as they are.
      if (!texname::isGlyph(name) || texname::setOf(name) > kGlowSet) continue;
      c.glyph = uint8_t(texname::glyphOf(name));
      const float k = float(layer.red + layer.green + layer.blue) / (3.0f * 255.0f);
      b.pushLayer(c.column, c.row, GlyphName(kGlowSet, c.glyph), float(p.a) * k,
                  float(p.b) * k, float(p.c) * k, 1);
    }
  }
  const float k = c.kind == 1 ? 0.8f : 1.2f;
  b.pushLayer(c.column, c.row, GlyphName(kPlainSet, c.glyph), float(p.a) * k, float(p.b) * k,
              float(p.c) * k, blurred);
}

void drawFrame(Buffer& b, int f, double t) {
  if (f < 0 || f >= kBoltFrames || f >= Lightning.frameCount) return;
  const PathValue p = LightningPath.evaluate(t);
  if (p.a <= 0 && p.b <= 0 && p.c <= 0) return;  // black layers would change nothing
  const int blurred = Config.char_blur_level != 0 ? 1 : 0;
  BoltFrame& frame = BoltFrames[f];
  for (int i = 0; i < frame.count; ++i)
    if (frame.cells[i].kind != 0) drawCell(b, frame.cells[i], p, blurred);
}

void freeCells() {
  for (BoltFrame& f : BoltFrames) std::free(f.cells);
  std::memset(BoltFrames, 0, sizeof BoltFrames);
  std::free(Taken);
  Taken = nullptr;
  TakenSize = 0;
  Cap = 0;
}

}  // namespace

int32_t BoltCap() { return Cap; }

int InitLightningModule() {
  registerEffect(StartLightning, StepLightning);
  LightningPath.resize(0);
  LightningPath.addKey(0, 0, 0, 0);
  LightningPath.addKey(1.0, Config.accent_color_r, Config.accent_color_g, Config.accent_color_b);
  LightningPath.addKey(2.0, 0, 0, 0);
  freeCells();
  int columns, rows;
  LargestGrid(columns, rows);
  // The grid setting's columns, but never fewer than the widest screen's.
  int64_t width = int32_t(Config.columns);
  if (width < columns) width = columns;
  if (width > 65536) width = 65536;
  Cap = int32_t(width * 8);
  for (BoltFrame& f : BoltFrames) {
    f.cells = static_cast<BoltCell*>(EffectCalloc(size_t(Cap), sizeof(BoltCell)));
    if (!f.cells)
      sys::fatal(sys::FatalSite::kLightningMemory);
  }
  const size_t cells = size_t(columns) * size_t(rows);
  Taken = static_cast<uint8_t*>(EffectCalloc(cells ? cells : 1, 1));
  if (!Taken)
    sys::fatal(sys::FatalSite::kLightningMemory);
  TakenSize = cells;
  return 0;
}

void ShutdownLightningModule() {
  freeCells();
  LightningPath.resize(0);
}

int StartLightning(int) {
  std::memset(&Lightning, 0, sizeof Lightning);
  for (BoltFrame& f : BoltFrames) f.count = 0;
  const int screens = EffectScreenCount();
  Lightning.screen = RandomInt(screens);
  Lightning.frameCount = 16 + RandomInt(32);
  Lightning.leftward = RandomInt(20) >= 10;
  const Buffer* b = screen();
  if (!b || Cap == 0) return 0;
  Walk w{nullptr, b->columns, b->rows, Lightning.leftward ? -1 : 1};
  for (int i = 0; i < Lightning.frameCount; ++i) {
    w.frame = &BoltFrames[i];
    walk(w);
  }
  const int last = Lightning.frameCount - 1, rows = b->rows;
  copyRows(0, 2, 0, rows / 3);
  copyRows(1, 2, 0, 2 * rows / 3);
  copyRows(last - 1, last - 2, rows / 3, rows);
  copyRows(last, last - 2, 2 * rows / 3, rows);
  return 0;
}

int StepLightning(int units) {
  if (units < 0) units = 0;
  const int64_t clock = int64_t(Lightning.clock) + units;
  Lightning.clock = int32_t(clock > INT32_MAX ? INT32_MAX : clock);
  const int32_t period = framePeriod();
  const int32_t f = Lightning.clock / period;
  const double phase = double(Lightning.clock % period) / period;
  Lightning.currentFrame = f;
  if (Buffer* b = screen()) {
    if (f >= 1) drawFrame(*b, f - 1, 1 + phase);
    if (f < Lightning.frameCount) drawFrame(*b, f, phase);
  }
  return f > Lightning.frameCount ? 1 : 0;
}
