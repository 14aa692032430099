/*
 * Reads the test switches from the environment once into one process-wide state and keeps the
 * trace file they name. init() parses through getenv and opens the trace for appending.
 * switches(), seed() and fixedFrameMs() then read the parsed values, and line() writes only while
 * the file is open.
 */
#include "sys/testlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testlog {
namespace {

// The trace and the switches of the process.
struct TraceState {
  FILE* file = nullptr;
  Switches active;
  bool initialised = false;
};

// Written from every part of the program, none of which carries a context of the trace's:
// the one trace of the process.
TraceState Trace;

// Unset and empty both count as off, so the switch stays null.
const char* path(const char* (*lookup)(const char*), const char* name) {
  const char* p = lookup(name);
  return p && *p ? p : nullptr;
}

// A whole-number switch within [lo, hi]; anything else keeps `fallback`.
uint32_t number(const char* (*lookup)(const char*), const char* name, long lo, long hi,
                uint32_t fallback) {
  const char* s = lookup(name);
  if (!s) return fallback;
  // Trailing text is ignored, so "16ms" gives 16; "0" or "70000" for the frame time fall outside
  // 1..60000 and keep 0.
  const long v = std::strtol(s, nullptr, 10);
  return v >= lo && v <= hi ? uint32_t(v) : fallback;
}

const char* fromEnvironment(const char* name) { return std::getenv(name); }
}  // namespace

Switches parseSwitches(const char* (*lookup)(const char* name)) {
  Switches s;
  s.tracePath = path(lookup, "KP_TRACE");
  if (const char* v = lookup("KP_TEST_SEED")) {
    int a = 0, b = 0;
    // Both numbers must parse: "5" alone leaves the seed off.
    if (std::sscanf(v, "%d,%d", &a, &b) == 2) {
      s.seeded = true;
      s.seedIj = a;
      s.seedKl = b;
    }
  }
  s.frameMs = number(lookup, "KP_TEST_FRAME_MS", 1, 60000, 0);
  s.glCheckPath = path(lookup, "KP_GL_CHECK");
  s.shotPath = path(lookup, "KP_GL_SHOT");
  if (const char* n = lookup("KP_GL_SHOT_FRAME")) {
    char* end = nullptr;
    const long first = std::strtol(n, &end, 10);
    long last = first;
    // "30-40" gives 30..40 and "30" gives 30..30; a reversed span such as "40-30", or a frame
    // below 1, keeps the default 60..60.
    if (end && *end == '-') last = std::strtol(end + 1, nullptr, 10);
    if (first > 0 && last >= first && last < 1000000) {
      s.shotFirst = uint32_t(first);
      s.shotLast = uint32_t(last);
    }
  }
  if (const char* c = lookup("KP_TEST_COMPOSE")) {
    if (std::strcmp(c, "gl") == 0) s.compose = 1;
    if (std::strcmp(c, "processor") == 0) s.compose = 2;
  }
  return s;
}

bool shotFileName(const Switches& s, uint32_t frame, char* out, size_t size) {
  if (!s.shotPath || frame < s.shotFirst || frame > s.shotLast) return false;
  int n;
  if (s.shotFirst == s.shotLast) {
    n = std::snprintf(out, size, "%s", s.shotPath);
  } else {
    // Within a span, "out.ppm" and frame 11 give "out-11.ppm"; a path without a dot gets "-11" at
    // its end.
    const char* dot = std::strrchr(s.shotPath, '.');
    const int stem = dot ? int(dot - s.shotPath) : int(std::strlen(s.shotPath));
    n = std::snprintf(out, size, "%.*s-%u%s", stem, s.shotPath, unsigned(frame), dot ? dot : "");
  }
  // A negative result, or a name that did not fit in `out`, counts as failure.
  return n >= 0 && size_t(n) < size;
}

void init() {
  if (Trace.initialised) return;
  // Set before parsing, so a second call does nothing, even when the trace could not be opened.
  Trace.initialised = true;
  Trace.active = parseSwitches(fromEnvironment);
  if (Trace.active.tracePath) Trace.file = std::fopen(Trace.active.tracePath, "a");
}

const Switches& switches() { return Trace.active; }

bool enabled() { return Trace.file != nullptr; }

void line(const char* format, ...) {
  if (!Trace.file) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(Trace.file, format, ap);
  va_end(ap);
  // Each call ends its own line and flushes, so a reader of the file sees every complete line.
  std::fputc('\n', Trace.file);
  std::fflush(Trace.file);
}

void close() {
  if (Trace.file) std::fclose(Trace.file);
  // With the file cleared, later line() calls do nothing, and init() does not reopen it.
  Trace.file = nullptr;
}

bool seed(int* ij, int* kl) {
  if (Trace.active.seeded) {
    *ij = Trace.active.seedIj;
    *kl = Trace.active.seedKl;
  }
  return Trace.active.seeded;
}

uint32_t fixedFrameMs() { return Trace.active.frameMs; }

}  // namespace testlog
