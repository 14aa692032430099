// Glimmora's command line: which mode to run and which window it names.
#pragma once
#include <cstdint>

enum SaverModeKind {
  kModeNothing = 0,  // an unknown letter: the program just ends
  kModeOptions = 1,
  kModePreview = 2,
  kModeSaver = 3,
  kModeInstall = 4,
  kModeUninstall = 5,
};

// What window a mode refers to.
enum WindowRefKind {
  kWindowNone = 0,        // no window (options started with no argument at all)
  kWindowForeground = 1,  // options with no number: the foreground window owns the sheet
  kWindowHandle = 2,      // the decimal handle in `window`
  kWindowScrprev = 3,     // preview inside the system's preview tool
  kWindowInvalid = 4,     // something was given but it is no usable handle
};

struct SaverCommand {
  SaverModeKind mode = kModeNothing;
  bool multiTest = false;  // /sm: the three fixed test windows
  WindowRefKind windowRef = kWindowNone;
  uint32_t window = 0;
};

// True when the program should behave as its own installer (its path names an .exe).
bool isInstallerPath(const char* modulePath);

// Parses the whole command line as the system passes it, program name first (quoted or
// not). A null line counts as empty.
SaverCommand parseSaverCommand(const char* commandLine, bool installer);
