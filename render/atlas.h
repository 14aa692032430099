// The glyph atlas: every glyph image the frame draws magnified, packed into one alpha
// texture per glyph set, so the code of a monitor is one draw call instead of one per glyph
// texture, and each glyph's quad trimmed to the part of its image that is not transparent,
// so the rasteriser never fills the empty margins of a glyph.
//
// Each image keeps a border of one texel that repeats its edge texels (what clamping to the
// edge gave it as a texture of its own), and beyond that a gutter of zero texels, so linear
// filtering reads nothing of a neighbouring glyph. Portable and tested on the host; the GL
// upload is in gltextures.cpp.
#pragma once
#include <cstdint>

#include "render/texnames.h"

// Texels around every image in the atlas: the repeated edge, then the zero gutter.
constexpr int kAtlasBorder = 1;
constexpr int kAtlasGutter = 1;
constexpr int kAtlasPad = kAtlasBorder + kAtlasGutter;

// One image to place: its size in, the texel of its top-left corner in the atlas out.
struct AtlasSlot {
  int w = 0, h = 0;
  int x = -1, y = -1;
};

// Shelf packing of n images, tallest first, into the smallest power-of-two atlas (by area)
// no side of which exceeds maxSide. False when they do not fit (the slots' places are then
// meaningless); an image of no size gets no place and takes no room.
bool packAtlas(AtlasSlot* slots, int n, int maxSide, int& width, int& height);

// Copies an alpha image w x h into the atlas (width atlasW, rows top first) at (x, y) with
// its repeated-edge border; the gutter is left as it is (zero in a zeroed atlas).
void blitAtlasImage(uint8_t* atlas, int atlasW, const uint8_t* alpha, int w, int h, int x, int y);

// The part of an image that sampling can find anything in: the box of its non-zero texels,
// widened by one texel each way (bilinear filtering reaches half a texel out), kept within
// the image. Half-open texel ranges; empty when the image is wholly transparent.
struct TexelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};
TexelBox drawnBox(const uint8_t* alpha, int w, int h);

// Where one glyph is in its set's atlas: the share of its quad its drawn box covers and the
// atlas coordinates of that box. `present` false: the glyph is not in the atlas and is drawn
// from its own texture.
struct AtlasEntry {
  bool present = false;
  bool empty = false;            // nothing to draw
  float fx0 = 0, fy0 = 0, fx1 = 1, fy1 = 1;  // box over the image, 0..1
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;      // box in the atlas
};
AtlasEntry atlasEntryOf(const TexelBox& box, int w, int h, int x, int y, int atlasW, int atlasH);

// The atlas of one glyph set, indexed by texture name.
struct GlyphAtlasMap {
  AtlasEntry entries[texname::kLastGlyph + 1];
};

// A quad of the quad table ((x0,y0) (x1,y0) (x1,y1) (x0,y1), relative to a cell) trimmed to
// an entry's box and moved to the cell at (X, Y): its four vertices and their atlas
// coordinates. A whole-image box gives the quad itself.
void trimmedQuad(const float q[8], const AtlasEntry& e, float X, float Y, float v[8], float tc[8]);
