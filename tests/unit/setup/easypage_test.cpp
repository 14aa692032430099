#include "setup/easypage.h"

#include <gtest/gtest.h>

#include "settings/field_controls.h"

namespace {

TEST(EasyPage, CharactersFollowTheScreenShape) {
  const struct {
    int p;
    double aspect;
    int columns, rows;
  } cases[] = {
      {56, 1920.0 / 1080.0, 120, 42},  // the defaults on a 16:9 screen
      {56, 1280.0 / 1024.0, 120, 60},
      {56, 1.2, 120, 62},
      {255, 16.0 / 9.0, 518, 183},
      {0, 16.0 / 9.0, 8, 6},           // never fewer than 6 rows
      {-4, 16.0 / 9.0, 8, 6},          // positions are clamped
      {56, 0.0, 120, 62},              // an unusable aspect counts as unknown
  };
  for (const auto& c : cases) {
    const GridSize g = charactersForPosition(c.p, c.aspect);
    EXPECT_EQ(g.columns, c.columns) << c.p << " " << c.aspect;
    EXPECT_EQ(g.rows, c.rows) << c.p << " " << c.aspect;
  }
}

TEST(EasyPage, AspectOfTheChosenOrDesktopResolution) {
  const struct {
    uint32_t sw, sh;
    int dw, dh;
    double want;
  } cases[] = {
      {0, 0, 1920, 1080, 1920.0 / 1080.0},  // "Use desktop resolution"
      {1280, 1024, 1920, 1080, 1.25},
      {0, 0, 0, 0, kUnknownAspect},
      {1920, 0, 1920, 1080, kUnknownAspect},  // a mode that cannot be read
      {70000, 1080, 1920, 1080, kUnknownAspect},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(charactersAspect(c.sw, c.sh, c.dw, c.dh), c.want) << c.sw << "x" << c.sh;
}

TEST(EasyPage, DensityLevelsSetTheirFields) {
  const struct {
    int level, shift, count, factor, positive, length;
  } rows[] = {
      {0, 4, 1, 1, 80, 0}, {1, 3, 2, 2, 80, 0}, {2, 2, 3, 3, 80, 1}, {3, 1, 4, 4, 80, 1},
      {4, 1, 5, 5, 82, 2}, {5, 1, 6, 6, 88, 3}, {6, 1, 7, 7, 94, 4}, {7, 1, 8, 8, 100, 5},
  };
  for (const auto& r : rows) {
    ConfigRecord c = kDefaultConfig;
    c.negative_density = 50;
    applyDensityLevel(c, r.level);
    EXPECT_EQ(int(c.release_shift), r.shift) << r.level;
    EXPECT_EQ(int(c.release_count), r.count) << r.level;
    EXPECT_EQ(uint32_t(c.splash_every), 10u) << r.level;
    EXPECT_EQ(int(c.splash_factor), r.factor) << r.level;
    EXPECT_EQ(int(c.positive_density), r.positive) << r.level;
    EXPECT_EQ(int(c.negative_density), 8) << r.level;
    EXPECT_EQ(int(c.stream_length), r.length) << r.level;
    // The record then shows the level it was given, at a position inside that level.
    EXPECT_EQ(densityLevelOf(c), r.level);
    EXPECT_EQ(densityLevelForPosition(densityPositionForLevel(r.level)), r.level);
  }
}

TEST(EasyPage, DensityPositionsWithinALevelAreOneLevel) {
  for (int p = 96; p <= 127; ++p) EXPECT_EQ(densityLevelForPosition(p), 3) << p;
  EXPECT_EQ(densityLevelForPosition(128), 4);
  EXPECT_EQ(densityLevelForPosition(255), 7);
  EXPECT_EQ(densityLevelForPosition(999), 7);
  EXPECT_EQ(densityLevelForPosition(-1), 0);
  ConfigRecord c = kDefaultConfig;
  EXPECT_EQ(densityLevelOf(c), 3);  // the defaults read as "default"
  c.release_count = 500;              // a damaged record still names a level
  EXPECT_EQ(densityLevelOf(c), 7);
  c.release_count = -3;
  EXPECT_EQ(densityLevelOf(c), 0);
}

TEST(EasyPage, LowQualityBox) {
  ConfigRecord c = kDefaultConfig;
  EXPECT_FALSE(showsLowQuality(c));
  applyLowQuality(c, true);
  EXPECT_TRUE(showsLowQuality(c));
  EXPECT_EQ(float(c.glow_intensity), 0.0f);
  EXPECT_EQ(c.simple_erasers, 1);
  EXPECT_EQ(c.plain_rotators, 1);
  EXPECT_EQ(c.halo, 0);
  // Unchecking restores the glow and the finer effects, but the halo stays off.
  applyLowQuality(c, false);
  EXPECT_FALSE(showsLowQuality(c));
  EXPECT_EQ(float(c.glow_intensity), 0.75f);
  EXPECT_EQ(c.simple_erasers, 0);
  EXPECT_EQ(c.plain_rotators, 0);
  EXPECT_EQ(c.halo, 0);

  const struct {
    int halo;
    float glow;
    int simple;
    bool shows;
  } cases[] = {{0, 0.0f, 1, true},   {0, 0.009f, 1, true}, {0, 0.01f, 1, false},
               {1, 0.0f, 1, false},  {0, 0.0f, 0, false}};
  for (const auto& k : cases) {
    c.halo = uint8_t(k.halo);
    c.glow_intensity = k.glow;
    c.simple_erasers = uint8_t(k.simple);
    EXPECT_EQ(showsLowQuality(c), k.shows) << k.halo << " " << k.glow << " " << k.simple;
  }
}

TEST(EasyPage, BootEffectBoxSetsAndShowsBothStarts) {
  ConfigRecord c = kDefaultConfig;
  EXPECT_FALSE(showsBootEffect(c));
  applyBootEffect(c, true);
  EXPECT_EQ(c.console_start, 1);
  EXPECT_EQ(c.jumpin_start, 1);
  EXPECT_TRUE(showsBootEffect(c));
  c.jumpin_start = 0;  // one start alone is not the boot effect
  EXPECT_FALSE(showsBootEffect(c));
  applyBootEffect(c, false);
  EXPECT_EQ(c.console_start, 0);
  EXPECT_EQ(c.jumpin_start, 0);
}

TEST(EasyPage, CodeMetricsColumnsSliderKeepsItsPlaceAndMovesTheEasyOne) {
  // The Code metrics slider sets 2p + 16 and shows (v - 16) / 2, so opening the page and
  // nudging the slider never jumps by 8 columns; the Easy slider follows at p + 4.
  const FieldControl* metrics = findFieldControl("columns", "code_metrics");
  const FieldControl* easy = findFieldControl("columns");
  ASSERT_TRUE(metrics && easy);
  ConfigRecord c = kDefaultConfig;
  LocalConfigRecord l = kDefaultLocalConfig;
  EXPECT_EQ(positionOf(*metrics, c, l), 52);  // 120 columns
  for (int p : {0, 52, 53, 239}) {
    setFromPosition(*metrics, c, l, p);
    EXPECT_EQ(int(c.columns), 2 * p + 16);
    EXPECT_EQ(positionOf(*metrics, c, l), p);
    EXPECT_EQ(positionOf(*easy, c, l), p + 4);
  }
}

}  // namespace
