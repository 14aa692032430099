// The haze summed on the processor: GL's sampling rules (texel centres, clamped edges,
// mipmap levels), additive sums that stop at full, each monitor kept to its own texels,
// and the tiles that must be drawn.
#include "render/haze.h"
#include "render/render.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// An RGBA image whose alpha is `alpha` row by row (w x h); colour bytes are noise, which
// the haze must ignore.
std::vector<uint8_t> rgbaOf(const std::vector<int>& alpha) {
  std::vector<uint8_t> px(alpha.size() * 4);
  for (size_t i = 0; i < alpha.size(); ++i) {
    px[i * 4 + 0] = uint8_t(i * 37);
    px[i * 4 + 1] = uint8_t(i * 11);
    px[i * 4 + 2] = 200;
    px[i * 4 + 3] = uint8_t(alpha[i]);
  }
  return px;
}

HazeImage imageOf(const std::vector<int>& alpha, int w, int h) {
  HazeImage image;
  const std::vector<uint8_t> px = rgbaOf(alpha);
  buildHazeImage(image, px.data(), w, h);
  return image;
}

// A quad [x0, x1) x [y0, y1) in the batch order.
std::vector<float> quadOf(float x0, float y0, float x1, float y1) {
  return {x0, y0, x1, y0, x1, y1, x0, y1};
}

constexpr uint32_t kGreen = 0xFF00FF00u;  // r 0, g 255, b 0

struct Fixture {
  HazeCanvas canvas;
  HazeRect all;
  HazeMap map;  // window pixels are small texels here
  explicit Fixture(int w, int h = 1) {
    EXPECT_TRUE(sizeHazeCanvas(canvas, w, h, 1));
    all = {0, 0, canvas.width, canvas.height};
  }
  float green(int x, int y = 0) const { return canvas.sums[(size_t(y) * canvas.width + x) * 3 + 1]; }
};

TEST(HazeImage, MipmapsAreTwoByTwoBoxesDownToOneTexel) {
  const HazeImage image = imageOf({0, 255, 100, 100,   //
                                   255, 0, 100, 100},  //
                                  4, 2);
  ASSERT_EQ(image.levelCount, 3);
  EXPECT_EQ(image.levels[1].w, 2);
  EXPECT_EQ(image.levels[1].h, 1);
  EXPECT_EQ(image.levels[2].w, 1);
  const uint8_t* t = image.texels.data();
  EXPECT_EQ(t[image.levels[1].offset], 128);  // (0 + 255 + 255 + 0) / 4, rounded
  EXPECT_EQ(t[image.levels[1].offset + 1], 100);
  EXPECT_EQ(t[image.levels[2].offset], 114);
  // Only the alpha is kept: the shape.
  EXPECT_EQ(t[1], 255);
}

TEST(HazeImage, NothingToReadStaysEmptyAndAddsNothing) {
  HazeImage image;
  const std::vector<uint8_t> px = rgbaOf({255});
  for (auto [data, w, h] : {std::tuple{(const uint8_t*)nullptr, 1, 1}, std::tuple{px.data(), 0, 1},
                            std::tuple{px.data(), 1, -4}}) {
    buildHazeImage(image, data, w, h);
    EXPECT_TRUE(image.empty());
  }
  Fixture f(8);
  const auto q = quadOf(0, 0, 8, 1);
  addHazeQuad(f.canvas, f.all, image, HazeFilter(), f.map, q.data(), kGreen);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(f.green(x), 0.0f);
}

// Sampling across a 2-texel ramp (alpha 0 then 255) stretched over four texels of the
// picture, as GL samples at texel centres with edges clamped.
TEST(HazeQuad, SamplesAtTexelCentresAsGlDoes) {
  const HazeImage ramp = imageOf({0, 255}, 2, 1);
  struct Case {
    const char* name;
    HazeFilter filter;
    float expected[4];
  } cases[] = {
      {"linear", {true, HazeMin::kLinear}, {0.0f, 63.75f, 191.25f, 255.0f}},
      {"nearest", {false, HazeMin::kNearest}, {0.0f, 0.0f, 255.0f, 255.0f}},
  };
  for (const Case& c : cases) {
    Fixture f(6);
    const auto q = quadOf(1, 0, 5, 1);
    addHazeQuad(f.canvas, f.all, ramp, c.filter, f.map, q.data(), kGreen);
    EXPECT_EQ(f.green(0), 0.0f) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.green(1 + i), c.expected[i], 0.01f) << c.name << " texel " << i;
    EXPECT_EQ(f.green(5), 0.0f) << c.name;
  }
}

// A quad covers the texels whose centres lie inside it: left and top edges in, right and
// bottom edges out, so quads that meet never both cover a texel.
TEST(HazeQuad, CoversTexelCentresInsideIt) {
  const HazeImage solid = imageOf({255}, 1, 1);
  struct Case {
    float x0, x1;
    int first, last;  // covered texels
  } cases[] = {
      {0.5f, 2.5f, 0, 1},   // centres 0.5 and 1.5 in, 2.5 out
      {0.6f, 2.5f, 1, 1},
      {1.0f, 1.4f, -1, -1},  // between two centres: nothing
      {-3.0f, 2.0f, 0, 1},   // clipped at the canvas
  };
  for (const Case& c : cases) {
    Fixture f(4);
    const auto q = quadOf(c.x0, 0, c.x1, 1);
    addHazeQuad(f.canvas, f.all, solid, HazeFilter(), f.map, q.data(), kGreen);
    for (int x = 0; x < 4; ++x) {
      const bool in = x >= c.first && x <= c.last;
      EXPECT_EQ(f.green(x), in ? 255.0f : 0.0f) << c.x0 << ".." << c.x1 << " texel " << x;
    }
  }
}

// A quad drawn much smaller than its image reads the mipmap the texture filter names.
TEST(HazeQuad, MinifiedQuadsReadTheMipmaps) {
  // 4 x 4: left half 255, right half 0; level 1 is 255, 0; level 2 is 128.
  std::vector<int> alpha;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) alpha.push_back(x < 2 ? 255 : 0);
  const HazeImage image = imageOf(alpha, 4, 4);
  struct Case {
    const char* name;
    HazeFilter filter;
    float expected;
  } cases[] = {
      // One texel of the picture for the whole image: level of detail 2.
      {"trilinear", hazeFilterOf(3, false), 128.0f},
      {"nearest level, linear", hazeFilterOf(2, false), 128.0f},
      {"no mipmaps, nearest", hazeFilterOf(0, false), 0.0f},       // texel (2, 2)
      {"magnifying sampler", hazeFilterOf(3, true), 127.5f},        // between columns 1 and 2
  };
  for (const Case& c : cases) {
    Fixture f(1);
    const auto q = quadOf(0, 0, 1, 1);
    addHazeQuad(f.canvas, f.all, image, c.filter, f.map, q.data(), kGreen);
    EXPECT_NEAR(f.green(0), c.expected, 0.01f) << c.name;
  }
}

TEST(HazeQuad, SumsAddAndStopAtFullWhenRounded) {
  const HazeImage half = imageOf({128}, 1, 1);
  Fixture f(2);
  const auto left = quadOf(0, 0, 1, 1), both = quadOf(0, 0, 2, 1);
  addHazeQuad(f.canvas, f.all, half, HazeFilter(), f.map, left.data(), 0xFF0000FFu);  // red
  for (int i = 0; i < 3; ++i)
    addHazeQuad(f.canvas, f.all, half, HazeFilter(), f.map, both.data(), 0xFF00C800u);  // green 200
  HazeTiles tiles;
  finishHaze(f.canvas, f.all, tiles);
  // B, G, R, A in memory order: red 255 x 128 / 255, green 3 x 100.4 stops at 255.
  EXPECT_EQ(f.canvas.texels[0], 0xFF80FF00u);
  EXPECT_EQ(f.canvas.texels[1], 0xFF00FF00u);
}

TEST(HazeQuad, DamagedQuadsAddNothingAndReadNothingOutside) {
  const HazeImage solid = imageOf({255}, 1, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> quads = {
      quadOf(nan, 0, 4, 1), quadOf(0, 0, nan, 1), quadOf(3, 0, 1, 1),  // not a number, inverted
      quadOf(2, 0, 2, 1),                                              // no width
  };
  Fixture f(4);
  for (const auto& q : quads) addHazeQuad(f.canvas, f.all, solid, HazeFilter(), f.map, q.data(), kGreen);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(f.green(x), 0.0f) << x;
  // A quad zoomed far past the window is clipped to it.
  const auto huge = quadOf(-1e30f, -1e30f, 1e30f, inf);
  addHazeQuad(f.canvas, f.all, solid, HazeFilter(), f.map, huge.data(), kGreen);
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(f.green(x), 255.0f, 0.01f) << x;
}

// Two monitors side by side own disjoint rectangles; a halo reaching over the boundary is
// cut there, so the two work items never write the same texel.
TEST(HazeMonitors, EachMonitorWritesOnlyItsOwnTexels) {
  HazeCanvas c;
  ASSERT_TRUE(sizeHazeCanvas(c, 1920 + 1366, 1080, 4));
  EXPECT_EQ(c.width, 822);  // 3286 / 4 rounded up
  const HazeRect left = hazeRectOf(c, 3286, 1080, 0, 0, 1920, 1080);
  const HazeRect right = hazeRectOf(c, 3286, 1080, 1920, 312, 3286, 1080);
  EXPECT_EQ(left.x0, 0);
  EXPECT_EQ(left.x1, right.x0);  // adjacent, none shared, none lost
  EXPECT_EQ(right.x1, c.width);
  EXPECT_EQ(right.y0, 78);
  const HazeImage solid = imageOf({255}, 1, 1);
  const HazeMap map{822.0 / 3286, 0, 270.0 / 1080, 0};
  const auto q = quadOf(1900, 500, 1960, 560);  // over the boundary
  addHazeQuad(c, left, solid, HazeFilter(), map, q.data(), kGreen);
  for (int x = 470; x < 495; ++x) {
    const float g = c.sums[(size_t(130) * c.width + x) * 3 + 1];
    EXPECT_EQ(g > 0, x >= 475 && x < left.x1) << x;
  }
}

// The tiles drawn: those holding a lit texel, and a neighbour whose pixels reach it through
// bilinear magnification (one texel across the tile's edge).
TEST(HazeTiles, MarksLitTilesAndTheirReach) {
  struct Case {
    int x, y;
    std::vector<int> tiles;  // tile numbers, row by row, 3 x 2 tiles
  } cases[] = {
      {5, 5, {0}},
      {kHazeTile, 3, {0, 1}},                     // first texel of tile 1: tile 0 reaches it
      {kHazeTile - 1, kHazeTile - 1, {0, 1, 3, 4}},
      {3 * kHazeTile - 1, 2 * kHazeTile - 1, {5}},  // the last texel: nothing past the canvas
  };
  for (const Case& c : cases) {
    Fixture f(3 * kHazeTile, 2 * kHazeTile);
    f.canvas.sums[(size_t(c.y) * f.canvas.width + c.x) * 3] = 3.0f;
    HazeTiles tiles;
    finishHaze(f.canvas, f.all, tiles);
    std::vector<int> marked;
    for (size_t i = 0; i < tiles.marks.size(); ++i)
      if (tiles.marks[i]) marked.push_back(int(i));
    EXPECT_EQ(marked, c.tiles) << c.x << "," << c.y;
    EXPECT_EQ(tiles.count, int(c.tiles.size()));
  }
  // Sums that round to nothing draw nothing.
  Fixture f(kHazeTile, kHazeTile);
  f.canvas.sums[0] = 0.4f;
  HazeTiles tiles;
  finishHaze(f.canvas, f.all, tiles);
  EXPECT_EQ(tiles.count, 0);
  EXPECT_EQ(f.canvas.texels[0], 0xFF000000u);
}

TEST(HazeCanvas, RefusesWhatCannotBeAWindow) {
  HazeCanvas c;
  EXPECT_FALSE(sizeHazeCanvas(c, 0, 100, 4));
  EXPECT_FALSE(sizeHazeCanvas(c, 100, -1, 4));
  EXPECT_FALSE(sizeHazeCanvas(c, 100, 100, 0));
  EXPECT_FALSE(sizeHazeCanvas(c, 1 << 30, 100, 1));
  EXPECT_TRUE(sizeHazeCanvas(c, 152, 112, 4));
  EXPECT_EQ(c.width, 38);
  EXPECT_EQ(c.height, 28);
  EXPECT_EQ(c.tilesX, (38 + kHazeTile - 1) / kHazeTile);
}

}  // namespace

// A monitor summed in two bands of rows, by two work items, gives the picture and the tiles
// it gives summed whole, also for quads that cross the boundary between the bands.
TEST(HazeBands, TwoBandsGiveTheWholeMonitorsPicture) {
  RenderState s;
  HazeWork& h = s.haze;
  ASSERT_TRUE(sizeHazeCanvas(h.canvas, 40, 37, 1));
  h.rects[0] = {0, 0, 40, 37};
  h.images[3] = imageOf({0, 255, 40, 255, 10, 0}, 3, 2);
  h.filters[0][3] = hazeFilterOf(3, true);
  Batch& b = s.batches[0][texname::kSet5 + 3];
  const std::vector<std::vector<float>> quads = {quadOf(2, 2, 14, 30), quadOf(10.5f, 15.2f, 33, 24.9f),
                                                 quadOf(30, 16, 40, 18)};  // 18: the boundary
  ASSERT_TRUE(b.reserve(uint32_t(quads.size())));
  for (const auto& q : quads) {
    std::copy(q.begin(), q.end(), b.vertices + b.quads * 8);
    for (int k = 0; k < 4; ++k) b.colours[b.quads * 4 + k] = 0xFF30A010u;
    ++b.quads;
  }
  h.bands = 1;
  sumHazeBand(s, 0, 0, 1);
  const std::vector<uint32_t> whole = h.canvas.texels;
  std::vector<bool> wholeTiles;
  for (size_t i = 0; i < h.tiles[0][0].marks.size(); ++i) wholeTiles.push_back(h.drawn(0, i));
  std::fill(h.canvas.texels.begin(), h.canvas.texels.end(), 0u);
  h.bands = 2;
  sumHazeBand(s, 0, 1, 2);  // either order
  sumHazeBand(s, 0, 0, 2);
  EXPECT_EQ(h.canvas.texels, whole);
  for (size_t i = 0; i < wholeTiles.size(); ++i) EXPECT_EQ(h.drawn(0, i), wholeTiles[i]) << "tile " << i;
  EXPECT_GT(std::count(wholeTiles.begin(), wholeTiles.end(), true), 3);
}
