// X key symbols reach the key rules as the same keys do on Windows: what ends the saver,
// what starts an effect, what does nothing.
#include "shell/keymap_x11.h"

#include <gtest/gtest.h>

#include "shell/keys.h"

#include <X11/keysym.h>

namespace {

// Every effect module and every key switch turned on. The `= {}` leaves allow_keyboard false, so
// the closing keys still close and every effect letter is free to start its effect.
KeySettings allOn() {
  KeySettings s = {};
  s.dejavu_enabled = s.dejavu_key = true;
  s.bursts_enabled = s.bursts_key_e = s.bursts_key_r = s.bursts_key_t = true;
  s.smallb_enabled = s.smallb_key = true;
  s.drops_enabled = s.drops_key = true;
  s.lightnings_enabled = s.lightnings_key = true;
  s.crash_enabled = s.crash_key = true;
  s.superman_enabled = s.superman_key = true;
  return s;
}

// Chooser handed to routeKey that always returns 0, so a space key that draws lands on effect 0,
// as the XK_space case expects.
int first(int) { return 0; }

// Each X key symbol goes through virtualKeyOf and then routeKey, and must give the same action the
// matching Windows key gives. XK_E is the upper-case symbol and still has to start effect 1, like
// the lower-case letters around it.
TEST(KeyMap, XKeysDoWhatTheWindowsKeysDo) {
  const struct {
    unsigned long sym;
    KeyAction action;
    int effect;
  } cases[] = {
      {XK_Escape, KeyAction::Close, -1},      {XK_Shift_L, KeyAction::Close, -1},
      {XK_Control_R, KeyAction::Close, -1},   {XK_Alt_L, KeyAction::Close, -1},
      {XK_Super_L, KeyAction::Close, -1},     {XK_Menu, KeyAction::Close, -1},
      {XK_Left, KeyAction::Close, -1},        {XK_Next, KeyAction::Close, -1},
      {XK_KP_Home, KeyAction::Close, -1},     {XK_Delete, KeyAction::Close, -1},
      {XK_F1, KeyAction::Close, -1},          {XK_F11, KeyAction::Close, -1},
      {XK_F12, KeyAction::ToggleCounters, -1}, {XK_KP_Add, KeyAction::SpeedUp, -1},
      {XK_KP_Subtract, KeyAction::SpeedDown, -1},
      {XK_d, KeyAction::StartEffect, 0},      {XK_E, KeyAction::StartEffect, 1},
      {XK_r, KeyAction::StartEffect, 2},      {XK_t, KeyAction::StartEffect, 3},
      {XK_s, KeyAction::StartEffect, 4},      {XK_g, KeyAction::StartEffect, 5},
      {XK_v, KeyAction::StartEffect, 6},      {XK_x, KeyAction::StartEffect, 7},
      {XK_f, KeyAction::StartEffect, 8},      {XK_space, KeyAction::StartEffect, 0},
      // Letters, digits and the main block's + and - never end the saver.
      {XK_q, KeyAction::None, -1},            {XK_7, KeyAction::None, -1},
      {XK_plus, KeyAction::None, -1},         {XK_minus, KeyAction::None, -1},
      {XK_KP_7, KeyAction::None, -1},         {XK_Return, KeyAction::None, -1},
  };
  for (const auto& c : cases) {
    // Escape is labelled by name; every other symbol is labelled by its numeric keysym value.
    SCOPED_TRACE(XK_Escape == c.sym ? "Escape" : std::to_string(c.sym));
    const KeyResult r = routeKey(virtualKeyOf(c.sym), allOn(), first);
    EXPECT_EQ(c.action, r.action);
    // The effect index is checked only for StartEffect, because the other rows carry -1 and
    // routeKey's effect is not compared for them.
    if (c.action == KeyAction::StartEffect) {
      EXPECT_EQ(c.effect, r.effect);
    }
  }
}

}  // namespace
