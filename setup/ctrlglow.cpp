/*
 * Computes the title's and the divider's glow pictures straight on 32-bit 0x00RRGGBB pixel arrays,
 * without GDI. titleGlow copies odd rows and hands even ones to titleGlowRow, which spreads a halo
 * around each pixel exactly equal to the text colour; dividerPixels shades odd rows with a sine
 * falloff. Both return at once on a non-positive size.
 */
#include "setup/ctrlglow.h"

#include <cmath>
#include <cstring>

namespace ctl {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One channel of old blended towards the glow colour with weight w (of 256).
uint32_t blendPixel(uint32_t old, uint32_t pixel, uint32_t w) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t o = (old >> shift) & 0xFF;
    const uint32_t c = (pixel >> shift) & 0xFF;
    // Example: w 100, o 0, c 255 gives 0 + (25500 >> 8) = 99; weights run from 100 at distance 1
    // down to 10 at distance 10.
    const uint32_t v = ((o * (255 - w)) >> 8) + ((c * w) >> 8);
    out |= (v > 255 ? 255 : v) << shift;
  }
  return out;
}

}  // namespace

uint32_t pixelFromColour(uint32_t colour) {
  // Swaps the red and blue bytes; green stays in place.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void titleGlowRow(const uint32_t* drawn, uint32_t* out, int width, uint32_t pixel) {
  memcpy(out, drawn, sizeof(uint32_t) * size_t(width));
  for (int x = 0; x < width; ++x) {
    // Pixels of any other shade, partly covered glyph edges included, get no halo of their own.
    if (drawn[x] != pixel) continue;
    out[x] = pixel;
    for (int d = 1; d <= 10; ++d) {
      const uint32_t w = uint32_t(10 * (11 - d));
      // The blend reads out, not drawn, so halos of neighbouring text pixels add up.
      if (x - d >= 0) out[x - d] = blendPixel(out[x - d], pixel, w);
      if (x + d < width) out[x + d] = blendPixel(out[x + d], pixel, w);
    }
  }
}

void titleGlow(const uint32_t* drawn, uint32_t* out, int width, int height, uint32_t pixel) {
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    const size_t at = size_t(y) * size_t(width);
    if (y % 2) {
      memcpy(out + at, drawn + at, sizeof(uint32_t) * size_t(width));
    } else {
      titleGlowRow(drawn + at, out + at, width, pixel);
    }
  }
}

void dividerPixels(uint32_t* out, int width, int height, uint32_t pixel) {
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = out + size_t(y) * size_t(width);
    if (y % 2 == 0) {
      memset(row, 0, sizeof(uint32_t) * size_t(width));
      continue;
    }
    // Example: height 8 and y 3 give sin(3π/8) ≈ 0.92; x = 0 gives f = 0, so each odd row starts
    // black.
    const double sy = std::sin(kPi * y / height);
    for (int x = 0; x < width; ++x) {
      const double f = std::sin(kPi * x / width) * sy;
      uint32_t v = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        // f is at most 1, so each channel stays within its own byte.
        v |= uint32_t(double((pixel >> shift) & 0xFF) * f) << shift;
      }
      row[x] = v;
    }
  }
}

}  // namespace ctl
