// The setup window's screen density on the Windows side: awareness, the dpi of a monitor,
// where the window opens, and the dpi its controls draw at.
#pragma once
#include <windows.h>

// Makes the process aware of each monitor's own dpi when the manifest's declaration was not
// honoured, with the newest call the system has (per-monitor v2, per-monitor, system-wide).
void enableSetupDpiAwareness();

// The dpi fonts are made for without scaling (the system's).
int systemDpi();
// A monitor's effective dpi, or the system's where the system cannot tell them apart.
int monitorDpi(HMONITOR monitor);

// Where the setup window opens (on the owner's monitor, or the primary one) and the dpi it
// is drawn at there; the window always fits the monitor's work area.
RECT setupWindowRect(HWND owner, int* dpi);
// The dpi the window is drawn at on the monitor it is on.
int setupDpiForWindow(HWND window);

// The dpi the setup controls inside window's top-level window draw at: what the setup
// window set with setSetupControlsDpi, else the system's.
int controlDpi(HWND control);
// A dpi of 0 removes the setting (before the window goes).
void setSetupControlsDpi(HWND top, int dpi);
