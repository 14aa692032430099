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

// Room for n values of T: on the stack up to N, on the heap beyond (a quad zoomed far, a
// window wider than any screen).
template <typename T, int N>
class ScratchArray {
 public:
  explicit ScratchArray(int n) : data_(stack_) {
    if (n > N) {
      heap_.resize(size_t(n));
      data_ = heap_.data();
    }
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  T* data() { return data_; }

 private:
  T stack_[N];
  std::vector<T> heap_;
  T* data_;
};

// Room for the taps of one quad.
using TapList = ScratchArray<Tap, 256>;
