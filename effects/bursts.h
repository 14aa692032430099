// Code bursts (effects 1, 2 and 3): a rectangular ring expands from a centre over one
// screen and every glyph it passes glows up in the accent colour and fades back.
// - Movement burst: the code keeps falling under the ring.
// - Still burst: the screen freezes and dims to a fifth; after a pause the ring sweeps
//   over it and behind the ring the live code returns, brightening.
// - Trace Code burst: a still burst centred on the head of one of the streams on screen,
//   whose heads (up to 20) stay lit while the rest is frozen and fade as the ring passes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/apath.h"

constexpr int kBurstTraces = 20;
// The still bursts' frozen pause before the ring starts, in units.
constexpr int32_t kBurstFreeze = 12000;

// The first layer of a cell as it was when the picture froze (texture 0 = empty cell).
struct BurstSnapshot {
  int32_t name;
  float red, green, blue;  // 0..1
  int32_t kind;
};

struct BurstTrace {
  int32_t column, row, glyph;
};

// The running burst, zeroed at every start.
struct BurstRun {
  int32_t screen;
  int32_t centreColumn, centreRow;
  int32_t clock;  // units since start
  int32_t traceCount;
  uint8_t frozen;  // the snapshot has been taken
  // The ring's half-width and half-height at the previous step: a step that grows the ring
  // by more than its border covers the cells in between too.
  int32_t lastHalfWidth, lastHalfHeight;
};

// Everything the three bursts keep.
struct BurstState {
  BurstRun run;
  BurstTrace traces[kBurstTraces];  // the trace burst's lit heads
  aPath risePath, fadePath;
  // Maps of the largest output, row * columns + column: ring age and the frozen picture.
  float* ages;
  BurstSnapshot* snapshot;
  size_t capacity;  // cells in each map
};

// The effect table calls start and step without a context, so the module's state is
// process-wide.
extern BurstState Bursts;

// Allocates the age map and the snapshot for the largest output, builds the two colour
// paths from Config and registers the three effects. A failed allocation is fatal.
int InitBurstsModule();
int startMovementBurst(int);  // effects 1 and 2
int startTraceBurst(int);     // effect 3
int stepMovementBurst(int units);
int stepStillBurst(int units);  // effects 2 and 3
// Frees the maps and empties the paths (tests).
void shutdownBurstsModule();

// Ring age of cell (column, row) of the burst's screen in row steps (0 = not covered yet),
// or null outside the screen.
float* burstAge(int column, int row);
const BurstSnapshot* burstFrozen(int column, int row);
