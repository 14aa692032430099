// Lightnings (effect 6): a jagged bolt of glyphs crosses one screen from a top corner
// towards the other side, with side branches. It is a sequence of 16 to 47 frames, each a
// fresh random bolt, so it flickers: the first frames grow it from the top, the last ones
// withdraw it towards the bottom. Each frame glows up in the accent colour while the one
// before fades, and the code under the bolt is drawn again in its glow glyphs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/apath.h"

constexpr int kBoltFrames = 48;

struct BoltCell {
  int32_t column, row;
  uint8_t glyph;  // 0..54
  uint8_t kind;   // 0 not drawn, 1 dim, 2 bright
};

struct BoltFrame {
  int32_t count;
  BoltCell* cells;  // room for the cap (columns x 8)
};

// The running lightning, zeroed at every start.
struct LightningRun {
  int32_t clock;  // units since start
  int32_t currentFrame;
  int32_t screen;
  int32_t frameCount;  // 16..47
  uint8_t leftward;    // from the top-right corner towards the left
};

// Everything the lightnings keep.
struct LightningState {
  LightningRun run;
  BoltFrame frames[kBoltFrames];
  aPath path;
  int32_t cap;  // cells one frame may hold: columns x 8 of the widest output
  // Cells already in the frame being built, one byte per cell of the largest grid: a bolt
  // that doubles back over itself keeps one cell there.
  uint8_t* taken;
  size_t takenSize;
};

// The effect table calls start and step without a context, so the module's state is
// process-wide.
extern LightningState Lightning;

// Registers the effect, builds the colour path from Config and allocates the frames' cells
// (a failed allocation is fatal).
int InitLightningModule();
int startLightning(int);
int stepLightning(int units);
// Cells one frame may hold.
int32_t boltCap();
// Frees the cells and empties the path (tests).
void shutdownLightningModule();
