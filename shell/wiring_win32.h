// The Windows program's wiring: the portable wiring (shell/wiring.h) plus what only the
// Windows program plays and shows.
#pragma once
#include <windows.h>

struct SaverApp;

// Every hook of the program, at the start of WinMain: the modules, the setup's clicks and
// the fatal reporter (its box owned by the app's main window).
void wireProgram(SaverApp& app);
// Every hook back to nothing, at the end of WinMain.
void unwireProgram();

// The sound for `window`'s run: the device, and the engine's sound hooks while it plays.
void startSound(HWND window);
void stopSound();
