// The running Deja Vu's share of a frame: its step (bar generation, rewrite and drawing
// over the code rain's layers) after the code rain has filled the grid. A run that ends is
// started again at once, so bars are always up.
#include <benchmark/benchmark.h>

#include "effects/dejavu.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"

namespace {

constexpr int kFrameUnits = 333;  // one 60 Hz frame at the default speed of 20 rows/s

void Run(benchmark::State& state, int outputs, int columns, int rows) {
  Config = kDefaultConfig;
  Config.columns = columns;
  Config.rows = rows;
  MonitorCount = outputs;
  for (int i = 0; i < outputs; ++i) Buffers[i] = new Buffer(columns, rows);
  InitEvaluatorSeeded(1802, 9373);
  EvalFanOut = FanOut::Direct;
  resetEffects();
  InitDejaVuModule();
  auto frame = [&] {
    for (int i = 0; i < outputs; ++i) Buffers[i]->clearAll();
    EvaluateStep(kFrameUnits, false);
  };
  for (int i = 0; i < 20 * 60; ++i) frame();
  StartDejaVu(0);
  long long bars = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frame();
    state.ResumeTiming();
    if (StepDejaVu(kFrameUnits)) StartDejaVu(0);
    state.PauseTiming();
    for (const DejaVuSlot& s : DejaVu.slots) bars += s.active;
    ++frames;
    state.ResumeTiming();
  }
  state.counters["bars"] = frames ? double(bars) / double(frames) : 0;
  ShutdownDejaVuModule();
  ShutdownEvaluator();
  for (int i = 0; i < outputs; ++i) {
    delete Buffers[i];
    Buffers[i] = nullptr;
  }
  MonitorCount = 0;
  Config = kDefaultConfig;
}

void BM_DejaVuDefaultGrid(benchmark::State& s) { Run(s, 1, 120, 42); }
void BM_DejaVuFourLargeOutputs(benchmark::State& s) { Run(s, 4, 240, 84); }

}  // namespace

BENCHMARK(BM_DejaVuDefaultGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DejaVuFourLargeOutputs)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
