// The incoming text's and the console start's share of a frame on the default grid
// (120 x 42, one output), at 60 frames a second and the default speed.
// - Text: whole courses of the default text (wait, fall, hold, leave, end); the text step of
//   every frame is timed on its own (thread processor time) through the engine's text hook.
//   Counters: the mean and the slowest step in microseconds (the slowest is the start,
//   which freezes the rain and places the letters), and the heap allocations of all steps.
// - Console: the quads of every frame of the animation on one monitor (the drawing itself is
//   OpenGL and runs under Wine only).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>

#include "effects/incomingtext.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "render/consolestart.h"
#include "settings/config.h"
#include "tests/unit/effects/wiring.h"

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

constexpr int kFrameUnits = 333;

double StepSeconds = 0, SlowestStep = 0;
long long Steps = 0, StepAllocs = 0;

// Processor time of this thread, so a busy machine's preemptions do not count.
double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

void TimedTextStep(int units) {
  const long long heap = HeapCalls;
  const double t0 = ThreadSeconds();
  textStep(units);
  const double s = ThreadSeconds() - t0;
  StepAllocs += HeapCalls - heap;
  StepSeconds += s;
  SlowestStep = s > SlowestStep ? s : SlowestStep;
  ++Steps;
}

void BM_TextCourse(benchmark::State& state) {
  Config = kDefaultConfig;
  Config.text_interval = 0;
  Config.text_repeat = 1;
  MonitorCount = 1;
  Buffers[0] = new Buffer(Config.columns, Config.rows);
  initEvaluatorSeeded(1802, 9373);
  EvalFanOut = FanOut::Direct;
  resetEffects();
  resetIncomingText();
  wireIncomingText();
  Hooks.textStep = TimedTextStep;
  auto frame = [] {
    Buffers[0]->clearAll();
    EvaluateStep(kFrameUnits, false);
  };
  for (auto _ : state) {
    // One course: until a text has started and ended again.
    while (!IncomingText.running) frame();
    while (IncomingText.running) frame();
  }
  state.counters["mean_us"] = Steps ? 1e6 * StepSeconds / double(Steps) : 0;
  state.counters["slowest_us"] = 1e6 * SlowestStep;
  state.counters["allocs"] = double(StepAllocs);
  shutdownEvaluator();
  resetEngineHooks();
  delete Buffers[0];
  Buffers[0] = nullptr;
  MonitorCount = 0;
}
BENCHMARK(BM_TextCourse)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ConsoleFrame(benchmark::State& state) {
  static ConsoleStartState console;
  initConsoleStart(console, 1, RandomInt);
  ConsoleQuad quads[kConsoleMaxQuads];
  float t = 0;
  const long long heap = HeapCalls;
  for (auto _ : state) {
    t = t >= kConsoleEnd ? 0 : t + kFrameUnits / 1000.0f;
    benchmark::DoNotOptimize(consoleQuads(console, t, 0, 1920, 1080, 16, 25.7f, quads));
  }
  state.counters["allocs"] = double(HeapCalls - heap);
}
BENCHMARK(BM_ConsoleFrame);

}  // namespace

BENCHMARK_MAIN();
