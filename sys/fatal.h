// The one way the program gives up: a fatal error (an allocation that failed at start-up)
// is reported with its error number, where it happened and a description from the string
// table, then the process ends with that number. The shell installs the reporter that
// shows the error box; until then, and in the tests and tools, the process just ends.
#pragma once
#include "sys/sys.h"

namespace sys {

// Shows the error to the user; called just before the process ends.
using FatalReporter = void (*)(int code, int descriptionId, const char* file, int line,
                               const char* function);

inline FatalReporter fatalReporter = nullptr;

// Error number used for allocation failures (the value GetLastError gives for them).
constexpr int kErrorNotEnoughMemory = 8;
// Error number for a broken work-item fan-out (the system's "internal error").
constexpr int kErrorInternal = 1359;

// `code` 0 (a failure that left no error number) is reported and ends the process as an
// allocation failure: a fatal error never exits with success.
[[noreturn]] inline void ReportFatalError(int code, int descriptionId, const char* file,
                                          int line, const char* function) {
  if (code == 0) code = kErrorNotEnoughMemory;
  if (fatalReporter) fatalReporter(code, descriptionId, file, line, function);
  terminate(code);
}

}  // namespace sys
