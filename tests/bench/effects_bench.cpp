// The running effects' share of a frame.
// - Deja Vu: its step (bar generation, rewrite and drawing over the code rain's layers)
//   after the code rain has filled the grid. A run that ends is started again at once, so
//   bars are always up.
// - Code bursts, small bursts, drops, lightnings, superman flashing and the crash (with its
//   chain of the other effects, every flash kind on): the busiest step of a run (the one that took
//   longest in a first, timed pass) on four outputs of 240 x 84 full of the code rain's
//   layers; each iteration replays the run up to that step untimed and times the step.
//   The counter "allocs" is the number of heap allocations the timed steps made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/bursts.h"
#include "effects/crash.h"
#include "effects/dejavu.h"
#include "effects/drops.h"
#include "effects/lightning.h"
#include "effects/modules.h"
#include "effects/smallb.h"
#include "effects/state.h"
#include "effects/superman.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"

// Every heap allocation of the process goes through these (glibc's own allocator behind
// them), so the benchmark can tell whether a step allocates.
long long HeapCalls = 0;
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t n) {
  ++HeapCalls;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  ++HeapCalls;
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  ++HeapCalls;
  return __libc_realloc(p, n);
}
}

namespace {

constexpr int kFrameUnits = 333;  // one 60 Hz frame at the default speed of 20 rows/s

void Run(benchmark::State& state, int outputs, int columns, int rows) {
  Config = kDefaultConfig;
  Config.columns = columns;
  Config.rows = rows;
  MonitorCount = outputs;
  for (int i = 0; i < outputs; ++i) Buffers[i] = new Buffer(columns, rows);
  initEvaluatorSeeded(1802, 9373);
  Engine.fanOut = FanOut::Direct;
  resetEffects();
  InitDejaVuModule();
  auto frame = [&] {
    for (int i = 0; i < outputs; ++i) Buffers[i]->clearAll();
    EvaluateStep(kFrameUnits, false);
  };
  for (int i = 0; i < 20 * 60; ++i) frame();
  startDejaVu(0);
  long long bars = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frame();
    state.ResumeTiming();
    if (stepDejaVu(kFrameUnits)) startDejaVu(0);
    state.PauseTiming();
    for (const DejaVuSlot& s : Effects.dejaVu.run.slots) bars += s.active;
    ++frames;
    state.ResumeTiming();
  }
  state.counters["bars"] = frames ? double(bars) / double(frames) : 0;
  shutdownDejaVuModule();
  shutdownEvaluator();
  for (int i = 0; i < outputs; ++i) {
    delete Buffers[i];
    Buffers[i] = nullptr;
  }
  MonitorCount = 0;
  Config = kDefaultConfig;
}

void BM_DejaVuDefaultGrid(benchmark::State& s) { Run(s, 1, 120, 42); }
void BM_DejaVuFourLargeOutputs(benchmark::State& s) { Run(s, 4, 240, 84); }

struct Effect {
  int (*init)();
  int (*start)(int);
  int (*step)(int);
};

// The code rain's picture of one frame on every output, laid back before each effect step.
struct CodeFrame {
  std::vector<std::vector<Cell>> cells;
  void take() {
    cells.assign(size_t(MonitorCount), {});
    for (int i = 0; i < MonitorCount; ++i)
      cells[size_t(i)].assign(Buffers[i]->cells, Buffers[i]->cells + Buffers[i]->columns * Buffers[i]->rows);
  }
  void show() const {
    for (int i = 0; i < MonitorCount; ++i)
      std::memcpy(Buffers[i]->cells, cells[size_t(i)].data(), cells[size_t(i)].size() * sizeof(Cell));
  }
};

void RunBusiest(benchmark::State& state, Effect e, void (*settings)()) {
  constexpr int outputs = 4, columns = 240, rows = 84;
  Config = kDefaultConfig;
  Config.columns = columns;
  Config.rows = rows;
  if (settings) settings();
  MonitorCount = outputs;
  for (int i = 0; i < outputs; ++i) Buffers[i] = new Buffer(columns, rows);
  initEvaluatorSeeded(1802, 9373);
  Engine.fanOut = FanOut::Direct;
  for (int i = 0; i < 20 * 60; ++i) {
    for (int k = 0; k < outputs; ++k) Buffers[k]->clearAll();
    EvaluateStep(kFrameUnits, false);
  }
  CodeFrame code;
  code.take();
  resetEffects();
  e.init();

  // First pass: which step of a run takes longest.
  seedRandom(77, 88);
  e.start(0);
  int busiest = 0, steps = 0;
  double longest = 0;
  for (int done = 0; !done && steps < 100000; ++steps) {
    code.show();
    const auto t0 = std::chrono::steady_clock::now();
    done = e.step(kFrameUnits);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (t > longest) {
      longest = t;
      busiest = steps;
    }
  }

  long long allocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    seedRandom(77, 88);
    e.start(0);
    for (int i = 0; i < busiest; ++i) {
      code.show();
      e.step(kFrameUnits);
    }
    code.show();
    const long long before = HeapCalls;
    state.ResumeTiming();
    e.step(kFrameUnits);
    state.PauseTiming();
    allocs += HeapCalls - before;
    state.ResumeTiming();
  }
  state.counters["busiest_step"] = busiest;
  state.counters["steps"] = steps;
  state.counters["allocs"] = double(allocs);
  shutdownEffectModules();
  shutdownEvaluator();
  for (int i = 0; i < outputs; ++i) {
    delete Buffers[i];
    Buffers[i] = nullptr;
  }
  MonitorCount = 0;
  Config = kDefaultConfig;
}

void BM_MovementBurst(benchmark::State& s) {
  RunBusiest(s, {InitBurstsModule, startMovementBurst, stepMovementBurst}, nullptr);
}
void BM_StillBurst(benchmark::State& s) {
  RunBusiest(s, {InitBurstsModule, startMovementBurst, stepStillBurst}, nullptr);
}
void BM_TraceBurst(benchmark::State& s) {
  RunBusiest(s, {InitBurstsModule, startTraceBurst, stepStillBurst}, nullptr);
}
void BM_SmallBursts(benchmark::State& s) {
  RunBusiest(s, {InitSmallBurstsModule, startSmallBursts, stepSmallBursts}, nullptr);
}
// Blending out and solid: every burst touches twice its size and the empty cells too.
void BM_SmallBurstsBlendOutSolid(benchmark::State& s) {
  RunBusiest(s, {InitSmallBurstsModule, startSmallBursts, stepSmallBursts}, [] {
    Config.smallb_blend_out = 1;
    Config.smallb_solid = 1;
  });
}
void BM_Drops(benchmark::State& s) {
  RunBusiest(s, {InitDropsModule, startDrops, stepDrops}, nullptr);
}
void BM_Lightning(benchmark::State& s) {
  RunBusiest(s, {InitLightningModule, startLightning, stepLightning}, nullptr);
}
void BM_Superman(benchmark::State& s) {
  RunBusiest(s, {InitSupermanModule, startSuperman, stepSuperman}, nullptr);
}

// Every module registered, so the crash's chain runs the real effects; a short chain keeps
// the replays of the timed pass short.
int InitAllModules() {
  for (int (*init)() : kModuleInitialisers) init();
  return 0;
}
void BM_Crash(benchmark::State& s) {
  RunBusiest(s, {InitAllModules, startCrash, stepCrash}, [] {
    Config.crash_effects = 3;
    Config.crash_flashes = Config.crash_dirty_flashes = Config.crash_error_flashes = 1;
    Config.crash_dejavu = Config.crash_drops = Config.crash_lightnings = 1;
    Config.crash_bursts = Config.crash_small_bursts = Config.crash_superman = 1;
    Config.crash_stable = 1;
  });
}

}  // namespace

BENCHMARK(BM_DejaVuDefaultGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DejaVuFourLargeOutputs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovementBurst)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_StillBurst)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_TraceBurst)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_SmallBursts)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_SmallBurstsBlendOutSolid)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_Drops)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_Lightning)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_Superman)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_Crash)->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK_MAIN();
