// The Code appearance page's colours: the two colour menus and the base-colour swatch,
// which previews the spread of stream colours the variance sliders allow.
#pragma once
#include <cstddef>
#include <cstdint>

#include "resources/resource.h"

struct MenuColour {
  unsigned textId;  // string of the item; 0 = "Custom color..." (the colour chooser)
  float r, g, b;
};

extern const MenuColour kBaseColours[];
extern const size_t kBaseColourCount;
extern const MenuColour kAccentColours[];
extern const size_t kAccentColourCount;
constexpr unsigned kCustomColourText = IDS_CUSTOM_COLOUR;

// Fills w x h pixels (0x00RRGGBB, top row first): hue across the width from h - cv/2 to
// h + cv/2, lightness down the height from l + iv/2 to l - iv/2, clamped to 0..1.
void swatchPreview(float r, float g, float b, float color_variance, float intensity_variance,
                    int w, int h, uint32_t* out);

// A colour component 0..1 as a byte (times 255, truncated; out-of-range values clamped).
uint8_t colourByte(float v);
