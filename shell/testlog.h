// A plain-text trace for automated runs, off unless the environment asks for it:
//   KP_TRACE=<file>       start-up, window, buffer and exit lines plus one line per frame
//   KP_TEST_SEED=<ij>,<kl> seed the code rain's generator with a fixed pair
//   KP_TEST_FRAME_MS=<n>  advance every frame by n ms of time instead of the measured time
// The saver's own behaviour does not change with the trace on, apart from those two.
#pragma once
#include <cstdint>

namespace testlog {

// Reads the switches from the environment once.
void init();
bool enabled();
// printf-style line, written and flushed at once (a test may read the file while we run).
void line(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void close();

// Test switches; 0 / false when not set.
bool seed(int* ij, int* kl);
uint32_t fixedFrameMs();

}  // namespace testlog
