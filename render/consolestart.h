// The console start: the boot animation the saver can open on. A dot grows in the middle of
// every monitor, bursts into a beam, widens into a glow, scan lines sweep across it with
// flashes, then the glow and a black curtain fade and reveal the code that ran beneath.
// Its clock (RenderState::consoleClock, render.h) counts rows of code travel. This half
// computes the quads of each phase; consolestart_gl.cpp draws them.
#pragma once
#include <cstdint>

#include "render/render.h"

constexpr int kConsoleSlots = 56;     // scan-line slots per monitor
constexpr float kConsoleStart = 30.0f; // nothing is drawn up to here
constexpr float kConsoleEnd = 114.0f;  // nor from here on

struct ScanLine {
  float horizontalPos;  // a vertical line at this share of the width, or -1
  float verticalPos;    // a horizontal line at this share of the height, or -1
  float size;
  float velocity;       // added to the position once per frame while shown
  uint8_t doubleLine;
};

// The animation's state, owned by the renderer; zeroed it shows no scan lines yet.
struct ConsoleStartState {
  ScanLine lines[kMaxMonitors][kConsoleSlots];
  bool beamSoundPlayed;
};

// Fills the scan-line slots of every monitor with draws from randomInt (an integer in
// [0, n)), in a fixed order, so a seeded run always shows the same lines.
void initConsoleStart(ConsoleStartState& console, int monitors, int (*randomInt)(int));

// One quad of the animation in the monitor's pixel coordinates: vertices (x, y) and texture
// coordinates (s, t) in drawing order. A curtain quad is untextured black with alpha.
struct ConsoleQuad {
  int sprite;       // texture name, 0 for the curtain
  float factor;     // the accent colour's factor (the curtain's alpha)
  float v[8];
  float tc[8];
};
constexpr int kConsoleMaxQuads = 12;

// The quads of monitor m (W x H pixels, cells cw x ch) at clock t, in drawing order; moves
// the shown scan line by its velocity, so call it once per frame and monitor. Plays the
// beam sound (RenderCalls) once, when the beam appears. Returns the number written (at most
// kConsoleMaxQuads).
int consoleQuads(ConsoleStartState& console, float t, int m, float W, float H, float cw, float ch,
                 ConsoleQuad* out);

// The accent colour channel c scaled by a phase factor, as drawn: above 1 saturates,
// below 0 is black.
float consoleChannel(float c, float factor);
