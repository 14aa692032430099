// The shell's own share of a frame: the frame-rate window, the mouse allowance, the unit
// arithmetic and the figures, with every piece of engine, effect and drawing work empty.
#include <benchmark/benchmark.h>

#include "engine/eval.h"
#include "render/buffer.h"
#include "shell/frameloop.h"

namespace {

class EmptyWork : public FrameWork {
 public:
  uint32_t tick() override { return now_ += 4; }  // ~16 ms frames across the two ticks a step reads
  void clearBuffers() override {}
  void clearScreen() override {}
  void evaluate(int units, bool) override { benchmark::DoNotOptimize(units); }
  void stepEffects(int units) override { benchmark::DoNotOptimize(units); }
  void draw(int units) override { benchmark::DoNotOptimize(units); }
  int tracersInUse() override { return 40; }
  uint32_t layersInUse() override { return 900; }
  void drawCounters(int, int, int, uint32_t) override {}
  void present() override {}
  void sleep(uint32_t ms) override { now_ += ms; }

 private:
  uint32_t now_ = 1000;
};

void BM_FrameStepShellOnly(benchmark::State& state) {
  EmptyWork work;
  FrameLoop loop(work);
  FrameSettings s;
  s.reduceHwUsage = state.range(0) != 0;
  s.showCounters = true;
  FrameFigures f;
  for (auto _ : state) {
    loop.step(s, f);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_FrameStepShellOnly)->Arg(0)->Arg(1);

// The same with the per-frame figures counted for real, as the saver does: the 2,048
// tracer slots and the layers of a 120 x 42 grid with every cell holding three layers.
class CountingWork : public EmptyWork {
 public:
  CountingWork() : buffer_(120, 42) {
    for (int y = 0; y < 42; ++y)
      for (int x = 0; x < 120; ++x)
        for (int l = 0; l < 3; ++l) buffer_.pushLayer(x, y, 1, 1.0f, 1.0f, 1.0f, 0);
  }
  int tracersInUse() override {
    int n = 0;
    for (int i = 0; i < kTracerCount; ++i) n += Engine.tracers[i].active != 0;
    return n;
  }
  uint32_t layersInUse() override { return uint32_t(buffer_.layersInUse()); }

 private:
  Buffer buffer_;
};

void BM_FrameStepShellWithCounts(benchmark::State& state) {
  CountingWork work;
  FrameLoop loop(work);
  FrameSettings s;
  FrameFigures f;
  for (auto _ : state) {
    loop.step(s, f);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_FrameStepShellWithCounts);

void BM_FrameUnits(benchmark::State& state) {
  uint32_t ms = 0;
  for (auto _ : state) {
    FrameUnits u = computeFrameUnits(ms++ & 4095, 20.0f);
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_FrameUnits);

}  // namespace

BENCHMARK_MAIN();
