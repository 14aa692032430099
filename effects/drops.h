// Drops (effect 5): a series of drops, one after another. A drop is one column of one
// screen down which a bright flash runs from top to bottom: the glyphs of the drop's own
// random column pattern light up in the accent colour and then flare as the flash passes.
// Some slots of a series are empty and act as pauses.
#pragma once
#include <cstdint>

#include "effects/apath.h"

constexpr int kDropSlots = 512;
// Row steps one slot lasts, drop or pause.
constexpr float kDropSpan = 4.0f;

struct Drop {
  uint8_t active;    // 0 = a pause
  int32_t column;
  int32_t screen;
  float position;    // progress in row steps
  int32_t* pattern;  // one entry per row: glyph 0..54 or -1
};

// Everything the drops keep.
struct DropsState {
  int32_t slotCount;  // slots of this series
  int32_t current;
  Drop drops[kDropSlots];
  aPath glowPath, flarePath;
  int32_t patternRows;  // entries in each pattern
};

// The effect table calls start and step without a context, so the module's state is
// process-wide.
extern DropsState Drops;

// Registers the effect, allocates the patterns for the tallest output (a failed
// allocation is fatal) and builds the two colour paths from Config.
int InitDropsModule();
int startDrops(int);
int stepDrops(int units);
// Frees the patterns and empties the paths (tests).
void shutdownDropsModule();
