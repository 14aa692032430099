/*
 * Maps the Easy page's sliders and check boxes onto ConfigRecord fields and back. The characters
 * slider sets columns directly and derives rows from the aspect that charactersAspect picks. Each
 * of the density slider's eight levels sets a group of fields through applyDensityLevel, and
 * densityLevelOf reads the level back from release_count. The two check boxes set and test their
 * fields together.
 */
#include "setup/easypage.h"

#include <cmath>

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A glyph cell is about 1.59 times as high as it is wide.
constexpr double kCellShape = 1.59;

}  // namespace

GridSize charactersForPosition(int p, double aspect) {
  // p 0 gives 8 columns, p 255 gives 518.
  const int columns = 2 * clamp(p, 0, 255) + 8;
  if (!(aspect > 0.01 && aspect < 100.0)) aspect = kUnknownAspect;
  // At 16:9 and 100 columns: 100 / (1.778 * 1.59) is about 35.4, so 35 rows.
  int rows = static_cast<int>(columns / (aspect * kCellShape));
  if (rows < 6) rows = 6;
  return {columns, rows};
}

double charactersAspect(uint32_t screenWidth, uint32_t screenHeight, int desktopWidth,
                         int desktopHeight) {
  if (screenWidth == 0) {
    if (desktopWidth > 0 && desktopHeight > 0) return double(desktopWidth) / desktopHeight;
    return kUnknownAspect;
  }
  // A zero height or a size over 65535 counts as unreadable.
  if (screenHeight == 0 || screenWidth > 65535 || screenHeight > 65535) return kUnknownAspect;
  return double(screenWidth) / double(screenHeight);
}

// 255 / 32 = 7, so positions map to levels 0..7.
int densityLevelForPosition(int p) { return clamp(p, 0, 255) / 32; }

int densityLevelOf(const ConfigRecord& c) { return clamp(int(c.release_count) - 1, 0, 7); }

int densityPositionForLevel(int level) { return clamp(level, 0, 7) * 32; }

void applyDensityLevel(ConfigRecord& c, int level) {
  level = clamp(level, 0, 7);
  struct Row {
    int shift, count, every, factor, positive, length;
  };
  static const Row kLow[4] = {
      {4, 1, 10, 1, 80, 0}, {3, 2, 10, 2, 80, 0}, {2, 3, 10, 3, 80, 1}, {1, 4, 10, 4, 80, 1}};
  // Levels 0..3 come from the table, higher ones from a formula: level 5 gives shift 1, count 6,
  // factor 6, positive 88, length 3. The count is level + 1 at each level, which densityLevelOf
  // inverts.
  const Row r = level < 4 ? kLow[level]
                          : Row{1, level + 1, 10, level + 1, 6 * level + 58, level - 2};
  c.release_shift = r.shift;
  c.release_count = r.count;
  c.splash_every = uint32_t(r.every);
  c.splash_factor = r.factor;
  c.positive_density = r.positive;
  c.negative_density = 8;
  c.stream_length = r.length;
}

void applyLowQuality(ConfigRecord& c, bool on) {
  if (on) {
    c.glow_intensity = 0.0f;
    c.simple_erasers = 1;
    c.plain_rotators = 1;
    c.halo = 0;
  } else {
    c.glow_intensity = 0.75f;
    c.simple_erasers = 0;
    c.plain_rotators = 0;
  }
}

bool showsLowQuality(const ConfigRecord& c) {
  // All three must hold, so a record changed elsewhere can show unchecked while some low-quality
  // fields remain.
  return c.halo == 0 && float(c.glow_intensity) < 0.01f && c.simple_erasers != 0;
}

void applyBootEffect(ConfigRecord& c, bool on) {
  c.console_start = on ? 1 : 0;
  c.jumpin_start = on ? 1 : 0;
}

bool showsBootEffect(const ConfigRecord& c) { return c.console_start && c.jumpin_start; }
