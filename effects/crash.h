// Crash (effect 7): the screens act as if the display were failing. Dark rectangles drift
// across the code, blocks of the screen flash bright or the streams glare (dirty flashes),
// a full-screen overlay flickers (error flashes, drawn by the renderer from the outputs in
// render/crashoverlay.h), and meanwhile the crash plays a chain of the other effects, one
// after another, through their own start and step functions, with some of their settings
// forced for the occasion and put back when the chain ends.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/buffer.h"
#include "settings/view.h"

constexpr int kCrashRectangles = 512;
constexpr int kCrashBlocks = 16;  // a 4 x 4 grid of the screen
constexpr int kCrashMaxGlare = 2048;

struct CrashRectangle {
  float left, top, right, bottom;
  uint8_t rightward;  // 1 = moving to higher columns
  uint8_t downward;   // 1 = moving to higher rows
};

struct CrashScreen {
  uint8_t takesPart;
  uint8_t flashRunning;
  uint8_t dirty;
  int32_t flashLeft;    // units
  int32_t flashLength;  // units
  float blocks[kCrashBlocks];
  int32_t glareCount;   // tracer records the dirty flash looks at
  uint8_t errorRunning;
  int32_t errorClock;
  int32_t errorLength;
  int32_t errorKind;
  int32_t rectangleCount;
  CrashRectangle rectangles[kCrashRectangles];
};

struct CrashState {
  int32_t clock;  // units since the start
  int32_t done;   // finished links of the chain (effects, pauses and flashes)
  uint8_t idle;   // no crash runs
  SettingsOverlay overrides;  // laid over the settings while the chain runs
  CrashScreen screens[kMaxOutputs];
  uint8_t subRunning;
  int32_t subEffect;
  int32_t pause;  // units left of a pause link
  float* darkness;          // largest columns x rows, one screen at a time
  size_t darknessCapacity;  // cells of the darkness map
};

// Allocated by the initialiser with its darkness map; null before it and after the
// shutdown. The effect table calls start and step without a context, so it is process-wide.
extern CrashState* Crash;


// Registers effect 7 and allocates the state block and the darkness map (a failed
// allocation is fatal).
int InitCrashModule();
int startCrash(int);
int stepCrash(int units);
// Frees both allocations (tests).
void shutdownCrashModule();
