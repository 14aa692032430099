// Glimmora's Win32 shell: the process-wide state and the pieces main_win32.cpp puts together.
#pragma once
#include <windows.h>

#include "pixelfix/cmdline.h"

class PixelExerciser;

// As many monitors as TheKorvexPellory covers, so a wall of screens gets a window on each.
constexpr int kMaxDisplays = 64;
constexpr int kMaxExercisers = kMaxDisplays + 4;  // the displays plus preview windows

// Everything one run of Glimmora holds.
struct GlimmoraApp {
  char saverName[261] = "";  // string resource 1
  SaverModeKind mode = kModeNothing;
  bool multiTest = false;  // /sm: three fixed test windows
  RECT displayRects[kMaxDisplays] = {};
  int displayRectCount = 0;
  POINT mouseStart = {};
  DWORD startTime = 0;
  int mouseThreshold = 50;  // the system's "Mouse Threshold"
  bool hundredHz = true;    // the one option, read once
  bool settingsLoaded = false;
  PixelExerciser* exercisers[kMaxExercisers] = {};
  int exerciserCount = 0;
  HWND firstWindow = nullptr;  // full screen: the window every ending input goes to
  // Trace messages: "" nowhere, "OutputDebugString" the debugger output, else a file.
  char traceTarget[MAX_PATH] = "OutputDebugString";
  bool tracing = true;
  // The options sheet: the links' font and the procedures its subclasses hand on to.
  HFONT linkFont = nullptr;
  WNDPROC staticProc = nullptr;
  WNDPROC sheetProc = nullptr;
};

// Windows calls the saver, monitor, dialog and sheet procedures with no pointer of ours
// (the monitor control is made by the dialog template), so the run's state is reached here.
extern GlimmoraApp Glimmora;

// Trace messages: to the debugger output, to a file, or nowhere.
void trace(const char* text);
// "" = nowhere, "OutputDebugString" = the debugger output, anything else = a file appended to.
void setTraceTarget(const char* target);

// Settings under HKCU "Software\Zozazaz\<saver name>".
bool readHundredHz(const char* saverName);
bool writeHundredHz(const char* saverName, bool on);
// Reads the "100Hz" option into Glimmora.hundredHz, once a run.
void loadSaverSettings();
// "Mouse Threshold" of the system's screensaver settings, 50 when missing or unusable.
int readMouseThreshold();

// Registers "ScrClass" and "ScrMonitor".
bool registerSaverClasses(HINSTANCE instance);
// The full-screen window rectangles, primary display first.
int buildDisplayRects(bool multiTest, RECT* rects, int maxRects);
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
