// The output thread's loop, apart from the device calls: keep every buffer of the device
// filled from the mixer, and give up on a device that refuses a buffer or stops returning
// them, so a lost device means silence and never a hung thread. Quitting is noticed after
// at most one bounded wait.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

struct OutputDevice {
  void* context = nullptr;
  int buffers = 0;
  size_t frames = 0;  // per buffer
  // Hands buffer b (already filled) to the device; false when the device refuses it.
  bool (*submit)(void* context, int b) = nullptr;
  // True when the device has finished playing buffer b.
  bool (*finished)(void* context, int b) = nullptr;
  // Blocks until a buffer may have finished, or a bounded time has passed.
  void (*wait)(void* context) = nullptr;
  // When set, counts the wake-ups that found every buffer played: the device ran dry and
  // the listener heard a gap.
  std::atomic<uint32_t>* underruns = nullptr;
};

enum class OutputEnd { Quit, Refused, Stalled };

// Runs until quit is set, the device refuses a buffer, or stalledWaits waits in a row see
// no finished buffer. pcm holds buffers x frames x 2 values; fill(out, frames) mixes into one.
OutputEnd runOutput(const OutputDevice& d, int16_t* pcm, void (*fill)(int16_t*, size_t),
                    const std::atomic<bool>& quit, int stalledWaits);
