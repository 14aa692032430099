// Deja Vu (effect 0): for a while, horizontal bars flash across the screens. A bar is a
// band of rows that re-tints the code already on screen inside it and fills the empty
// cells with a random glyph pattern, fading in and out along a colour path; with rewrite
// on, a bar past half its life writes its pattern into the code cells themselves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "effects/apath.h"

constexpr int kDejaVuSlots = 512;
constexpr int kDejaVuScreens = 64;

struct DejaVuSlot {
  uint8_t active;
  int32_t screen;
  int32_t top, bottom;  // inclusive; may lie outside the screen
  int32_t timeLeft;     // units
  uint8_t rewritten;
};

// The running Deja Vu, zeroed at every start.
struct DejaVuRun {
  int32_t barsLeft;   // expiries still to come before the run may end
  int32_t clock;      // units since start
  int32_t useAccent;  // accent path, else base path
  int32_t solid;
  int32_t sparse;
  DejaVuSlot slots[kDejaVuSlots];
  int32_t screenDelay[kDejaVuScreens];  // generation ticks before a screen gets bars
};

// Everything Deja Vu keeps.
struct DejaVuState {
  DejaVuRun run;
  // Generation pace: kept across runs, so a later run goes on where the last one stopped.
  int32_t pace;
  aPath accentPath, basePath;
  int32_t* patterns[kDejaVuSlots];  // one per slot, for the largest output
  size_t patternCapacity;           // entries per pattern
  // Glyph number of each set-1 texture name, -1 for other names; rebuilt before drawing
  // because the renderer may rename the textures after start-up.
  int8_t plainGlyphOf[65536];
};

// The effect table calls start and step without a context, so the module's state is
// process-wide.
extern DejaVuState DejaVu;

// Allocates one pattern per slot for the largest output in Buffers, builds the two colour
// paths from Config and registers the effect. A failed allocation is fatal. Returns 0.
int InitDejaVuModule();
int startDejaVu(int);
int stepDejaVu(int units);
// Frees the patterns and empties the paths (tests).
void shutdownDejaVuModule();

// Slot s's pattern: glyph 0..54 or -1 per entry, row * (columns of its screen) + column.
int32_t* dejaVuPattern(int slot);
