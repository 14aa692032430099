#include "pixelfix/pattern.h"

// Every window of a run draws from the one never-seeded sequence (so a run always shows
// the same pictures): it belongs to the process, not to any one window.
PixelRandom& processRandom() {
  static PixelRandom random;
  return random;
}

bool isPureColour(uint32_t colour) {
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t channel = (colour >> shift) & 0xff;
    if (channel != 0 && channel != 0xff) return false;
  }
  return (colour >> 24) == 0;
}

void drawTile(PixelRandom& random, Canvas& canvas) {
  for (int y = 0; y < kTileSize; ++y) {
    for (int x = 0; x < kTileSize; ++x) {
      bool red = random.next() % 2;
      bool green = random.next() % 2;
      bool blue = random.next() % 2;
      canvas.setPixel(x, y, pureColour(red, green, blue));
    }
  }
}

void copyStrips(PixelRandom& random, Canvas& canvas, int width, int height) {
  for (int x = kTileSize; x < width; x += kTileSize) {
    random.next();  // drawn and dropped, which keeps the sequence of patterns as it always was
    canvas.copy(0, 0, kTileSize, kTileSize, x, 0);
  }
  // Each strip moves up by 0..15 rows over the one before, so there is no fixed period
  // in the vertical that a panel could settle into.
  for (int y = kTileSize; y < height; y += kTileSize) {
    y -= random.next() % 16;
    canvas.copy(0, 0, width, kTileSize, 0, y);
  }
}

void stepPattern(PixelRandom& random, Canvas& canvas, int width, int height) {
  drawTile(random, canvas);
  copyStrips(random, canvas, width, height);
}
