/*
 * Tests the platform-independent key rules. routeKey turns a virtual key and a KeySettings into an
 * action and, for effects, an effect index, drawing through a supplied chooser for the space key.
 * speedUp and speedDown step the speed within its bounds. applyKey carries a key out on the global
 * Config and LocalConfig records. currentKeySettings builds a KeySettings from those records.
 * Tests that change the globals put them back at the end, so later tests start from the same
 * records.
 */
#include "shell/keys.h"

#include <gtest/gtest.h>

#include "settings/config.h"

namespace {

// The first sixteen values are the module and key switches. The seventeenth is allow_keyboard and
// stays false even in all(true), which ClosingKeysFollowAllowKeyboard relies on when it expects
// every closing key to close.
KeySettings all(bool on) {
  KeySettings s{on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, on, false};
  return s;
}

// Scripted draws for the space key: the values to return, how many there are, and how many draws
// have been made.
int seq[16];
int seqLen, seqPos;
// Returns the next scripted value modulo n, or 0 once the script is used up. seqPos keeps counting
// past the end, so a test can read how many draws routeKey made in total.
int scripted(int n) {
  int v = seqPos < seqLen ? seq[seqPos] : 0;
  ++seqPos;
  return v % n;
}
// Resets the script, so draw counts in one test do not carry over into the next.
void script(std::initializer_list<int> v) {
  seqLen = 0; seqPos = 0;
  for (int x : v) seq[seqLen++] = x;
}

TEST(Keys, EffectLettersStartTheirEffects) {
  const KeySettings s = all(true);
  const struct { int key; int effect; } cases[] = {
      {'D', 0}, {'E', 1}, {'R', 2}, {'T', 3}, {'S', 4}, {'G', 5}, {'V', 6}, {'X', 7}, {'F', 8}};
  for (auto c : cases) {
    KeyResult r = routeKey(c.key, s, nullptr);
    EXPECT_EQ(r.action, KeyAction::StartEffect) << char(c.key);
    EXPECT_EQ(r.effect, c.effect) << char(c.key);
  }
}

TEST(Keys, LetterWithSwitchOffDoesNothing) {
  KeySettings s = all(true);
  s.dejavu_key = false;
  EXPECT_EQ(routeKey('D', s, nullptr).action, KeyAction::None);
  s = all(true);
  s.bursts_enabled = false;  // key switches on, module off
  EXPECT_EQ(routeKey('E', s, nullptr).action, KeyAction::None);
  s = all(true);
  s.crash_enabled = false;
  EXPECT_EQ(routeKey('X', s, nullptr).action, KeyAction::None);
}

TEST(Keys, SpaceStartsTheFirstEnabledDraw) {
  KeySettings s = all(false);
  // Only the drops module is on, so routeKey must keep drawing until a draw lands on an enabled
  // effect. The draws 0 and 3 are passed over and the third draw, 5, is taken, which leaves seqPos
  // at 3.
  s.drops_enabled = true;  // key switches are not consulted
  script({0, 3, 5, 1});
  KeyResult r = routeKey(vk::Space, s, scripted);
  EXPECT_EQ(r.action, KeyAction::StartEffect);
  EXPECT_EQ(r.effect, 5);
  EXPECT_EQ(seqPos, 3);

  // With every module off and an empty script, each draw returns 0 and never hits an enabled
  // effect. routeKey gives up after exactly 1024 draws and reports None.
  s = all(false);
  script({});
  r = routeKey(vk::Space, s, scripted);
  EXPECT_EQ(r.action, KeyAction::None);
  EXPECT_EQ(seqPos, 1024);
}

// With allow_keyboard false, every key in the list closes the saver. With it true, only Escape
// still does.
TEST(Keys, ClosingKeysFollowAllowKeyboard) {
  KeySettings s = all(true);
  const int closing[] = {vk::Shift, vk::Control, vk::Menu, vk::Escape, vk::Prior, vk::Next,
                         vk::End, vk::Home, vk::Left, vk::Up, vk::Right, vk::Down, vk::Insert,
                         vk::Delete, vk::LWin, vk::RWin, vk::Apps, vk::F1, 0x75, vk::F11};
  for (int k : closing) EXPECT_EQ(routeKey(k, s, nullptr).action, KeyAction::Close) << k;
  s.allow_keyboard = true;
  for (int k : closing) {
    EXPECT_EQ(routeKey(k, s, nullptr).action, k == vk::Escape ? KeyAction::Close : KeyAction::None) << k;
  }
  // Letters, digits and the main keyboard's plus and minus never close.
  for (bool allow : {false, true}) {
    // Every module is off here, so even an effect letter in the list cannot start anything; only
    // closing could change the result, and these keys never close.
    s = all(false);
    s.allow_keyboard = allow;
    for (int k : {int('A'), int('D'), int('Q'), int('0'), int('9'), 0xBB, 0xBD, 0x0D})
      EXPECT_EQ(routeKey(k, s, nullptr).action, KeyAction::None) << k;
  }
}

TEST(Keys, SpeedAndCounterKeys) {
  const KeySettings s = all(true);
  EXPECT_EQ(routeKey(vk::Add, s, nullptr).action, KeyAction::SpeedUp);
  EXPECT_EQ(routeKey(vk::Subtract, s, nullptr).action, KeyAction::SpeedDown);
  EXPECT_EQ(routeKey(vk::F12, s, nullptr).action, KeyAction::ToggleCounters);
}

// The moves 20.0 → 20.2 and 20.0 → 19.8 show a step of 0.2, clamped at 50.0 and at 0.2.
TEST(Keys, SpeedStopsExactlyAtItsBounds) {
  EXPECT_FLOAT_EQ(speedUp(49.9f), 50.0f);
  EXPECT_FLOAT_EQ(speedUp(50.0f), 50.0f);
  EXPECT_FLOAT_EQ(speedUp(20.0f), 20.2f);
  EXPECT_FLOAT_EQ(speedDown(0.3f), 0.2f);
  EXPECT_FLOAT_EQ(speedDown(0.2f), 0.2f);
  EXPECT_FLOAT_EQ(speedDown(20.0f), 19.8f);
  // 400 calls are more than the roughly 249 steps of 0.2 between the bounds. The loops therefore
  // also check that repeated steps stop exactly on each bound rather than drifting past it.
  float v = 0.2f;
  for (int i = 0; i < 400; ++i) v = speedUp(v);
  EXPECT_FLOAT_EQ(v, 50.0f);
  for (int i = 0; i < 400; ++i) v = speedDown(v);
  EXPECT_FLOAT_EQ(v, 0.2f);
}

// The keys carried out on the settings of the running saver: the speed and the counters
// change there, and only a closing key asks the window to close.
TEST(Keys, AppliedKeysChangeTheRunningSettings) {
  // applyKey works on the global records. Allowing the keyboard makes F1 do nothing, while Escape
  // still closes.
  Config = kDefaultConfig;
  LocalConfig = kDefaultLocalConfig;
  LocalConfig.allow_keyboard = 1;
  Config.speed = 20.0f;
  LocalConfig.show_fps = 0;
  // The cases run in order on shared state: the speed goes from 20.0 to 20.2 and back, and F12
  // turns show_fps from 0 to 1, where it stays for the later rows.
  struct Case {
    int key;
    bool closes;
    float speed;
    int counters;
  } const cases[] = {
      {vk::Add, false, 20.2f, 0},
      {vk::Subtract, false, 20.0f, 0},
      {vk::F12, false, 20.0f, 1},
      {vk::F1, false, 20.0f, 1},  // ignored
      {vk::Escape, true, 20.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(applyKey(c.key), c.closes);
    EXPECT_FLOAT_EQ(Config.speed, c.speed);
    EXPECT_EQ(int(LocalConfig.show_fps), c.counters);
  }
  // Restores the defaults so that later tests do not inherit the changed speed or counters.
  Config = kDefaultConfig;
  LocalConfig = kDefaultLocalConfig;
}

}  // namespace

// Each switch of the records reaches its own place in the key rules' settings: a field
// copied into the wrong switch would start or block the wrong effect.
TEST(CurrentKeySettings, EveryRecordSwitchLandsInItsOwnPlace) {
  // Pairs each record field with the KeySettings field it must fill, using member pointers so a
  // single loop can test every pair.
  struct Case {
    uint8_t ConfigRecord::*field;
    bool KeySettings::*setting;
  } cases[] = {
      {&ConfigRecord::dejavu_enabled, &KeySettings::dejavu_enabled},
      {&ConfigRecord::dejavu_key, &KeySettings::dejavu_key},
      {&ConfigRecord::bursts_enabled, &KeySettings::bursts_enabled},
      {&ConfigRecord::bursts_key_e, &KeySettings::bursts_key_e},
      {&ConfigRecord::bursts_key_r, &KeySettings::bursts_key_r},
      {&ConfigRecord::bursts_key_t, &KeySettings::bursts_key_t},
      {&ConfigRecord::smallb_enabled, &KeySettings::smallb_enabled},
      {&ConfigRecord::smallb_key, &KeySettings::smallb_key},
      {&ConfigRecord::drops_enabled, &KeySettings::drops_enabled},
      {&ConfigRecord::drops_key, &KeySettings::drops_key},
      {&ConfigRecord::lightnings_enabled, &KeySettings::lightnings_enabled},
      {&ConfigRecord::lightnings_key, &KeySettings::lightnings_key},
      {&ConfigRecord::crash_enabled, &KeySettings::crash_enabled},
      {&ConfigRecord::crash_key, &KeySettings::crash_key},
      {&ConfigRecord::superman_enabled, &KeySettings::superman_enabled},
      {&ConfigRecord::superman_key, &KeySettings::superman_key},
  };
  const ConfigRecord savedConfig = Config;
  const LocalConfigRecord savedLocal = LocalConfig;
  // For each pair in turn, clears all sixteen switches, sets only that one, and checks that
  // exactly the matching setting comes out true.
  for (const Case& on : cases) {
    for (const Case& each : cases) Config.*(each.field) = 0;
    Config.*(on.field) = 1;
    LocalConfig.allow_keyboard = 0;
    const KeySettings s = currentKeySettings();
    // Comparing addresses within the one array picks out the row that was switched on.
    for (const Case& each : cases) EXPECT_EQ(&each == &on, s.*(each.setting));
    EXPECT_FALSE(s.allow_keyboard);
  }
  // allow_keyboard is copied as well: 0 gives false above, 1 gives true here.
  LocalConfig.allow_keyboard = 1;
  EXPECT_TRUE(currentKeySettings().allow_keyboard);
  // Restores both records so that later tests see the values from before this one.
  Config = savedConfig;
  LocalConfig = savedLocal;
}
