#include "setup/controls_win32.h"

bool registerControlClasses(HINSTANCE instance) {
  return registerBitmapButtonClass(instance) && RegisterButtonClass(instance) &&
         RegisterDividerClass(instance) && RegisterCheckClass(instance) &&
         RegisterTickClass(instance) && RegisterListClass(instance) &&
         RegisterIndexClass(instance) && RegisterTitleClass(instance) && RegisterEditClass(instance) &&
         RegisterProgressClass(instance);
}

namespace {

bool takesFocus(HWND child) {
  return IsWindowVisible(child) && IsWindowEnabled(child) &&
         (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0;
}

// The parent's direct child that is, or contains, the focus window.
HWND focusedChild(HWND parent) {
  HWND w = GetFocus();
  while (w && GetParent(w) != parent) w = GetParent(w);
  return w;
}

}  // namespace

HWND moveControlFocus(HWND parent, bool backwards) {
  HWND first = GetWindow(parent, GW_CHILD);
  if (!first) return nullptr;
  const UINT step = backwards ? GW_HWNDPREV : GW_HWNDNEXT;
  const UINT wrap = backwards ? GW_HWNDLAST : GW_HWNDFIRST;
  HWND from = focusedChild(parent);
  auto next = [&](HWND w) {
    HWND n = GetWindow(w, step);
    return n ? n : GetWindow(first, wrap);
  };
  // Without a focused child the walk starts at the first child (the last one backwards).
  HWND start = from ? next(from) : GetWindow(first, wrap);
  HWND w = start;
  do {
    if (w != from && takesFocus(w)) {
      SetFocus(w);
      return w;
    }
    w = next(w);
  } while (w && w != start);
  return nullptr;
}
