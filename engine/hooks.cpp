/*
 * Builds the default texture-name tables at compile time from texname's glyph and letter functions
 * and exposes them by reference. Hooks and resetEngineHooks share the same defaults: those tables,
 * text pointing at the embedded noText, and every callback null.
 */
#include "engine/hooks.h"

namespace {

struct NameTables {
  uint16_t glyphs[texname::kGlyphSets][kGlyphCount];
  uint16_t letters[texname::kLetterFonts][texname::kLetterCodes];
};

constexpr NameTables makeNames() {
  NameTables t{};
  for (int s = 0; s < texname::kGlyphSets; ++s)
    for (int g = 0; g < kGlyphCount; ++g) t.glyphs[s][g] = texname::glyph(s, g);
  for (int f = 0; f < texname::kLetterFonts; ++f)
    for (int c = 0; c < texname::kLetterCodes; ++c) t.letters[f][c] = texname::letter(f, c);
  return t;
}

constexpr NameTables kNames = makeNames();

}  // namespace

const uint16_t (&kDefaultGlyphNames)[texname::kGlyphSets][kGlyphCount] = kNames.glyphs;
const uint16_t (&kDefaultLetterNames)[texname::kLetterFonts][texname::kLetterCodes] =
    kNames.letters;

// Constant-initialised, so the defaults hold before any other initialiser runs.
EngineHooks Hooks = {kNames.glyphs, kNames.letters, &Hooks.noText, nullptr, nullptr,
                     nullptr,       nullptr,         nullptr,       nullptr, {}};

void resetEngineHooks() {
  // Value-initialising first nulls every callback and zeroes noText, and the three pointers are
  // then set again.
  Hooks = EngineHooks{};
  Hooks.glyphSets = kNames.glyphs;
  Hooks.letterFonts = kNames.letters;
  Hooks.text = &Hooks.noText;
}

TextShared& textShared() { return Hooks.text ? *Hooks.text : Hooks.noText; }
