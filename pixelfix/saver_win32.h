// Glimmora's Win32 shell: the process-wide state and the pieces main_win32.cpp puts together.
#pragma once
#include <windows.h>

#include "pixelfix/cmdline.h"

class PixelExerciser;

// As many monitors as TheKorvexPellory covers, so a wall of screens gets a window on each.
constexpr int kMaxDisplays = 64;
constexpr int kMaxExercisers = kMaxDisplays + 4;  // the displays plus preview windows

extern char SaverName[261];
extern SaverModeKind SaverMode;
extern bool MultiTest;
extern RECT DisplayRects[kMaxDisplays];
extern int DisplayRectCount;
extern POINT MouseStart;
extern DWORD StartTime;
extern int MouseThreshold;
extern bool HundredHz;
extern bool Tracing;
extern PixelExerciser* Exercisers[kMaxExercisers];
extern int ExerciserCount;

// Trace messages: to the debugger output, to a file, or nowhere.
void Trace(const char* text);
// "" = nowhere, "OutputDebugString" = the debugger output, anything else = a file appended to.
void setTraceTarget(const char* target);

// Settings under HKCU "Software\Zozazaz\<SaverName>".
bool readHundredHz(const char* saver_name);
bool writeHundredHz(const char* saver_name, bool on);
// Reads HundredHz into the global the first time it is called in the process.
void loadSaverSettings();
// "Mouse Threshold" of the system's screensaver settings, 50 when missing or unusable.
int readMouseThreshold();

// Registers "ScrClass" and "ScrMonitor".
bool registerSaverClasses(HINSTANCE instance);
// The full-screen window rectangles, primary display first.
int buildDisplayRects(bool multi_test, RECT* rects, int max_rects);
// The host window of the system preview tool, or null (failures are traced).
HWND findScrprevHost();
// Creates the preview window inside a host; null when the host is no window.
HWND createPreviewWindow(HWND host);
// Runs the preview or full-screen saver until it ends.
void runSaverWindows(const SaverCommand& command);

// Options property sheet.
void runOptions(HWND owner);

// Install and uninstall, each complete with its messages.
void runInstall();
void runUninstall();

// Window class names.
extern const char kScrClass[];
extern const char kScrMonitorClass[];
// Private message of "ScrMonitor": wParam selects one of the picture layouts 0..4.
constexpr UINT kScrMonitorSetLayout = WM_USER + 100;
