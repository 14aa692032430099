// The one table between settings fields and the setup window's controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "settings/field_controls.h"

namespace {

const FieldControl& control(const char* field, const char* variant = nullptr) {
  const FieldControl* fc = findFieldControl(field, variant);
  EXPECT_NE(nullptr, fc) << field;
  static const FieldControl kNone{};
  return fc ? *fc : kNone;
}

// Every byte of both records belongs to exactly one entry, so a field added to a record
// without a control entry (or listed twice) shows here.
TEST(FieldControls, TableCoversEveryFieldOnce) {
  for (FieldRecord rec : {FieldRecord::kConfig, FieldRecord::kLocal}) {
    std::vector<const FieldControl*> entries;
    for (size_t i = 0; i < kFieldControlCount; ++i)
      if (kFieldControls[i].record == rec && !kFieldControls[i].variant)
        entries.push_back(&kFieldControls[i]);
    std::sort(entries.begin(), entries.end(),
              [](auto a, auto b) { return a->offset < b->offset; });
    size_t next = 0;
    for (const FieldControl* fc : entries) {
      EXPECT_EQ(next, fc->offset) << fc->field;
      next = fc->offset + fc->size;
    }
    EXPECT_EQ(rec == FieldRecord::kConfig ? kConfigSize : kLocalConfigSize, next);
  }
}

TEST(FieldControls, DocumentedRoundTrips) {
  EXPECT_EQ(99, positionForValue(control("speed"), 20.0f));
  EXPECT_EQ(20.0f, static_cast<float>(valueForPosition(control("speed"), 99)));
  EXPECT_EQ(229, positionForValue(control("positive_density"), 90));
  EXPECT_EQ(89, valueForPosition(control("positive_density"), 229));
}

struct Case {
  const char* field;
  const char* variant;
  int position;        // slider position (or check state) ...
  double value;        // ... and the value it sets
  double shown_value;  // a stored value ...
  int shown_position;  // ... and where the control shows it
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const Case kCases[] = {
    // float sliders
    {"speed", nullptr, 0, 0.2f, 51.2f, 255},
    {"speed", nullptr, 255, 51.2f, 0.6f, 2},
    {"speed", nullptr, 13, 2.8f, 1000.0, 255},
    {"speed", nullptr, 0, 0.2f, kNaN, 0},
    {"char_englow", nullptr, 255, 3.0f, 1.0f, 0},
    {"glow_intensity", nullptr, 51, 0.2f, 0.5f, 127},
    {"smallb_size", nullptr, 255, 4.984375f, 3.0f, 128},
    {"char_size", nullptr, 255, 2.0f, 0.97f, 79},
    {"char_size", nullptr, 0, 0.5f, 0.1f, 0},
    // integer sliders: offset, scale, divisions that truncate, clamping into 0..255
    {"columns", nullptr, 56, 120, 120, 56},
    {"columns", "code_metrics", 52, 120, 120, 52},
    {"rows", nullptr, 255, 261, 5, 0},
    {"char_blur_level", nullptr, 255, 8, 2, 62},
    {"rotators", nullptr, 24, 0, 2, 50},
    {"positive_density", nullptr, 255, 100, 100, 255},
    {"release_shift", nullptr, 32, 1, 7, 231},
    {"release_count", nullptr, 16, 1, 4, 49},
    {"release_count", nullptr, 255, 16, 16, 247},
    {"splash_every", nullptr, 255, 128, 10, 19},
    {"splash_factor", nullptr, 0, 1, 3, 47},
    {"stream_length", nullptr, 255, 15, 100, 255},
    {"dejavu_length", nullptr, 255, 12200, 4000, 50},
    {"dejavu_length", nullptr, 0, 2000, 1000, 0},
    {"bursts_length", nullptr, 255, 27500, 12000, 100},
    {"smallb_bursts", nullptr, 255, 65, 32, 123},
    {"smallb_width", nullptr, 255, 32, 8, 63},
    {"lightnings_speed", nullptr, 255, 3050, 1000, 50},
    {"superman_speed", nullptr, 255, 13750, 1500, 10},
    {"crash_effects", nullptr, 255, 257, 24, 22},
    {"drops_number", nullptr, 0, 1, 24, 23},
    {"halo", nullptr, 300, 255, 72, 72},
    {"dejavu_interval", nullptr, -4, 0, 255, 255},
    {"texture_filter", nullptr, 255, 3, 3, 240},
    {"volume", nullptr, 255, 255, -5, 0},
    // check boxes, plain and showing the negation
    {"keep_pattern", nullptr, 1, 1, 1, 1},
    {"keep_pattern", nullptr, 0, 0, 0, 0},
    {"allow_overwrite", nullptr, 1, 0, 0, 1},
    {"simple_erasers", nullptr, 0, 1, 1, 0},
    {"plain_rotators", nullptr, 1, 0, 1, 0},
    {"show_fps", nullptr, 1, 1, 0, 0},
};

TEST(FieldControls, EachKindMapsBothWays) {
  for (const Case& tc : kCases) {
    SCOPED_TRACE(std::string(tc.field) + " p=" + std::to_string(tc.position));
    const FieldControl& fc = control(tc.field, tc.variant);
    EXPECT_EQ(tc.value, valueForPosition(fc, tc.position));
    EXPECT_EQ(tc.shown_position, positionForValue(fc, tc.shown_value));
  }
}

// A float slider must give back the position it was moved to once its value has been
// stored in single precision, or the knob would creep each time the page is refreshed.
TEST(FieldControls, FloatSlidersComeBackToTheirPosition) {
  for (size_t i = 0; i < kFieldControlCount; ++i) {
    const FieldControl& fc = kFieldControls[i];
    if (fc.kind != ControlKind::kFloatSlider) continue;
    for (int p = 0; p <= kSliderMax; ++p) {
      const float stored = static_cast<float>(valueForPosition(fc, p));
      EXPECT_EQ(p, positionForValue(fc, stored)) << fc.field;
    }
  }
}

TEST(FieldControls, MovesAndShowsFieldsOfBothRecords) {
  ConfigRecord c = kDefaultConfig;
  LocalConfigRecord l = kDefaultLocalConfig;

  EXPECT_TRUE(setFromPosition(control("rows"), c, l, 10));
  EXPECT_EQ(16, c.rows);
  EXPECT_TRUE(setFromPosition(control("speed"), c, l, 49));
  EXPECT_EQ(10.0f, c.speed);
  EXPECT_TRUE(setFromPosition(control("splash_every"), c, l, 255));
  EXPECT_EQ(128u, c.splash_every);
  EXPECT_TRUE(setFromPosition(control("halo"), c, l, 200));
  EXPECT_EQ(200, c.halo);
  EXPECT_TRUE(setFromPosition(control("allow_overwrite"), c, l, 0));
  EXPECT_EQ(1, c.allow_overwrite);
  EXPECT_TRUE(setFromPosition(control("texture_filter"), c, l, 100));
  EXPECT_EQ(1, l.texture_filter);
  EXPECT_EQ(80, positionOf(control("texture_filter"), c, l));
  EXPECT_EQ(0, positionOf(control("allow_overwrite"), c, l));
  EXPECT_EQ(56, positionOf(control("columns"), c, l));  // 120 columns: (120 - 8) / 2
  EXPECT_EQ(0, c.reserved_04);

  // Neighbours stay untouched: the write is exactly the field's width.
  ConfigRecord before = c;
  EXPECT_TRUE(setFromPosition(control("text_interval"), c, l, 7));
  EXPECT_EQ(7, c.text_interval);
  EXPECT_EQ(0, std::memcmp(&before, &c, offsetof(ConfigRecord, text_interval)));
  EXPECT_EQ(0, std::memcmp(before.text_line1, c.text_line1, sizeof c.text_line1));

  // Fields without a slider or box are not the table's to move.
  EXPECT_FALSE(setFromPosition(control("base_color_r"), c, l, 100));
  EXPECT_FALSE(setFromPosition(control("length_spread"), c, l, 100));
  EXPECT_FALSE(setFromPosition(control("screen_width"), c, l, 100));
  EXPECT_EQ(kDefaultConfig.base_color_r, c.base_color_r);
  EXPECT_EQ(2, c.length_spread);
}

}  // namespace
