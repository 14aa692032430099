// The glowing pictures of the setup window's title and divider, on 32-bit pixels
// (0x00RRGGBB, the order of a top-down device-independent bitmap), without a window.
#pragma once
#include <cstdint>

namespace ctl {

// COLORREF (0x00BBGGRR) to a pixel value and back.
uint32_t pixelFromColour(uint32_t colour);

// The title's picture: `drawn` holds the text drawn in `pixel` on black; `out` receives
// the shown picture. Odd rows are copied; on even rows every pixel equal to `pixel` stays
// that colour and lights the 10 pixels on each side of it in its row, more the nearer they
// are, the glows adding up from left to right. drawn and out must not overlap.
void titleGlow(const uint32_t* drawn, uint32_t* out, int width, int height, uint32_t pixel);
// One even row of the above.
void titleGlowRow(const uint32_t* drawn, uint32_t* out, int width, uint32_t pixel);

// The divider's picture: every odd row filled with the colour scaled by
// sin(pi x / width) * sin(pi y / height), even rows black.
void dividerPixels(uint32_t* out, int width, int height, uint32_t pixel);

}  // namespace ctl
