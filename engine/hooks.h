// Where the code rain meets the parts of the program that come after it: the glyph and
// letter texture names of the renderer, the incoming text, the sounds and the automatic
// effect starts. Each hook has a plain default that does nothing (or, for the texture
// names, the fixed names the renderer gives its textures), so the engine runs on its own
// in the tests and tools; the program entry installs the real ones.
#pragma once
#include <cstdint>

#include "render/texnames.h"

// Glyphs per set. The engine draws sets 0-3 (plain, dissolving eraser, rotator blur, glow);
// the tables carry every set the renderer names.
constexpr int kGlyphCount = texname::kGlyphsPerSet;

// The part of the incoming text's state the code rain reads and writes.
struct TextShared {
  uint8_t holdRelease;   // no new tracers, no new pauses of ordinary tracers
  int32_t letterCount;   // letters placed by the running text
  int32_t landedCount;   // letters that reached their row (counted by the tracers)
};

struct EngineHooks {
  // Texture names: glyphSets[s][g] for glyph g of set s (0 = set 1), letterFonts[f][c]
  // for character c of font f (0 = font 1).
  const uint16_t (*glyphSets)[kGlyphCount];
  const uint16_t (*letterFonts)[texname::kLetterCodes];

  TextShared* text;
  void (*textStep)(int units);  // the incoming text's step, full-mode steps only

  void (*playLanding)(int column);       // a letter reached its row
  void (*setTracerPan)(float pan);       // -1 left .. +1 right
  void (*setTracerVolume)(float level);  // share of glowing heads on screen

  void (*stepEffectCounters)();  // automatic starts of effects 0-6 and 8 (full mode, tick)
  void (*stepCrashCounter)();    // automatic start of the crash (every tick)

  TextShared noText;  // what text points to while no incoming text is wired in
};

// Installed once by the program's wiring and read by the engine on every thread:
// process-wide.
extern EngineHooks Hooks;

// Puts every hook back to its default.
void resetEngineHooks();

// The fixed texture names of texnames.h, every letter assumed to have an image.
extern const uint16_t (&kDefaultGlyphNames)[texname::kGlyphSets][kGlyphCount];
extern const uint16_t (&kDefaultLetterNames)[texname::kLetterFonts][texname::kLetterCodes];

// The incoming text's shared state; never null (the default when no text is installed).
TextShared& textShared();
