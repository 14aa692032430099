// The renderer's portable core: quad shapes, halo split, blur lists, motion-blur weights,
// zoom, name tables and the batch filling the work items do.
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/buffer.h"

namespace {

TEST(QuadTable, CharSize097OnA16x20Cell) {
  float q[kQuadKinds][8];
  computeCellQuads(16.0f, 20.0f, 0.97f, 0, q);
  // Plain glyph: the cell scaled by 0.97 about its centre.
  const float plain[8] = {0.24f, 0.3f, 15.76f, 0.3f, 15.76f, 19.7f, 0.24f, 19.7f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(q[0][i], plain[i], 1e-4f) << i;
  EXPECT_NEAR(paddedGlyphScale(0.97f), 0.946f, 1e-5f);
  // Padded-blur glyph: hx = G * cw / 2, hy = G * ch / 2.
  const float hx = 0.946f * 8.0f, hy = 0.946f * 10.0f;
  EXPECT_NEAR(q[1][0], -hx, 1e-4f);
  EXPECT_NEAR(q[1][5], 20.0f + hy, 1e-4f);
  // Halo reaches 1.6 times as far; vertical blur at level 0 as far as the padded glyph.
  EXPECT_NEAR(q[2][2], 16.0f + 1.6f * hx, 1e-4f);
  EXPECT_NEAR(q[3][1], -hy, 1e-4f);
  // Vertex order (x0,y0) (x1,y0) (x1,y1) (x0,y1) for every kind.
  for (int k = 0; k < kQuadKinds; ++k) {
    EXPECT_EQ(q[k][0], q[k][6]);
    EXPECT_EQ(q[k][2], q[k][4]);
    EXPECT_EQ(q[k][1], q[k][3]);
    EXPECT_EQ(q[k][5], q[k][7]);
  }
}

TEST(QuadTable, VerticalBlurStretchesRowsMoreThanColumns) {
  float q[kQuadKinds][8];
  computeCellQuads(16.0f, 20.0f, 1.5f, 8, q);
  // G = c above 1: hx = 12, hy = 15; level 8 grows x by 1.5 and y by 3.
  EXPECT_NEAR(q[3][0], -18.0f, 1e-4f);
  EXPECT_NEAR(q[3][1], -45.0f, 1e-4f);
  EXPECT_NEAR(q[0][0], -4.0f, 1e-4f);  // d = 0.25 of the cell
}

TEST(MonitorGeometry, CellsAndOriginFromRectangles) {
  const KpRect virt = {-1024, 0, 1920, 1080};
  const MonitorGeometry g = computeMonitorGeometry({-1024, 312, 0, 1080}, virt, 64, 32);
  EXPECT_EQ(g.width, 1024);
  EXPECT_EQ(g.height, 768);
  EXPECT_FLOAT_EQ(g.cellWidth, 16.0f);
  EXPECT_FLOAT_EQ(g.cellHeight, 24.0f);
  EXPECT_FLOAT_EQ(g.halfCellHeight, 12.0f);
  EXPECT_FLOAT_EQ(g.originX, 0.0f);
  EXPECT_FLOAT_EQ(g.originY, 312.0f);
  // A damaged grid size must not divide by zero.
  const MonitorGeometry z = computeMonitorGeometry({0, 0, 100, 50}, {0, 0, 100, 50}, 0, 0);
  EXPECT_TRUE(std::isfinite(z.cellWidth) && std::isfinite(z.cellHeight));
}

// The description's zero fields: the program's grids, the table's virtual screen, or one
// monitor over the drawing area; never more monitors than grids.
// Scissor boxes in the frame and in the motion-blur capture, which draws the whole
// 3200 x 1080 desktop of a 1920 x 1080 panel and a 1280 x 1024 TV at its right into 256 x 256
// pixels. Full-size boxes there put the TV's whole part outside the capture and let the
// panel's reach over the TV's.
TEST(MonitorScissorBox, FollowsTheScaleOfThePicture) {
  const KpRect desktop = {0, 0, 3200, 1080};
  const KpRect panel = {0, 0, 1920, 1080}, tv = {1920, 0, 3200, 1024};
  const KpRect left = {-1280, 0, 0, 1024}, leftDesktop = {-1280, 0, 1920, 1080};
  const float sx = 256.0f / 3200, sy = 256.0f / 1080;
  struct Case {
    const char* what;
    KpRect r, v;
    float sx, sy;
    int box[4];
  } cases[] = {
      {"panel", panel, desktop, 1, 1, {0, 0, 1920, 1080}},
      {"TV", tv, desktop, 1, 1, {1920, 56, 1280, 1024}},
      {"left of the primary", left, leftDesktop, 1, 1, {0, 56, 1280, 1024}},
      // 1920 * 0.08 = 153.6: the shared column 153 goes to both.
      {"panel captured", panel, desktop, sx, sy, {0, 0, 154, 256}},
      {"TV captured", tv, desktop, sx, sy, {153, 13, 103, 243}},
      {"no scale", tv, desktop, 0, 0, {1920, 56, 1280, 1024}},
  };
  for (const Case& c : cases) {
    int box[4];
    monitorScissorBox(c.r, c.v, c.sx, c.sy, box);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box[i], c.box[i]) << c.what << " " << i;
  }
}

TEST(RendererDesc, ZeroFieldsTakeTheirDefaults) {
  Buffer* grids[2] = {};
  Buffer* const* savedBuffers = Buffers;
  const int savedCount = MonitorCount;
  MonitorCount = 2;
  const RendererDesc plain = rendererDefaults(RendererDesc{});
  EXPECT_EQ(plain.grids, savedBuffers);
  EXPECT_EQ(plain.gridCount, 2);
  MonitorCount = savedCount;

  MonitorTable table;
  ResetMonitorTable(table);
  table.count = 2;
  table.rects[0] = {0, 0, 1920, 1080};
  table.rects[1] = {1920, 0, 3200, 1024};
  table.virtual_desktop = {0, 0, 3200, 1080};

  struct Case {
    const char* what;
    bool withTable;
    int gridCount, width, height;
    int monitors, wantWidth, wantHeight;
    KpRect first, virt;
  } cases[] = {
      {"table, grids for both", true, 2, 0, 0, 2, 3200, 1080, {0, 0, 1920, 1080}, {0, 0, 3200, 1080}},
      {"table, one grid", true, 1, 0, 0, 1, 3200, 1080, {0, 0, 1920, 1080}, {0, 0, 3200, 1080}},
      {"table, a given size wins", true, 2, 640, 0, 2, 640, 1080, {0, 0, 1920, 1080}, {0, 0, 3200, 1080}},
      {"no table: the drawing area", false, 1, 320, 240, 1, 320, 240, {0, 0, 320, 240}, {0, 0, 320, 240}},
      {"no grids: nothing drawn", false, 0, 320, 240, 0, 320, 240, {0, 0, 320, 240}, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RendererDesc d;
    d.monitors = c.withTable ? &table : nullptr;
    d.grids = grids;
    d.gridCount = c.gridCount;
    d.width = c.width;
    d.height = c.height;
    d = rendererDefaults(d);
    EXPECT_EQ(d.grids, grids);
    EXPECT_EQ(d.width, c.wantWidth);
    EXPECT_EQ(d.height, c.wantHeight);
    KpRect rects[kMaxMonitors];
    KpRect virt = {};
    EXPECT_EQ(renderMonitors(d, rects, virt), c.monitors);
    EXPECT_EQ(rects[0].right, c.first.right);
    EXPECT_EQ(rects[0].bottom, c.first.bottom);
    EXPECT_EQ(virt.right, c.virt.right);
    EXPECT_EQ(virt.bottom, c.virt.bottom);
  }
}

// One walk over a grid's layers serves the batching and both drawing paths: only active
// cells, in cell order, and a damaged layer count stops at the cell's last layer.
TEST(GridWalk, VisitsActiveCellsAndStopsAtTheLastLayer) {
  Buffer grid(3, 2);
  grid.pushLayer(2, 0, 5, 1, 1, 1, 0);
  grid.pushLayer(0, 1, 6, 1, 1, 1, 0);
  grid.pushLayer(0, 1, 7, 1, 1, 1, 0);
  grid.cells[1].count = 3;  // inactive: its count means nothing
  Cell* damaged = grid.at(1, 1);
  damaged->active = 1;
  damaged->count = 200;
  struct Seen { int x, y, name; };
  std::vector<Seen> seen;
  ForEachLayer(grid, [&](int x, int y, const Layer& l) { seen.push_back({x, y, l.name}); });
  ASSERT_EQ(seen.size(), 3u + kMaxLayers);
  EXPECT_EQ(seen[0].x, 2);
  EXPECT_EQ(seen[0].name, 5);
  EXPECT_EQ(seen[1].y, 1);
  EXPECT_EQ(seen[2].name, 7);
  EXPECT_EQ(seen.back().x, 1);
}

TEST(Halo, SplitIntoWholeAndFractionalQuads) {
  struct Case {
    uint8_t halo;
    int whole;
    bool extra;
    float fraction;
  } cases[] = {
      {72, 0, true, 0.75f},
      {100, 1, true, 0.0417f},
      {192, 2, false, 0.0f},
      {96, 1, false, 0.0f},
      {255, 2, true, 0.65625f},
  };
  for (const Case& c : cases) {
    const HaloSplit s = splitHalo(c.halo);
    EXPECT_EQ(s.whole, c.whole) << int(c.halo);
    EXPECT_EQ(s.extra, c.extra) << int(c.halo);
    if (c.extra) {
      EXPECT_NEAR(s.fraction, c.fraction, 1e-3f) << int(c.halo);
    }
  }
}

TEST(BlurList, SharperUsesGlyphSet2ElseSmallBlurredSet5) {
  EXPECT_EQ(blurListName(4, true), 60);
  EXPECT_EQ(blurListName(4, false), 225);
  EXPECT_EQ(blurListName(54, false), 275);
}

TEST(MotionBlur, WeightsRiseFromOldestAndSumToOne) {
  EXPECT_FLOAT_EQ(motionBlurWeight(0, 1), 1.0f);
  const float four[4] = {0.0f, 1.0f / 6, 2.0f / 6, 3.0f / 6};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(motionBlurWeight(i, 4), four[i], 1e-6f);
  for (int n : {2, 8, 63}) {
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += motionBlurWeight(i, n);
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << n;
    EXPECT_NEAR(motionBlurWeight(n - 1, n), 2.0f / n, 1e-6f) << n;
  }
}

TEST(MotionBlur, RadialCoordinatesMagnifyOlderFrames) {
  float plain[8], oldest[8], newest[8];
  motionBlurTexCoords(0, 4, false, 0.3f, plain);
  const float expect[8] = {0, 1, 1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(plain[i], expect[i]);
  motionBlurTexCoords(0, 4, true, 0.5f, oldest);
  motionBlurTexCoords(3, 4, true, 0.5f, newest);
  // Frame 0: f = 0, inset 0.15, jitter (0, 0.001).
  EXPECT_NEAR(oldest[0], 0.15f, 1e-6f);
  EXPECT_NEAR(oldest[1], 0.851f, 1e-6f);
  // The newest frame is inset a quarter as much: its picture is the least magnified.
  const float wOld = oldest[2] - oldest[0], wNew = newest[2] - newest[0];
  EXPECT_LT(wOld, wNew);
  // A damaged diffuse (NaN) gives the plain full-texture quad, not NaN coordinates.
  float nan[8];
  motionBlurTexCoords(1, 4, true, std::nanf(""), nan);
  for (float v : nan) EXPECT_TRUE(std::isfinite(v));
}

TEST(Zoom, ProjectionMagnifiesTheCentre) {
  double p[4];
  float zoom = 0.45f;
  ASSERT_TRUE(zoomProjection(zoom, 1920, 1080, p));
  EXPECT_NEAR(p[0], 432.0, 1e-3);
  EXPECT_NEAR(p[1], 1488.0, 1e-3);
  EXPECT_NEAR(p[2], 837.0, 1e-3);
  EXPECT_NEAR(p[3], 243.0, 1e-3);

  float none = 0.0f, nan = std::nanf("");
  EXPECT_FALSE(zoomProjection(none, 1920, 1080, p));
  EXPECT_FALSE(zoomProjection(nan, 1920, 1080, p));

  // Above 1 the zoom is clamped and written back; the view never collapses to a point
  // (glOrtho refuses equal planes).
  float big = 3.0f;
  ASSERT_TRUE(zoomProjection(big, 1920, 1080, p));
  EXPECT_EQ(big, 1.0f);
  EXPECT_LT(p[0], p[1]);
  EXPECT_GT(p[2], p[3]);
}

TEST(Zoom, OnlyTheTextsMonitorIsMagnifiedAroundItsOwnMiddle) {
  RenderLayout layout;
  double p[4];
  // One monitor: the window's middle, as without monitors.
  layout.monitorCount = 1;
  layout.monitors[0] = computeMonitorGeometry({0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 120, 42);
  float zoom = 0.45f;
  ASSERT_TRUE(monitorZoomProjection(layout, zoom, 0, 1920, 1080, p));
  EXPECT_NEAR(p[0], 432.0, 1e-3);
  EXPECT_NEAR(p[1], 1488.0, 1e-3);
  // The text's monitor on the left of a wider window: (960, 540) stays where it is.
  layout.monitorCount = 2;
  layout.monitors[1] = computeMonitorGeometry({1920, 0, 3200, 1024}, {0, 0, 3200, 1080}, 80, 40);
  ASSERT_TRUE(monitorZoomProjection(layout, zoom, 0, 3200, 1080, p));
  EXPECT_NEAR(p[0], 432.0, 1e-3);
  EXPECT_NEAR(p[1], 960 + 2240 * 0.55, 1e-3);
  EXPECT_NEAR(p[2], 837.0, 1e-3);
  EXPECT_NEAR(p[3], 243.0, 1e-3);
  EXPECT_NEAR((960 - p[0]) / (p[1] - p[0]) * 3200, 960.0, 1e-6);
  // The other monitor keeps its plain picture; no zoom means none anywhere.
  EXPECT_FALSE(monitorZoomProjection(layout, zoom, 1, 3200, 1080, p));
  float none = 0.0f;
  EXPECT_FALSE(monitorZoomProjection(layout, none, 0, 3200, 1080, p));
}

TEST(NameTables, FixedGlyphNamesAndBlankForMissingLetters) {
  NameTables names;
  buildNameTables(names, [](int font, int code) { return code == 'A' || (font == 0 && code == 0); });
  EXPECT_EQ(names.glyphs[0][0], 1);
  EXPECT_EQ(names.glyphs[1][4], 60);
  EXPECT_EQ(names.glyphs[3][54], 220);
  EXPECT_EQ(names.glyphs[4][0], 221);
  EXPECT_EQ(names.letters[0]['A'], 1000 + 'A');
  EXPECT_EQ(names.letters[1]['A'], 2000 + 'A');
  EXPECT_EQ(names.letters[0]['a'], 1000);
  EXPECT_EQ(names.letters[1]['a'], 1000);
  EXPECT_EQ(names.letters[0][0], 1000);  // even if an image for code 0 existed
  EXPECT_EQ(kSpriteNames[0], 301);
  EXPECT_EQ(kSpriteNames[1], 302);
  EXPECT_EQ(texname::setOf(170), 3);
  EXPECT_EQ(texname::glyphOf(60), 4);
}

// One monitor of 16 x 20 cells at (100, 50) in the virtual screen, with fresh batches.
class BatchFill : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRenderState(state);
    state.layout.monitors[0] =
        computeMonitorGeometry({100, 50, 100 + 16 * 8, 50 + 20 * 6}, {0, 0, 400, 300}, 8, 6);
    float q[kQuadKinds][8];
    computeCellQuads(16.0f, 20.0f, 1.0f, 4, q);
    for (int k = 0; k < kQuadKinds; ++k)
      for (int i = 0; i < 8; ++i) state.layout.quad(0, k)[i] = q[k][i];
    ASSERT_TRUE(reserveBatches(state, 1));
  }
  void TearDown() override { resetRenderState(state); }

  static uint32_t total() {
    uint32_t n = 0;
    for (int i = 1; i <= texname::kLastGlyph; ++i) n += state.batches[0][i].quads;
    return n;
  }
  static uint8_t red(const Batch& b, uint32_t quad) { return uint8_t(b.colours[quad * 4] & 0xFF); }

  // Shared by the cases (its batch lists are large); every case starts from a reset.
  static RenderState state;
};
RenderState BatchFill::state;

TEST_F(BatchFill, LayerQuadIsPlacedAtItsCell) {
  state.options.halo = 0;
  appendLayer(state, 0, 2, 3, 7, 0, 200, 100, 50);
  ASSERT_EQ(state.batches[0][7].quads, 1u);
  const float* v = state.batches[0][7].vertices;
  EXPECT_FLOAT_EQ(v[0], 100 + 2 * 16);
  EXPECT_FLOAT_EQ(v[1], 50 + 3 * 20);
  EXPECT_FLOAT_EQ(v[4], 100 + 3 * 16);
  EXPECT_FLOAT_EQ(v[5], 50 + 4 * 20);
  // Four equal vertex colours, alpha 255.
  const uint32_t* c = state.batches[0][7].colours;
  EXPECT_EQ(c[0], 0xFF3264C8u);
  EXPECT_EQ(c[3], c[0]);
  EXPECT_EQ(total(), 1u);
}

TEST_F(BatchFill, HaloAndVerticalBlurGoToTheChosenLists) {
  struct Case {
    const char* what;
    int name;
    uint8_t halo;
    int vblur;
    bool sharperHalo, sharperBlur;
    std::vector<std::pair<int, uint32_t>> lists;  // texture, quads
  } cases[] = {
      {"default halo 72", 5, 72, 0, false, false, {{5, 1}, {225, 1}}},
      {"halo 192", 5, 192, 0, false, false, {{5, 1}, {225, 2}}},
      {"halo 100", 5, 100, 0, false, false, {{5, 1}, {225, 2}}},
      {"sharper halo", 5, 72, 0, true, false, {{5, 1}, {60, 1}}},
      {"vertical blur of set 2", 60, 0, 4, false, false, {{60, 1}, {225, 1}}},
      {"blur and halo, both sharper", 120, 96, 4, true, true, {{120, 1}, {65, 2}}},
      {"glow set gets nothing more", 170, 192, 4, false, false, {{170, 1}}},
      {"set 5 is blurred too", 230, 72, 0, false, false, {{230, 2}}},
  };
  for (const Case& c : cases) {
    clearBatches(state, 1);
    state.options.halo = c.halo;
    state.options.verticalBlurLevel = c.vblur;
    state.options.sharperHalo = c.sharperHalo;
    state.options.sharperVerticalBlur = c.sharperBlur;
    appendLayer(state, 0, 1, 1, c.name, 0, 96, 48, 240);
    uint32_t expected = 0;
    for (auto& l : c.lists) {
      EXPECT_EQ(state.batches[0][l.first].quads, l.second) << c.what << " texture " << l.first;
      expected += l.second;
    }
    EXPECT_EQ(total(), expected) << c.what;
  }
}

TEST_F(BatchFill, HaloColoursAndQuadSizes) {
  state.options.halo = 100;  // one whole quad, one at 4 / 96 of the colour
  appendLayer(state, 0, 0, 0, 5, 0, 255, 130, 24);
  const Batch& halo = state.batches[0][225];
  ASSERT_EQ(halo.quads, 2u);
  EXPECT_EQ(red(halo, 0), 255);
  EXPECT_EQ(red(halo, 1), 10);  // trunc(255 * 0.0417)
  EXPECT_EQ((halo.colours[4] >> 8) & 0xFF, 5u);
  EXPECT_EQ(halo.colours[4] >> 24, 255u);
  // Halo quads are the kind-2 shape: wider than the glyph's own.
  EXPECT_LT(halo.vertices[0], state.batches[0][5].vertices[0]);

  clearBatches(state, 1);
  state.options.halo = 72;
  appendLayer(state, 0, 0, 0, 5, 0, 200, 0, 0);
  EXPECT_EQ(red(state.batches[0][225], 0), 150);  // 0.75 of the colour
}

TEST_F(BatchFill, BlackAddsNothingAndIsLeftOut) {
  state.options.halo = 100;
  state.options.verticalBlurLevel = 4;
  appendLayer(state, 0, 0, 0, 5, 0, 0, 0, 0);
  EXPECT_EQ(total(), 0u);
  // A dim layer keeps its quad, blur and whole halo quad; its fractional halo quad would be
  // black (trunc(20 * 0.0417) = 0) and is left out.
  appendLayer(state, 0, 0, 0, 5, 0, 20, 20, 0);
  EXPECT_EQ(state.batches[0][5].quads, 1u);
  EXPECT_EQ(state.batches[0][225].quads, 2u);
}

TEST_F(BatchFill, FromABufferOnlyActiveGlyphLayersCount) {
  Buffer grid(8, 6);
  grid.pushLayer(0, 0, 3, 1, 1, 1, 0);
  grid.pushLayer(0, 0, 1003, 1, 1, 1, 0);  // a letter: drawn one by one, not batched
  grid.pushLayer(0, 0, 0, 1, 1, 1, 0);     // name 0 draws nothing
  grid.pushLayer(7, 5, 3, 0.5f, 0.5f, 0.5f, 1);
  grid.pushLayer(4, 4, 9, 1, 0, 0, 0);
  grid.deactivate(4, 4);  // inactive cells keep their layers but draw nothing
  state.options.halo = 0;
  fillMonitorBatches(state, 0, grid);
  EXPECT_EQ(state.batches[0][3].quads, 2u);
  EXPECT_EQ(state.batches[0][9].quads, 0u);
  EXPECT_EQ(total(), 2u);
  // The second quad is the padded kind at the last cell.
  EXPECT_FLOAT_EQ(state.batches[0][3].vertices[8], 100 + 7 * 16 + state.layout.quad(0, kQuadPadded)[0]);
}

TEST_F(BatchFill, ListsGrowPastTheirReserveAndKeepCapacity) {
  Buffer grid(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      for (int l = 0; l < kMaxLayers; ++l) grid.pushLayer(x, y, 5, 1, 1, 1, 0);
  state.options.halo = 255;
  state.options.verticalBlurLevel = 15;
  fillMonitorBatches(state, 0, grid);
  // 48 cells x 15 layers: one own quad each; 1 blur + 2 whole + 1 fractional halo quads.
  EXPECT_EQ(state.batches[0][5].quads, 720u);
  EXPECT_EQ(state.batches[0][225].quads, 720u * 4);
  const uint32_t cap = state.batches[0][225].capacity;
  clearBatches(state, 1);
  EXPECT_EQ(state.batches[0][225].quads, 0u);
  EXPECT_EQ(state.batches[0][225].capacity, cap);
  // Far more quads for one texture than the coordinate buffer holds for this grid; the
  // GL side draws them in parts of CoordinateQuadCapacity quads.
  Buffer* grids[1] = {&grid};
  EXPECT_GT(720u * 4, 2u * 8 * 6);
  EXPECT_EQ(coordinateQuadCapacity(1, grids), 256u);  // never below the quad table
}

TEST(CoordinateCapacity, FollowsTheGridsWithinBounds) {
  Buffer a(120, 42), b(240, 84);
  Buffer* grids[2] = {&a, &b};
  EXPECT_EQ(coordinateQuadCapacity(1, grids), 2u * 120 * 42);
  EXPECT_EQ(coordinateQuadCapacity(2, grids), 2u * (120 * 42 + 240 * 84));
  Buffer huge(8, 6);
  huge.columns = huge.rows = 4000;  // only the size is read
  Buffer* one[1] = {&huge};
  EXPECT_EQ(coordinateQuadCapacity(1, one), 1u << 18);
}

TEST(CoordinateCapacity, LargeBatchesAreDrawnInPartsThatFitTheBuffer) {
  struct Case {
    uint32_t quads, capacity;
    std::vector<std::pair<uint32_t, uint32_t>> parts;
  } cases[] = {
      {0, 256, {}},
      {100, 256, {{0, 100}}},
      {256, 256, {{0, 256}}},
      {1000, 256, {{0, 256}, {256, 256}, {512, 256}, {768, 232}}},
      {5, 0, {}},  // no buffer: nothing is drawn rather than everything from nowhere
  };
  for (const Case& c : cases) {
    std::vector<std::pair<uint32_t, uint32_t>> got;
    const uint32_t n = forEachDrawChunk(c.quads, c.capacity,
                                        [&](uint32_t f, uint32_t k) { got.emplace_back(f, k); });
    EXPECT_EQ(got, c.parts) << c.quads << "/" << c.capacity;
    EXPECT_EQ(n, got.size());
  }
}

TEST(Fanout, EveryMonitorIsFilledBeforeTheWaitReturns) {
  const int monitors = 3;
  static Buffer g0(8, 6), g1(10, 6), g2(12, 6);
  g0.clearAll();
  g1.clearAll();
  g2.clearAll();
  Buffer* grids[3] = {&g0, &g1, &g2};
  static RenderState state;
  resetRenderState(state);
  for (int m = 0; m < monitors; ++m) {
    state.layout.monitors[m] = computeMonitorGeometry({m * 100, 0, m * 100 + 100, 60},
                                                      {0, 0, 300, 60}, grids[m]->columns, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < grids[m]->columns; ++x) grids[m]->pushLayer(x, y, 1 + m, 1, 1, 1, 0);
  }
  ASSERT_TRUE(reserveBatches(state, monitors));
  state.options.halo = 0;
  for (int frame = 0; frame < 20; ++frame) {
    clearBatches(state, monitors);
    queueBatchWork(state, monitors, grids);
    waitBatchWork(state);
    for (int m = 0; m < monitors; ++m)
      ASSERT_EQ(state.batches[m][1 + m].quads, uint32_t(grids[m]->columns * 6)) << frame;
  }
  // No monitors: the wait must not hang.
  queueBatchWork(state, 0, grids);
  waitBatchWork(state);
  clearBatches(state, monitors);
}

TEST(ConsoleStart, OnlyTheConsoleUntil108AndTheEndSoundOnce) {
  static int played = 0;
  RenderCalls.playConsoleEndSound = [] { ++played; };
  RenderState state;
  EXPECT_TRUE(advanceConsoleClock(state, 100000));   // 100
  EXPECT_TRUE(advanceConsoleClock(state, 7999));     // 107.999
  EXPECT_EQ(played, 0);
  EXPECT_FALSE(advanceConsoleClock(state, 2000));    // 109.999
  EXPECT_FALSE(advanceConsoleClock(state, 2000));
  EXPECT_EQ(played, 1);
  RenderCalls.playConsoleEndSound = nullptr;
}

}  // namespace
