// Runs the code rain headless with a fixed seed and fixed steps and prints, once per
// simulated second, how busy the engine is: tracers in use, grid cells drawn and layers.
//   engine-run [--seed N] [--seconds S] [--step-ms M] [--outputs N] [--columns C]
//              [--rows R] [--speed V]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/eval.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"

namespace {

bool ParseInt(const char* s, long lo, long hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

int Usage(const char* why) {
  std::fprintf(stderr,
               "engine-run: %s\nusage: engine-run [--seed N] [--seconds S] [--step-ms M] "
               "[--outputs N] [--columns C] [--rows R] [--speed V]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int seed = 1, seconds = 30, stepMs = 16, outputs = 1, speed = 0;
  int columns = Config.columns, rows = Config.rows;
  struct Opt {
    const char* name;
    int* value;
    long lo, hi;
  } opts[] = {{"--seed", &seed, 0, 2147483647},   {"--seconds", &seconds, 1, 100000},
              {"--step-ms", &stepMs, 1, 10000},   {"--outputs", &outputs, 1, kMaxOutputs},
              {"--columns", &columns, 8, 4096},   {"--rows", &rows, 6, 2048},
              {"--speed", &speed, 1, 1000}};
  for (int i = 1; i < argc; ++i) {
    bool known = false;
    for (Opt& o : opts) {
      if (std::strcmp(argv[i], o.name) != 0) continue;
      if (i + 1 >= argc) return Usage("missing value");
      if (!ParseInt(argv[++i], o.lo, o.hi, o.value)) return Usage("bad value");
      known = true;
    }
    if (!known) return Usage("unknown option");
  }
  Config.columns = columns;
  Config.rows = rows;
  if (speed) Config.speed = static_cast<float>(speed);

  MonitorCount = outputs;
  for (int i = 0; i < outputs; ++i) Buffers[i] = new Buffer(columns, rows);
  // The seed picks the generator's two seeds; the work runs on this thread so that the
  // same seed always gives the same numbers.
  initEvaluatorSeeded(seed % 31329, (seed / 31329) % 30082);
  EvalFanOut = FanOut::Direct;

  std::printf("seed %d, %d output(s) of %d x %d, speed %.1f, step %d ms\n", seed, outputs,
              columns, rows, static_cast<double>(Config.speed), stepMs);
  std::printf("%6s %8s %8s %8s %10s\n", "second", "tracers", "cells", "layers", "clock");
  // Units per frame as the frame loop makes them: whole 1,000-unit slices in quick mode,
  // the rest in full mode.
  long long elapsedMs = 0;
  int nextReport = 1;
  double carry = 0;
  while (elapsedMs < static_cast<long long>(seconds) * 1000) {
    elapsedMs += stepMs;
    double units = stepMs * static_cast<double>(Config.speed) + carry;
    int whole = static_cast<int>(units);
    carry = units - whole;
    for (int i = 0; i < MonitorCount; ++i) Buffers[i]->clearAll();
    while (whole > 1000) {
      EvaluateStep(1000, true);
      whole -= 1000;
    }
    EvaluateStep(whole, false);
    if (elapsedMs >= nextReport * 1000LL) {
      int cells = 0, layers = 0;
      for (int i = 0; i < MonitorCount; ++i) {
        cells += Buffers[i]->activeCells();
        layers += Buffers[i]->layersInUse();
      }
      std::printf("%6d %8d %8d %8d %10lld\n", nextReport, tracersInUse(), cells, layers,
                  static_cast<long long>(Engine.EngineClock));
      ++nextReport;
    }
  }
  shutdownEvaluator();
  for (int i = 0; i < outputs; ++i) delete Buffers[i];
  return 0;
}
