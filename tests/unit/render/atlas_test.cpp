// The glyph atlas: packing, the images' borders and gutters, the drawn boxes, the trimmed
// quads (checked by sampling them as the rasteriser would) and the batch filling into one
// atlas list per monitor.
#include "render/atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/buffer.h"
#include "render/render.h"

namespace {

// ---- packing ---------------------------------------------------------------------------

std::vector<AtlasSlot> slotsOf(const std::vector<std::pair<int, int>>& sizes) {
  std::vector<AtlasSlot> slots;
  for (auto [w, h] : sizes) {
    AtlasSlot s;
    s.w = w;
    s.h = h;
    slots.push_back(s);
  }
  return slots;
}

// n images of w x h appended to `sizes`.
void addImages(std::vector<std::pair<int, int>>& sizes, int n, int w, int h) {
  for (int i = 0; i < n; ++i) sizes.emplace_back(w, h);
}

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

TEST(AtlasPacking, PlacesEveryImageInsideWithItsBorderAndGutterApart) {
  std::vector<std::pair<int, int>> glyphSet;  // a 1080p glyph set: plain, padded, haze
  addImages(glyphSet, 55, 15, 25);
  addImages(glyphSet, 165, 31, 50);
  addImages(glyphSet, 55, 16, 16);
  std::vector<std::pair<int, int>> mixed = {{1, 1}, {64, 3}, {3, 64}, {20, 20}, {0, 5}, {7, 0}, {40, 9}};
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> sizes;
    int maxSide;
    bool fits;
  } cases[] = {
      {"a glyph set at 1080p", glyphSet, 16384, true},
      {"the same set in 1024", glyphSet, 1024, true},
      {"mixed shapes and empty images", mixed, 256, true},
      {"one image, exactly the side with its pads", {{60, 60}}, 64, true},
      {"one image wider than the largest side", {{63, 10}}, 64, false},
      {"the set in too small a texture", glyphSet, 256, false},
      {"no room at all", {{4, 4}}, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<AtlasSlot> slots = slotsOf(c.sizes);
    int w = -1, h = -1;
    const bool fits = packAtlas(slots.data(), int(slots.size()), c.maxSide, w, h);
    ASSERT_EQ(fits, c.fits) << c.what;
    if (!fits) continue;
    EXPECT_TRUE(isPowerOfTwo(w) && isPowerOfTwo(h)) << c.what << " " << w << "x" << h;
    EXPECT_LE(w, c.maxSide) << c.what;
    EXPECT_LE(h, c.maxSide) << c.what;
    // The used rectangle of each image: the image with its border and gutter.
    for (size_t i = 0; i < slots.size(); ++i) {
      const AtlasSlot& a = slots[i];
      if (a.w <= 0 || a.h <= 0) {
        EXPECT_EQ(a.x, -1) << c.what << " image " << i << " has no size and no place";
        continue;
      }
      EXPECT_GE(a.x - kAtlasPad, 0) << c.what << " image " << i;
      EXPECT_GE(a.y - kAtlasPad, 0) << c.what << " image " << i;
      EXPECT_LE(a.x + a.w + kAtlasPad, w) << c.what << " image " << i;
      EXPECT_LE(a.y + a.h + kAtlasPad, h) << c.what << " image " << i;
      for (size_t j = i + 1; j < slots.size(); ++j) {
        const AtlasSlot& b = slots[j];
        if (b.w <= 0 || b.h <= 0) continue;
        const bool apart = a.x + a.w + 2 * kAtlasPad <= b.x || b.x + b.w + 2 * kAtlasPad <= a.x ||
                           a.y + a.h + 2 * kAtlasPad <= b.y || b.y + b.h + 2 * kAtlasPad <= a.y;
        EXPECT_TRUE(apart) << c.what << " images " << i << " and " << j;
      }
    }
  }
}

TEST(AtlasPacking, ChoosesASmallAtlas) {
  // 275 images of a 1080p glyph set hold about 360,000 texels with their pads: 512 x 1024
  // holds them, a 16384-wide strip or a 2048-square would waste the texture memory.
  std::vector<std::pair<int, int>> sizes;
  addImages(sizes, 55, 15, 25);
  addImages(sizes, 165, 31, 50);
  addImages(sizes, 55, 16, 16);
  std::vector<AtlasSlot> slots = slotsOf(sizes);
  int w = 0, h = 0;
  ASSERT_TRUE(packAtlas(slots.data(), int(slots.size()), 16384, w, h));
  EXPECT_LE(int64_t(w) * h, 512 * 1024);
}

// ---- images in the atlas -----------------------------------------------------------------

// A 3 x 2 image at (2, 2) of a zeroed 8 x 7 atlas: its edge texels repeated one texel
// around it, everything else left zero.
TEST(AtlasImage, BorderRepeatsTheEdgeAndTheRestStaysZero) {
  const uint8_t image[6] = {1, 2, 3,
                            4, 5, 6};
  std::vector<uint8_t> atlas(8 * 7, 0);
  blitAtlasImage(atlas.data(), 8, image, 3, 2, 2, 2);
  const uint8_t expected[7][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 1, 1, 2, 3, 3, 0, 0},
      {0, 1, 1, 2, 3, 3, 0, 0},
      {0, 4, 4, 5, 6, 6, 0, 0},
      {0, 4, 4, 5, 6, 6, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(atlas[size_t(y) * 8 + x], expected[y][x]) << x << "," << y;
}

TEST(AtlasImage, DrawnBoxIsTheNonZeroTexelsWidenedByOneWithinTheImage) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> lit;  // non-zero texels of a 6 x 5 image
    TexelBox box;
  } cases[] = {
      {"empty", {}, {0, 0, 0, 0}},
      {"one texel inside", {{2, 2}}, {1, 1, 4, 4}},
      {"a corner texel", {{0, 4}}, {0, 3, 2, 5}},
      {"two far apart", {{1, 1}, {4, 2}}, {0, 0, 6, 4}},
      {"touching every edge", {{0, 0}, {5, 4}}, {0, 0, 6, 5}},
  };
  for (const Case& c : cases) {
    uint8_t image[6 * 5] = {};
    for (auto [x, y] : c.lit) image[y * 6 + x] = 9;
    const TexelBox b = drawnBox(image, 6, 5);
    EXPECT_EQ(b.empty(), c.lit.empty()) << c.what;
    if (c.lit.empty()) continue;
    EXPECT_EQ(b.x0, c.box.x0) << c.what;
    EXPECT_EQ(b.y0, c.box.y0) << c.what;
    EXPECT_EQ(b.x1, c.box.x1) << c.what;
    EXPECT_EQ(b.y1, c.box.y1) << c.what;
  }
}

// ---- trimmed quads -----------------------------------------------------------------------

TEST(TrimmedQuad, AWholeImageBoxGivesTheQuadItself) {
  const float q[8] = {-3.25f, -4.5f, 19.75f, -4.5f, 19.75f, 30.1f, -3.25f, 30.1f};
  const TexelBox whole = {0, 0, 31, 38};
  const AtlasEntry e = atlasEntryOf(whole, 31, 38, 2, 70, 512, 1024);
  float v[8], tc[8];
  trimmedQuad(q, e, 1234.0f, 567.0f, v, tc);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], q[i] + (i % 2 ? 567.0f : 1234.0f)) << i;
  const float expected[8] = {2 / 512.0f, 70 / 1024.0f, 33 / 512.0f, 70 / 1024.0f,
                             33 / 512.0f, 108 / 1024.0f, 2 / 512.0f, 108 / 1024.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(tc[i], expected[i]) << i;
}

// Bilinear or nearest sampling with texel centres at half-integers and edges clamped, as GL
// samples a texture with clamping to the edge.
float sample(const uint8_t* tex, int w, int h, float s, float t, bool linear) {
  auto at = [&](int x, int y) {
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
    return float(tex[size_t(y) * size_t(w) + size_t(x)]);
  };
  const float u = s * float(w), v = t * float(h);
  if (!linear) return at(int(std::floor(u)), int(std::floor(v)));
  const float x = u - 0.5f, y = v - 0.5f;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
         (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Every pixel of a glyph's quad, drawn from the glyph's own texture and from the atlas
// through its trimmed quad (nothing where the trimmed quad does not reach), between
// neighbours that are solid 255: the same value, linear and nearest, for glyphs with strokes
// on their edges, inside, and none at all.
TEST(TrimmedQuad, EveryPixelSamplesWhatTheGlyphsOwnTextureGave) {
  const int w = 10, h = 14;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> lit;
  } cases[] = {
      {"a stroke inside", {{3, 4}, {4, 4}, {5, 5}, {5, 6}, {6, 9}}},
      {"strokes on the edges", {{0, 3}, {9, 7}, {4, 0}, {5, 13}}},
      {"a single texel", {{7, 2}}},
      {"nothing", {}},
  };
  // The quad: 23.3 x 31.5 pixels at a fractional place, so no pixel centre falls exactly on
  // a texel's edge, where nearest sampling may go either way.
  const float q[8] = {-4.3f, -6.1f, 19.0f, -6.1f, 19.0f, 25.4f, -4.3f, 25.4f};
  const float X = 40.17f, Y = 20.29f;
  for (const Case& c : cases) {
    std::vector<uint8_t> image(w * h, 0);
    for (size_t i = 0; i < c.lit.size(); ++i)
      image[size_t(c.lit[i].second) * w + size_t(c.lit[i].first)] = uint8_t(40 + 50 * i);
    // The glyph between two solid neighbours, left and below.
    std::vector<AtlasSlot> slots = slotsOf({{w, h}, {w, h}, {w, h}});
    int aw = 0, ah = 0;
    ASSERT_TRUE(packAtlas(slots.data(), 3, 64, aw, ah));
    std::vector<uint8_t> atlas(size_t(aw) * ah, 0), solid(w * h, 255);
    blitAtlasImage(atlas.data(), aw, solid.data(), w, h, slots[0].x, slots[0].y);
    blitAtlasImage(atlas.data(), aw, image.data(), w, h, slots[1].x, slots[1].y);
    blitAtlasImage(atlas.data(), aw, solid.data(), w, h, slots[2].x, slots[2].y);
    const AtlasEntry e = atlasEntryOf(drawnBox(image.data(), w, h), w, h, slots[1].x, slots[1].y, aw, ah);
    ASSERT_EQ(e.empty, c.lit.empty()) << c.what;
    float v[8], tc[8];
    trimmedQuad(q, e, X, Y, v, tc);
    int drawn = 0;
    for (int py = 0; py < 60; ++py)
      for (int px = 30; px < 70; ++px) {
        const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
        const bool inQuad = cx >= q[0] + X && cx < q[2] + X && cy >= q[1] + Y && cy < q[5] + Y;
        const bool inTrim = !e.empty && cx >= v[0] && cx < v[2] && cy >= v[1] && cy < v[5];
        EXPECT_TRUE(inQuad || !inTrim) << c.what << ": the trimmed quad reaches out of the quad";
        if (!inQuad) continue;
        const float s = (cx - (q[0] + X)) / (q[2] - q[0]), t = (cy - (q[1] + Y)) / (q[5] - q[1]);
        float ts = 0, tt = 0;
        if (inTrim) {
          ts = tc[0] + (tc[2] - tc[0]) * (cx - v[0]) / (v[2] - v[0]);
          tt = tc[1] + (tc[5] - tc[1]) * (cy - v[1]) / (v[5] - v[1]);
          ++drawn;
        }
        for (bool linear : {false, true}) {
          const float own = sample(image.data(), w, h, s, t, linear);
          const float fromAtlas = inTrim ? sample(atlas.data(), aw, ah, ts, tt, linear) : 0.0f;
          ASSERT_NEAR(fromAtlas, own, 0.5f)
              << c.what << (linear ? " linear" : " nearest") << " at " << px << "," << py;
        }
      }
    if (c.what == std::string("a single texel")) {
      // 3 x 3 texels of 10 x 14 over 23.3 x 31.5 pixels: about 7 x 7 pixels of the 23 x 31.
      EXPECT_LT(drawn, 10 * 10) << c.what;
      EXPECT_GT(drawn, 0) << c.what;
    }
  }
}

// ---- batch filling -------------------------------------------------------------------------

// Two monitors of 16 x 20 cells side by side, each with an atlas of its own that holds
// every glyph name but a few.
class AtlasFill : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRenderState(state);
    for (int m = 0; m < 2; ++m) {
      state.layout.monitors[m] = computeMonitorGeometry({m * 128, 0, m * 128 + 128, 120}, {0, 0, 256, 120}, 8, 6);
      float q[kQuadKinds][8];
      computeCellQuads(16.0f, 20.0f, 1.0f, 4, q);
      for (int k = 0; k < kQuadKinds; ++k)
        for (int i = 0; i < 8; ++i) state.layout.quad(m, k)[i] = q[k][i];
      maps[m] = GlyphAtlasMap();
      for (int name = 1; name <= texname::kLastGlyph; ++name) {
        // Set m: a whole-image box at an atlas place that tells the set and the name apart.
        const TexelBox whole = {0, 0, 8, 8};
        maps[m].entries[name] = atlasEntryOf(whole, 8, 8, name, 100 * m, 512, 512);
      }
      state.atlasOf[m] = &maps[m];
    }
    ASSERT_TRUE(reserveBatches(state, 2));
    state.options.halo = 72;
    state.options.verticalBlurLevel = 0;
  }
  void TearDown() override { resetRenderState(state); }

  static uint32_t perTexture(int m) {
    uint32_t n = 0;
    for (int i = 1; i <= texname::kLastGlyph; ++i) n += state.batches[m][i].quads;
    return n;
  }

  static RenderState state;
  static GlyphAtlasMap maps[2];
};
RenderState AtlasFill::state;
GlyphAtlasMap AtlasFill::maps[2];

TEST_F(AtlasFill, EachMonitorsCodeGoesIntoItsOwnListWithItsSetsCoordinates) {
  state.atlasLastName = texname::kLastGlyph;
  Buffer g0(8, 6), g1(8, 6);
  g0.pushLayer(1, 1, 7, 1, 1, 1, 0);
  g0.pushLayer(2, 3, 60, 1, 0, 0, 1);
  g1.pushLayer(0, 0, 7, 0, 1, 0, 0);
  Buffer* grids[2] = {&g0, &g1};
  queueBatchWork(state, 2, grids);
  waitBatchWork(state);
  // Each glyph and its halo quad (set 5), in the monitor's own list; nothing per texture.
  EXPECT_EQ(state.atlasBatches[0].quads, 4u);
  EXPECT_EQ(state.atlasBatches[1].quads, 2u);
  EXPECT_EQ(perTexture(0), 0u);
  EXPECT_EQ(perTexture(1), 0u);
  // Monitor 0's first quad: glyph 7 at cell (1, 1), from set 0's place of name 7.
  const AtlasBatch& a = state.atlasBatches[0];
  EXPECT_FLOAT_EQ(a.vertices[0], 16.0f + state.layout.quad(0, kQuadPlain)[0]);
  EXPECT_FLOAT_EQ(a.texCoords[0], 7 / 512.0f);
  EXPECT_FLOAT_EQ(a.texCoords[1], 0.0f);
  // Its halo quad: the soft glyph of set 5 on the halo shape.
  EXPECT_FLOAT_EQ(a.texCoords[8], float(texname::kSet5 + 6) / 512.0f);
  EXPECT_FLOAT_EQ(a.vertices[8], 16.0f + state.layout.quad(0, kQuadHalo)[0]);
  // Monitor 1's glyph 7 from set 1's place, at its own origin.
  const AtlasBatch& b = state.atlasBatches[1];
  EXPECT_FLOAT_EQ(b.texCoords[1], 100 / 512.0f);
  EXPECT_FLOAT_EQ(b.vertices[0], 128.0f + state.layout.quad(1, kQuadPlain)[0]);
  EXPECT_EQ(b.colours[0], 0xFF00FF00u);
}

TEST_F(AtlasFill, WhatTheAtlasDoesNotTakeStaysInItsTexturesBatch) {
  const int kNotInAtlas = 9, kEmptyGlyph = 11;
  maps[0].entries[kNotInAtlas] = AtlasEntry();
  maps[0].entries[kEmptyGlyph] = atlasEntryOf(TexelBox(), 8, 8, 0, 0, 512, 512);
  struct Case {
    const char* what;
    int name, lastName;
    bool atlas;  // monitor 0 has its atlas
    uint32_t atlasQuads;
    std::vector<std::pair<int, uint32_t>> lists;  // per-texture batches: texture, quads
  } cases[] = {
      {"haze kept for the small haze", 7, texname::kSet5 - 1, true, 1, {{texname::kSet5 + 6, 1}}},
      {"haze drawn with the code", 7, texname::kLastGlyph, true, 2, {}},
      {"the capture takes nothing from the atlas", 7, 0, true, 0, {{7, 1}, {texname::kSet5 + 6, 1}}},
      {"no atlas on the monitor", 7, texname::kLastGlyph, false, 0, {{7, 1}, {texname::kSet5 + 6, 1}}},
      {"a glyph the atlas lacks", kNotInAtlas, texname::kLastGlyph, true, 1, {{kNotInAtlas, 1}}},
      {"a wholly transparent glyph draws nothing", kEmptyGlyph, texname::kLastGlyph, true, 1, {}},
  };
  for (const Case& c : cases) {
    clearBatches(state, 2);
    state.atlasLastName = c.lastName;
    state.atlasOf[0] = c.atlas ? &maps[0] : nullptr;
    appendLayer(state, 0, 3, 2, c.name, 0, 90, 200, 40);
    EXPECT_EQ(state.atlasBatches[0].quads, c.atlasQuads) << c.what;
    uint32_t expected = 0;
    for (auto [texture, quads] : c.lists) {
      EXPECT_EQ(state.batches[0][texture].quads, quads) << c.what << ", texture " << texture;
      expected += quads;
    }
    EXPECT_EQ(perTexture(0), expected) << c.what;
    EXPECT_EQ(state.atlasBatches[1].quads, 0u) << c.what;
  }
}

TEST_F(AtlasFill, TheListGrowsPastItsReserveAndClearingKeepsItsRoom) {
  state.atlasLastName = texname::kLastGlyph;
  state.options.halo = 255;
  state.options.verticalBlurLevel = 15;
  Buffer grid(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      for (int l = 0; l < kMaxLayers; ++l) grid.pushLayer(x, y, 5 + l, 1, 1, 1, 0);
  for (int round = 0; round < 10; ++round) fillMonitorBatches(state, 0, grid);
  // 10 x 48 cells x 15 layers, each with its own, a blur and three halo quads.
  const uint32_t quads = 10u * 48 * 15 * 5;
  ASSERT_EQ(state.atlasBatches[0].quads, quads);
  EXPECT_GT(quads, 8192u);
  const AtlasBatch& a = state.atlasBatches[0];
  // The last quad is whole: its vertices and coordinates were written, not left behind.
  const float* last = a.texCoords + size_t(quads - 1) * 8;
  EXPECT_GT(last[2], last[0]);
  EXPECT_EQ(a.colours[size_t(quads) * 4 - 1] >> 24, 0xFFu);
  const uint32_t room = a.capacity;
  clearBatches(state, 1);
  EXPECT_EQ(a.quads, 0u);
  EXPECT_EQ(a.capacity, room);
}

}  // namespace
