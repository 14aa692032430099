// The renderer's batch filling, the work one thread-pool item does per monitor and frame:
// every glyph layer of the monitor's Buffer becomes its quad plus its halo and blur quads.
// The Buffer holds a real code-rain frame: the engine's tracer pool is run for 20
// simulated seconds first, so the grid is as busy as it is on screen.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/eval.h"
#include "render/buffer.h"
#include "render/render.h"
#include "settings/config.h"

namespace {

constexpr int kFrameUnits = 333;  // one 60 Hz frame at the default speed

struct Scene {
  Scene(int columns, int rows) {
    Config = kDefaultConfig;
    Config.columns = columns;
    Config.rows = rows;
    MonitorCount = 1;
    Buffers[0] = new Buffer(columns, rows);
    initEvaluatorSeeded(1802, 9373);
    for (int i = 0; i < 20 * 60; ++i) Frame();
    // The default 1920 x 1080 monitor and its quads.
    MonitorGeometry& g = state.layout.monitors[0];
    g = computeMonitorGeometry({0, 0, 1920, 1080}, {0, 0, 1920, 1080}, columns, rows);
    float q[kQuadKinds][8];
    computeCellQuads(g.cellWidth, g.cellHeight, Config.char_size, Config.vertical_blur_level, q);
    for (int k = 0; k < kQuadKinds; ++k)
      for (int i = 0; i < 8; ++i) state.layout.quad(0, k)[i] = q[k][i];
    reserveBatches(state, 1);
  }
  ~Scene() {
    shutdownEvaluator();
    delete Buffers[0];
    Buffers[0] = nullptr;
    MonitorCount = 0;
    Config = kDefaultConfig;
  }
  void Frame() {
    Buffers[0]->clearAll();
    EvaluateStep(kFrameUnits, false);
  }
  RenderState state;
};

uint32_t quadsInBatches(const RenderState& state) {
  uint32_t n = 0;
  for (int t = 1; t <= texname::kLastGlyph; ++t) n += state.batches[0][t].quads;
  return n;
}

// halo, vertical blur level
void Run(benchmark::State& state, uint8_t halo, int vblur, bool viaPool) {
  const std::unique_ptr<Scene> owned(new Scene(120, 42));  // large: kept off the stack
  Scene& scene = *owned;
  RenderState& rs = scene.state;
  rs.options.halo = halo;
  rs.options.verticalBlurLevel = vblur;
  Buffer* grids[1] = {Buffers[0]};
  int frame = 0;
  double quads = 0;
  for (auto _ : state) {
    // A fresh code-rain frame every 16th pass, outside the timing, so the fill sees the
    // grid move the way it does on screen.
    if ((++frame & 15) == 0) {
      state.PauseTiming();
      scene.Frame();
      state.ResumeTiming();
    }
    clearBatches(rs, 1);
    if (viaPool) {
      queueBatchWork(rs, 1, grids);
      waitBatchWork(rs);
    } else {
      fillMonitorBatches(rs, 0, *Buffers[0]);
    }
    quads += quadsInBatches(rs);
  }
  state.counters["layers"] = Buffers[0]->layersInUse();
  state.counters["quads"] = quads / double(state.iterations());
}

void BM_FillDefault(benchmark::State& s) { Run(s, 72, 0, false); }
void BM_FillDefaultPoolItem(benchmark::State& s) { Run(s, 72, 0, true); }
void BM_FillHalo192VerticalBlur8(benchmark::State& s) { Run(s, 192, 8, false); }

BENCHMARK(BM_FillDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillDefaultPoolItem)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FillHalo192VerticalBlur8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
