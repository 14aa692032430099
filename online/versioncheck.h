// The version check as the setup window sees it: start it for a window, and learn its
// outcome by a message posted to that window. The check itself (its thread and its HTTP
// request) lives behind this interface; a build without it starts nothing and posts nothing.
#pragma once
#include <cstddef>
#include <cstdint>

enum class VersionOutcome : uint8_t {
  None = 0,    // no check has ended
  Newer = 1,   // a newer version exists: its number and download address are known
  Latest = 2,  // this is the latest version
  Failed = 3,  // the check could not be made (network, server, damaged reply)
};

struct VersionReport {
  VersionOutcome outcome;
  float version;        // Newer: the newer version's number
  char address[1024];   // Newer: where to download it (NUL-terminated)
};

// Posted to the window a check was started for when it ends: wParam = the VersionOutcome,
// lParam = 0. The number and address are read with version_check_report. (WM_APP + 14.)
constexpr unsigned kVersionCheckDone = 0x8000 + 14;

// Starts a check in the background for window (an HWND). Returns false, and will post
// nothing, when no check is built in or one is already running.
bool start_version_check(void* window);

// The report of the last check that ended; false (and *out untouched) when none has.
bool version_check_report(VersionReport* out);
