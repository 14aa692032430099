// Reads the saver's command line: which run mode, and the window or file that comes with it.
#pragma once
#include <cstdint>

enum class RunMode { Saver, Setup, Preview, Import, Invalid };

struct CommandLine {
  RunMode mode = RunMode::Invalid;
  // Setup: the control-panel window whose parent is disabled while setup runs (0 = none).
  uint64_t setupWindow = 0;
  // Preview: the host window the preview lives in (0 = none; the preview then cannot start).
  uint64_t previewWindow = 0;
  // Import: the preset file, pointing into the argument vector (null when none was given).
  const char* presetPath = nullptr;
};

// modulePath is the program file's own path; args are the arguments after it.
// Only the first argument picks the mode; the second carries the preview host or the
// preset file where the mode takes one.
CommandLine parseCommandLine(const char* modulePath, int argc, const char* const* args);

// Decimal window-handle parser: stops at the first non-digit, saturates instead of wrapping.
uint64_t parseHandle(const char* text);
