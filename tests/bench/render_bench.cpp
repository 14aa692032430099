// The renderer's batch filling, the work one thread-pool item does per monitor and frame:
// every glyph layer of the monitor's Buffer becomes its quad plus its halo and blur quads.
// The Buffer holds a real code-rain frame: the engine's tracer pool is run for 20
// simulated seconds first, so the grid is as busy as it is on screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// The frame composed on the processor at 1920 x 1080: the haze's small picture (every other
// stretch of its rows lit, about the share the rain lights) magnified, and the default
// look's code quads added from an atlas of 16 x 26 images, one band or both bands of the
// monitor (the two work items of a frame, one after the other here).
void BM_ComposePicture(benchmark::State& state) {
  const std::unique_ptr<Scene> owned(new Scene(120, 42));
  RenderState& rs = owned->state;
  rs.options.halo = 72;
  static GlyphAtlasMap atlas;
  std::vector<uint8_t> texels(512 * 1024);
  // Glyph-like: most texels of an image are its transparent margin or the gaps of its strokes.
  for (size_t i = 0; i < texels.size(); ++i) {
    const uint32_t h = uint32_t(i * 2654435761u);
    texels[i] = (h >> 29) < 3 ? uint8_t(h >> 20) : 0;
  }
  for (int name = 1; name < texname::kSet5; ++name) {
    const int x = (name % 32) * 16, y = (name / 32) * 26;
    atlas.entries[name] = atlasEntryOf({2, 2, 14, 24}, 16, 26, x, y, 512, 1024);
  }
  rs.atlasOf[0] = &atlas;
  rs.atlasLastName = texname::kSet5 - 1;
  clearBatches(rs, 1);
  fillMonitorBatches(rs, 0, *Buffers[0]);
  HazeCanvas& haze = rs.haze.canvas;
  sizeHazeCanvas(haze, 1920, 1080, 4);
  for (size_t i = 0; i < haze.texels.size(); ++i)
    haze.texels[i] = (i / 24) % 2 ? 0xFF000000u | uint32_t(i % 200) << 8 : 0xFF000000u;
  rs.haze.on = true;
  PictureWork& p = rs.picture;
  sizeFramePicture(p.image, 1920, 1080);
  p.atlas[0] = {512, 1024, texels.data()};
  p.rects[0] = {0, 0, 1920, 1080};
  for (auto _ : state) {
    composePictureBand(rs, 0, 0, 2);
    composePictureBand(rs, 0, 1, 2);
    benchmark::DoNotOptimize(p.image.texels.data());
  }
  state.counters["code_quads"] = rs.atlasBatches[0].quads;
  double pixels = 0;
  for (uint32_t q = 0; q < rs.atlasBatches[0].quads; ++q) {
    const float* v = rs.atlasBatches[0].vertices + size_t(q) * 8;
    pixels += double(v[2] - v[0]) * double(v[5] - v[1]);
  }
  state.counters["code_pixels"] = pixels;
}
BENCHMARK(BM_ComposePicture)->Unit(benchmark::kMicrosecond);

void BM_FillDefault(benchmark::State& s) { Run(s, 72, 0, false); }
void BM_FillDefaultPoolItem(benchmark::State& s) { Run(s, 72, 0, true); }
void BM_FillHalo192VerticalBlur8(benchmark::State& s) { Run(s, 192, 8, false); }

BENCHMARK(BM_FillDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillDefaultPoolItem)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FillHalo192VerticalBlur8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
