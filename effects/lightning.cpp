/*
 * Builds a whole lightning when it starts and only draws it at each step. Init gives every frame a
 * cell array of the cap's size and sets up a taken map for the largest grid. startLightning picks
 * a screen, a frame count and a side, then lets walk lay a fresh bolt into each frame and rebuilds
 * the first two and last two frames from row bands. stepLightning turns its clock into a frame and
 * a phase, so one frame fades while the next rises.
 */
#include "effects/lightning.h"

#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "effects/state.h"
#include "engine/random.h"
#include "render/buffer.h"
#include "render/texnames.h"
#include "settings/view.h"
#include "sys/fatal.h"


namespace {

// Branches grow from branches only this deep; deeper ones would add nothing visible.
constexpr int kMaxBranchDepth = 32;

// Units per frame as the setup window's slider bounds it.
int32_t framePeriod() { return bounded(&ConfigRecord::lightnings_speed); }

Buffer* screen() { return effectScreen(Effects.lightning.run.screen, Effects.lightning.takenSize); }

struct Walk {
  BoltFrame* frame;
  int columns, rows;
  int side;  // +1 rightwards, -1 leftwards
};

bool onScreen(const Walk& w, int x, int y) { return x >= 0 && x < w.columns && y >= 0 && y < w.rows; }

// Adds a cell with a random glyph and kind, unless the frame is full or already has it.
void store(Walk& w, int x, int y) {
  // Glyph and kind are drawn before the checks. Kind is 0 half the time, else 1 or 2; kind-0 cells
  // still claim their cell but are never drawn.
  const uint8_t glyph = uint8_t(RandomInt(texname::kGlyphsPerSet));
  const uint8_t kind = RandomInt(2) == 0 ? 0 : uint8_t(1 + RandomInt(2));
  if (w.frame->count >= Effects.lightning.cap || !onScreen(w, x, y)) return;
  // Indexed with this screen's columns; walk clears the map for each frame.
  uint8_t& taken = Effects.lightning.taken[size_t(y) * size_t(w.columns) + size_t(x)];
  if (taken) return;
  taken = 1;
  w.frame->cells[w.frame->count++] = BoltCell{x, y, glyph, kind};
}

// A side branch from (x, y): a walk of its own, steeper or flatter than the bolt.
void branch(Walk& w, int x, int y, int depth) {
  // A steep branch on a wide screen takes the first rule. Example, 80x25: r is 0..2, giving
  // diagonal, sideways or down with equal chance, while the main bolt there (r 0..5) moves
  // sideways alone four times in six.
  const bool steep = RandomInt(w.rows / 4) != 0;
  const bool wide = w.rows < w.columns;
  while (w.frame->count < Effects.lightning.cap && onScreen(w, x, y)) {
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
    // A nested branch comes about once per 2 x columns steps; the depth limit bounds the
    // recursion.
    if (RandomInt(2 * w.columns) == 0 && depth < kMaxBranchDepth) branch(w, nx, ny, depth + 1);
    store(w, nx, ny);
    // The step is kept only half the time, so the next step leaves from the same cell again and
    // the bolt thickens; taken keeps out the repeats. Each rule moves at least one way, so the
    // loop ends off screen or at the cap.
    if (RandomInt(2) == 0) {
      x = nx;
      y = ny;
    }
  }
}

// One frame's bolt from the start corner across the screen.
void walk(Walk& w) {
  // Top-left corner for a rightward bolt, top-right for a leftward one.
  int x = w.side > 0 ? 0 : w.columns - 1, y = 0;
  w.frame->count = 0;
  std::memset(Effects.lightning.taken, 0, Effects.lightning.takenSize);
  while (w.frame->count < Effects.lightning.cap && x >= 0 && x < w.columns && y < w.rows) {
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
  BoltFrame& t = Effects.lightning.frames[to];
  const BoltFrame& f = Effects.lightning.frames[from];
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
      // The bolt cell takes the glyph of the code under it and keeps it in the frame, so later
      // draws of this frame show that glyph.
      c.glyph = uint8_t(texname::glyphOf(name));
      // Glow scaled by the layer's mean brightness: a layer of 255, 128, 0 gives k = 383 / 765,
      // about 0.5.
      const float k = float(layer.red + layer.green + layer.blue) / (3.0f * 255.0f);
      b.pushLayer(c.column, c.row, glyphName(kGlowSet, c.glyph), float(p.a) * k,
                  float(p.b) * k, float(p.c) * k, 1);
    }
  }
  // Dim cells get 0.8 of the path colour, bright ones 1.2.
  const float k = c.kind == 1 ? 0.8f : 1.2f;
  b.pushLayer(c.column, c.row, glyphName(kPlainSet, c.glyph), float(p.a) * k, float(p.b) * k,
              float(p.c) * k, blurred);
}

void drawFrame(Buffer& b, int f, double t) {
  if (f < 0 || f >= kBoltFrames || f >= Effects.lightning.run.frameCount) return;
  const PathValue p = Effects.lightning.path.evaluate(t);
  if (p.a <= 0 && p.b <= 0 && p.c <= 0) return;  // black layers would change nothing
  const int blurred = settings().char_blur_level != 0 ? 1 : 0;
  BoltFrame& frame = Effects.lightning.frames[f];
  for (int i = 0; i < frame.count; ++i)
    if (frame.cells[i].kind != 0) drawCell(b, frame.cells[i], p, blurred);
}

void freeCells() {
  // The memset nulls the pointers and free of null does nothing, so a second call or a call before
  // any allocation frees nothing twice.
  for (BoltFrame& f : Effects.lightning.frames) std::free(f.cells);
  std::memset(Effects.lightning.frames, 0, sizeof Effects.lightning.frames);
  std::free(Effects.lightning.taken);
  Effects.lightning.taken = nullptr;
  Effects.lightning.takenSize = 0;
  Effects.lightning.cap = 0;
}

}  // namespace

int32_t boltCap() { return Effects.lightning.cap; }

int InitLightningModule() {
  registerEffect(startLightning, stepLightning);
  buildFlashPath(Effects.lightning.path, settings().accent_color_r, settings().accent_color_g,
                 settings().accent_color_b);
  freeCells();
  int columns, rows;
  largestGrid(columns, rows);
  // The grid setting's columns, but never fewer than the widest screen's.
  int64_t width = int32_t(settings().columns);
  if (width < columns) width = columns;
  if (width > 65536) width = 65536;
  // Example: columns set to 100 and a widest screen of 120 give 960 cells per frame; the clamp
  // stops it at 524288.
  Effects.lightning.cap = int32_t(width * 8);
  for (BoltFrame& f : Effects.lightning.frames) {
    f.cells = static_cast<BoltCell*>(effectCalloc(size_t(Effects.lightning.cap), sizeof(BoltCell)));
    if (!f.cells)
      sys::fatal(sys::FatalSite::kLightningMemory);
  }
  const size_t cells = size_t(columns) * size_t(rows);
  Effects.lightning.taken = static_cast<uint8_t*>(effectCalloc(cells ? cells : 1, 1));
  if (!Effects.lightning.taken)
    sys::fatal(sys::FatalSite::kLightningMemory);
  Effects.lightning.takenSize = cells;
  return 0;
}

void shutdownLightningModule() {
  freeCells();
  Effects.lightning.path.resize(0);
}

int startLightning(int) {
  Effects.lightning.run = LightningRun{};
  // Cleared so that a run without a screen or a cap draws nothing, since the early return leaves
  // the frames empty.
  for (BoltFrame& f : Effects.lightning.frames) f.count = 0;
  const int screens = effectScreenCount();
  Effects.lightning.run.screen = RandomInt(screens);
  Effects.lightning.run.frameCount = 16 + RandomInt(32);
  Effects.lightning.run.leftward = RandomInt(20) >= 10;
  const Buffer* b = screen();
  if (!b || Effects.lightning.cap == 0) return 0;
  Walk w{nullptr, b->columns, b->rows, Effects.lightning.run.leftward ? -1 : 1};
  for (int i = 0; i < Effects.lightning.run.frameCount; ++i) {
    w.frame = &Effects.lightning.frames[i];
    walk(w);
  }
  const int last = Effects.lightning.run.frameCount - 1, rows = b->rows;
  // The first two and last two frames become bands of frames 2 and last - 2, both ends inclusive.
  // Example, 24 rows: frame 0 gets rows 0..8, frame 1 rows 0..16, the second-last rows 8..24, the
  // last rows 16..24.
  copyRows(0, 2, 0, rows / 3);
  copyRows(1, 2, 0, 2 * rows / 3);
  copyRows(last - 1, last - 2, rows / 3, rows);
  copyRows(last, last - 2, 2 * rows / 3, rows);
  return 0;
}

int stepLightning(int units) {
  if (units < 0) units = 0;
  const int64_t clock = int64_t(Effects.lightning.run.clock) + units;
  Effects.lightning.run.clock = int32_t(clock > INT32_MAX ? INT32_MAX : clock);
  const int32_t period = framePeriod();
  // Example: period 50 and clock 130 give f = 2 and phase 0.6; frame 1 is drawn at 1.6 on the path
  // and frame 2 at 0.6.
  const int32_t f = Effects.lightning.run.clock / period;
  const double phase = double(Effects.lightning.run.clock % period) / period;
  Effects.lightning.run.currentFrame = f;
  if (Buffer* b = screen()) {
    if (f >= 1) drawFrame(*b, f - 1, 1 + phase);
    if (f < Effects.lightning.run.frameCount) drawFrame(*b, f, phase);
  }
  // Ends only once f passes frameCount, so while f equals frameCount the last frame still fades.
  // Example: 16 frames end at f = 17.
  return f > Effects.lightning.run.frameCount ? 1 : 0;
}
