// The command line of the native Linux saver, korvexpellory: where it draws (its own
// full-screen window, a window a screensaver framework hands it, the root window), the
// settings commands (import, export, presets) and the options that change the look for
// one run. Reading it is portable and needs no X server; main_x11.cpp carries it out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "settings/config.h"

enum class NativeMode {
  FullScreen,   // default: one window over every monitor, ended by input
  WindowId,     // draw into the window -window-id names, or $XSCREENSAVER_WINDOW (which
                // also stands in for -root: a framework runs its savers that way)
  Root,         // draw on the root window (-root)
  Window,       // an ordinary window, for looking at the saver on a desktop (-window)
  Import,       // --import FILE: store a preset file's settings as a preset
  Export,       // --export FILE: write the settings (or --preset NAME's) to a preset file
  ListPresets,  // --list-presets
  Help,
  Version,
  Invalid,
};

// One option that changes a setting for this run; what it changes comes from the table in
// xoptions.cpp.
struct SettingOverride {
  int option = -1;     // index into the option table
  double number = 0;   // numbers and switches (0/1)
  uint8_t rgb[3] = {};
  const char* text = nullptr;  // points into the argument vector
};

constexpr int kMaxOverrides = 64;

struct NativeOptions {
  NativeMode mode = NativeMode::FullScreen;
  uint64_t windowId = 0;
  bool windowIdFromEnvironment = false;
  const char* displayName = nullptr;  // -display NAME
  const char* filePath = nullptr;     // --import / --export
  const char* presetName = nullptr;   // --preset NAME: run with (or export) that preset
  bool showCounters = false;          // -fps
  SettingOverride overrides[kMaxOverrides];
  int overrideCount = 0;
  char error[256] = {};               // why the command line was refused (mode Invalid)
};

// args are the arguments after the program's name. lookup is std::getenv in the program:
// without a mode of its own the saver draws into the window $XSCREENSAVER_WINDOW names.
NativeOptions parseNativeOptions(int argc, const char* const* args,
                                 const char* (*lookup)(const char* name));

// Lays the overrides over the loaded settings, in the order they were given; values are
// kept within what the setup window can set.
void applyOverrides(const NativeOptions& o, ConfigRecord& c, LocalConfigRecord& l);

// A window id as frameworks write it: decimal or 0x-prefixed hexadecimal, whole text,
// non-zero, at most 32 bits (X ids are 29). False otherwise.
bool parseWindowId(const char* text, uint64_t* out);

// The usage text (--help).
void formatUsage(char* out, size_t size);
