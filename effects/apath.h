// A key-frame path of three values (the effects use it for colour envelopes): keys kept
// sorted by time, evaluated with linear interpolation between neighbours and held at the
// first and last key outside their span.
#pragma once
#include <cstddef>
#include <cstdint>

struct PathKey {
  double time;  // row steps (units / 1000)
  double a, b, c;
};

struct PathValue {
  double a, b, c;
};

class aPath {
 public:
  aPath();
  ~aPath();
  aPath(const aPath&) = delete;
  aPath& operator=(const aPath&) = delete;

  // Adds a key and sorts the keys by time (equal times keep their order of addition).
  // 0, or -2 when the larger array cannot be had (the path is then unchanged).
  int addKey(double time, double a, double b, double c);
  // Sets the number of keys to n, keeping the first min(old, n), new ones all zero, and
  // sorts again so the path stays evaluable. 0, or -2 when n is negative or the array
  // cannot be had (unchanged).
  int resize(int n);

  // (0, 0, 0) without keys; a NaN time reads as the first key.
  PathValue evaluate(double t) const;

  char tag[8];
  int32_t count;
  PathKey* keys;

  // Where key arrays come from (zero-filled); replaceable so a failed allocation can be
  // shown in the tests.
  static void* (*allocate)(size_t n, size_t size);
};

// The glow of a cell a burst's ring passes, in colour (r, g, b): rise rises to half of it
// at 0.9 row steps and to all of it at 1, fade goes back to black over one row step. Both
// kinds of burst use it.
void buildRingGlowPaths(aPath& rise, aPath& fade, double r, double g, double b);
// A flash in colour (r, g, b): from black to all of it over one row step and back to black
// over the next. Lightning and the flying bands use it in the accent colour.
void buildFlashPath(aPath& path, double r, double g, double b);
