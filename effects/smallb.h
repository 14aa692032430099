// Small bursts (effect 4): a series of small rectangular bursts going off one after
// another at random places, each a small movement burst: a ring grows from its centre to
// the burst's size and the glyphs it passes glow up in the accent colour and fade. They
// may blend out softly beyond their size, and solid bursts carry their own characters,
// which show where no code is.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/apath.h"

constexpr int kSmallBurstSlots = 130;

struct SmallBurst {
  int32_t screen;
  int32_t centreColumn, centreRow;
  int32_t sizeA, sizeB;  // size s in columns (two copies)
  int32_t clock;         // units since its own start; negative before it
  float* ageMap;         // ring age per cell in row steps, row * (its screen's columns) + column
  int32_t* glyphMap;     // texture name of its own character per cell, 0 = none
  // Cells that may have an age: the part of the screen the ring has swept so far.
  int32_t left, top, right, bottom;  // inclusive; right < left when none
  // The ring's half-width and half-height at the previous step: a step that grows the ring
  // by more than its border covers the cells in between too.
  int32_t lastHalfWidth, lastHalfHeight;
};

// Everything the small bursts keep.
struct SmallBurstsState {
  SmallBurst bursts[kSmallBurstSlots];
  int32_t count;  // bursts of the running series
  aPath risePath, fadePath;
  size_t capacity;  // cells in each burst's maps
};

// The effect table calls start and step without a context, so the module's state is
// process-wide.
extern SmallBurstsState SmallBursts;

// Registers the effect, allocates the records and their maps for the largest output
// (a failed allocation is fatal) and builds the colour paths from Config.
int InitSmallBurstsModule();
int startSmallBursts(int);
int stepSmallBursts(int units);
// Frees the maps and empties the paths (tests).
void shutdownSmallBurstsModule();
