// The fixed texture names of glyphs, letters and sprites, and their arithmetic. The
// renderer names its textures this way and the engine pushes these names into the grid,
// so both read them from here.
#pragma once
#include <cstdint>

namespace texname {
constexpr int kGlyphsPerSet = 55;
constexpr int kGlyphSets = 5;
constexpr int kLetterFonts = 2;
constexpr int kLetterCodes = 256;

// Glyph g (0-based) of set s (0-based): 1 + 55 s + g.
constexpr uint16_t glyph(int set, int g) { return uint16_t(1 + kGlyphsPerSet * set + g); }
// Character code c of letter font f (0-based): 1000 (f + 1) + c. Code 0 of font 1 is the
// blank texture itself.
constexpr uint16_t letter(int font, int code) { return uint16_t(1000 * (font + 1) + code); }

constexpr int kSet1 = glyph(0, 0);  // plain glyphs
constexpr int kSet2 = glyph(1, 0);  // dissolving-eraser glyphs; the sharper halo/blur textures
constexpr int kSet3 = glyph(2, 0);  // rotator glyphs
constexpr int kSet4 = glyph(3, 0);  // glow glyphs: never get halo or vertical blur
constexpr int kSet5 = glyph(4, 0);  // small blurred glyphs: the soft halo/blur textures
constexpr int kLastGlyph = glyph(kGlyphSets - 1, kGlyphsPerSet - 1);
constexpr int kSprite1 = 301;
constexpr int kSprite2 = 302;
constexpr int kBlank = letter(0, 0);
constexpr int kFont1 = letter(0, 0);  // + character code
constexpr int kFont2 = letter(1, 0);  // + character code

constexpr bool isGlyph(int name) { return name >= 1 && name <= kLastGlyph; }
// 0..4 for glyph names.
constexpr int setOf(int name) { return (name - 1) / kGlyphsPerSet; }
constexpr int glyphOf(int name) { return (name - 1) % kGlyphsPerSet; }

static_assert(kLastGlyph == 275 && kLastGlyph < kSprite1, "glyph names end before the sprites");
static_assert(kFont1 == 1000 && kFont2 == 2000, "letter fonts sit at 1000 and 2000");
}  // namespace texname
