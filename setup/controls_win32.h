// Registration of the setup window's own controls and the focus helper its parent uses
// (Windows only; names, messages and codes are in setup/controls.h).
#pragma once
#include <windows.h>

#include "setup/controls.h"

// Registers every class of the setup controls (each once per process: a class already
// registered counts as success); false only when the system refuses one.
bool registerControlClasses(HINSTANCE instance);

// The controls pass Tab and Shift+Tab on to their parent as WM_KEYDOWN (VK_TAB). The
// parent calls this to move the focus to the next (or previous) visible, enabled child that
// has WS_TABSTOP, in creation order and wrapping around; it starts from the child that
// holds the focus (or contains it). Returns the child focused, or null when there is none.
HWND moveControlFocus(HWND parent, bool backwards);
