// The haze (halo and vertical blur) drawn on the processor at a quarter of the window's
// resolution each way, then laid over the frame only where there is any.
//
// The haze is the soft glow of every lit cell: a small blurred glyph spread over a quad
// about two and a half cells wide. On a software rasteriser thousands of such quads cost a
// microsecond of set-up each, and laying a quarter-size picture of them over the whole
// screen costs a texture fetch for every pixel of it; half the screen is black. Here each
// monitor's work item sums its haze quads into a small picture of its own rectangle with
// the same sampling GL would use, then marks the tiles that hold any haze, so the frame
// draws a texture over those tiles only and leaves the black ones to the clear. (On a
// software rasteriser the work items magnify it into the frame they compose themselves:
// picture.h.)
#pragma once
#include <cstdint>
#include <vector>

// One haze glyph's alpha and its box-filtered mipmap chain (as GL builds it), kept on the
// processor.
struct HazeImage {
  struct Level {
    int w = 0, h = 0;
    uint32_t offset = 0;  // into texels
  };
  int levelCount = 0;
  Level levels[16];
  std::vector<uint8_t> texels;
  bool empty() const { return levelCount == 0; }
};
// Builds the image and its mipmaps from the alpha channel of an RGBA image w x h; an empty
// image (no pixels or a non-positive side) stays empty and adds no haze.
void buildHazeImage(HazeImage& image, const uint8_t* rgba, int w, int h);

// How a haze glyph is sampled, as GL would: the magnification filter, and the
// minification filter with or without mipmaps. The magnifying sampler of the normal pass
// has no mipmaps; a glyph drawn smaller than its image keeps the texture's own filtering.
enum class HazeMin : uint8_t {
  kNearest,
  kLinear,
  kNearestMipmapNearest,
  kLinearMipmapNearest,
  kLinearMipmapLinear,
};
struct HazeFilter {
  bool magLinear = true;
  HazeMin min = HazeMin::kLinear;
};
// The filter of a glyph drawn with the magnifying sampler (`magnified`) or with the
// texture's own filtering, for texture filter setting 0..3.
HazeFilter hazeFilterOf(int textureFilter, bool magnified);

// Window coordinates -> small-picture coordinates: x' = x * sx + ox, y' = y * sy + oy. The
// zoom of the incoming text folds into it.
struct HazeMap {
  double sx = 1, ox = 0, sy = 1, oy = 0;
};

// Side of a haze tile in small-picture texels: 8 texels are 32 pixels at a quarter of the
// resolution. Smaller tiles follow the haze closer (a third of the screen stays black at
// 1080p, against a quarter with 64-pixel tiles) for a few hundred more vertices.
constexpr int kHazeTile = 8;

// Texels of the small picture [x0, x1) x [y0, y1), rows from the top of the window.
struct HazeRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The small picture of the whole window: shared by the monitors' work items, each of which
// writes only its own rectangle (and its own tile marks).
struct HazeCanvas {
  int width = 0, height = 0;  // texels
  int tilesX = 0, tilesY = 0;
  std::vector<float> sums;        // red, green, blue per texel, in levels 0..255
  std::vector<uint32_t> texels;   // the summed picture as 8-bit B, G, R, A in memory order
};
// Sizes the canvas for a window of w x h pixels drawn `scale` times smaller each way (rounded
// up); keeps its memory when the size is the same. False when it cannot be had.
bool sizeHazeCanvas(HazeCanvas& canvas, int w, int h, int scale);
// The texels whose centres lie inside window rectangle [left, right) x [top, bottom): the
// small-picture rectangle one monitor owns. Rectangles of monitors that do not overlap never
// share a texel.
HazeRect hazeRectOf(const HazeCanvas& canvas, int w, int h, int left, int top, int right,
                    int bottom);

// One monitor's haze tiles: which of the canvas's tiles hold any haze it drew (including the
// texel of reach bilinear magnification has beyond a lit texel).
struct HazeTiles {
  std::vector<uint8_t> marks;  // tilesX x tilesY, 1 = draw
  int count = 0;
};

// Zeroes the sums of rectangle `r`.
void clearHaze(HazeCanvas& canvas, HazeRect r);
// Adds one haze quad (four (x, y) window corners in the batch order (x0,y0) (x1,y0) (x1,y1)
// (x0,y1), colour bytes r, g, b, a in memory order) to the texels of `clip` whose centres it
// covers, sampled from `image` with `filter`, as additive blending of colour x alpha does.
void addHazeQuad(HazeCanvas& canvas, HazeRect clip, const HazeImage& image, HazeFilter filter,
                 const HazeMap& map, const float* quad, uint32_t colour);
// Rounds the sums of `r` into 8-bit texels (stopping at 255, as the frame buffer does) and
// marks the tiles that hold any of them.
void finishHaze(HazeCanvas& canvas, HazeRect r, HazeTiles& tiles);
