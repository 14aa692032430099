#include "setup/pagelayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "settings/field_controls.h"

namespace {

const ControlSpec* controls(size_t* n) { return setupControls(n); }

bool overlaps(const ControlSpec& a, const ControlSpec& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Two controls can be on screen together when they share a page and a sub-page (or one of
// them is on the Special effects page itself, above every sub-page).
bool shownTogether(const ControlSpec& a, const ControlSpec& b) {
  // The latest-version line replaces the "Check now" button; they are never up together.
  auto pair = [](const ControlSpec& x, const ControlSpec& y) {
    return x.action == CtlAction::kCheckNow && y.action == CtlAction::kVersionLatest;
  };
  if (pair(a, b) || pair(b, a)) return false;
  return a.page == b.page && (a.sub == b.sub || a.sub < 0 || b.sub < 0);
}

TEST(PageLayout, EveryControlSitsInTheContentAreaWithoutOverlap) {
  size_t n;
  const ControlSpec* s = controls(&n);
  ASSERT_GT(n, 100u);
  for (size_t i = 0; i < n; ++i) {
    const ControlSpec& c = s[i];
    EXPECT_GE(c.x, kPageButtonWidth) << i;
    EXPECT_LE(c.x + c.w, kSetupWidth) << i;
    EXPECT_GE(c.y, kPageButtonTop) << i;
    // Drop-down lists may open below the banner; their closed height is about 24 pixels.
    const int bottom = c.y + (c.kind == CtlKind::kCombo ? 24 : c.h);
    EXPECT_LE(bottom, kContentBottom) << i << " text " << c.text;
    for (size_t j = i + 1; j < n; ++j) {
      const ControlSpec& d = s[j];
      if (!shownTogether(c, d) || c.kind == CtlKind::kCombo || d.kind == CtlKind::kCombo) continue;
      EXPECT_FALSE(overlaps(c, d)) << "controls " << i << " (" << c.text << ") and " << j << " ("
                                   << d.text << ") on page " << int(c.page);
    }
  }
}

TEST(PageLayout, EveryEditableFieldHasItsControl) {
  size_t n;
  const ControlSpec* s = controls(&n);
  std::set<std::string> bound;
  for (size_t i = 0; i < n; ++i) {
    if (s[i].action != CtlAction::kField) continue;
    ASSERT_NE(s[i].field, nullptr) << i;
    const FieldControl* fc = findFieldControl(s[i].field, s[i].variant);
    ASSERT_NE(fc, nullptr) << s[i].field;
    const bool slider = s[i].kind == CtlKind::kSlider || s[i].kind == CtlKind::kVSlider;
    EXPECT_EQ(slider, isSlider(*fc)) << s[i].field;
    EXPECT_EQ(s[i].kind == CtlKind::kCheck, isCheckBox(*fc)) << s[i].field;
    bound.insert(std::string(s[i].field) + (fc->variant ? fc->variant : ""));
  }
  // Every slider and box of the field table is reachable; the Easy columns slider and the
  // boxes that the Easy page's composites drive are reached through those too.
  for (size_t k = 0; k < kFieldControlCount; ++k) {
    const FieldControl& fc = kFieldControls[k];
    if (!isSlider(fc) && !isCheckBox(fc)) continue;
    if (!fc.variant && std::strcmp(fc.field, "columns") == 0) continue;  // Characters slider
    EXPECT_EQ(bound.count(std::string(fc.field) + (fc.variant ? fc.variant : "")), 1u) << fc.field;
  }
}

TEST(PageLayout, EveryPageAndSubPageHasControls) {
  size_t n;
  const ControlSpec* s = controls(&n);
  int per_page[kPageCount] = {}, per_sub[kSubPageCount] = {}, sub_buttons = 0;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_GE(s[i].page, 0);
    ASSERT_LT(s[i].page, kPageCount);
    per_page[s[i].page]++;
    if (s[i].sub >= 0) {
      EXPECT_EQ(s[i].page, kSpecialPage);
      ASSERT_LT(s[i].sub, kSubPageCount);
      per_sub[s[i].sub]++;
      EXPECT_EQ(s[i].tip, kSubTip + unsigned(s[i].sub)) << i;
    }
    if (s[i].kind == CtlKind::kSubButton) ++sub_buttons;
  }
  for (int p = 0; p < kPageCount; ++p) EXPECT_GT(per_page[p], 0) << p;
  for (int p = 0; p < kSubPageCount; ++p) EXPECT_GT(per_sub[p], 3) << p;
  EXPECT_EQ(sub_buttons, kSubPageCount);
}

TEST(PageLayout, GreyingFollowsTextAndSound) {
  size_t n;
  const ControlSpec* s = controls(&n);
  ConfigRecord c = kDefaultConfig;
  LocalConfigRecord l = kDefaultLocalConfig;
  int text_inputs = 0, sound_inputs = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i].kind == CtlKind::kText) continue;
    if (s[i].grey & kGreyWithoutText) ++text_inputs;
    if (s[i].grey & kGreyWithoutSound) ++sound_inputs;
  }
  // Interval, four boxes, three lines and "Zoom In:"; the volume slider.
  EXPECT_EQ(text_inputs, 9);
  EXPECT_EQ(sound_inputs, 1);

  auto find = [&](const char* field) -> const ControlSpec& {
    for (size_t i = 0; i < n; ++i)
      if (s[i].field && std::strcmp(s[i].field, field) == 0) return s[i];
    ADD_FAILURE() << field;
    return s[0];
  };
  const ControlSpec& interval = find("text_interval");
  const ControlSpec& enable = find("text_enabled");
  const ControlSpec& volume = find("volume");
  const ControlSpec& sound = find("sound_enabled");
  EXPECT_TRUE(controlEnabled(interval, c, l));
  EXPECT_FALSE(controlEnabled(volume, c, l));  // sound is off by default
  c.text_enabled = 0;
  l.sound_enabled = 1;
  EXPECT_FALSE(controlEnabled(interval, c, l));
  EXPECT_TRUE(controlEnabled(enable, c, l));
  EXPECT_TRUE(controlEnabled(volume, c, l));
  EXPECT_TRUE(controlEnabled(sound, c, l));

  // "Check now" only while the check is allowed, so a click never seems to do nothing.
  const ControlSpec* check_now = nullptr;
  for (size_t i = 0; i < n; ++i)
    if (s[i].action == CtlAction::kCheckNow) check_now = &s[i];
  ASSERT_NE(check_now, nullptr);
  l.check_version = 1;
  EXPECT_TRUE(controlEnabled(*check_now, c, l));
  l.check_version = 0;
  EXPECT_FALSE(controlEnabled(*check_now, c, l));
  EXPECT_TRUE(controlEnabled(find("check_version"), c, l));
}

}  // namespace
