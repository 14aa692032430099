// Glyph texture names as the effects need them: the name of glyph g in set s, and the way
// back from a name found in a cell to its glyph number, so an effect can swap a glyph for
// the same glyph of another set (a plain glyph for its glow counterpart).
#pragma once
#include <cstdint>

// Sets as numbered in the renderer's tables, 0-based: plain, dissolving eraser, rotator
// blur, glow.
enum GlyphSet : int { kPlainSet = 0, kEraserSet = 1, kRotatorSet = 2, kGlowSet = 3 };

// Name of glyph g (0..54) of set s; g is taken modulo the glyph count.
uint16_t GlyphName(int set, int glyph);

// Brings the reverse table up to date with the names the renderer uses; cheap when they
// have not changed. Call once per step before the lookups below.
void RefreshGlyphLookup();
// Glyph number of name when it belongs to set, else -1. A name used by several sets counts
// for the first of plain, rotator, glow, eraser.
int GlyphIn(int set, uint16_t name);
// The set of name (or -1), with its glyph number in glyph.
int SetOf(uint16_t name, int& glyph);
