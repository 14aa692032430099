/*
 * Checks the option-page labels by calling formatLabel and labelArguments with a config record and
 * a lookup that maps a string id to its English format from kEnglish. Together the tests cover the
 * text shown for default records, a match between each label's arguments and the conversions in
 * its format, ordinal suffixes, intervals that turn into an effect's key, values shown scaled or
 * as words, and the check that tells whether a label's arguments have changed.
 */
#include "setup/labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// The English texts the labels use, as the string table holds them.
const std::map<unsigned, const char*> kEnglish = {
    {6104, "Interval: %d %s"}, {6105, "Length: %d"}, {6106, "Average bars: %d"},
    {6131, "= only D key."}, {6206, "Length: %d"}, {6207, "Border width: %d"},
    {6208, "Movement interval: %d %s"}, {6209, "Still interval: %d %s"},
    {6210, "Trace Code interval: %d %s"}, {6211, "= only by key."}, {6304, "Border width: %d"},
    {6305, "Interval: %d %s"}, {6306, "Length: %d"}, {6307, "Bursts per series: %d"},
    {6308, "= only S key."}, {6309, "Size: 1/%3.2f of the screen"}, {6403, "Interval: %d %s"},
    {6404, "Drops per series: %d"}, {6449, "= only G key."}, {6503, "Interval: %d %s"},
    {6504, "Speed: %d"}, {6523, "Interval: %d %s"}, {6524, "Speed: %d"}, {6548, "= only F key."},
    {6549, "= only V key."}, {6603, "Interval: %d %s"}, {6604, "Effects during a crash: %d"},
    {6649, "= only X key."}, {7102, "Characters: %d x %d"}, {7103, "Density: %s"},
    {7120, "lowest"}, {7121, "lower"}, {7122, "low"}, {7123, "default"}, {7124, "higher"},
    {7125, "high"}, {7126, "very high"}, {7127, "full"},
    {7301, "Speed: %3.1f rows per second"}, {7302, "Grid: %d columns x %d rows"},
    {7303, "Release every %d%s tick up to %d tracers"},
    {7304, "Splash every %d%s release up to %d tracers"}, {7305, "Rotators: %d%%"},
    {7306, "Stream length: up to %d, on average %d symbols"},
    {7307, "Positive density: %d%%"}, {7308, "Negative density: %d%%"},
    {7408, "Glowing tracers: %d%%, glow intensity: %d%%"},
    {7409, "Character blur: %d%s level, englow %3.2f"}, {7411, "Speed variability: %d%%"},
    {7416, "Character size: %d%%"}, {7417, "Colour variance: %d%%"},
    {7418, "Intensity variance: %d%%"}, {7506, "Interval: %d %s"},
    {7701, "Motion blur depth: %d frames"}, {7702, "Vertical layered blur: %d%s level"},
    {7703, "Halo: %3.2f"}, {7708, "Radial diffuse: %3.2f"}, {7729, "Texture filter: %s"},
    {7731, "Nearest"}, {7732, "Nearest mipmap"}, {7733, "Bilinear"}, {7734, "Trilinear"},
    {8701, "st"}, {8702, "nd"}, {8703, "rd"}, {8704, "th"}, {8711, "screen"},
    {8712, "screens"}, {8713, "screens"}, {8714, "screens"}, {8715, "screens"},
};

// Unknown ids give an empty format rather than null. The test for id 1234 relies on this to expect
// an empty label.
const char* english(unsigned id) {
  auto it = kEnglish.find(id);
  return it == kEnglish.end() ? "" : it->second;
}

// Formats into a fixed 256-byte buffer and copies it into a std::string. The case with the unknown
// id expects this to come back as "" rather than whatever the buffer held before.
std::string label(unsigned id, const ConfigRecord& c,
                  const LocalConfigRecord& l = kDefaultLocalConfig) {
  char out[256];
  formatLabel(id, c, l, english, out, sizeof out);
  return out;
}

// Each expected string follows from kDefaultConfig. For example, "Density: default" matches
// densityLevelOf reading the defaults as level 3, and "Characters: 120 x 42" matches the 16:9 grid
// computed on the Easy page.
TEST(Labels, DefaultsReadAsTheUserSeesThem) {
  const ConfigRecord c = kDefaultConfig;
  const struct {
    unsigned id;
    const char* want;
  } cases[] = {
      {7102, "Characters: 120 x 42"},
      {7103, "Density: default"},
      {7301, "Speed: 20.0 rows per second"},
      {7302, "Grid: 120 columns x 42 rows"},
      {7303, "Release every 2nd tick up to 4 tracers"},
      {7304, "Splash every 10th release up to 12 tracers"},
      {7305, "Rotators: 20%"},
      {7306, "Stream length: up to 63, on average 42 symbols"},
      {7307, "Positive density: 90%"},
      {7308, "Negative density: 8%"},
      {7408, "Glowing tracers: 100%, glow intensity: 50%"},
      {7409, "Character blur: 0 level, englow 1.00"},
      {7411, "Speed variability: 0%"},
      {7416, "Character size: 97%"},
      {7417, "Colour variance: 0%"},
      {7418, "Intensity variance: 10%"},
      {7506, "Interval: 16 screens"},
      {7701, "Motion blur depth: 0 frames"},
      {7702, "Vertical layered blur: 0 level"},
      {7703, "Halo: 0.75"},
      {7708, "Radial diffuse: 0.30"},
      {7729, "Texture filter: Trilinear"},
      {6104, "Interval: 61 screens"},
      {6105, "Length: 4000"},
      {6106, "Average bars: 96"},
      {6309, "Size: 1/3.00 of the screen"},
      {6504, "Speed: 1000"},
      {6604, "Effects during a crash: 24"},
  };
  for (const auto& k : cases) EXPECT_EQ(label(k.id, c), k.want) << k.id;
}

TEST(Labels, EveryLabelFillsEveryPlaceOfItsFormat) {
  // A label whose arguments do not match its format would leave a conversion unfilled
  // or print nothing where a number belongs.
  const ConfigRecord c = kDefaultConfig;
  // kFormattedLabels lists every id that takes arguments, so the loop checks each one against its
  // own format.
  for (size_t k = 0; k < kFormattedLabelCount; ++k) {
    const unsigned id = kFormattedLabels[k];
    LabelArgs a;
    ASSERT_TRUE(labelArguments(id, c, kDefaultLocalConfig, english, &a)) << id;
    int places = 0;
    // Counts the conversions that need an argument. On "%%" the extra ++p and the loop's own step
    // skip both signs, so "Glowing tracers: %d%%, glow intensity: %d%%" counts 2 places and
    // "Release every %d%s tick up to %d tracers" counts 3.
    for (const char* p = english(id); *p; ++p)
      if (*p == '%') (p[1] == '%') ? void(++p) : void(++places);
    EXPECT_EQ(a.count, places) << id;
  }
  LabelArgs none;
  // An id with no label makes labelArguments return false.
  EXPECT_FALSE(labelArguments(1234, c, kDefaultLocalConfig, english, &none));
  EXPECT_EQ(label(1234, c), "");
}

TEST(Labels, OrdinalSuffixes) {
  ConfigRecord c = kDefaultConfig;
  // Release every 2^shift-th tick: only 1 and 2 have their own suffixes.
  const struct { int shift; const char* want; } release[] = {
      {0, "Release every 1st tick up to 4 tracers"}, {1, "Release every 2nd tick up to 4 tracers"},
      {2, "Release every 4th tick up to 4 tracers"}, {7, "Release every 128th tick up to 4 tracers"},
      // A damaged record cannot shift past the integer.
      {1000, "Release every 1073741824th tick up to 4 tracers"},
      {-5, "Release every 1st tick up to 4 tracers"}};
  // The shown number is 2 to the power of release_shift. A shift of 1000 must stop at 2^30 =
  // 1073741824, and a negative shift must read as 2^0, so the text reads "1st".
  for (const auto& k : release) {
    c.release_shift = k.shift;
    EXPECT_EQ(label(7303, c), k.want) << k.shift;
  }
  const struct { uint32_t every; const char* suffix; } splash[] = {
      {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {21, "21th"}};
  // Only 1, 2 and 3 get their own suffixes, and every other number takes "th". So 11 reads "11th"
  // and 21 reads "21th", not "21st".
  for (const auto& k : splash) {
    c.splash_every = k.every;
    EXPECT_NE(label(7304, c).find(std::string("every ") + k.suffix + " release"), std::string::npos)
        << k.every;
  }
  // Blur levels: 0 is "off" and has no suffix.
  const struct { int level; const char* suffix; } blur[] = {
      {0, ""}, {1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {15, "th"}};
  // Both blur labels are checked at the same level, so one table of suffixes covers both formats.
  for (const auto& k : blur) {
    c.vertical_blur_level = k.level;
    c.char_blur_level = k.level;
    const std::string n = std::to_string(k.level) + k.suffix;
    EXPECT_EQ(label(7702, c), "Vertical layered blur: " + n + " level");
    EXPECT_EQ(label(7409, c), "Character blur: " + n + " level, englow 1.00");
  }
}

TEST(Labels, IntervalsShowScreensOrTheEffectsKey) {
  ConfigRecord c = kDefaultConfig;
  const struct { int v; const char* want; } words[] = {
      {0, "Interval: 1 screen"}, {1, "Interval: 2 screens"}, {4, "Interval: 5 screens"},
      {254, "Interval: 255 screens"}, {255, "Interval: 0 = only D key."}};
  // A stored interval v shows v + 1 screens, so 0 reads "1 screen" and 4 reads "5 screens". Only
  // 255 switches to the text that names the effect's key, with a shown value of 0.
  for (const auto& k : words) {
    c.dejavu_interval = k.v;
    EXPECT_EQ(label(6104, c), k.want) << k.v;
  }
  // Each effect names its own key.
  c.bursts_interval_e = 255;
  c.bursts_interval_t = 255;
  c.smallb_interval = 255;
  c.drops_interval = 255;
  c.lightnings_interval = 255;
  c.superman_interval = 255;
  c.crash_interval = 255;
  EXPECT_EQ(label(6208, c), "Movement interval: 0 = only by key.");
  // Still interval shows 51 screens, so it reads none of the fields set to 255 above and keeps its
  // default.
  EXPECT_EQ(label(6209, c), "Still interval: 51 screens");
  EXPECT_EQ(label(6210, c), "Trace Code interval: 0 = only by key.");
  EXPECT_EQ(label(6305, c), "Interval: 0 = only S key.");
  EXPECT_EQ(label(6403, c), "Interval: 0 = only G key.");
  EXPECT_EQ(label(6503, c), "Interval: 0 = only V key.");
  EXPECT_EQ(label(6523, c), "Interval: 0 = only F key.");
  EXPECT_EQ(label(6603, c), "Interval: 0 = only X key.");
  // The incoming text has no key: 255 is just a long interval.
  c.text_interval = 255;
  // Here 255 follows the plain v + 1 rule and reads 256 screens.
  EXPECT_EQ(label(7506, c), "Interval: 256 screens");
}

TEST(Labels, ScaledAndWordValues) {
  ConfigRecord c = kDefaultConfig;
  LocalConfigRecord l = kDefaultLocalConfig;
  c.halo = 96;
  // Halo is shown as halo / 96 with two decimals: 96 gives 1.00, and 255 gives 2.656, printed as
  // 2.66.
  EXPECT_EQ(label(7703, c), "Halo: 1.00");
  c.halo = 255;
  EXPECT_EQ(label(7703, c), "Halo: 2.66");
  c.glow_intensity = 0.999f;  // truncated, never rounded up to 100
  EXPECT_EQ(label(7408, c), "Glowing tracers: 100%, glow intensity: 99%");
  c.color_variance = 74 / 255.0f;
  // 74 / 255 is 29.02 %, and the label shows the whole part, 29.
  EXPECT_EQ(label(7417, c), "Colour variance: 29%");
  c.rows = 43;  // odd rows: halves are integer halves
  c.stream_length = 2;
  // With 43 rows and stream length 2 the expected maximum is 107 and the average 64, both whole
  // numbers of symbols.
  EXPECT_EQ(label(7306, c), "Stream length: up to 107, on average 64 symbols");
  const char* filters[] = {"Nearest", "Nearest mipmap", "Bilinear", "Trilinear"};
  for (int f = 0; f < 4; ++f) {
    l.texture_filter = f;
    EXPECT_EQ(label(7729, c, l), std::string("Texture filter: ") + filters[f]);
  }
  l.texture_filter = -3;  // passes validation (signed) but names no filter
  // A filter index outside 0 to 3 still produces a name, the first one, rather than an empty
  // place.
  EXPECT_EQ(label(7729, c, l), "Texture filter: Nearest");
  const char* words[] = {"lowest", "lower", "low", "default", "higher", "high", "very high", "full"};
  for (int level = 0; level < 8; ++level) {
    // release_count values 1 to 8 name density levels 0 to 7, the same mapping that densityLevelOf
    // checks on the Easy page.
    c.release_count = level + 1;
    EXPECT_EQ(label(7103, c), std::string("Density: ") + words[level]);
  }
}

TEST(Labels, ArgumentsChangeOnlyWithTheirFields) {
  ConfigRecord c = kDefaultConfig;
  LabelArgs before, after;
  // The return values are not checked here because 7303 and 6104 are both known ids.
  labelArguments(7303, c, kDefaultLocalConfig, english, &before);
  c.speed = 30.0f;
  labelArguments(7303, c, kDefaultLocalConfig, english, &after);
  // Label 7303 does not use speed, so its arguments stay equal and the label need not be redrawn.
  EXPECT_TRUE(sameLabelArguments(before, after));
  c.release_count = 5;
  labelArguments(7303, c, kDefaultLocalConfig, english, &after);
  // release_count fills a place of 7303, so changing it makes the arguments differ.
  EXPECT_FALSE(sameLabelArguments(before, after));

  labelArguments(6104, c, kDefaultLocalConfig, english, &before);
  c.dejavu_interval = 255;
  labelArguments(6104, c, kDefaultLocalConfig, english, &after);
  // Moving dejavu_interval onto 255 changes the shown value and text, not only a number inside the
  // same text.
  EXPECT_FALSE(sameLabelArguments(before, after));
  // An empty set (a label never shown) differs from every real one.
  EXPECT_FALSE(sameLabelArguments(LabelArgs{}, after));
}

}  // namespace
