#include "setup/modecascade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ModeTable sample() {
  ModeTable t;
  t.add(1920, 1080, 32, 60);
  t.add(1920, 1080, 32, 75);
  t.add(1920, 1080, 16, 60);
  t.add(1280, 1024, 32, 60);
  t.add(800, 600, 8, 60);  // too few bits: never listed
  return t;
}

LocalConfigRecord local(uint32_t w, uint32_t h, uint32_t bits, uint32_t rate) {
  LocalConfigRecord l = kDefaultLocalConfig;
  l.screen_width = w;
  l.screen_height = h;
  l.screen_bits = bits;
  l.screen_frequency = rate;
  return l;
}

std::vector<int> depths(const ModeLists& m) { return {m.depthValues, m.depthValues + m.depths}; }
std::vector<int> rates(const ModeLists& m) { return {m.rateValues, m.rateValues + m.rates}; }

TEST(ModeCascade, ShowsTheStoredModeWithoutWriting) {
  const ModeTable t = sample();
  ModeLists m;
  LocalConfigRecord l = local(1920, 1080, 32, 75);
  const LocalConfigRecord before = l;
  showModeLists(t, l, &m);
  EXPECT_EQ(m.resolutions, 2);
  EXPECT_EQ(m.resolutionEntry, 1);
  EXPECT_TRUE(m.detailEnabled);
  EXPECT_EQ(depths(m), (std::vector<int>{32, 16}));
  EXPECT_EQ(m.depthEntry, 1);
  EXPECT_EQ(rates(m), (std::vector<int>{60, 75}));
  EXPECT_EQ(m.rateEntry, 2);
  EXPECT_EQ(0, memcmp(&l, &before, sizeof l));

  // A stored mode the display lacks shows the desktop entry; nothing is written either.
  l = local(1024, 768, 32, 60);
  showModeLists(t, l, &m);
  EXPECT_EQ(m.resolutionEntry, 0);
  EXPECT_FALSE(m.detailEnabled);
  EXPECT_EQ(uint32_t(l.screen_width), 1024u);
}

TEST(ModeCascade, EachChoiceWritesItsFieldAndRefillsTheListsBelow) {
  const ModeTable t = sample();
  ModeLists m;
  LocalConfigRecord l = local(0, 0, 32, 60);
  showModeLists(t, l, &m);
  EXPECT_EQ(m.resolutionEntry, 0);
  EXPECT_FALSE(m.detailEnabled);

  chooseResolution(t, 1, l, &m);  // 1920 x 1080: the stored depth and rate are kept
  EXPECT_EQ(uint32_t(l.screen_width), 1920u);
  EXPECT_EQ(uint32_t(l.screen_height), 1080u);
  EXPECT_TRUE(m.detailEnabled);
  EXPECT_EQ(m.depthEntry, 1);
  EXPECT_EQ(uint32_t(l.screen_bits), 32u);
  EXPECT_EQ(m.rateEntry, 1);
  EXPECT_EQ(uint32_t(l.screen_frequency), 60u);

  chooseRate(t, 2, l, &m);
  EXPECT_EQ(uint32_t(l.screen_frequency), 75u);

  // 16 bits offer no 75 Hz: the rate list falls back to "Default".
  chooseDepth(t, 2, l, &m);
  EXPECT_EQ(uint32_t(l.screen_bits), 16u);
  EXPECT_EQ(rates(m), (std::vector<int>{60}));
  EXPECT_EQ(m.rateEntry, 0);
  EXPECT_EQ(uint32_t(l.screen_frequency), 0u);

  // "Default" depth: no rates to choose from.
  chooseDepth(t, 0, l, &m);
  EXPECT_EQ(uint32_t(l.screen_bits), 0u);
  EXPECT_EQ(m.rates, 0);

  // 1280 x 1024 has no 0-bit entry: depth "Default" again, rate "Default".
  chooseResolution(t, 2, l, &m);
  EXPECT_EQ(uint32_t(l.screen_width), 1280u);
  EXPECT_EQ(m.depthEntry, 0);

  chooseResolution(t, 0, l, &m);
  EXPECT_EQ(uint32_t(l.screen_width), 0u);
  EXPECT_EQ(uint32_t(l.screen_height), 0u);
  EXPECT_FALSE(m.detailEnabled);

  // Entries past the ends, and details while the desktop is chosen, change nothing.
  const LocalConfigRecord before = l;
  chooseResolution(t, 3, l, &m);
  chooseResolution(t, -1, l, &m);
  chooseDepth(t, 1, l, &m);
  chooseRate(t, 1, l, &m);
  EXPECT_EQ(0, memcmp(&l, &before, sizeof l));
}

TEST(ModeCascade, EmptyModeListOffersOnlyTheDesktop) {
  const ModeTable t;
  ModeLists m;
  LocalConfigRecord l = local(1920, 1080, 32, 60);
  showModeLists(t, l, &m);
  EXPECT_EQ(m.resolutions, 0);
  EXPECT_EQ(m.resolutionEntry, 0);
  EXPECT_FALSE(m.detailEnabled);
  chooseResolution(t, 1, l, &m);
  EXPECT_EQ(uint32_t(l.screen_width), 1920u);  // ignored
  char text[32] = "x";
  resolutionText(t, 0, text, sizeof text);
  EXPECT_STREQ(text, "");
  resolutionText(sample(), 1, text, sizeof text);
  EXPECT_STREQ(text, "1280 x 1024");
}

}  // namespace
