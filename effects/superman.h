// Superman flashing (effect 8): on one screen four wavy horizontal bands of glare sweep
// over the code, re-shaped at random from frame to frame, so the code seems to flicker in
// horizontal streaks; each frame glows up in the accent colour while the one before fades.
// Only cells that already show code are touched.
#pragma once
#include <cstdint>

#include "effects/apath.h"

constexpr int kSupermanFrames = 96;
constexpr int kSupermanBands = 4;

struct BandSpan {
  int32_t top, bottom;  // rows top <= row < bottom of one column
};

struct SupermanFrame {
  int32_t timeLeft;                    // units
  BandSpan* bands[kSupermanBands];     // one span per column of the largest grid
};

struct SupermanState {
  int32_t screen;
  int32_t currentFrame;
  int32_t frameCount;  // 48..95
  SupermanFrame frames[kSupermanFrames];
  aPath path;
  int32_t bandColumns;  // spans in each band
};

// The effect table calls start and step without a context, so the module's state is
// process-wide.
extern SupermanState Superman;

// Registers the effect, builds the colour path from Config and allocates the bands for the
// widest output (a failed allocation is fatal).
int InitSupermanModule();
int startSuperman(int);
int stepSuperman(int units);
// Frees the bands and empties the path (tests).
void shutdownSupermanModule();
