// The setup controls' per-paint pixel work: a title's glow and a divider's shading at the
// sizes the setup window uses. Each paint of an animation tick pays this once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "setup/ctrlglow.h"

namespace {

void BM_TitleGlow(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const uint32_t colour = 0x7FDF7F;
  std::vector<uint32_t> drawn(size_t(w) * size_t(h), 0), out(drawn.size());
  // Text-like strokes: a third of the pixels in short runs.
  for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = (i / 3) % 3 == 0 ? colour : 0;
  for (auto _ : state) {
    ctl::titleGlow(drawn.data(), out.data(), w, h, colour);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_TitleGlow)->Args({315, 36})->Args({500, 60})->Unit(benchmark::kMicrosecond);

void BM_Divider(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (auto _ : state) {
    ctl::dividerPixels(out.data(), w, h, 0x7FDF7F);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Divider)->Args({14, 450})->Args({330, 14})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
