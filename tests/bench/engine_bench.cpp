// One frame of code-rain work as the frame loop does it: clear every Buffer, then one
// full-mode EvaluateStep (advance, release, rotators and the composition into the grids).
// The pool is first run for 20 simulated seconds, so it is measured in its steady state.
#include <benchmark/benchmark.h>

#include "engine/eval.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"

namespace {

constexpr int kFrameUnits = 333;  // one 60 Hz frame at the default speed of 20 rows/s

struct Scene {
  Scene(int outputs, int columns, int rows, FanOut mode) {
    Config = kDefaultConfig;
    Config.columns = columns;
    Config.rows = rows;
    MonitorCount = outputs;
    for (int i = 0; i < outputs; ++i) Buffers[i] = new Buffer(columns, rows);
    initEvaluatorSeeded(1802, 9373);
    EvalFanOut = mode;
    for (int i = 0; i < 20 * 60; ++i) Frame();
  }
  ~Scene() {
    shutdownEvaluator();
    for (int i = 0; i < MonitorCount; ++i) {
      delete Buffers[i];
      Buffers[i] = nullptr;
    }
    MonitorCount = 0;
    Config = kDefaultConfig;
  }
  void Frame() {
    for (int i = 0; i < MonitorCount; ++i) Buffers[i]->clearAll();
    EvaluateStep(kFrameUnits, false);
  }
};

void Run(benchmark::State& state, int outputs, int columns, int rows, FanOut mode) {
  Scene scene(outputs, columns, rows, mode);
  for (auto _ : state) scene.Frame();
  // How busy the pool is, averaged over a further simulated second (not timed).
  long long tracers = 0, layers = 0;
  for (int f = 0; f < 60; ++f) {
    scene.Frame();
    tracers += tracersInUse();
    for (int i = 0; i < outputs; ++i) layers += Buffers[i]->layersInUse();
  }
  state.counters["tracers"] = tracers / 60.0;
  state.counters["layers"] = layers / 60.0;
}

void BM_DefaultGrid(benchmark::State& s) { Run(s, 1, 120, 42, FanOut::Shared); }
void BM_DefaultGridPoolItem(benchmark::State& s) { Run(s, 1, 120, 42, FanOut::Pool); }
void BM_DefaultGridDirectLoop(benchmark::State& s) { Run(s, 1, 120, 42, FanOut::Direct); }
void BM_FourLargeOutputs(benchmark::State& s) { Run(s, 4, 240, 84, FanOut::Shared); }
void BM_FourLargeOutputsPoolItems(benchmark::State& s) { Run(s, 4, 240, 84, FanOut::Pool); }
void BM_FourLargeOutputsDirectLoop(benchmark::State& s) { Run(s, 4, 240, 84, FanOut::Direct); }

BENCHMARK(BM_DefaultGrid)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DefaultGridPoolItem)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DefaultGridDirectLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FourLargeOutputs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FourLargeOutputsPoolItems)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FourLargeOutputsDirectLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
