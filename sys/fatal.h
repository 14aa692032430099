// The one way the program gives up. Every fatal stop names its site; the table of sites
// (fatal.cpp) holds what each one shows and the exit code it ends with. The program's
// wiring installs the reporter that shows the error box; until then, and in the tests and
// tools, the process just ends with the site's code.
#pragma once
#include <cstddef>

#include "sys/sys.h"

namespace sys {

// Error number used for allocation failures (the value GetLastError gives for them).
constexpr int kErrorNotEnoughMemory = 8;
// Error number for a broken work-item fan-out (the system's "internal error").
constexpr int kErrorInternal = 1359;

// Every place the program gives up, one row of the table each.
enum class FatalSite : int {
  kTracerCells,          // the evaluator's tracer cells
  kPatternMemory,        // the evaluator's pattern memory
  kBufferCells,          // a glyph grid's cells
  kMotionBlurTextures,   // the renderer's motion-blur textures
  kDejaVuMemory,
  kBurstsMemory,
  kSmallBurstsAgeMap,
  kSmallBurstsGlyphMap,
  kDropsMemory,
  kLightningMemory,
  kSupermanMemory,
  kCrashState,
  kCrashDarkness,
  kWorkFanOut,           // a work item that could not be queued
  kEventCreate,          // an event of the OS layer could not be made
  kGlExtensionMissing,   // a GL extension entry point the driver lacks was called
  kCount
};

// What one site shows and ends with.
struct FatalText {
  int code;            // exit code when the caller has no error number of its own
  int descriptionId;   // string table id of the description; 0 shows no numbered box
  const char* file;    // the place the box names: fixed texts, see fatal.cpp
  int line;
  const char* function;
  const char* message;  // a box of its own (with `caption`) instead of the numbered one
  const char* caption;
};

// The row of `site`; an out-of-range site gives the row of kWorkFanOut.
const FatalText& fatalText(FatalSite site);

// Shows a fatal error to the user; called once, just before the process ends with `code`.
struct FatalReporter {
  void (*show)(void* context, int code, const FatalText& text) = nullptr;
  void* context = nullptr;
};

// Installed by the program's wiring; an empty reporter ends the process without a word.
void setFatalReporter(FatalReporter reporter);

// Reports `site` and ends the process. `code` is the caller's error number (for example
// GetLastError); 0 takes the site's own, so a fatal stop never exits with success.
[[noreturn]] void fatal(FatalSite site, int code = 0);

// The numbered box's text: `format` (the string table's IDS_FATAL_FORMAT, or the
// built-in English text when that is empty or missing) filled with the error number, the
// place and the description.
void formatFatalText(char* out, size_t size, const char* format, int code, const char* file,
                     int line, const char* function, const char* description);

}  // namespace sys
