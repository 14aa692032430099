// The desktop fade: a black, click-through layered window over the virtual desktop that
// goes from transparent to opaque while the saver loads, and stays up until the saver's
// first frame is on screen.
#pragma once

constexpr int kFadeTimerMs = 10;
constexpr int kFadeStep = 15;  // 17 steps of 15 reach 255

// One timer tick: returns the next opacity, or -1 when the fade is complete (the opacity
// is already above 254), which is when the fade loop is told to stop.
int NextFadeOpacity(int opacity);

#ifdef _WIN32
#include <windows.h>

// Registers the "BLANK" window class; call once before RunDesktopFade. Returns false
// when the class cannot be registered (a class already registered counts as success).
bool RegisterFadeClass(HINSTANCE instance);

// Covers `rect` (virtual-desktop coordinates) with the fade window and runs its own
// message loop until the fade is complete. Returns the window, still up and opaque, or
// null when it could not be created or the loop was told to quit for another reason.
HWND RunDesktopFade(HINSTANCE instance, const RECT& rect);
#endif
