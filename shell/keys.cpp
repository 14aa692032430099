#include "shell/keys.h"

#include "settings/config.h"

KeySettings keySettingsOf(const ConfigRecord& c, const LocalConfigRecord& l) {
  KeySettings s;
  s.dejavu_enabled = c.dejavu_enabled;
  s.dejavu_key = c.dejavu_key;
  s.bursts_enabled = c.bursts_enabled;
  s.bursts_key_e = c.bursts_key_e;
  s.bursts_key_r = c.bursts_key_r;
  s.bursts_key_t = c.bursts_key_t;
  s.smallb_enabled = c.smallb_enabled;
  s.smallb_key = c.smallb_key;
  s.drops_enabled = c.drops_enabled;
  s.drops_key = c.drops_key;
  s.lightnings_enabled = c.lightnings_enabled;
  s.lightnings_key = c.lightnings_key;
  s.crash_enabled = c.crash_enabled;
  s.crash_key = c.crash_key;
  s.superman_enabled = c.superman_enabled;
  s.superman_key = c.superman_key;
  s.allow_keyboard = l.allow_keyboard;
  return s;
}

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
    if (!s.allow_keyboard || key == vk::Escape) r.action = KeyAction::Close;
    return r;
  }
  return r;
}

float speedUp(float speed) {
  if (speed < 50.0f) speed = speed > 49.8f ? 50.0f : speed + 0.2f;
  return speed;
}

float speedDown(float speed) {
  if (speed > 0.2f) speed = speed < 0.4f ? 0.2f : speed - 0.2f;
  return speed;
}
