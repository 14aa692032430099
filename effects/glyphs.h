// Glyph texture names as the effects use them: the name of glyph g in set s, and the way
// back from a name found in a cell to its glyph number, so an effect can swap a glyph for
// the same glyph of another set (a plain glyph for its glow counterpart).
#pragma once
#include <cstdint>

// Sets as the engine draws them, 0-based: plain, dissolving eraser, rotator blur, glow.
enum GlyphSet : int { kPlainSet = 0, kEraserSet = 1, kRotatorSet = 2, kGlowSet = 3 };

// Name of glyph g (0..54, taken modulo the glyph count) of set s.
uint16_t glyphName(int set, int glyph);
// Glyph number of name when it belongs to set, else -1 (letters, sprites, the blank).
int glyphIn(int set, uint16_t name);
