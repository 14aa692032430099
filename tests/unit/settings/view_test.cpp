/*
 * These tests cover the settings view. bounded reads a field through the view and clamps it to the
 * ends that sliderRange reports for that field's name; a float that is not finite reads as its
 * default, and a field without a slider reads as stored. An overlay laid with laySettingsOverlay
 * makes settings() show the overlay's fields and Config's for the rest, after each
 * refreshSettings. Lifting the overlay makes settings() refer to Config itself. Config and
 * LocalConfig are globals, reset before and after each test.
 */
#include "settings/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class SettingsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config = kDefaultConfig;
    LocalConfig = kDefaultLocalConfig;
  }
  void TearDown() override {
    // The overlays laid by the tests are locals that no longer exist by now, so the view is
    // pointed back at Config before anything else is reset.
    liftSettingsOverlay();
    Config = kDefaultConfig;
    LocalConfig = kDefaultLocalConfig;
  }
};

// The bounds the readers of these fields have always relied on; the slider table must give
// exactly them, at both ends and past both ends.
struct IntBound {
  const char* name;
  // This is a member pointer into ConfigRecord, used both to write Config and to pass the field to
  // bounded; low and high are inclusive.
  i32u ConfigRecord::*field;
  int32_t low, high;
};

TEST_F(SettingsViewTest, SliderFieldsAreClampedToTheirSlidersEnds) {
  const IntBound cases[] = {
      {"bursts_width", &ConfigRecord::bursts_width, 1, 32},
      {"bursts_length", &ConfigRecord::bursts_length, 2000, 27500},
      {"smallb_width", &ConfigRecord::smallb_width, 1, 32},
      {"smallb_length", &ConfigRecord::smallb_length, 2000, 27500},
      {"lightnings_speed", &ConfigRecord::lightnings_speed, 500, 3050},
      {"superman_speed", &ConfigRecord::superman_speed, 1000, 13750},
      {"char_blur_level", &ConfigRecord::char_blur_level, 0, 8},
      {"motion_blur_depth", &ConfigRecord::motion_blur_depth, 0, 63},
      {"vertical_blur_level", &ConfigRecord::vertical_blur_level, 0, 15},
      {"speed_variability", &ConfigRecord::speed_variability, 0, 10},
      {"dejavu_length", &ConfigRecord::dejavu_length, 2000, 12200},
      // The Easy page's slider, not the Code metrics page's second one (16..526).
      {"columns", &ConfigRecord::columns, 8, 518},
  };
  for (const IntBound& c : cases) {
    SCOPED_TRACE(c.name);
    SettingRange r{};
    ASSERT_TRUE(sliderRange(c.name, &r));
    EXPECT_EQ(r.low, c.low);
    EXPECT_EQ(r.high, c.high);
    // low - 1 and INT32_MIN must read as low, high + 1 and INT32_MAX as high. For example,
    // bursts_width set to 0 reads as 1, and set to 33 reads as 32.
    for (int32_t v : {c.low - 1, INT32_MIN, c.high + 1, INT32_MAX}) {
      Config.*c.field = v;
      EXPECT_EQ(bounded(c.field), v < c.low ? c.low : c.high) << v;
    }
    // The in-range values include the midpoint, for example (2000 + 27500) / 2 = 14750 for
    // bursts_length, and must come back unchanged.
    for (int32_t v : {c.low, (c.low + c.high) / 2, c.high}) {
      Config.*c.field = v;
      EXPECT_EQ(bounded(c.field), v);
    }
  }
}

TEST_F(SettingsViewTest, UnsignedAndLocalFieldsAreClampedToo) {
  // Clamping works on the unsigned value, so 0xFFFFFFFF is too large and reads as the upper end,
  // 65, not the lower end.
  Config.smallb_bursts = 0xFFFFFFFFu;  // a "negative" count stored unsigned
  EXPECT_EQ(bounded(&ConfigRecord::smallb_bursts), 65u);
  Config.smallb_bursts = 0;
  EXPECT_EQ(bounded(&ConfigRecord::smallb_bursts), 2u);
  // LocalConfig fields are clamped the same way; texture_filter is bounded to 0 through 3.
  LocalConfig.texture_filter = -4;
  EXPECT_EQ(bounded(&LocalConfigRecord::texture_filter), 0);
  LocalConfig.texture_filter = 9;
  EXPECT_EQ(bounded(&LocalConfigRecord::texture_filter), 3);
}

TEST_F(SettingsViewTest, FloatSlidersClampAndNonFiniteValuesGiveTheDefault) {
  Config.char_size = 9.0f;
  // The upper end is 0.5 + 255 / 170 = 2.0, so 9.0 reads as 2.0 and 0.0 reads as 0.5.
  EXPECT_FLOAT_EQ(bounded(&ConfigRecord::char_size), 0.5f + 255 / 170.0f);
  Config.char_size = 0.0f;
  EXPECT_FLOAT_EQ(bounded(&ConfigRecord::char_size), 0.5f);
  // NaN fails every comparison and infinity has no place between the ends, so both must read as
  // kDefaultConfig.char_size rather than be clamped.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Config.char_size = bad;
    EXPECT_FLOAT_EQ(bounded(&ConfigRecord::char_size), float(kDefaultConfig.char_size));
  }
}

TEST_F(SettingsViewTest, FieldsWithoutASliderReadAsStored) {
  SettingRange r{};
  EXPECT_FALSE(sliderRange("length_spread", &r));
  EXPECT_FALSE(sliderRange("bursts_enabled", &r));  // a check box
  EXPECT_FALSE(sliderRange("no_such_field", &r));
  // length_spread has no slider, so even -77 reads unchanged.
  Config.length_spread = -77;
  EXPECT_EQ(bounded(&ConfigRecord::length_spread), -77);
}

TEST_F(SettingsViewTest, AnOverlayIsSeenThroughTheViewAndNeverWrittenIntoConfig) {
  Config.dejavu_length = 777;
  Config.drops_number = 3;
  // Only the fields given to set are laid; every other field shows Config.
  SettingsOverlay o{};
  o.set(&ConfigRecord::dejavu_length, 4000);
  o.set(&ConfigRecord::dejavu_solid, uint8_t{1});
  laySettingsOverlay(&o);
  EXPECT_EQ(int32_t(settings().dejavu_length), 4000);
  EXPECT_EQ(settings().dejavu_solid, 1);
  EXPECT_EQ(int32_t(settings().drops_number), 3);  // not laid: Config's
  // Laying the overlay leaves Config's own values alone.
  EXPECT_EQ(int32_t(Config.dejavu_length), 777);
  EXPECT_EQ(Config.dejavu_solid, kDefaultConfig.dejavu_solid);

  // Config changes while laid (the speed keys) reach the view at the next refresh; the laid
  // field keeps the overlay's value.
  Config.speed = 31.0f;
  Config.dejavu_length = 5;
  // The laid dejavu_length keeps 4000 even though Config now holds 5.
  refreshSettings();
  EXPECT_EQ(float(settings().speed), 31.0f);
  EXPECT_EQ(int32_t(settings().dejavu_length), 4000);

  // A value changed in the laid overlay, then lifted: Config as it is now.
  o.set(&ConfigRecord::dejavu_length, 4100);
  refreshSettings();
  EXPECT_EQ(int32_t(settings().dejavu_length), 4100);
  liftSettingsOverlay();
  // After the lift, settings() returns Config itself, not a copy.
  EXPECT_EQ(&settings(), &Config);
  EXPECT_EQ(int32_t(settings().dejavu_length), 5);
}

TEST_F(SettingsViewTest, BoundedReadsTheOverlaidValue) {
  SettingsOverlay o{};
  // Overlay values are clamped too: 100000 reads as the slider's upper end.
  o.set(&ConfigRecord::lightnings_speed, 100000);
  laySettingsOverlay(&o);
  EXPECT_EQ(bounded(&ConfigRecord::lightnings_speed), 3050);
  // A cleared overlay lays nothing, so after the refresh the field reads Config's default value.
  o.clear();
  refreshSettings();
  EXPECT_EQ(bounded(&ConfigRecord::lightnings_speed), int32_t(kDefaultConfig.lightnings_speed));
}

}  // namespace
