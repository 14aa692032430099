// Test mode: the switches automated runs set in the environment, read by one parser, and
// the plain-text trace. Everything is off unless the environment asks for it:
//   KP_TRACE=<file>        start-up, window, buffer and exit lines plus one line per frame
//   KP_TEST_SEED=<ij>,<kl> seed the code rain's generator with a fixed pair
//   KP_TEST_FRAME_MS=<n>   advance every frame by n ms of time instead of the measured time
//   KP_GL_CHECK=<file>     the renderer reads glGetError after every pass (render/glcheck)
//   KP_GL_SHOT=<file.ppm>  the renderer writes the picture of frame KP_GL_SHOT_FRAME (60);
//                          a span <first>-<last> writes each of its frames to <file>-<n>.ppm
//   KP_TEST_COMPOSE=gl|processor  where the renderer composes the frame, whatever the driver
//                          is (by default on the processor for a software rasteriser only)
// The saver's own behaviour does not change with them on, apart from the seed and frame time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace testlog {

struct Switches {
  const char* tracePath = nullptr;
  bool seeded = false;
  int seedIj = 0, seedKl = 0;
  uint32_t frameMs = 0;  // 0: measured time
  const char* glCheckPath = nullptr;
  const char* shotPath = nullptr;
  uint32_t shotFirst = 60, shotLast = 60;
  int compose = 0;  // 0: by the driver, 1: GL, 2: the processor
};

// Reads every switch through `lookup` (std::getenv in the program). Unset, empty or
// unusable values leave the switch off or at its default.
Switches parseSwitches(const char* (*lookup)(const char* name));

// The file the picture of frame `frame` (counted from 1) goes to: the shot path itself for
// a single frame, <stem>-<frame><extension> within a span. False outside the frames asked
// for, without a shot path, or when the name does not fit.
bool shotFileName(const Switches& s, uint32_t frame, char* out, size_t size);

// Parses the environment and opens the trace, once.
void init();
// The switches init() read (all off before it).
const Switches& switches();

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
