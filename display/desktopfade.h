// The desktop fade: a black layered window over the virtual desktop that goes from
// transparent to opaque while the saver loads, and stays up until the saver's first frame
// is on screen.
#pragma once

constexpr int kFadeTimerMs = 10;
constexpr int kFadeStep = 15;  // 17 steps of 15 reach 255

// One timer tick: returns the next opacity, or -1 when the fade is complete (the opacity
// is already above 254), which is when the fade loop stops.
int NextFadeOpacity(int opacity);

// The window itself: desktopfade_win32.h.
