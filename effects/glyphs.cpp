/*
 * Maps a set's glyph numbers to texture names and back, wrapping any glyph number into the set's
 * range.
 */
#include "effects/glyphs.h"

#include "render/texnames.h"

uint16_t glyphName(int set, int glyph) {
  return texname::glyph(set, int(unsigned(glyph) % texname::kGlyphsPerSet));
}

int glyphIn(int set, uint16_t name) {
  if (!texname::isGlyph(name) || texname::setOf(name) != set) return -1;
  return texname::glyphOf(name);
}
