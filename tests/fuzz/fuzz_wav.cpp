// WAV samples as the sound resources hold them: parsed, mixed down and resampled to the
// output rate, looped and one-shot, the way the sound module prepares them.
#include <cmath>
#include <initializer_list>

#include "sound/wav.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

namespace {

bool inRange(const WavSample& s) {
  for (float v : s.data)
    if (!(v >= -1.0f && v <= 1.0f)) return false;
  return true;
}

}  // namespace

int wav(const uint8_t* data, size_t size) {
  WavSample s;
  const char* why = parseWav(data, size, s);
  if (why) {
    KP_FUZZ_CHECK(why[0] != 0);
    KP_FUZZ_CHECK(s.data.empty() && s.channels == 0 && s.rate == 0);
    return 0;
  }
  KP_FUZZ_CHECK(s.channels == 1 || s.channels == 2);
  KP_FUZZ_CHECK(s.rate >= 4000 && s.rate <= 192000);
  KP_FUZZ_CHECK(s.frames() > 0 && s.data.size() == s.frames() * size_t(s.channels));
  KP_FUZZ_CHECK(inRange(s));
  // The sample's size is bounded by the file's, so resampling stays small.
  KP_FUZZ_CHECK(s.data.size() <= size);

  for (bool loop : {true, false}) {
    WavSample r = s;
    if (data[size / 2] & 1) downmixToMono(r);
    const int rate = (data[size - 1] & 1) ? 44100 : 48000;
    resampleTo(r, rate, loop);
    KP_FUZZ_CHECK(r.rate == rate && r.frames() > 0);
    KP_FUZZ_CHECK(inRange(r));
    // About the same length in time, whatever the rates.
    const double inSeconds = double(s.frames()) / s.rate, outSeconds = double(r.frames()) / rate;
    KP_FUZZ_CHECK(std::fabs(inSeconds - outSeconds) <= 2.0 / rate + 2.0 / s.rate);
  }
  return 0;
}

}  // namespace kpfuzz
