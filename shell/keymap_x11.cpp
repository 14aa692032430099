/*
 * Maps an X key symbol to a virtual-key code. Letters, digits and function keys go by offset
 * within their ranges. Other keys go through a fixed table searched in order. Anything unmatched
 * gives 0.
 */
#include "shell/keymap_x11.h"

#include "shell/keys.h"

#include <X11/keysym.h>

int virtualKeyOf(unsigned long sym) {
  // Lower- and upper-case letters both give the upper-case code, since the key rules only test
  // 'A'..'Z'.
  if (sym >= XK_a && sym <= XK_z) return int('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return int('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return int('0' + (sym - XK_0));
  // F1..F12 are contiguous in both numberings, so the offset carries over: XK_F1 plus 11 gives
  // vk::F12 (0x70 + 11 = 0x7B).
  if (sym >= XK_F1 && sym <= XK_F12) return vk::F1 + int(sym - XK_F1);
  // Keypad keys map to their main-block twins, and every Alt, Meta and Level3 shift key counts as
  // Menu.
  static const struct {
    unsigned long sym;
    int key;
  } kTable[] = {
      {XK_Escape, vk::Escape},     {XK_space, vk::Space},        {XK_KP_Space, vk::Space},
      {XK_Shift_L, vk::Shift},     {XK_Shift_R, vk::Shift},      {XK_Control_L, vk::Control},
      {XK_Control_R, vk::Control}, {XK_Alt_L, vk::Menu},         {XK_Alt_R, vk::Menu},
      {XK_Meta_L, vk::Menu},       {XK_Meta_R, vk::Menu},        {XK_ISO_Level3_Shift, vk::Menu},
      {XK_Super_L, vk::LWin},      {XK_Super_R, vk::RWin},       {XK_Menu, vk::Apps},
      {XK_Prior, vk::Prior},       {XK_Next, vk::Next},          {XK_End, vk::End},
      {XK_Home, vk::Home},         {XK_Left, vk::Left},          {XK_Up, vk::Up},
      {XK_Right, vk::Right},       {XK_Down, vk::Down},          {XK_Insert, vk::Insert},
      {XK_Delete, vk::Delete},     {XK_KP_Prior, vk::Prior},     {XK_KP_Next, vk::Next},
      {XK_KP_End, vk::End},        {XK_KP_Home, vk::Home},       {XK_KP_Left, vk::Left},
      {XK_KP_Up, vk::Up},          {XK_KP_Right, vk::Right},     {XK_KP_Down, vk::Down},
      {XK_KP_Insert, vk::Insert},  {XK_KP_Delete, vk::Delete},   {XK_KP_Add, vk::Add},
      {XK_KP_Subtract, vk::Subtract},
  };
  for (const auto& e : kTable)
    if (e.sym == sym) return e.key;
  return 0;
}
