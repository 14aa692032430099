/*
 * Reads three environment switches once, in init, into file-local state: an append-mode trace
 * file, a seed pair and a fixed frame time. The other functions only read that state, so before
 * init every one reports off, false or 0.
 */
#include "shell/testlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace testlog {
namespace {
FILE* file = nullptr;
bool seeded = false;
int seedIj = 0, seedKl = 0;
uint32_t frameMs = 0;
bool initialised = false;
}  // namespace

void init() {
  if (initialised) return;
  initialised = true;
  if (const char* path = std::getenv("KP_TRACE")) {
    // An empty KP_TRACE leaves tracing off.
    if (*path) file = std::fopen(path, "a");
  }
  if (const char* s = std::getenv("KP_TEST_SEED")) {
    int a = 0, b = 0;
    if (std::sscanf(s, "%d,%d", &a, &b) == 2) {
      seeded = true;
      seedIj = a;
      seedKl = b;
    }
  }
  if (const char* s = std::getenv("KP_TEST_FRAME_MS")) {
    long v = std::strtol(s, nullptr, 10);
    // Zero, negative, non-numeric or over 60000 leaves frameMs at 0, which means unset.
    if (v > 0 && v <= 60000) frameMs = uint32_t(v);
  }
}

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
  if (seeded) {
    *ij = seedIj;
    *kl = seedKl;
  }
  return seeded;
}

uint32_t fixedFrameMs() { return frameMs; }

}  // namespace testlog
