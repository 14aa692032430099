// The OpenGL renderer, portable: textures under their fixed names, the two static vertex
// buffer objects, the haze, the motion-blur ring and the frame composition, drawn from a
// RendererDesc and the look and zoom handed over every frame. Each platform makes the
// context, its extension table and its entry-point lookup, and swaps the buffers; nothing
// here knows which platform it runs on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/consolestart.h"
#include "render/glcheck.h"
#include "render/glhelper.h"
#include "render/render.h"

// Fixed texture names of the glyph sets after the first: monitors whose cells differ in
// size get glyph textures of their own (see GlyphSet), named from here on.
constexpr unsigned kExtraGlyphNames = 4096;
// Fixed texture names of the glyph sets' atlases, one per set, after the extra glyph names.
constexpr unsigned kAtlasNames = kExtraGlyphNames + kMaxMonitors * (texname::kLastGlyph + 1);
// Ring textures are at most this wide; more frames than the slider allows would only be a
// damaged setting asking for unbounded texture memory.
constexpr int kMaxBlurSide = 256;
constexpr int kMaxBlurDepth = 63;

// One set of glyph textures (names 1..275) fitted to the cells of the monitors that draw
// it. Monitors whose cells differ in size get sets of their own: one set fitted to the
// smallest cells stretched the glyphs of a larger monitor beside a TV or a laptop panel
// into a blur. The first set has the fixed names themselves; the others have names of
// their own from kExtraGlyphNames on, fixed too, so no texture name is looked up per quad.
struct GlyphSet {
  int firstMonitor = 0;  // whose quads the set is fitted to
  // Textures the normal pass only ever draws at their size or larger: fitted to their
  // quads, or smaller than them. There the minification filter and anisotropy cannot
  // change the picture, and sampling without them spares a software rasteriser the
  // per-pixel level-of-detail and anisotropic work. The motion-blur capture, which draws
  // them much smaller, keeps the textures' own mipmapped filtering. (The haze glyphs are
  // judged by their full-size quads; the haze is summed at a quarter of the resolution,
  // up to 1.6 times smaller at 1080p, where linear sampling of their soft shapes is the
  // haze the look has always had. The sums sample them with this same choice.)
  bool drawnMagnified[texname::kLastGlyph + 1] = {};
  // The set's atlas: the images drawn magnified, in one texture (kAtlasNames + set) of
  // atlasWidth x atlasHeight, and where each is. None (0 x 0) when they did not fit in
  // the largest texture the driver takes: every glyph is then drawn from its own texture.
  GlyphAtlasMap atlas;
  int atlasWidth = 0, atlasHeight = 0;
  // The atlas's alpha, kept for the frame composed on the processor.
  std::vector<uint8_t> atlasTexels;
};

// A power-of-two texture of texW x texH holding a w x h picture, made on the first frame of a
// context that needs it.
struct SmallPicture {
  unsigned texture = 0;
  int texW = 0, texH = 0, w = 0, h = 0;
};

// The renderer of one window's context. Made by the program (or a test) and handed to
// every call; it holds no GL objects of another context.
struct GlRenderer {
  RenderState state;
  GlCheck check;
  bool ready = false;
  // From the description: the look of set-up, the monitors it draws and their grids.
  RenderLook look;
  const ExtensionTable* extensions = nullptr;
  GlProcLookup procLookup = nullptr;
  KpRect monitorRects[kMaxMonitors] = {};
  KpRect virtualScreen = {};
  Buffer* const* grids = nullptr;
  // Buffer-object and sampler entry points (null when the driver lacks them).
  GlProc bindBuffer = nullptr, bufferData = nullptr, deleteBuffers = nullptr,
         bindSampler = nullptr;
  unsigned magnifySampler = 0;
  GlyphSet glyphSets[kMaxMonitors];
  int glyphSetCount = 0;
  // The largest atlas side set-up may use, below the driver's own limit; 0 = the driver's.
  // Tests set it to see the per-texture drawing that a driver too small for an atlas gets.
  int atlasSideLimit = 0;
  int glyphSetOf[kMaxMonitors] = {};  // per monitor
  // The textures of the two pictures drawn a quarter of the resolution each way and laid
  // over the frame: the haze summed on the processor, and the motion blur's ring frames
  // added up. Made on the first frame that needs them.
  SmallPicture haze, composite;
  // The frame composed on the processor and copied to the window (see picture.h), chosen
  // at set-up for a rasteriser that runs on the processor: its texture, and the framebuffer
  // it is copied from; without framebuffer blits (framebuffer 0) it is drawn as one quad.
  bool composeOnProcessor = false;
  // Where set-up is asked to compose: 0 by the driver (or the test switch), 1 GL, 2 the
  // processor. Tests set it to hold one way against the other.
  int composeAsked = 0;
  SmallPicture picture;
  unsigned pictureFramebuffer = 0;
  // Set by the platform after set-up (see adoptHelper); the helper's own framebuffer
  // (framebuffers are not shared between contexts), the texture and size it was made for,
  // whether it is complete, and whether the helper made this frame's copies.
  GlHelper helper;
  unsigned helperFramebuffer = 0, helperFramebufferTexture = 0;
  int helperFramebufferW = 0, helperFramebufferH = 0;
  bool helperFramebufferComplete = false, helperCopied = false;
  GlProc genFramebuffers = nullptr, bindFramebuffer = nullptr, framebufferTexture2D = nullptr,
         checkFramebufferStatus = nullptr, blitFramebuffer = nullptr;
  // The scale of the picture being drawn: 1 for the frame, smaller while the motion-blur
  // capture draws the whole frame into its small corner, where monitors' scissor boxes
  // shrink with it.
  float scissorScaleX = 1.0f, scissorScaleY = 1.0f;
  float maxAnisotropy = 1.0f;
  int blurSide = kMaxBlurSide;
  unsigned blurTextures[kMaxBlurDepth] = {};
  int blurCount = 0;
  int ringPosition = 0;
  uint32_t coordQuads = 0;
  // Room for one glyph image resampled to its quads, kept between uploads.
  uint8_t* fitted = nullptr;
  size_t fittedBytes = 0;
  bool letterLoaded[texname::kLetterFonts][texname::kLetterCodes] = {};
  ConsoleStartState console = {};

  GlRenderer() = default;
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
};

// Builds the textures, tables, buffer objects and batch lists with the window's rendering
// context current. False when the renderer cannot run (no extension table or context, no
// vertex buffer objects).
bool initRenderer(GlRenderer& r, const RendererDesc& desc);
// Draws one frame into the back buffer of width x height pixels with the look and the
// incoming text's camera zoom (0 = none) of this frame; the caller swaps.
void renderFrame(GlRenderer& r, const RenderLook& look, float zoom, int advance, int width,
                 int height);
// Whether the platform's helper thread (see GlHelper) would take work off the window thread:
// the frame is composed on the processor and copied to the window by a framebuffer blit.
bool helperWanted(const GlRenderer& r);
// Hands the composed picture's copies to the helper, with the window's context current,
// once a probe shows that what the helper draws reaches the window's back buffer (the
// probe leaves the back buffer cleared). False, and the helper unused, otherwise.
bool adoptHelper(GlRenderer& r, const GlHelper& helper);
// The GL texture monitor m draws glyph `name` (1..275) from: monitors with cells of another
// size have glyph textures of their own. Other names are their own textures.
unsigned glyphTextureOf(const GlRenderer& r, int monitor, int name);
// Clips drawing to monitor m's rectangle (GL counts scissor rows from the bottom).
void scissorToMonitor(const GlRenderer& r, int m);
// Sets the filtering of the bound texture from the look's texture filter and anisotropy.
void applyTextureFilter(const GlRenderer& r);
// One unit per pixel of a w x h viewport, origin top-left, y down, no depth test.
void setPixelProjection(int w, int h);
// One textured quad in the current colour: four (s, t) and four (x, y) in drawing order.
void drawTexturedQuad(const float tc[8], const float v[8]);

// The console start's and the crash's error flashes, drawn over the frame on every monitor
// in its own pixel coordinates and clipped to its rectangle (consolestart_gl.cpp,
// crashoverlay_gl.cpp).
void drawConsoleStart(GlRenderer& r, const float accent[3]);
void drawCrashOverlay(GlRenderer& r, const float accent[3]);
