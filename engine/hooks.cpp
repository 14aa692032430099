#include "engine/hooks.h"

namespace {

struct NameTables {
  uint16_t glyphs[kGlyphSets][kGlyphCount];
  uint16_t letters[kLetterFonts][256];
};

constexpr NameTables MakeNames() {
  NameTables t{};
  for (int s = 0; s < kGlyphSets; ++s)
    for (int g = 0; g < kGlyphCount; ++g) t.glyphs[s][g] = static_cast<uint16_t>(1 + 55 * s + g);
  for (int f = 0; f < kLetterFonts; ++f)
    for (int c = 0; c < 256; ++c) t.letters[f][c] = static_cast<uint16_t>(1000 * (f + 1) + c);
  t.letters[0][0] = 1000;
  return t;
}

constexpr NameTables kNames = MakeNames();
TextShared gNoText;

}  // namespace

const uint16_t (&kDefaultGlyphNames)[kGlyphSets][kGlyphCount] = kNames.glyphs;
const uint16_t (&kDefaultLetterNames)[kLetterFonts][256] = kNames.letters;

// Constant-initialised, so the defaults hold before any other initialiser runs.
EngineHooks Hooks = {kNames.glyphs, kNames.letters, &gNoText, nullptr, nullptr,
                     nullptr,       nullptr,         nullptr,  nullptr};

void ResetEngineHooks() {
  gNoText = TextShared{};
  Hooks = EngineHooks{};
  Hooks.glyphSets = kNames.glyphs;
  Hooks.letterFonts = kNames.letters;
  Hooks.text = &gNoText;
}

TextShared& Text() { return Hooks.text ? *Hooks.text : gNoText; }
