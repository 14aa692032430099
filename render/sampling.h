// GL's texture sampling along one axis, on the processor: which texels a run of pixel
// centres reads and how they are weighted, for nearest and linear filtering with the edges
// clamped. The haze's sums and the frame picture composed on the processor both sample
// their images through it, so their pixels match what GL would have drawn.
#pragma once
#include <cstddef>
#include <vector>

// One texel tap along an axis: value = t[i0] * (1 - w) + t[i1] * w.
struct Tap {
  int i0, i1;
  float w;
};

// The taps of n pixel centres whose texture coordinates are u(k) = start + k * step, on an
// axis of `size` texels.
void tapsOf(int n, double start, double step, int size, bool linear, Tap* out);

// Room for the taps of one quad: on the stack for the quads of a frame, on the heap for one
// zoomed far.
class TapList {
 public:
  explicit TapList(int n) : data_(stack_) {
    if (n > kStackTaps) {
      heap_.resize(size_t(n));
      data_ = heap_.data();
    }
  }
  TapList(const TapList&) = delete;
  TapList& operator=(const TapList&) = delete;
  Tap* data() { return data_; }

 private:
  static constexpr int kStackTaps = 256;
  Tap stack_[kStackTaps];
  std::vector<Tap> heap_;
  Tap* data_;
};
