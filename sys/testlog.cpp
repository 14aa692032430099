#include "sys/testlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testlog {
namespace {
FILE* file = nullptr;
Switches active;
bool initialised = false;

const char* path(const char* (*lookup)(const char*), const char* name) {
  const char* p = lookup(name);
  return p && *p ? p : nullptr;
}

// A whole-number switch within [lo, hi]; anything else keeps `fallback`.
uint32_t number(const char* (*lookup)(const char*), const char* name, long lo, long hi,
                uint32_t fallback) {
  const char* s = lookup(name);
  if (!s) return fallback;
  const long v = std::strtol(s, nullptr, 10);
  return v >= lo && v <= hi ? uint32_t(v) : fallback;
}

const char* fromEnvironment(const char* name) { return std::getenv(name); }
}  // namespace

Switches ParseSwitches(const char* (*lookup)(const char* name)) {
  Switches s;
  s.tracePath = path(lookup, "KP_TRACE");
  if (const char* v = lookup("KP_TEST_SEED")) {
    int a = 0, b = 0;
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
    if (end && *end == '-') last = std::strtol(end + 1, nullptr, 10);
    if (first > 0 && last >= first && last < 1000000) {
      s.shotFirst = uint32_t(first);
      s.shotLast = uint32_t(last);
    }
  }
  return s;
}

bool ShotFileName(const Switches& s, uint32_t frame, char* out, size_t size) {
  if (!s.shotPath || frame < s.shotFirst || frame > s.shotLast) return false;
  int n;
  if (s.shotFirst == s.shotLast) {
    n = std::snprintf(out, size, "%s", s.shotPath);
  } else {
    const char* dot = std::strrchr(s.shotPath, '.');
    const int stem = dot ? int(dot - s.shotPath) : int(std::strlen(s.shotPath));
    n = std::snprintf(out, size, "%.*s-%u%s", stem, s.shotPath, unsigned(frame), dot ? dot : "");
  }
  return n >= 0 && size_t(n) < size;
}

void init() {
  if (initialised) return;
  initialised = true;
  active = ParseSwitches(fromEnvironment);
  if (active.tracePath) file = std::fopen(active.tracePath, "a");
}

const Switches& switches() { return active; }

bool enabled() { return file != nullptr; }

void line(const char* format, ...) {
  if (!file) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(file, format, ap);
  va_end(ap);
  std::fputc('\n', file);
  std::fflush(file);
}

void close() {
  if (file) std::fclose(file);
  file = nullptr;
}

bool seed(int* ij, int* kl) {
  if (active.seeded) {
    *ij = active.seedIj;
    *kl = active.seedKl;
  }
  return active.seeded;
}

uint32_t fixedFrameMs() { return active.frameMs; }

}  // namespace testlog
