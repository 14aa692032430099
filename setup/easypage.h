// The Easy setup page's composite controls: each one stands for several fields at once.
#pragma once
#include <cstdint>

#include "settings/config.h"

// Aspect used for the characters number when the chosen screen mode cannot be read.
constexpr double kUnknownAspect = 1.2;

struct GridSize {
  int columns, rows;
};

// Characters slider: columns = 2p + 8; rows follow from the screen's aspect (width /
// height) and the glyph cell's shape, at least 6.
GridSize charactersForPosition(int p, double aspect);

// The aspect the characters slider works with: the chosen full-screen resolution, the
// desktop's when none is chosen (width 0), kUnknownAspect when neither can be read.
double charactersAspect(uint32_t screenWidth, uint32_t screenHeight, int desktopWidth,
                         int desktopHeight);

// Density slider: eight levels of 32 positions each.
int densityLevelForPosition(int p);
// The level a record shows: its release count names it (level + 1 at every level).
int densityLevelOf(const ConfigRecord& c);
// The slider position that shows a level.
int densityPositionForLevel(int level);
// Sets release, splash, densities and stream length for a level (0..7, clamped).
void applyDensityLevel(ConfigRecord& c, int level);

// "Low quality code": checked drops glow, halo and the finer erasers and rotators; unchecked
// restores glow and the finer effects but leaves the halo as it is.
void applyLowQuality(ConfigRecord& c, bool on);
bool showsLowQuality(const ConfigRecord& c);

// "Start with Boot Effect": console start and jump-in start together.
void applyBootEffect(ConfigRecord& c, bool on);
bool showsBootEffect(const ConfigRecord& c);
