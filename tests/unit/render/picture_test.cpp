// The frame composed on the processor: the haze's small picture magnified as GL's linear
// filter does, code quads sampled from the atlas and added with 8-bit blending that stops at
// full, damaged quads refused, and bands that compose the same
// picture as one.
#include "render/picture.h"
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<float> quadOf(float x0, float y0, float x1, float y1) {
  return {x0, y0, x1, y0, x1, y1, x0, y1};
}

// Atlas coordinates of texels [x0, x1) x [y0, y1) of an atlas w x h, in the quad's order.
std::vector<float> texOf(int x0, int y0, int x1, int y1, int w, int h) {
  const float s0 = float(x0) / w, s1 = float(x1) / w, t0 = float(y0) / h, t1 = float(y1) / h;
  return {s0, t0, s1, t0, s1, t1, s0, t1};
}

uint32_t blue(uint32_t t) { return t & 0xFF; }
uint32_t green(uint32_t t) { return (t >> 8) & 0xFF; }
uint32_t red(uint32_t t) { return (t >> 16) & 0xFF; }

constexpr uint32_t kWhite = 0xFFFFFFFFu;           // r, g, b, a bytes all 255
constexpr uint32_t kRed = 0xFF0000FFu;             // r 255
constexpr uint32_t kHalfGreen = 0xFF008000u;       // g 128

struct Fixture {
  FramePicture picture;
  std::vector<uint8_t> alpha;
  AlphaImage atlas;
  HazeRect all;
  explicit Fixture(int w, int h, std::vector<uint8_t> atlasAlpha = {}, int aw = 0, int ah = 0)
      : alpha(std::move(atlasAlpha)) {
    EXPECT_TRUE(sizeFramePicture(picture, w, h));
    atlas = {aw, ah, alpha.empty() ? nullptr : alpha.data()};
    all = {0, 0, w, h};
  }
  void add(const std::vector<float>& q, const std::vector<float>& tc, uint32_t colour,
           bool linear = false, HazeMap map = HazeMap()) {
    addCodeQuad(picture, all, atlas, linear, map, q.data(), tc.data(), colour);
  }
  uint32_t at(int x, int y) const { return picture.row(y)[x]; }
};

TEST(FramePicture, BadSizesAreRefused) {
  FramePicture p;
  ASSERT_TRUE(sizeFramePicture(p, 3, 2));
  for (const auto& wh : std::vector<std::pair<int, int>>{{0, 2}, {3, -1}, {1 << 16, 1}})
    EXPECT_FALSE(sizeFramePicture(p, wh.first, wh.second)) << wh.first << "x" << wh.second;
  EXPECT_EQ(p.width, 3);  // a refused size keeps the picture
}

TEST(CodeQuad, NearestTexelForPixelCopiesTheAtlasInTheColour) {
  // 4 x 2 atlas; the quad draws texels [1, 3) x [0, 2) at pixels (5, 3)..(7, 5).
  Fixture f(10, 8, {0, 255, 128, 0,  //
                    0, 64, 255, 9},
            4, 2);
  f.add(quadOf(5, 3, 7, 5), texOf(1, 0, 3, 2, 4, 2), kWhite);
  EXPECT_EQ(red(f.at(5, 3)), 255u);
  EXPECT_EQ(green(f.at(6, 3)), 128u);
  EXPECT_EQ(blue(f.at(5, 4)), 64u);
  EXPECT_EQ(red(f.at(6, 4)), 255u);
  // Nothing outside the pixels whose centres the quad covers.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      if (x < 5 || x > 6 || y < 3 || y > 4) {
        EXPECT_EQ(f.at(x, y) & 0xFFFFFFu, 0u) << x << "," << y;
      }
}

TEST(CodeQuad, LinearSamplingBlendsNeighboursAndClampsAtTheEdges) {
  // One row 0, 255: pixel centres half way between the texels read both.
  Fixture f(4, 1, {0, 255}, 2, 1);
  // Two texels stretched over four pixels: centres at texel 0.25, 0.75, 1.25, 1.75 -> minus
  // half a texel: clamped 0, 0.25, 0.75, clamped 1.
  f.add(quadOf(0, 0, 4, 1), texOf(0, 0, 2, 1, 2, 1), kWhite, true);
  const uint32_t want[4] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(double(green(f.at(x, 0))), want[x], 1.0) << x;
}

TEST(CodeQuad, AddsUpAndStopsAtFull) {
  Fixture f(2, 1, {255, 128}, 2, 1);
  const auto q = quadOf(0, 0, 2, 1);
  const auto tc = texOf(0, 0, 2, 1, 2, 1);
  f.add(q, tc, kHalfGreen);
  EXPECT_EQ(green(f.at(0, 0)), 128u);
  EXPECT_EQ(green(f.at(1, 0)), 64u);  // 128 x 128 / 255
  f.add(q, tc, kHalfGreen);
  f.add(q, tc, kRed);
  EXPECT_EQ(green(f.at(0, 0)), 255u);  // 256 stops at 255
  EXPECT_EQ(green(f.at(1, 0)), 128u);
  EXPECT_EQ(red(f.at(0, 0)), 255u);
  EXPECT_EQ(red(f.at(1, 0)), 128u);
  // The colour's alpha scales what is added, as GL's modulation does; none adds nothing.
  Fixture g(1, 1, {255}, 1, 1);
  g.add(quadOf(0, 0, 1, 1), texOf(0, 0, 1, 1, 1, 1), 0x8000FF00u);
  EXPECT_EQ(green(g.at(0, 0)), 128u);
  g.add(quadOf(0, 0, 1, 1), texOf(0, 0, 1, 1, 1, 1), 0x0000FF00u);
  EXPECT_EQ(green(g.at(0, 0)), 128u);
}

TEST(CodeQuad, DamagedQuadsAndAtlasesDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<float> q, tc;
  } cases[] = {
      {"inverted", quadOf(3, 0, 1, 2), texOf(0, 0, 1, 1, 1, 1)},
      {"zero width", quadOf(1, 0, 1, 2), texOf(0, 0, 1, 1, 1, 1)},
      {"not a number", quadOf(nan, 0, 2, 2), texOf(0, 0, 1, 1, 1, 1)},
      {"infinite", quadOf(0, 0, inf, 2), texOf(0, 0, 1, 1, 1, 1)},
      {"coordinates not a number", quadOf(0, 0, 2, 2), {nan, 0, 1, 0, 1, 1, nan, 1}},
  };
  for (const Case& c : cases) {
    Fixture f(4, 4, {255}, 1, 1);
    f.add(c.q, c.tc, kWhite, true);
    for (uint32_t t : f.picture.texels) EXPECT_EQ(t & 0xFFFFFFu, 0u) << c.what;
  }
  // Far outside the window, or coordinates far outside the atlas: clipped and clamped.
  Fixture f(4, 4, {255}, 1, 1);
  f.add(quadOf(-1e30f, -1e30f, 1e30f, 2), texOf(0, 0, 1, 1, 1, 1), kWhite, true);
  f.add(quadOf(0, 2, 4, 4), {-1e9f, -1e9f, 1e9f, -1e9f, 1e9f, 1e9f, -1e9f, 1e9f}, kRed, true);
  EXPECT_EQ(green(f.at(3, 1)), 255u);
  EXPECT_EQ(red(f.at(0, 3)), 255u);
  // No atlas (a set whose texels were lost): nothing.
  Fixture none(2, 2);
  none.add(quadOf(0, 0, 2, 2), texOf(0, 0, 1, 1, 1, 1), kWhite);
  for (uint32_t t : none.picture.texels) EXPECT_EQ(t & 0xFFFFFFu, 0u);
}

// Quads, atlas coordinates, zooms and clips of every size, sane or not: nothing is written
// outside the clip (the sanitizers of the host build catch any read past the atlas).
TEST(CodeQuad, NothingLandsOutsideTheClipWhateverTheQuad) {
  const float specials[] = {0.0f, -0.0f, 1e-30f, 1e30f, -1e30f, 7.5f, 0.5f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto value = [&](float scale) {
    const uint32_t r = next();
    return (r & 7) == 0 ? specials[(r >> 3) % 9] : (float(r >> 8) / float(1 << 24) - 0.25f) * scale;
  };
  std::vector<uint8_t> alpha(7 * 5);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 37);
  for (int round = 0; round < 400; ++round) {
    Fixture f(24, 16, alpha, 7, 5);
    f.all = {int(next() % 30) - 3, int(next() % 20) - 3, int(next() % 30), int(next() % 20)};
    const float x0 = value(40), y0 = value(30);
    const std::vector<float> q = quadOf(x0, y0, x0 + value(60), y0 + value(40));
    const float s0 = value(2), t0 = value(2), s1 = value(2), t1 = value(2);
    const HazeMap map{double(next() % 4 + 1) / 2, double(value(8)), double(next() % 4 + 1) / 2, double(value(8))};
    f.add(q, {s0, t0, s1, t0, s1, t1, s0, t1}, next() | 0xFF000000u, (round & 1) != 0, map);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        const bool inside = x >= f.all.x0 && x < f.all.x1 && y >= f.all.y0 && y < f.all.y1;
        if (!inside) {
          ASSERT_EQ(f.at(x, y), 0xFF000000u) << "round " << round << " at " << x << "," << y;
        }
      }
  }
}

TEST(CodeQuad, ZoomMovesTheQuadAndTheClipKeepsItsPixels) {
  Fixture f(8, 8, {255}, 1, 1);
  // Twice as large around the window's middle: pixel (2, 2)..(3, 3) covers (0, 0)..(2, 2).
  const HazeMap zoom{2.0, -4.0, 2.0, -4.0};
  f.all = {0, 0, 8, 1};  // a band of the top row only
  f.add(quadOf(2, 2, 3, 3), texOf(0, 0, 1, 1, 1, 1), kWhite, false, zoom);
  EXPECT_EQ(green(f.at(0, 0)), 255u);
  EXPECT_EQ(green(f.at(1, 0)), 255u);
  EXPECT_EQ(green(f.at(2, 0)), 0u);
  EXPECT_EQ(green(f.at(0, 1)), 0u);  // outside the band
}

TEST(MagnifyHaze, StretchesTheSmallPictureLinearlyWithClampedEdges) {
  HazeCanvas haze;
  ASSERT_TRUE(sizeHazeCanvas(haze, 8, 4, 4));  // 2 x 1 texels
  haze.texels[0] = 0xFF000000u;                 // black
  haze.texels[1] = 0xFF0000FFu | 200u << 8;     // blue 255, green 200
  FramePicture p;
  ASSERT_TRUE(sizeFramePicture(p, 8, 4));
  const HazeRect own = {0, 0, 2, 1};
  magnifyHaze(p, &haze, own, {0, 0, 8, 4});
  // Pixel centres at small coordinates (x + 0.5) / 4: texel positions -0.375 .. 1.375.
  const double want[8] = {0, 0, 0.125, 0.375, 0.625, 0.875, 1, 1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_NEAR(double(blue(p.row(y)[x])), 255 * want[x], 1.0) << x << "," << y;
      EXPECT_NEAR(double(green(p.row(y)[x])), 200 * want[x], 1.0) << x << "," << y;
    }
  // No haze at all: black, over whatever the picture held.
  magnifyHaze(p, nullptr, own, {0, 0, 8, 2});
  EXPECT_EQ(p.row(1)[7] & 0xFFFFFFu, 0u);
  EXPECT_NE(p.row(2)[7] & 0xFFFFFFu, 0u);
  // A rectangle past the picture is clipped to it.
  magnifyHaze(p, &haze, own, {-5, -5, 100, 100});
  EXPECT_EQ(blue(p.row(3)[7]), 255u);
  // A monitor owning only the left texel never shows its neighbour's glow; one owning
  // nothing is black.
  magnifyHaze(p, &haze, {0, 0, 1, 1}, {0, 0, 8, 4});
  for (int x = 0; x < 8; ++x) EXPECT_EQ(p.row(2)[x] & 0xFFFFFFu, 0u) << x;
  haze.texels[0] = 0xFF000000u | 100u << 16;
  magnifyHaze(p, &haze, {1, 0, 2, 1}, {0, 0, 8, 4});
  for (int x = 0; x < 8; ++x) EXPECT_EQ(red(p.row(2)[x]), 0u) << x;
  magnifyHaze(p, &haze, {2, 0, 2, 1}, {0, 0, 8, 4});
  EXPECT_EQ(p.row(0)[7] & 0xFFFFFFu, 0u);
}

// A monitor composed in two bands of rows gives the picture it gives composed whole, for
// quads across the boundary and haze read from texels of the other band's rows; a second
// monitor's pixels stay untouched.
TEST(PictureBands, TwoBandsGiveTheWholeMonitorsPicture) {
  RenderState s;
  ASSERT_TRUE(sizeHazeCanvas(s.haze.canvas, 40, 37, 4));
  for (size_t i = 0; i < s.haze.canvas.texels.size(); ++i)
    s.haze.canvas.texels[i] = (i % 3 == 0) ? 0xFF000000u | uint32_t(i * 29 % 256) << 8 : 0xFF000000u;
  s.haze.on = true;
  PictureWork& p = s.picture;
  ASSERT_TRUE(sizeFramePicture(p.image, 40, 37));
  const std::vector<uint8_t> alpha = {0, 255, 40, 255, 10, 0, 90, 200};
  p.atlas[0] = {4, 2, alpha.data()};
  p.linear = true;
  p.rects[0] = {0, 0, 30, 37};  // the second monitor, 30..40, is not composed here
  AtlasBatch& b = s.atlasBatches[0];
  const std::vector<std::vector<float>> quads = {quadOf(2, 2, 14, 30), quadOf(10.5f, 15.2f, 33, 24.9f),
                                                 quadOf(20, 17, 29, 19)};  // 18: the boundary
  ASSERT_TRUE(b.reserve(uint32_t(quads.size())));
  for (const auto& q : quads) {
    const std::vector<float> tc = texOf(0, 0, 4, 2, 4, 2);
    std::copy(q.begin(), q.end(), b.vertices + b.quads * 8);
    std::copy(tc.begin(), tc.end(), b.texCoords + b.quads * 8);
    for (int k = 0; k < 4; ++k) b.colours[b.quads * 4 + k] = 0xFF30A010u;
    ++b.quads;
  }
  composePictureBand(s, 0, 0, 1);
  const std::vector<uint32_t> whole = p.image.texels;
  std::fill(p.image.texels.begin(), p.image.texels.end(), 0x12345678u);
  composePictureBand(s, 0, 1, 2);  // either order
  composePictureBand(s, 0, 0, 2);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t want = x < 30 ? whole[size_t(y) * 40 + x] : 0x12345678u;
      ASSERT_EQ(p.image.row(y)[x], want) << x << "," << y;
    }
  size_t lit = 0;
  for (uint32_t t : whole) lit += (t & 0xFFFFFFu) != 0;
  // Opaque everywhere, black or lit, four pixels at a time or one by one (30 is no
  // multiple of four).
  for (uint32_t t : whole) ASSERT_EQ(t >> 24, 0xFFu);
  EXPECT_GT(lit, 200u);
}

TEST(SoftwareRasteriser, KnowsTheProcessorRasterisersByName) {
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"GDI Generic", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(softwareRasteriser(c.name), c.software) << (c.name ? c.name : "null");
}

}  // namespace
