/*
 * Holds the two colour menus' tables and draws the base-colour preview: swatchPreview converts the
 * chosen colour to hue, saturation and lightness, spreads hue across the width and lightness down
 * the height by the clamped variances, and writes each pixel back through colourByte.
 */
#include "setup/swatch.h"

#include "engine/colour.h"

const MenuColour kBaseColours[] = {
    {IDS_DEFAULT_COLOUR, 0.298f, 0.6468f, 0.306f}, {IDS_COLOUR_CONTRAST_GREEN, 0.094f, 0.906f, 0.337f},
    {IDS_COLOUR_LIGHT_BLUE, 0.169f, 0.588f, 1.0f},    {IDS_COLOUR_DARK_BLUE, 0.188f, 0.188f, 0.5f},
    {IDS_COLOUR_BLOODY_RED, 0.5f, 0.0f, 0.0f},        {IDS_COLOUR_GOLDEN, 1.0f, 0.5f, 0.188f},
};
const size_t kBaseColourCount = sizeof kBaseColours / sizeof kBaseColours[0];

const MenuColour kAccentColours[] = {
    {IDS_DEFAULT_COLOUR, 0.7f, 0.9f, 1.0f}, {IDS_COLOUR_WHITE, 1.0f, 1.0f, 1.0f}, {IDS_COLOUR_SOFT_BLUE, 0.169f, 0.588f, 1.0f}};
const size_t kAccentColourCount = sizeof kAccentColours / sizeof kAccentColours[0];

uint8_t colourByte(float v) {
  // The negated test sends NaN as well as negatives to 0; 0.5 gives 127 because 127.5 is
  // truncated.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(v * 255.0f);
}

namespace {

float clamp01(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

void swatchPreview(float r, float g, float b, float color_variance, float intensity_variance,
                    int w, int h, uint32_t* out) {
  if (w <= 0 || h <= 0 || !out) return;
  float hue, sat, light;
  RgbToHsl(r, g, b, &hue, &sat, &light);
  // A damaged record may hold anything; the spread is shown over 0..1 at most.
  const float cv = clamp01(color_variance), iv = clamp01(intensity_variance);
  for (int y = 0; y < h; ++y) {
    // Rows run from ty 0 at the top to 1 at the bottom, so light 0.5 with iv 0.4 gives 0.7 on top
    // and 0.3 at the bottom; a single row takes the middle.
    const float ty = h > 1 ? float(y) / float(h - 1) : 0.5f;
    const float l = clamp01(light + iv / 2 - iv * ty);
    for (int x = 0; x < w; ++x) {
      const float tx = w > 1 ? float(x) / float(w - 1) : 0.5f;
      float pr, pg, pb;
      HslToRgb(hue - cv / 2 + cv * tx, sat, l, &pr, &pg, &pb);
      out[size_t(y) * size_t(w) + size_t(x)] =
          uint32_t(colourByte(pr)) << 16 | uint32_t(colourByte(pg)) << 8 | colourByte(pb);
    }
  }
}
