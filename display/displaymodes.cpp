/*
 * Groups the modes kept by add into three levels of query; each query rescans the flat array, and
 * an entry counts at a level only when no earlier entry matches its key there.
 */
#include "display/displaymodes.h"

bool ModeTable::add(int width, int height, int bits, int rate) {
  // Palette modes are no use to a GL saver, and a rate of 0 is the driver's "default",
  // which cannot be chosen on purpose.
  if (bits <= 14 || rate == 0 || width <= 0 || height <= 0) return false;
  // When full, later modes are dropped, so earlier ones keep their order.
  if (count_ >= kCapacity) return false;
  modes_[count_++] = DisplayMode{width, height, bits, rate};
  return true;
}

bool ModeTable::resolution(int index, int* width, int* height) const {
  if (index < 0) return false;
  int seen = 0;
  for (int i = 0; i < count_; ++i) {
    const DisplayMode& m = modes_[i];
    bool first = true;
    // Example: 800x600/16, 800x600/32, 1024x768/32 give resolution 0 = 800x600 and 1 = 1024x768.
    for (int j = 0; j < i && first; ++j)
      first = !(modes_[j].width == m.width && modes_[j].height == m.height);
    if (!first) continue;
    if (seen++ == index) {
      if (width) *width = m.width;
      if (height) *height = m.height;
      return true;
    }
  }
  return false;
}

int ModeTable::bitDepth(int index, int width, int height) const {
  if (index < 0) return 0;
  int seen = 0;
  for (int i = 0; i < count_; ++i) {
    const DisplayMode& m = modes_[i];
    if (m.width != width || m.height != height) continue;
    bool first = true;
    for (int j = 0; j < i && first; ++j)
      first = !(modes_[j].width == width && modes_[j].height == height && modes_[j].bits == m.bits);
    // A depth repeated within a resolution is counted once.
    if (first && seen++ == index) return m.bits;
  }
  return 0;
}

int ModeTable::frequency(int index, int width, int height, int bits) const {
  if (index < 0) return 0;
  int seen = 0;
  for (int i = 0; i < count_; ++i) {
    const DisplayMode& m = modes_[i];
    // Repeated rates are not collapsed, so each counts as its own index.
    if (m.width == width && m.height == height && m.bits == bits && seen++ == index) return m.rate;
  }
  return 0;
}
