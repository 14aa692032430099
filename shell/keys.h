// What a key press on the saver window does. Kept free of window-system types so the order
// of the rules can be tested on its own and every platform's window shares them.
#pragma once
#include <cstdint>

// Virtual-key codes the rules look at (the system's numbering).
namespace vk {
enum : int {
  Shift = 0x10, Control = 0x11, Menu = 0x12, Escape = 0x1B, Space = 0x20,
  Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
  Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
  Insert = 0x2D, Delete = 0x2E, LWin = 0x5B, RWin = 0x5C, Apps = 0x5D,
  Add = 0x6B, Subtract = 0x6D, F1 = 0x70, F11 = 0x7A, F12 = 0x7B,
};
}

// The switches the key rules read (copied from Config and LocalConfig by the caller).
struct KeySettings {
  bool dejavu_enabled, dejavu_key;
  bool bursts_enabled, bursts_key_e, bursts_key_r, bursts_key_t;
  bool smallb_enabled, smallb_key;
  bool drops_enabled, drops_key;
  bool lightnings_enabled, lightnings_key;
  bool crash_enabled, crash_key;
  bool superman_enabled, superman_key;
  bool allow_keyboard;
};

enum class KeyAction { None, StartEffect, SpeedUp, SpeedDown, ToggleCounters, Close };

struct KeyResult {
  KeyAction action = KeyAction::None;
  int effect = -1;  // for StartEffect
};

// Whether effect n (0..8) is switched on, whatever its key switch says.
bool effectEnabled(const KeySettings& s, int n);

// randomInt(n) draws 0..n-1 (only consulted for the space bar).
KeyResult routeKey(int key, const KeySettings& s, int (*randomInt)(int));

// Speed keys: stop exactly at the bounds instead of stepping past them.
float speedUp(float speed);
float speedDown(float speed);

// The switches as the settings hold them now.
KeySettings currentKeySettings();

// Carries out what `key` asks of the running saver (an effect, the speed, the counters) and
// traces it; true when it asks the saver to close, which the window does its own way.
bool applyKey(int key);
