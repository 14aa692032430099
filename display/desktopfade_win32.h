// The desktop fade window (Windows only; see desktopfade.h for the steps).
#pragma once
#include <windows.h>

#include "display/desktopfade.h"

// Registers the "BLANK" window class; call once before RunDesktopFade. Returns false
// when the class cannot be registered (a class already registered counts as success).
bool RegisterFadeClass(HINSTANCE instance);

// Covers `rect` (virtual-desktop coordinates) with the fade window and runs its own
// message loop until the fade is complete; keys and mouse input that reach the fade
// window go on to `inputTarget`. Returns the window, still up and opaque, or null when it
// could not be made. A quit message taken during the fade ends the fade early and is
// posted again, so the caller's loop sees it.
HWND RunDesktopFade(HINSTANCE instance, const RECT& rect, HWND inputTarget);
