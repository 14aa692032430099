/*
 * Decides and carries out what a key does on the running saver. routeKey turns a key and a copy of
 * the switches into one action, testing in a fixed order: effect letters, the space bar, speed,
 * counters, then closing keys. applyKey takes the switches from Config and LocalConfig, routes the
 * key with RandomInt, applies the action and traces every outcome.
 */
#include "shell/keys.h"

#include "effects/registry.h"
#include "engine/random.h"
#include "settings/config.h"
#include "sys/testlog.h"

// The numbers are those routeKey hands to startEffect. 1..3 are the E, R and T bursts, all under
// the one bursts switch, and any number outside 0..8 counts as off.
bool effectEnabled(const KeySettings& s, int n) {
  switch (n) {
    case 0: return s.dejavu_enabled;
    case 1: case 2: case 3: return s.bursts_enabled;
    case 4: return s.smallb_enabled;
    case 5: return s.drops_enabled;
    case 6: return s.lightnings_enabled;
    case 7: return s.crash_enabled;
    case 8: return s.superman_enabled;
    default: return false;
  }
}

// F1..F11 are the range 0x70..0x7A. F12 stays out because routeKey tests it first as the counters
// toggle.
static bool isClosingKey(int key) {
  switch (key) {
    case vk::Shift: case vk::Control: case vk::Menu: case vk::Escape:
    case vk::Prior: case vk::Next: case vk::End: case vk::Home:
    case vk::Left: case vk::Up: case vk::Right: case vk::Down:
    case vk::Insert: case vk::Delete: case vk::LWin: case vk::RWin: case vk::Apps:
      return true;
    default:
      return key >= vk::F1 && key <= vk::F11;
  }
}

KeyResult routeKey(int key, const KeySettings& s, int (*randomInt)(int)) {
  KeyResult r;
  // Fills r and returns a copy, so each match ends routeKey in one statement.
  auto start = [&r](int n) {
    r.action = KeyAction::StartEffect;
    r.effect = n;
    return r;
  };
  // Effect letters; a letter whose switches are off falls through and ends up doing nothing.
  if (key == 'D' && s.dejavu_enabled && s.dejavu_key) return start(0);
  if (s.bursts_enabled) {
    if (key == 'E' && s.bursts_key_e) return start(1);
    if (key == 'R' && s.bursts_key_r) return start(2);
    if (key == 'T' && s.bursts_key_t) return start(3);
  }
  if (key == 'S' && s.smallb_enabled && s.smallb_key) return start(4);
  if (key == 'G' && s.drops_enabled && s.drops_key) return start(5);
  if (key == 'V' && s.lightnings_enabled && s.lightnings_key) return start(6);
  if (key == 'X' && s.crash_enabled && s.crash_key) return start(7);
  if (key == 'F' && s.superman_enabled && s.superman_key) return start(8);
  if (key == vk::Space) {
    if (!randomInt) return r;
    // Up to 1024 draws for an enabled effect. With every effect off, the space bar falls through
    // to doing nothing.
    for (int i = 0; i < 1024; ++i) {
      int n = randomInt(9);
      if (effectEnabled(s, n)) return start(n);
    }
    return r;
  }
  if (key == vk::Add) { r.action = KeyAction::SpeedUp; return r; }
  if (key == vk::Subtract) { r.action = KeyAction::SpeedDown; return r; }
  if (key == vk::F12) { r.action = KeyAction::ToggleCounters; return r; }
  if (isClosingKey(key)) {
    // When keyboard use is allowed, a closing key other than Escape is ignored; Escape closes
    // either way.
    if (!s.allow_keyboard || key == vk::Escape) r.action = KeyAction::Close;
    return r;
  }
  return r;
}

float speedUp(float speed) {
  // Steps of 0.2 capped at 50, so 49.9 becomes 50 rather than 50.1. At 50 or above the speed comes
  // back unchanged.
  if (speed < 50.0f) speed = speed > 49.8f ? 50.0f : speed + 0.2f;
  return speed;
}

float speedDown(float speed) {
  // The floor is 0.2, so 0.3 goes to 0.2, not 0.1. At or below 0.2 nothing changes.
  if (speed > 0.2f) speed = speed < 0.4f ? 0.2f : speed - 0.2f;
  return speed;
}

KeySettings currentKeySettings() {
  KeySettings s;
  s.dejavu_enabled = Config.dejavu_enabled;
  s.dejavu_key = Config.dejavu_key;
  s.bursts_enabled = Config.bursts_enabled;
  s.bursts_key_e = Config.bursts_key_e;
  s.bursts_key_r = Config.bursts_key_r;
  s.bursts_key_t = Config.bursts_key_t;
  s.smallb_enabled = Config.smallb_enabled;
  s.smallb_key = Config.smallb_key;
  s.drops_enabled = Config.drops_enabled;
  s.drops_key = Config.drops_key;
  s.lightnings_enabled = Config.lightnings_enabled;
  s.lightnings_key = Config.lightnings_key;
  s.crash_enabled = Config.crash_enabled;
  s.crash_key = Config.crash_key;
  s.superman_enabled = Config.superman_enabled;
  s.superman_key = Config.superman_key;
  s.allow_keyboard = LocalConfig.allow_keyboard;
  return s;
}

bool applyKey(int key) {
  KeyResult r = routeKey(key, currentKeySettings(), RandomInt);
  switch (r.action) {
    case KeyAction::StartEffect:
      startEffect(r.effect);
      testlog::line("key %d effect=%d", key, r.effect);
      break;
    case KeyAction::SpeedUp:
      Config.speed = speedUp(Config.speed);
      testlog::line("key %d speed=%.1f", key, double(Config.speed));
      break;
    case KeyAction::SpeedDown:
      Config.speed = speedDown(Config.speed);
      testlog::line("key %d speed=%.1f", key, double(Config.speed));
      break;
    case KeyAction::ToggleCounters:
      // Any nonzero value counts as on and becomes 0; 0 becomes 1.
      LocalConfig.show_fps = LocalConfig.show_fps ? 0 : 1;
      testlog::line("key %d counters=%d", key, int(LocalConfig.show_fps));
      break;
    case KeyAction::Close:
      testlog::line("close key %d", key);
      return true;
    case KeyAction::None:
      testlog::line("key %d ignored", key);
      break;
  }
  return false;
}
