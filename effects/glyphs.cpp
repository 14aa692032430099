#include "effects/glyphs.h"

#include <cstring>

#include "engine/hooks.h"

namespace {

// Per texture name: set + 1 in the high byte (0 = no glyph), glyph number in the low byte.
uint16_t Lookup[65536];
uint16_t Known[kGlyphSets][kGlyphCount];
bool Built = false;

}  // namespace

uint16_t GlyphName(int set, int glyph) {
  if (set < 0 || set >= kGlyphSets) return 0;
  return Hooks.glyphSets[set][unsigned(glyph) % kGlyphCount];
}

void RefreshGlyphLookup() {
  if (Built && std::memcmp(Known, Hooks.glyphSets, sizeof Known) == 0) return;
  std::memcpy(Known, Hooks.glyphSets, sizeof Known);
  std::memset(Lookup, 0, sizeof Lookup);
  static const int order[kGlyphSets] = {kPlainSet, kRotatorSet, kGlowSet, kEraserSet};
  for (int set : order)
    for (int g = 0; g < kGlyphCount; ++g) {
      uint16_t& e = Lookup[Known[set][g]];
      if (e == 0) e = uint16_t(((set + 1) << 8) | g);
    }
  Built = true;
}

int GlyphIn(int set, uint16_t name) {
  const uint16_t e = Lookup[name];
  return (e >> 8) == set + 1 ? (e & 0xFF) : -1;
}

int SetOf(uint16_t name, int& glyph) {
  const uint16_t e = Lookup[name];
  glyph = e & 0xFF;
  return int(e >> 8) - 1;
}
