// WAV samples held in memory (a resource): RIFF/WAVE with PCM 8- or 16-bit, mono or
// stereo, at any rate from 4 to 192 kHz. Anything else, and every damaged file, is
// refused with a reason and the sound stays silent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct WavSample {
  int channels = 0;          // 1 or 2
  int rate = 0;              // frames per second
  std::vector<float> data;   // interleaved, -1 .. +1
  size_t frames() const { return channels ? data.size() / size_t(channels) : 0; }
};

// Reads a whole RIFF file from memory. Returns null on success, otherwise why it was refused
// (out is then empty). Chunks other than "fmt " and "data" are skipped; a data chunk
// that claims more bytes than the file holds is refused, not cut.
const char* parseWav(const uint8_t* bytes, size_t size, WavSample& out);

// Averages the channels into one.
void downmixToMono(WavSample& s);

// Linear-interpolation resampling to rate. A looped sample wraps its last frame onto its
// first and keeps a whole number of frames per loop, so the seam stays clean; a one-shot
// ends by fading into silence over its last interpolated frame.
void resampleTo(WavSample& s, int rate, bool loop);
