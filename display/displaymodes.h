// The full-screen modes of the primary display, grouped for the setup dialog:
// resolutions in order of first appearance, for each its bit depths in order of first
// appearance, for each of those its refresh rates in enumeration order (repeats kept).
// The Windows half fills the list from the system, switches the mode for a one-display
// run and puts the desktop mode back at the end.
#pragma once
#include <cstdint>

struct DisplayMode {
  int32_t width, height, bits, rate;
};

// The grouping and the queries, on every platform.
class ModeTable {
 public:
  // More modes than this are dropped; no adapter reports nearly as many usable ones.
  static constexpr int kCapacity = 1024;

  ModeTable() : count_(0) {}

  void clear() { count_ = 0; }
  // Adds one enumerated mode; 14 bits per pixel or fewer and rate 0 are skipped.
  // Returns whether it was kept.
  bool add(int width, int height, int bits, int rate);

  // The index-th distinct resolution, or false.
  bool resolution(int index, int* width, int* height) const;
  // The index-th bit depth of a resolution, or 0.
  int bitDepth(int index, int width, int height) const;
  // The index-th refresh rate of a resolution and depth, or 0.
  int frequency(int index, int width, int height, int bits) const;

  // Number of modes kept.
  int size() const { return count_; }

 protected:
  DisplayMode modes_[kCapacity];
  int count_;
};

