// The frame composed on the processor, for a software rasteriser: the haze's small picture
// magnified as GL's linear filter magnifies it, then every code quad of the glyph atlas
// added with GL's sampling and additive blending, at full resolution. The frame hands the
// result to GL in one upload and one copy.
//
// On a rasteriser that runs on the processor every textured pixel costs 7-15 ns of a core
// whichever way it is drawn, and the haze's tiles and the code were two such passes over
// more than half of the screen. Composed here the same pixels cost one or two nanoseconds,
// the work items of each monitor share them in bands of rows, and GL only copies the result.
// A graphics card keeps drawing the passes itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/haze.h"

// The picture of the whole window, rows from the top as the window system keeps them, in
// the window's own byte order: a software rasteriser then copies it to the window as plain
// memory (a blit upside down in GL's terms), where any other layout costs a textured pixel
// per pixel.
struct FramePicture {
  int width = 0, height = 0;
  std::vector<uint32_t> texels;  // 8-bit B, G, R, A in memory order, A always 255

  // Row y counted from the top of the window.
  uint32_t* row(int y) { return texels.data() + size_t(y) * size_t(width); }
  const uint32_t* row(int y) const { return texels.data() + size_t(y) * size_t(width); }
};
// Sizes the picture for a window of w x h pixels, opaque black; keeps it as it is when the
// size is the same. False when it cannot be had.
bool sizeFramePicture(FramePicture& picture, int w, int h);

// An alpha image sampled without mipmaps (a glyph set's atlas), rows top first.
struct AlphaImage {
  int w = 0, h = 0;
  const uint8_t* texels = nullptr;
  bool empty() const { return !texels || w <= 0 || h <= 0; }
};

// Writes the pixels of window rectangle r (rows from the top): the haze's small picture
// stretched over the window with linear filtering, as the haze is laid over its tiles,
// reading only the small picture's texels `own` (the monitor's: its glow stops at its edge,
// as if each monitor had a picture of its own); black where it has none, or everywhere
// without a canvas.
void magnifyHaze(FramePicture& picture, const HazeCanvas* haze, HazeRect own, HazeRect r);

// Adds one code quad to the pixels of `clip` whose centres it covers: four (x, y) window
// corners in the order (x0,y0) (x1,y0) (x1,y1) (x0,y1), moved by `map` (the zoom), their
// atlas coordinates `tc` in the same order, colour bytes r, g, b, a in memory order. The
// atlas is sampled linearly or nearest; the sample is added as GL's blending of
// colour x alpha onto the frame adds it, each channel stopping at 255.
void addCodeQuad(FramePicture& picture, HazeRect clip, const AlphaImage& atlas, bool linear,
                 const HazeMap& map, const float* quad, const float* tc, uint32_t colour);
