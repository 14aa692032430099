// Glyph textures fitted to the pixels they are drawn on. A 64 x 64 glyph drawn on a
// 16 x 25 pixel quad is minified, which costs a software rasteriser mipmap and anisotropic
// sampling on every fragment and still blurs the strokes; resampled once to the quad's own
// size (by area, so no stroke is lost) it is drawn about texel for pixel, sharper and with
// plain filtering.
#pragma once
#include <cstdint>

// The side a texture of `imageSide` texels gets on quads `quadSide` pixels long: the quad's
// side rounded down, so the texture is never drawn smaller than it is, and never more than
// the image has (a small image is left alone). At least 1.
int FittedTextureSide(int imageSide, float quadSide);

// Area resample of an RGBA image w x h into dw x dh (1 <= dw <= w, 1 <= dh <= h): each
// output texel is the mean of the source area it covers, texels cut by its edge counted by
// their share. Channels are resampled independently; a fully transparent margin at least
// w / dw texels wide stays transparent.
void ResampleRgbaByArea(const uint8_t* src, int w, int h, uint8_t* dst, int dw, int dh);

// The haze images (the small blurred glyphs spread over halo and vertical-blur quads) are
// the glyph's shape blurred to their very border; drawn as they are, the haze of each cell
// ends in a straight step where its quad ends. This resamples an RGBA image w x h to
// dw x dh (any size, bilinear between texel centres, edges clamped) and fades the alpha
// smoothly to nothing over the outer `fade` share of each side (0 < fade <= 0.5), so the
// border texels are transparent and the haze has no edge. The alpha the fade took is given
// back to the whole shape (scaled up, stopping at 255), so a screen of haze keeps its level.
// Colour channels are resampled only: the shape is in alpha.
void FadedHazeImage(const uint8_t* src, int w, int h, uint8_t* dst, int dw, int dh, float fade);

// What decides how one monitor's glyph textures are fitted: the whole-pixel sides of its
// plain-glyph quads (the padded ones when the characters are blurred), of its padded-blur
// quads, and the shorter side of its halo quads. Monitors with equal keys draw the same
// textures; a monitor with other cells gets a set of its own, so no monitor draws glyphs
// resampled for another's cells.
struct GlyphFitKey {
  int plainW, plainH, paddedW, paddedH, haze;
  bool operator==(const GlyphFitKey& o) const {
    return plainW == o.plainW && plainH == o.plainH && paddedW == o.paddedW &&
           paddedH == o.paddedH && haze == o.haze;
  }
};
// From quads as the quad table holds them ((x0,y0) (x1,y0) (x1,y1) (x0,y1)).
GlyphFitKey GlyphFitKeyOf(const float plain[8], const float padded[8], const float halo[8]);

// Sorts n monitors into texture sets by key: classOf[m] is monitor m's set, firstOf[c] the
// first monitor of set c (whose quads the set is fitted to). Set 0 is monitor 0's; sets are
// numbered in the order their first monitor appears. Returns the number of sets.
int GroupGlyphFits(const GlyphFitKey* keys, int n, int* classOf, int* firstOf);
