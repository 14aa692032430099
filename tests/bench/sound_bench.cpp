// The mixer's cost: one 60 Hz frame of output (735 frames of 44.1 kHz stereo) with a number
// of voices playing, up to every voice the saver can have at once (the ambient loop and
// four playbacks of each of the twelve effect samples). The share of one core is the time
// per frame over the frame's 16.7 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sound/mixer.h"

namespace {

constexpr size_t kFrame = 735;

WavSample tone(double hz, int frames, int channels) {
  WavSample s;
  s.channels = channels;
  s.rate = 22050;  // as the generated sounds: resampled on load
  for (int i = 0; i < frames * channels; ++i) s.data.push_back(float(0.5 * std::sin(hz * i / 22050.0)));
  return s;
}

void MixFrame(benchmark::State& state) {
  const int voices = int(state.range(0));
  Mixer m;
  const int ambient = mixerAddSample(m, tone(55, 88200, 1), true, 1, false);
  std::vector<int> effects;
  for (int k = 0; k < 12; ++k) effects.push_back(mixerAddSample(m, tone(400 + 100 * k, 22050 * 30, 1), true, 4, true));
  mixerPlay(m, ambient, 0.8f, 0.1f);
  for (int v = 1; v < voices; ++v) mixerPlay(m, effects[size_t(v - 1) % 12], 0.5f, -1.0f + 0.04f * v);
  std::vector<int16_t> out(2 * kFrame);
  for (auto _ : state) {
    mixerRender(m, out.data(), kFrame);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = mixerPlaying(m, -1);
}
BENCHMARK(MixFrame)->Arg(1)->Arg(16)->Arg(49)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
