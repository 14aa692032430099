// The setup window: one borderless, custom-drawn window with nine pages in which every
// setting is edited live; closing it saves both records (Windows only).
#pragma once
#include <windows.h>

class ModeTable;

// The procedure of the class "The Korvex Pellory - Setup" (the program entry registers the
// class and creates the window where setupWindowRect says: 500 x 539 at 96 DPI, scaled by
// its monitor's DPI / 96, owned by the asking window's parent). Created at another size,
// the window gives itself the size that goes with its monitor's DPI.
LRESULT CALLBACK setupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The display modes the Properties page offers; set before the window is created (null or
// an empty table leaves only "Use desktop resolution").
void setSetupModeTable(const ModeTable* modes);

// Called by the message loop for every message: Tab and Shift+Tab move among the
// controls, Escape closes the window (and saves). Returns true when it used the message.
bool setupPreTranslate(HWND setup, MSG* msg);

// Plays the click (IDR_SOUND_CLICK) or confirmation (IDR_SOUND_CONFIRM) sound resource
// when sound is on and the volume is not 0; a missing resource stays silent.
void playSetupSound(int resourceId);

// Child ids the tests and the message loop address: the close button and the page
// buttons (kPageButtonId + page); the table's controls are kFirstControlId + index.
constexpr int kCloseButtonId = 900;
constexpr int kPageButtonId = 901;
