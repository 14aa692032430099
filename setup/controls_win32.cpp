#include "setup/controls_win32.h"

#include "setup/ctrlcommon_win32.h"

namespace {

struct ControlClass {
  const wchar_t* name;
  WNDPROC proc;
  UINT extraStyle;
};

// Every class of the setup controls, registered in this order (the list's row numbers
// before the list, which makes them as a child).
const ControlClass kControlClasses[] = {
    {ctl::kBitmapButtonClass, ctl::pictureButtonProc, 0},
    {ctl::kButtonClass, ctl::textButtonProc, 0},
    {ctl::kDividerClass, ctl::dividerProc, 0},
    {ctl::kCheckClass, ctl::checkProc, 0},
    {ctl::kTickClass, ctl::sliderProc, 0},
    {ctl::kIndexClass, ctl::indexProc, 0},
    {ctl::kListClass, ctl::listProc, CS_DBLCLKS},
    {ctl::kTitleClass, ctl::titleProc, 0},
    {ctl::kEditClass, ctl::editProc, 0},
    {ctl::kProgressClass, ctl::progressProc, 0},
};

}  // namespace

bool registerControlClasses(HINSTANCE instance) {
  for (const ControlClass& c : kControlClasses) {
    if (!ctl::registerControl(instance, c.name, c.proc, c.extraStyle)) return false;
  }
  return true;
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
