// The pattern Glimmora paints: a 64 x 64 tile of random pure colours, repeated along the
// top strip, and the strip copied downwards with a random overlap of 0 to 15 rows.
// Kept free of Win32 so the whole step can be checked against an in-memory canvas.
#pragma once
#include <cstdint>

constexpr int kTileSize = 64;
// Period of the window timer that drives a step.
constexpr unsigned kStepPeriodMs = 16;

// The process-wide linear congruential generator. It is never seeded on purpose: every
// run starts from state 1, so two runs show the same sequence of patterns.
struct PixelRandom {
  uint32_t state = 1;
  // 0..32767: bits 16..30 of the next state.
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
  }
};

// The generator every exerciser in the process draws from.
PixelRandom& processRandom();

// Colours are in the COLORREF layout (0x00BBGGRR) so the Win32 side passes them as they are.
constexpr uint32_t pureColour(bool red, bool green, bool blue) {
  return (red ? 0x0000ffu : 0u) | (green ? 0x00ff00u : 0u) | (blue ? 0xff0000u : 0u);
}
// True for black, red, green, blue, yellow, magenta, cyan and white.
bool isPureColour(uint32_t colour);

// Where a step draws: the off-screen picture of one window.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void setPixel(int x, int y, uint32_t colour) = 0;
  // Copies a block within the canvas; source and destination may overlap.
  virtual void copy(int srcX, int srcY, int width, int height, int dstX, int dstY) = 0;
};

// Draws the tile at (0, 0): three draws per pixel (red, green, blue), rows top down.
void drawTile(PixelRandom& random, Canvas& canvas);
// Repeats the tile along the top strip and fills the rest with shifted copies of the strip.
void copyStrips(PixelRandom& random, Canvas& canvas, int width, int height);
// One full step: the tile, then its copies.
void stepPattern(PixelRandom& random, Canvas& canvas, int width, int height);
