// The renderer's GL half on a real window under Wine's OpenGL, with the program's own image
// resources: set-up refusals, texture sizes, the name tables and one drawn frame.
#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "render/buffer.h"
#include "render/crashoverlay.h"
#include "render/glcontext.h"
#include "render/glrender.h"
#include "render/render.h"
#include "settings/config.h"
#include "shell/renderlook.h"

namespace {

LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// A 320 x 240 window with a current context and a 20 x 12 grid (16 x 20 pixel cells).
class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"KpRenderTest";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, wc.lpszClassName, WS_POPUP | WS_VISIBLE, 0, 0,
                           320, 240, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ctx = GLContext::create(hwnd, false, false);
    ASSERT_NE(ctx->rc(), nullptr);
    ctx->resize(320, 240);
    look = renderLookOf(kDefaultConfig, kDefaultLocalConfig);
    renderer = new GlRenderer();
    RenderCalls = RenderCallPoints{};
    grid = new Buffer(20, 12);
    Buffers[0] = grid;
    MonitorCount = 1;
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    Buffers[0] = nullptr;
    MonitorCount = 0;
    delete grid;
    delete renderer;
    RenderCalls = RenderCallPoints{};
    GLContext::destroy(hwnd, ctx);
    DestroyWindow(hwnd);
  }
  // One monitor over the whole window, drawing the grid above with the look.
  RendererDesc window(bool lowDetail) const {
    RendererDesc d;
    d.width = 320;
    d.height = 240;
    d.lowDetail = lowDetail;
    d.look = look;
    d.extensions = &ctx->extensions();
    d.procLookup = GLContext::procAddress;
    return d;
  }
  // Two monitors side by side in the 320 x 240 window, the first `split` pixels wide, each
  // drawing its own grid.
  RendererDesc sideBySide(MonitorTable& table, Buffer* (&grids)[2], int split) const {
    ResetMonitorTable(table);
    table.count = 2;
    table.rects[0] = {0, 0, split, 240};
    table.rects[1] = {split, 0, 320, 240};
    table.virtual_desktop = {0, 0, 320, 240};
    RendererDesc d = window(false);
    d.monitors = &table;
    d.grids = grids;
    d.gridCount = 2;
    return d;
  }
  bool init(const RendererDesc& d) { return initRenderer(*renderer, d); }
  void drawFrame() { renderFrame(*renderer, look, 0.0f, 50, 320, 240); }
  const uint16_t (&glyphNames() const)[texname::kGlyphSets][texname::kGlyphsPerSet] {
    return renderer->state.names.glyphs;
  }
  static int textureWidth(GLuint name) {
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    return w;
  }
  static int textureHeight(GLuint name) {
    GLint h = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return h;
  }

  HWND hwnd = nullptr;
  GLContext* ctx = nullptr;
  Buffer* grid = nullptr;
  GlRenderer* renderer = nullptr;
  RenderLook look;
};

TEST_F(Renderer, RefusesADriverWithoutVertexBufferObjects) {
  ASSERT_TRUE(ctx->extensions().isAvailable(glext::ARB_vertex_buffer_object));
  ctx->extensions().setDisabled(glext::ARB_vertex_buffer_object, 1);
  EXPECT_FALSE(init(window(false)));
  ctx->extensions().setDisabled(glext::ARB_vertex_buffer_object, 0);
}

// Glyph textures are resampled to the quads they are drawn on: on 16 x 20 cells at char
// size 0.97 plain quads are 15.52 x 19.4 pixels and padded ones 31.1 x 38.9; the 64 x 64
// images (128 x 128 once the blur pads them) become 15 x 19 and 31 x 38. Low-detail images,
// smaller than their quads, stay as they are; the small blurred set for the haze is drawn
// at twice its 8 x 8 so that its border can fade out.
TEST_F(Renderer, GlyphTexturesAreFittedToTheirQuads) {
  struct Case {
    int level;
    int set1[2], set2[2], set5;
  } cases[] = {{0, {15, 19}, {31, 38}, 16}, {3, {31, 38}, {31, 38}, 16}};
  for (const Case& c : cases) {
    look.charBlurLevel = c.level;
    ASSERT_TRUE(init(window(false)));
    EXPECT_EQ(textureWidth(1), c.set1[0]) << c.level;
    EXPECT_EQ(textureHeight(1), c.set1[1]) << c.level;
    EXPECT_EQ(textureWidth(56), c.set2[0]) << c.level;
    EXPECT_EQ(textureHeight(56), c.set2[1]) << c.level;
    EXPECT_EQ(textureWidth(166), c.set2[0]) << c.level;
    EXPECT_EQ(textureWidth(221), c.set5) << c.level;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  // Low detail: 4 x 4 plain glyphs, 8 x 8 for the other sets, all smaller than the cells.
  look.charBlurLevel = 0;
  ASSERT_TRUE(init(window(true)));
  EXPECT_EQ(textureWidth(1), 4);
  EXPECT_EQ(textureWidth(56), 8);
  EXPECT_EQ(textureWidth(1000), 16);  // the blank texture
  EXPECT_EQ(textureWidth(1000 + 'A'), 64);  // letters are not fitted
}

// Monitors with cells of different sizes each draw glyphs fitted to their own cells: the
// window split into a monitor of 16 x 20 pixel cells and one of 4 x 10. Fitted to the
// smaller cells only, the first monitor's glyphs were 3 x 9 texels stretched over 15 x 19
// pixels. Monitors with equal cells share one set.
TEST_F(Renderer, EachCellSizeGetsGlyphTexturesOfItsOwn) {
  struct Case {
    const char* what;
    int columns1, rows1;  // the second monitor's grid
    int set1[2], set2[2];  // its texture sizes
    bool shared;
  } cases[] = {{"smaller cells", 40, 24, {3, 9}, {7, 19}, false},
               {"equal cells", 10, 12, {15, 19}, {31, 38}, true}};
  for (const Case& c : cases) {
    Buffer second(c.columns1, c.rows1);
    Buffer first(10, 12);
    Buffer* grids[2] = {&first, &second};
    MonitorTable table;
    const RendererDesc d = sideBySide(table, grids, 160);
    ASSERT_TRUE(init(d)) << c.what;
    ASSERT_EQ(renderer->state.layout.monitorCount, 2);
    // The first monitor keeps the fixed names and the textures one monitor alone would get.
    EXPECT_EQ(glyphTextureOf(*renderer, 0, 1), 1u);
    EXPECT_EQ(textureWidth(1), 15) << c.what;
    EXPECT_EQ(textureHeight(1), 19) << c.what;
    EXPECT_EQ(textureWidth(56), 31) << c.what;
    EXPECT_EQ(glyphTextureOf(*renderer, 1, 1) == 1u, c.shared) << c.what;
    for (int name : {1, 55}) {
      EXPECT_EQ(textureWidth(glyphTextureOf(*renderer, 1, name)), c.set1[0]) << c.what << " " << name;
      EXPECT_EQ(textureHeight(glyphTextureOf(*renderer, 1, name)), c.set1[1]) << c.what << " " << name;
    }
    for (int name : {56, 111, 220}) {
      EXPECT_EQ(textureWidth(glyphTextureOf(*renderer, 1, name)), c.set2[0]) << c.what << " " << name;
      EXPECT_EQ(textureHeight(glyphTextureOf(*renderer, 1, name)), c.set2[1]) << c.what << " " << name;
    }
    EXPECT_EQ(textureWidth(glyphTextureOf(*renderer, 1, 221)), 16) << c.what;
    // Both monitors draw their code.
    first.pushLayer(5, 6, glyphNames()[0][7], 0.2f, 1.0f, 0.3f, 0);
    second.pushLayer(c.columns1 / 2, c.rows1 / 2, glyphNames()[0][7], 0.2f, 1.0f, 0.3f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    uint8_t row[320 * 3];
    int lit[2] = {0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int y = 100; y < 140; ++y) {
      glReadPixels(0, y, 320, 1, GL_RGB, GL_UNSIGNED_BYTE, row);
      for (int x = 0; x < 320; ++x)
        if (row[x * 3 + 1] > 60) ++lit[x / 160];
    }
    EXPECT_GT(lit[0], 10) << c.what;
    EXPECT_GT(lit[1], 3) << c.what;
  }
}

// The crash's error flashes on two monitors under motion blur 8 with "render last frame"
// off, where the picture is only the blur ring: the window split into a monitor of 280
// pixels and one of 40 at its right, which the capture's 256 x 256 picture draws from its
// column 224 on. Drawn with full-size scissor boxes, the second monitor's flash fell
// outside the capture and never showed, and a band on the first reached over the second.
TEST_F(Renderer, CrashOverlayKeepsToItsMonitorInTheMotionBlurCapture) {
  struct Case {
    const char* what;
    int monitor, kind;
    float intensity;
    bool litLeft, litRight;  // what the picture must show in each monitor's part
  } cases[] = {{"picture on the right monitor", 1, 0, 1.0f, false, true},
               {"band over the left monitor", 0, 2, 0.5f, true, false}};
  Buffer first(10, 12), second(2, 12);
  Buffer* grids[2] = {&first, &second};
  MonitorTable table;
  const RendererDesc d = sideBySide(table, grids, 280);
  look.motionBlurDepth = 8;
  look.renderLastFrame = false;
  look.radialBlur = false;  // its smear outwards from the middle would carry light over the border
  RenderCalls.randomInt = [](int n) { return n / 2; };
  for (const Case& c : cases) {
    ASSERT_TRUE(init(d)) << c.what;
    clearCrashOverlay();
    startCrashOverlay(c.monitor, c.kind);
    CrashOverlayScreen& s = CrashOverlay[c.monitor];
    // A band the width of its monitor and an eighth more each side, across the middle rows.
    s.fresh = 0;
    s.xa = -35;
    s.xb = 315;
    s.base = 120;
    s.half = 40;
    s.drift = 0;
    for (int frame = 0; frame < 10; ++frame) {  // the whole ring holds the flash
      setCrashOverlayIntensity(c.monitor, c.intensity);
      glClear(GL_COLOR_BUFFER_BIT);
      drawFrame();
      ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
    // The brightest pixel of each monitor's part over the middle rows, a few pixels clear of
    // the border (the ring is stretched back with linear filtering).
    int brightest[2] = {0, 0};
    uint8_t row[320 * 3];
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int y = 100; y < 140; ++y) {
      glReadPixels(0, y, 320, 1, GL_RGB, GL_UNSIGNED_BYTE, row);
      for (int x = 4; x < 316; ++x) {
        if (x > 272 && x < 288) continue;
        const int v = std::max({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
        int& b = brightest[x < 280 ? 0 : 1];
        b = std::max(b, v);
      }
    }
    const bool lit[2] = {c.litLeft, c.litRight};
    for (int m = 0; m < 2; ++m) {
      if (lit[m])
        EXPECT_GT(brightest[m], 40) << c.what << ", monitor " << m;
      else
        EXPECT_EQ(brightest[m], 0) << c.what << ", monitor " << m;
    }
  }
  clearCrashOverlay();
  RenderCalls.randomInt = nullptr;
}

// The motion-blur capture draws the whole frame about seven times smaller at 1080p and
// samples the glyph textures with their own filtering: every glyph set, the small blurred
// haze glyphs included, keeps the mipmapped minification the texture filter names. (The
// haze glyphs, magnified on the frame itself, kept plain linear minification at filters 2
// and 3, so a 16-texel haze landed on five pixels of the capture read four texels of it.)
TEST_F(Renderer, TheCaptureSamplesEveryGlyphSetWithTheTextureFilter) {
  const GLint wanted[4] = {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                           GL_LINEAR_MIPMAP_LINEAR};
  for (int filter = 0; filter < 4; ++filter) {
    look.textureFilter = filter;
    ASSERT_TRUE(init(window(false))) << filter;
    for (int set = 0; set < 5; ++set) {
      for (int g : {0, 54}) {
        const int name = 1 + 55 * set + g;
        GLint min = 0;
        glBindTexture(GL_TEXTURE_2D, glyphTextureOf(*renderer, 0, name));
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(min, wanted[filter]) << "filter " << filter << ", texture " << name;
      }
    }
  }
}

// The normal pass draws the code from each glyph set's atlas, one call per monitor, each
// quad trimmed to the drawn part of its glyph; a driver whose largest texture cannot hold
// the atlas gets every glyph from its own texture. Both must give the same picture: a
// screen of glyphs of every set with halo and vertical blur (the haze drawn small, or at
// full size with the code under motion blur), with nearest and trilinear filtering and
// blurred characters, is drawn both ways and compared pixel for pixel. The atlas samples
// only magnified, without mipmaps, with the texture filter's magnification both ways.
TEST_F(Renderer, TheAtlasDrawsTheSamePictureAsTheGlyphTextures) {
  struct Case {
    const char* what;
    int filter, blurLevel, verticalBlur, motionBlur;
    uint8_t halo;
    bool twoMonitors;  // 16 x 20 pixel cells beside 4 x 10 ones: two glyph sets, two atlases
  } cases[] = {{"default look", 3, 0, 0, 0, 72, false},
               {"nearest, blurred characters, vertical blur", 0, 3, 6, 0, 150, false},
               {"haze with the code under motion blur", 2, 0, 4, 4, 192, false},
               {"two monitors of different cells", 3, 0, 0, 0, 72, true}};
  Buffer first(10, 12), second(40, 24);
  Buffer* pair[2] = {&first, &second};
  MonitorTable table;
  auto screen = [&](const Case& c, std::vector<uint8_t>& pixels) {
    Buffer* const grids[2] = {c.twoMonitors ? &first : grid, &second};
    for (int frame = 0; frame < 3; ++frame) {
      for (int g = 0; g < (c.twoMonitors ? 2 : 1); ++g) {
        Buffer& b = *grids[g];
        b.clearAll();
        for (int y = 0; y < b.rows; ++y)
          for (int x = 0; x < b.columns; ++x) {
            const int name = 1 + (x * 7 + y * 13 + g) % texname::kLastGlyph;
            b.pushLayer(x, y, name, 0.1f * float(x % 10), 1.0f, 0.04f * float(y % 24), (x + y) % 2);
          }
      }
      glClear(GL_COLOR_BUFFER_BIT);
      drawFrame();
    }
    pixels.assign(320 * 240 * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  };
  for (const Case& c : cases) {
    look.textureFilter = c.filter;
    look.charBlurLevel = c.blurLevel;
    look.verticalBlurLevel = c.verticalBlur;
    look.motionBlurDepth = c.motionBlur;
    look.renderLastFrame = true;
    look.halo = c.halo;
    const RendererDesc desc = c.twoMonitors ? sideBySide(table, pair, 160) : window(false);
    // 0: the atlas drawn by GL, 1: the glyph textures drawn by GL, 2: the frame composed on
    // the processor from the atlas, 3: the same drawn as a quad, as a driver without
    // framebuffer blits gets it, 4: the same copied to the window by the helper thread.
    std::vector<uint8_t> pictures[5];
    for (int path = 0; path < 5; ++path) {
      renderer->atlasSideLimit = path == 1 ? 32 : 0;  // 32: too small for any glyph set
      renderer->composeAsked = path >= 2 ? 2 : 1;
      ASSERT_TRUE(init(desc)) << c.what;
      EXPECT_EQ(renderer->composeOnProcessor, path >= 2) << c.what;
      if (path == 2) {
        EXPECT_NE(renderer->blitFramebuffer, nullptr) << c.what;  // llvmpipe blits
      }
      if (path == 3) renderer->blitFramebuffer = nullptr;
      EXPECT_EQ(helperWanted(*renderer), path == 2 || path == 4) << c.what;
      if (path == 4) {
        ASSERT_TRUE(adoptHelper(*renderer, ctx->startHelper(hwnd))) << c.what;
      }
      ASSERT_EQ(renderer->glyphSetCount, c.twoMonitors ? 2 : 1) << c.what;
      for (int m = 0; m < renderer->state.layout.monitorCount; ++m) {
        EXPECT_EQ(renderer->glyphSets[renderer->glyphSetOf[m]].atlasWidth > 0, path != 1) << c.what;
        EXPECT_EQ(renderer->state.atlasOf[m] != nullptr, path != 1) << c.what;
      }
      if (path != 1) {
        GLint mag = 0, min = 0;
        glBindTexture(GL_TEXTURE_2D, kAtlasNames);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        const GLint wanted = c.filter >= 2 ? GL_LINEAR : GL_NEAREST;
        EXPECT_EQ(mag, wanted) << c.what;
        EXPECT_EQ(min, wanted) << c.what;
      }
      screen(c, pictures[path]);
      ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what << ", path " << path;
      ctx->stopHelper();
    }
    // The atlas drew the code (the far edge of the float sums may move a pixel's last bit).
    int lit = 0, worst = 0, differing = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
      lit += pictures[0][i] > 40;
      const int d = std::abs(int(pictures[0][i]) - int(pictures[1][i]));
      worst = std::max(worst, d);
      differing += d > 1;
    }
    EXPECT_GT(lit, 320 * 240 / 4) << c.what;
    EXPECT_LE(worst, 3) << c.what;
    EXPECT_LE(differing, 320 * 240 * 3 / 1000) << c.what;
    // The processor composed the same frame, but for the rounding of 8-bit blends and
    // filter weights, and the last two rows and columns of the window and of a monitor
    // beside another, where GL's magnification of the haze reads past the edge of the
    // monitor's small picture and the processor keeps to it.
    int composedWorst = 0, composedDiffering = 0;
    for (int y = 2; y < 240; ++y)  // rows from the bottom
      for (int x = 0; x < 318 * 3; ++x) {
        if (c.twoMonitors && x / 3 >= 158 && x / 3 < 162) continue;
        const size_t i = size_t(y) * 320 * 3 + size_t(x);
        const int d = std::abs(int(pictures[0][i]) - int(pictures[2][i]));
        composedWorst = std::max(composedWorst, d);
        composedDiffering += d > 2;
      }
    EXPECT_LE(composedWorst, 6) << c.what;
    EXPECT_LE(composedDiffering, 320 * 240 * 3 / 100) << c.what;
    EXPECT_EQ(pictures[3], pictures[2]) << c.what << ": the quad shows the picture the blit copies";
    EXPECT_EQ(pictures[4], pictures[2]) << c.what << ": the helper thread copies the same picture";
  }
  renderer->atlasSideLimit = 0;
  renderer->composeAsked = 0;
}

// A helper is only taken once what it draws is seen in the window's back buffer: one that
// cannot run, or whose drawing lands elsewhere, leaves the copies to the window thread,
// and the frame is still drawn.
TEST_F(Renderer, AHelperWhoseCopiesAreNotSeenIsRefused) {
  struct Case {
    const char* what;
    bool (*run)(void*, void (*)(void*), void*);
  } cases[] = {
      {"no thread", nullptr},
      {"a thread that cannot run", [](void*, void (*)(void*), void*) { return false; }},
      {"drawing that lands elsewhere", [](void*, void (*)(void*), void*) { return true; }},
  };
  for (const Case& c : cases) {
    renderer->composeAsked = 2;
    ASSERT_TRUE(init(window(false)));
    ASSERT_TRUE(helperWanted(*renderer));
    GlHelper fake;
    fake.run = c.run;
    EXPECT_FALSE(adoptHelper(*renderer, fake)) << c.what;
    EXPECT_EQ(renderer->helper.run, nullptr) << c.what;
    grid->clearAll();
    for (int x = 0; x < grid->columns; ++x) grid->pushLayer(x, 5, 1 + x, 1.0f, 1.0f, 1.0f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame();
    std::vector<uint8_t> pixels(320 * 240 * 3);
    glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v > 40; }), 300) << c.what;
  }
  // A real helper is taken, and gone with its context's helper.
  ASSERT_TRUE(init(window(false)));
  EXPECT_TRUE(adoptHelper(*renderer, ctx->startHelper(hwnd)));
  ctx->stopHelper();
  renderer->composeAsked = 1;
  ASSERT_TRUE(init(window(false)));
  EXPECT_FALSE(helperWanted(*renderer)) << "GL draws the frame: nothing to copy";
  renderer->composeAsked = 0;
}

// The large buffer set-up makes to keep a software rasteriser's heap is gone again: it must
// not hold its megabytes for the whole run.
TEST_F(Renderer, SetUpLeavesNoScratchBufferBehind) {
  ASSERT_TRUE(init(window(false)));
  const auto isBuffer = ctx->extensions().call<GLboolean(APIENTRY*)(GLuint)>(glext::kSlotBindBuffer + 3);
  ASSERT_STREQ(glext::slotName(glext::kSlotBindBuffer + 3), "glIsBufferARB");
  EXPECT_TRUE(isBuffer(1));  // the quad table
  EXPECT_FALSE(isBuffer(5));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer, LettersWithoutAnImageUseTheBlankTexture) {
  ASSERT_TRUE(init(window(false)));
  EXPECT_EQ(renderer->state.names.letters[0]['A'], 1000 + 'A');
  EXPECT_EQ(renderer->state.names.letters[1]['A'], 2000 + 'A');
  EXPECT_EQ(renderer->state.names.letters[0]['a'], 1000);
  EXPECT_EQ(renderer->state.names.letters[1]['a'], 1000);
  EXPECT_EQ(renderer->state.names.letters[0][0], 1000);
  EXPECT_TRUE(glIsTexture(1000 + 'A'));
}

// A few frames of a single green glyph with its halo, with and without motion blur: the
// glyph's cell is lit green, a far corner stays black and no pass leaves a GL error. With
// motion blur and "render last frame" off the picture is the blur ring alone, so the glyph
// there comes only through the capture; with it on, the sharp frame is drawn over the ring
// and would hide a capture that drew nothing.
TEST_F(Renderer, DrawsAGlyphIntoItsCellOnEveryPath) {
  struct Case {
    const char* what;
    int motionBlur;
    uint8_t halo;
    uint8_t lastFrame;
  } cases[] = {{"plain", 0, 72, 1},
               {"no halo", 0, 0, 1},
               {"motion blur, the ring alone", 4, 192, 0},
               {"motion blur under the last frame", 4, 192, 1}};
  for (const Case& c : cases) {
    look.motionBlurDepth = c.motionBlur;
    look.halo = c.halo;
    look.renderLastFrame = c.lastFrame != 0;
    ASSERT_TRUE(init(window(false))) << c.what;
    uint8_t centre[3] = {}, corner[3] = {};
    for (int frame = 0; frame < 3; ++frame) {
      glClear(GL_COLOR_BUFFER_BIT);
      grid->clearAll();
      grid->pushLayer(10, 6, glyphNames()[0][7], 0.2f, 1.0f, 0.3f, 0);
      drawFrame();
      ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }
    // Cell (10, 6) spans x 160..176 and y 120..140 from the top; GL rows count upwards.
    uint8_t cell[16 * 20 * 3];
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(160, 240 - 140, 16, 20, GL_RGB, GL_UNSIGNED_BYTE, cell);
    glReadPixels(2, 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, corner);
    int lit = 0;
    for (int i = 0; i < 16 * 20; ++i) {
      if (cell[i * 3 + 1] > 60) ++lit;
      if (cell[i * 3 + 1] > centre[1]) {
        centre[0] = cell[i * 3];
        centre[1] = cell[i * 3 + 1];
        centre[2] = cell[i * 3 + 2];
      }
    }
    EXPECT_GT(lit, 10) << c.what;
    // A glyph's strokes, not a filled block (the motion-blur smear may fill its cell).
    if (c.motionBlur == 0) {
      EXPECT_LT(lit, 16 * 20) << c.what;
    }
    EXPECT_GT(centre[1], centre[0]) << c.what;
    EXPECT_EQ(corner[1], 0) << c.what;
  }
}

// A lone glyph's glow fades to black before the edges of the quads it is drawn on: along
// rows and columns through the glyph, the pixels within two of a halo or vertical-blur
// quad's edge are black or nearly. A glow image that is not dark at its border ends there in a
// straight step of tens of levels, and the haze of a screen of code shows the cells' boxes.
TEST_F(Renderer, GlowFadesToBlackBeforeItsQuadsEnd) {
  struct Case {
    const char* what;
    uint8_t halo;
    int verticalBlur;
    int kind;  // the quad whose edges are looked at
  } cases[] = {{"default halo", 72, 0, 2}, {"strong halo", 192, 0, 2}, {"vertical blur", 0, 8, 3}};
  const int glyphs[] = {0, 7, 23, 41, 54};
  for (const Case& c : cases) {
    look.halo = c.halo;
    look.verticalBlurLevel = c.verticalBlur;
    ASSERT_TRUE(init(window(false))) << c.what;
    // Cell (10, 6) has its top-left corner at (160, 120).
    const float* q = renderer->state.layout.quad(0, c.kind);
    const int left = 160 + int(q[0]), right = 160 + int(q[2] + 0.5f);
    const int top = 120 + int(q[1]), bottom = 120 + int(q[5] + 0.5f);
    ASSERT_GT(left, 2);
    ASSERT_LT(bottom, 238);
    for (int g : glyphs) {
      glClear(GL_COLOR_BUFFER_BIT);
      grid->clearAll();
      grid->pushLayer(10, 6, glyphNames()[0][g], 0.2f, 1.0f, 0.3f, 0);
      drawFrame();
      ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
      uint8_t line[320 * 3];
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      // Around each edge crossed (i = the pixel on the edge, step = outwards): the pixels on
      // it and beside it, and the steps between them. Further in, a strong halo climbs
      // steeply but smoothly.
      int brightest = 0, steepest = 0;
      auto across = [&](int i, int step) {
        for (int d = -2; d <= 2; ++d) {
          const int v = line[(i + d * step) * 3 + 1];
          brightest = std::max(brightest, v);
          if (d > -2) steepest = std::max(steepest, std::abs(v - int(line[(i + (d - 1) * step) * 3 + 1])));
        }
      };
      for (int y = 122; y < 140; y += 3) {  // rows, counted from the top
        glReadPixels(0, 240 - 1 - y, 320, 1, GL_RGB, GL_UNSIGNED_BYTE, line);
        across(left, -1);
        across(right, 1);
      }
      for (int x = 162; x < 176; x += 3) {  // columns; GL rows count upwards
        glReadPixels(x, 0, 1, 240, GL_RGB, GL_UNSIGNED_BYTE, line);
        across(240 - 1 - top, 1);
        across(240 - 1 - bottom, -1);
      }
      EXPECT_LE(brightest, 6) << c.what << ", glyph " << g;
      EXPECT_LE(steepest, 4) << c.what << ", glyph " << g;
    }
  }
}

// The renderer set up again on a new context (every test here makes its own) makes
// its own haze texture: the old context's name means nothing in the new one, and copying the
// haze into it failed with GL_INVALID_OPERATION and left the glow out.
TEST_F(Renderer, ASecondContextDrawsTheGlowToo) {
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      GLContext::destroy(hwnd, ctx);
      ctx = GLContext::create(hwnd, false, false);
      ASSERT_NE(ctx->rc(), nullptr);
      ctx->resize(320, 240);
    }
    ASSERT_TRUE(init(window(false))) << round;
    glClear(GL_COLOR_BUFFER_BIT);
    grid->clearAll();
    grid->pushLayer(10, 6, glyphNames()[0][7], 0.2f, 1.0f, 0.3f, 0);
    drawFrame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << round;
    // Two pixels left of the cell, half-way down it: only the halo reaches there.
    uint8_t halo[3] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(158, 240 - 1 - 130, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, halo);
    EXPECT_GT(halo[1], 0) << round;
  }
}

}  // namespace
