// OpenGL half of the renderer: textures under their fixed names, the two static vertex
// buffer objects, the motion-blur ring and the frame composition.
//
// [SECTION] State and GL entry points
// [SECTION] Textures
// [SECTION] InitRenderer and its steps
// [SECTION] Drawing helpers
// [SECTION] renderFrame and its passes
//
// GL state the frame relies on, set once by InitRenderer and restored by every pass that
// changes it: additive blending (source alpha, one), 2D texturing on, depth test off,
// vertex and texture-coordinate arrays enabled, texture coordinates from buffer object 2,
// vertices from buffer object 1, identity model-view.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/abitmap.h"
#include "render/buffer.h"
#include "render/glcheck_win32.h"
#include "render/glext_win32.h"
#include "render/render.h"
#include "render/texfit.h"
#include "resources/resource.h"
#include "settings/config.h"
#include "sys/fatal.h"
#include "sys/sys.h"

#ifndef GL_ARRAY_BUFFER_ARB
#define GL_ARRAY_BUFFER_ARB 0x8892
#endif
#ifndef GL_STREAM_DRAW_ARB
#define GL_STREAM_DRAW_ARB 0x88E0
#endif
#ifndef GL_STATIC_DRAW_ARB
#define GL_STATIC_DRAW_ARB 0x88E4
#endif
#ifndef GL_GENERATE_MIPMAP_SGIS
#define GL_GENERATE_MIPMAP_SGIS 0x8191
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_COMPRESSED_RGB_ARB
#define GL_COMPRESSED_RGB_ARB 0x84ED
#endif

// ---------------------------------------------------------------------------------------
// [SECTION] State and GL entry points
namespace {

using BindBufferFn = void(APIENTRY*)(GLenum target, GLuint buffer);
using BufferDataFn = void(APIENTRY*)(GLenum target, ptrdiff_t size, const void* data, GLenum usage);

// Fixed buffer object names.
constexpr GLuint kQuadBuffer = 1;
constexpr GLuint kCoordBuffer = 2;
constexpr GLuint kBatchVertexBuffer = 3;
constexpr GLuint kBatchColourBuffer = 4;
constexpr GLuint kScratchBuffer = 5;

// Ring textures are at most this wide; more frames than the slider allows would only be a
// damaged setting asking for unbounded texture memory.
constexpr int kMaxBlurSide = 256;
constexpr int kMaxBlurDepth = 63;

BindBufferFn bindBuffer = nullptr;
BufferDataFn bufferData = nullptr;
using DeleteBuffersFn = void(APIENTRY*)(GLsizei n, const GLuint* buffers);
DeleteBuffersFn deleteBuffers = nullptr;

// Sampler objects, where the driver has them: the glyph batches of the normal pass are drawn
// through one that never samples mipmaps (see GlyphSet::drawnMagnified).
using GenSamplersFn = void(APIENTRY*)(GLsizei n, GLuint* samplers);
using BindSamplerFn = void(APIENTRY*)(GLuint unit, GLuint sampler);
using SamplerParameteriFn = void(APIENTRY*)(GLuint sampler, GLenum pname, GLint param);
using SamplerParameterfFn = void(APIENTRY*)(GLuint sampler, GLenum pname, GLfloat param);
BindSamplerFn bindSampler = nullptr;
GLuint magnifySampler = 0;
// One set of glyph textures (names 1..275) fitted to the cells of the monitors that draw
// it. Monitors whose cells differ in size get sets of their own: one set fitted to the
// smallest cells stretched the glyphs of a larger monitor beside a TV or a laptop panel
// into a blur. The first set has the fixed names themselves; the others have names of
// their own from kExtraGlyphNames on, fixed too, so no texture name is looked up per quad.
constexpr GLuint kExtraGlyphNames = 4096;
struct GlyphSet {
  int firstMonitor = 0;  // whose quads the set is fitted to
  // Textures the normal pass only ever draws at their size or larger: fitted to their
  // quads, or smaller than them. There the minification filter and anisotropy cannot
  // change the picture, and sampling without them spares a software rasteriser the
  // per-pixel level-of-detail and anisotropic work. The motion-blur capture, which draws
  // them much smaller, keeps the textures' own mipmapped filtering. (The haze glyphs are
  // judged by their full-size quads; the frame draws them at a quarter of the resolution,
  // up to 1.6 times smaller at 1080p, where linear sampling of their soft shapes is the
  // haze the look has always had.)
  bool drawnMagnified[texname::kLastGlyph + 1];
};
GlyphSet glyphSets[kMaxMonitors];
int glyphSetCount = 0;
int glyphSetOf[kMaxMonitors];  // per monitor

// The GL name of glyph texture `name` in set k.
GLuint setTexture(int k, int name) {
  return k == 0 ? GLuint(name) : kExtraGlyphNames + GLuint(k - 1) * (texname::kLastGlyph + 1) + GLuint(name);
}

// The haze glyphs are uploaded at twice their size and fade out over the outer 30 % of
// each side.
constexpr int kHazeTexelsPerTexel = 2;
constexpr float kHazeFade = 0.3f;

// The texture the haze is copied into; made on the first frame of a context.
GLuint hazeTexture = 0;
int hazeTexW = 0, hazeTexH = 0;  // power-of-two texture holding the hazeW x hazeH picture
int hazeW = 0, hazeH = 0;

// The scale of the picture being drawn: 1 for the frame, smaller while the motion-blur
// capture draws the whole frame into its small corner, where monitors' scissor boxes shrink
// with it.
float scissorScaleX = 1.0f, scissorScaleY = 1.0f;

bool ready = false;
// What InitRenderer was given: the monitors it draws (RenderMonitorCount of them) and
// their grids.
KpRect monitorRects[kMaxMonitors];
KpRect virtualScreen = {};
Buffer* const* grids = nullptr;
float maxAnisotropy = 1.0f;
int blurSide = kMaxBlurSide;
GLuint blurTextures[kMaxBlurDepth];
int blurCount = 0;
int ringPosition = 0;
uint32_t coordQuads = 0;

template <typename T>
T clampValue(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Settings read at set-up, kept inside the ranges the setup window can produce so that a
// damaged registry value costs a plain picture, not a hang or a GL error.
int blurLevelSetting() { return clampValue<int>(Config.char_blur_level, 0, 8); }
float englowSetting() {
  const float e = Config.char_englow;
  return std::isfinite(e) ? clampValue(e, 0.0f, 8.0f) : 1.0f;
}
int blurDepthSetting() { return clampValue<int>(Config.motion_blur_depth, 0, kMaxBlurDepth); }
float charSizeSetting() {
  const float c = Config.char_size;
  return std::isfinite(c) ? clampValue(c, 0.1f, 4.0f) : 0.97f;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Textures
// Glyph upload: alpha only (the shape), mipmapped and filtered as the texture filter says,
// clamped at the edges. Every glyph texture keeps that filtering, also those the frame
// only magnifies: the motion-blur capture draws them about seven times smaller at 1080p.
// The frame itself skips the mipmaps of those through the sampler (GlyphSet::drawnMagnified).
void uploadGlyphPixels(GLuint name, const void* pixels, int w, int h) {
  static const uint8_t kEmpty[4 * 4 * 4] = {};
  // A missing image would leave an incomplete texture, which GL draws as a solid block;
  // an empty shape draws nothing instead.
  if (!pixels || w <= 0 || h <= 0) {
    pixels = kEmpty;
    w = h = 4;
  }
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  applyTextureFilter();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (Extensions->isAvailable(glext::SGIS_generate_mipmap)) {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  } else {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_ALPHA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
}

void uploadGlyph(GLuint name, const aBitmap& image) {
  uploadGlyphPixels(name, image.pixels(), image.width(), image.height());
}

// The quad of one kind that the monitors of a glyph set draw on, in pixels.
struct QuadSize {
  float w = 0, h = 0;
};
QuadSize quadOf(int kind, int monitor) {
  const float* q = QuadTable[monitor + kMaxMonitors * kind];
  return {q[2] - q[0], q[5] - q[1]};
}

// A glyph texture resampled to the quads it is drawn on (never larger than the image), so
// it is drawn about texel for pixel: sharper than mipmapped minification and far cheaper.
void uploadFittedGlyph(GLuint name, const aBitmap& image, QuadSize quad, bool& drawnMagnified) {
  const int w = image.width(), h = image.height();
  const int fw = FittedTextureSide(w, quad.w), fh = FittedTextureSide(h, quad.h);
  if (!image.pixels() || w <= 0 || h <= 0 || (fw == w && fh == h)) {
    uploadGlyph(name, image);
  } else {
    static uint8_t* fitted = nullptr;
    static size_t fittedBytes = 0;
    const size_t bytes = size_t(fw) * size_t(fh) * 4;
    if (bytes > fittedBytes) {
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(fitted, bytes));
      if (!grown) {  // no room to fit: the image as it is still draws the same glyph
        uploadGlyph(name, image);
        drawnMagnified = false;
        return;
      }
      fitted = grown;
      fittedBytes = bytes;
    }
    ResampleRgbaByArea(image.pixels(), w, h, fitted, fw, fh);
    uploadGlyphPixels(name, fitted, fw, fh);
  }
  drawnMagnified = image.pixels() && float(fw) <= quad.w && float(fh) <= quad.h;
}

// A small blurred glyph for the halo and vertical-blur haze: twice its size, so the fade
// at its border spans a few texels, and transparent at the border, so the haze of a cell
// fades out before its quad ends instead of showing the quad's edge.
void uploadHazeGlyph(GLuint name, const aBitmap& image, float blurQuadMin, bool& drawnMagnified) {
  const int w = image.width() * kHazeTexelsPerTexel, h = image.height() * kHazeTexelsPerTexel;
  static uint8_t faded[64 * 64 * 4];
  if (!image.pixels() || w < 1 || h < 1 || w > 64 || h > 64) {
    uploadGlyph(name, image);
    drawnMagnified = false;
    return;
  }
  FadedHazeImage(image.pixels(), image.width(), image.height(), faded, w, h, kHazeFade);
  uploadGlyphPixels(name, faded, w, h);
  drawnMagnified = float(w) <= blurQuadMin && float(h) <= blurQuadMin;
}

// The smallest side, in pixels, of the halo quads of a monitor. The small blurred glyphs
// are only drawn on halo and vertical-blur quads (kind 3 is never smaller than kind 2);
// where those are larger than the images they are only magnified.
float blurQuadMin(int monitor) {
  const QuadSize halo = quadOf(2, monitor);
  return std::min(halo.w, halo.h);
}

// Sorts the monitors into glyph sets by the quads they draw glyphs on.
void groupMonitorsBySize(int blurLevel) {
  GlyphFitKey keys[kMaxMonitors];
  int firstOf[kMaxMonitors];
  for (int m = 0; m < RenderMonitorCount; ++m)
    keys[m] = GlyphFitKeyOf(QuadTable[m + kMaxMonitors * (blurLevel > 0 ? 1 : 0)],
                            QuadTable[m + kMaxMonitors * 1], QuadTable[m + kMaxMonitors * 2]);
  glyphSetCount = GroupGlyphFits(keys, RenderMonitorCount, glyphSetOf, firstOf);
  // No monitor at all (a damaged description): one set fitted to nothing, the images as
  // they are.
  if (glyphSetCount == 0) {
    glyphSetCount = 1;
    firstOf[0] = -1;
  }
  for (int k = 0; k < glyphSetCount; ++k) glyphSets[k].firstMonitor = firstOf[k];
}

// Every glyph set from one decoding of each image. Plain glyphs are drawn on plain quads
// (padded ones when the characters are blurred); the eraser, rotator and glow glyphs
// always on padded ones; the small blurred set only on halo and vertical-blur quads.
void loadGlyphSets(bool lowDetail) {
  aBitmap image;
  const int level = blurLevelSetting();
  groupMonitorsBySize(level);
  QuadSize plainQuad[kMaxMonitors], paddedQuad[kMaxMonitors];
  float hazeQuad[kMaxMonitors];
  for (int k = 0; k < glyphSetCount; ++k) {
    const int m = glyphSets[k].firstMonitor;
    plainQuad[k] = m < 0 ? QuadSize() : quadOf(level > 0 ? 1 : 0, m);
    paddedQuad[k] = m < 0 ? QuadSize() : quadOf(1, m);
    hazeQuad[k] = m < 0 ? 0.0f : blurQuadMin(m);
  }
  const float englow = englowSetting();
  const int base = lowDetail ? IDB_GLYPHS_LOW : IDB_GLYPHS;
  for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
    image.loadResource(base + g);
    if (level > 0) {
      // Room for the blur to spread: the padded quads (kind 1) are drawn larger to match.
      image.pad(image.width() / 2, image.height() / 2, image.width() / 2, image.height() / 2, 0);
      image.boxBlur(level);
    }
    if (englow != 1.0f) image.scaleChannels(englow);
    const int name = texname::kSet1 + g;
    for (int k = 0; k < glyphSetCount; ++k)
      uploadFittedGlyph(setTexture(k, name), image, plainQuad[k], glyphSets[k].drawnMagnified[name]);
  }
  for (int s = 1; s <= 3; ++s) {
    for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
      image.loadResource(base + IDB_GLYPH_SET_STRIDE * s + g);
      if (level > 0) image.boxBlur(level);
      if (englow != 1.0f) image.scaleChannels(englow);
      const int name = texname::glyph(s, g);
      for (int k = 0; k < glyphSetCount; ++k)
        uploadFittedGlyph(setTexture(k, name), image, paddedQuad[k], glyphSets[k].drawnMagnified[name]);
    }
  }
  for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
    image.loadResource(IDB_GLYPHS_LOW + IDB_GLYPH_SET_STRIDE + g);
    image.boxBlur(level / 8 + 1);
    const int name = texname::kSet5 + g;
    for (int k = 0; k < glyphSetCount; ++k)
      uploadHazeGlyph(setTexture(k, name), image, hazeQuad[k], glyphSets[k].drawnMagnified[name]);
  }
  image.loadResource(IDB_SPRITE_GLOW);
  uploadGlyph(texname::kSprite1, image);
  image.loadResource(IDB_SPRITE_LINE);
  uploadGlyph(texname::kSprite2, image);
  image.release();
}

bool letterLoaded[2][256];

void loadLetters() {
  aBitmap image;
  for (int code = 1; code < 256; ++code) {
    letterLoaded[0][code] = image.loadResource(IDB_FONT1 + code) == ABM_OK;
    if (letterLoaded[0][code]) uploadGlyph(GLuint(texname::kFont1 + code), image);
  }
  for (int code = 0; code < 256; ++code) {
    letterLoaded[1][code] = image.loadResource(IDB_FONT2 + code) == ABM_OK;
    if (letterLoaded[1][code]) uploadGlyph(GLuint(texname::kFont2 + code), image);
  }
  image.release();
  BuildNameTables([](int font, int code) { return letterLoaded[font][code]; });
}

void createBlurTextures() {
  blurCount = 0;
  ringPosition = 0;
  const int n = blurDepthSetting();
  if (n <= 0) return;
  uint8_t* zero = static_cast<uint8_t*>(std::calloc(size_t(blurSide) * size_t(blurSide), 1));
  if (!zero) {
    const DWORD code = GetLastError();
    sys::fatal(sys::FatalSite::kMotionBlurTextures, int(code));
  }
  const bool compressed = LocalConfig.compressed_blur_textures == 1 &&
                          Extensions->isAvailable(glext::ARB_texture_compression);
  glGenTextures(n, blurTextures);
  for (int i = 0; i < n; ++i) {
    glBindTexture(GL_TEXTURE_2D, blurTextures[i]);
    glLoadIdentity();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, compressed ? GL_COMPRESSED_RGB_ARB : GL_R3_G3_B2, blurSide,
                 blurSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, zero);
  }
  std::free(zero);
  blurCount = n;
}

// The sampler of the normal pass's glyph batches: the texture filter's magnification
// filter for both directions, no anisotropy, clamped at the edges. None without driver
// support; the textures' own filtering then applies (the same picture, more work).
void createMagnifySampler() {
  bindSampler = nullptr;
  magnifySampler = 0;
  const char* ext = Extensions ? Extensions->extensions() : nullptr;
  if (!ext || !hasExtension(ext, "GL_ARB_sampler_objects")) return;
  auto gen = reinterpret_cast<GenSamplersFn>(wglGetProcAddress("glGenSamplers"));
  auto bind = reinterpret_cast<BindSamplerFn>(wglGetProcAddress("glBindSampler"));
  auto parami = reinterpret_cast<SamplerParameteriFn>(wglGetProcAddress("glSamplerParameteri"));
  auto paramf = reinterpret_cast<SamplerParameterfFn>(wglGetProcAddress("glSamplerParameterf"));
  if (!gen || !bind || !parami || !paramf) return;
  GLuint sampler = 0;
  gen(1, &sampler);
  if (!sampler) return;
  const GLint filter = clampValue<int>(LocalConfig.texture_filter, 0, 3) >= 2 ? GL_LINEAR : GL_NEAREST;
  parami(sampler, GL_TEXTURE_MAG_FILTER, filter);
  parami(sampler, GL_TEXTURE_MIN_FILTER, filter);
  // To the edge texel: through a sampler object, GL_CLAMP drew whole glyph quads as solid
  // blocks on Mesa 22.3's llvmpipe.
  parami(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  parami(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (Extensions->isAvailable(glext::EXT_texture_filter_anisotropic))
    paramf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  bindSampler = bind;
  magnifySampler = sampler;
}

}  // namespace

void applyTextureFilter() {
  static const GLint kFilters[4][2] = {
      {GL_NEAREST, GL_NEAREST},
      {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
      {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
      {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
  };
  const int f = clampValue<int>(LocalConfig.texture_filter, 0, 3);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, kFilters[f][0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kFilters[f][1]);
  if (LocalConfig.anisotropic && Extensions &&
      Extensions->isAvailable(glext::EXT_texture_filter_anisotropic))
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
}

// ---------------------------------------------------------------------------------------
// [SECTION] InitRenderer and its steps
namespace {

// The monitors and grids of the description, kept for the frames.
void takeMonitors(const RendererDesc& desc) {
  RenderMonitorCount = RenderMonitors(desc, monitorRects, virtualScreen);
  grids = desc.grids;
}

// The GL entry points the renderer needs; false without a current context or without
// vertex buffer objects.
bool bindEntryPoints() {
  if (!glGetString(GL_EXTENSIONS)) return false;  // no current context
  if (!Extensions) {
    Extensions = new ExtensionTable();
    loadExtensionsFromContext(*Extensions);
  }
  if (!Extensions->isAvailable(glext::ARB_vertex_buffer_object)) return false;
  glcheck::pass("context");  // whatever the window's set-up left behind
  bindBuffer = Extensions->call<BindBufferFn>(glext::kSlotBindBuffer);
  bufferData = Extensions->call<BufferDataFn>(glext::kSlotBufferData);
  deleteBuffers = Extensions->call<DeleteBuffersFn>(glext::kSlotDeleteBuffers);
  return true;
}

void setFixedState() {
  glLoadIdentity();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glClearAccum(0, 0, 0, 0);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  glNormal3f(0, 0, 1);
}

void readLimits() {
  if (Extensions->isAvailable(glext::EXT_texture_filter_anisotropic))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  blurSide = maxSize > 0 && maxSize < kMaxBlurSide ? maxSize : kMaxBlurSide;
}

// Each monitor's cell geometry and its four quads in the quad table.
void buildQuadTable() {
  const float charSize = charSizeSetting();
  const int vblur = clampValue<int>(Config.vertical_blur_level, 0, 15);
  for (int m = 0; m < RenderMonitorCount; ++m) {
    const Buffer* grid = grids[m];
    const int columns = grid ? grid->columns : Config.columns;
    const int rows = grid ? grid->rows : Config.rows;
    Monitor[m] = ComputeMonitorGeometry(monitorRects[m], virtualScreen, columns, rows);
    float quads[kQuadKinds][8];
    ComputeCellQuads(Monitor[m].cellWidth, Monitor[m].cellHeight, charSize, vblur, quads);
    for (int k = 0; k < kQuadKinds; ++k)
      std::memcpy(QuadTable[m + kMaxMonitors * k], quads[k], sizeof quads[k]);
  }
}

void loadTextures(bool lowDetail) {
  loadGlyphSets(lowDetail);
  createMagnifySampler();
  {
    aBitmap blank(16, 16);
    blank.toTexture(texname::kBlank);
    blank.release();
  }
  glcheck::pass("glyphs");
  loadLetters();
  glcheck::pass("letters");
  createBlurTextures();
  glcheck::pass("blur-textures");
}

// Buffer object 1 holds the quad table, 2 the texture coordinates every quad shares; false
// when the coordinates could not be allocated.
bool uploadStaticBuffers() {
  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
  bufferData(GL_ARRAY_BUFFER_ARB, sizeof QuadTable, QuadTable, GL_STATIC_DRAW_ARB);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);

  coordQuads = CoordinateQuadCapacity(RenderMonitorCount, grids);
  const size_t bytes = size_t(coordQuads) * 8 * sizeof(float);
  float* coords = static_cast<float*>(std::malloc(bytes));
  if (!coords) return false;
  static const float kCorners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  for (uint32_t q = 0; q < coordQuads; ++q) std::memcpy(coords + q * 8, kCorners, sizeof kCorners);
  bindBuffer(GL_ARRAY_BUFFER_ARB, kCoordBuffer);
  bufferData(GL_ARRAY_BUFFER_ARB, ptrdiff_t(bytes), coords, GL_STATIC_DRAW_ARB);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  std::free(coords);

  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  return true;
}

// A software rasteriser builds each frame's triangles in memory it frees again once they
// are drawn. Under Wine that memory comes from glibc, which hands freed heap beyond its trim
// threshold back to the system; every frame then faults the same megabytes in again, half
// the window thread's time. glibc raises the threshold to twice the size of the largest
// large block freed (up to 32 MB), so one buffer object made and deleted here keeps the
// heap for the rest of the run. Elsewhere it is a short-lived buffer and nothing more.
void keepDriverHeap() {
  constexpr ptrdiff_t kBytes = ptrdiff_t(24) << 20;
  bindBuffer(GL_ARRAY_BUFFER_ARB, kScratchBuffer);
  bufferData(GL_ARRAY_BUFFER_ARB, kBytes, nullptr, GL_STREAM_DRAW_ARB);
  const GLuint name = kScratchBuffer;
  deleteBuffers(1, &name);
  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
}

void reportReady(bool lowDetail) {
  if (!glcheck::on()) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "renderer ready monitors=%d low=%d blur_textures=%d side=%d coord_quads=%u "
                "cell=%.2fx%.2f glyph_sets=%d",
                RenderMonitorCount, int(lowDetail), blurCount, blurSide, coordQuads,
                RenderMonitorCount ? Monitor[0].cellWidth : 0.0f,
                RenderMonitorCount ? Monitor[0].cellHeight : 0.0f, glyphSetCount);
  glcheck::line(text);
}

}  // namespace

bool InitRenderer(const RendererDesc& input) {
  glcheck::init();
  glcheck::pass("outside:before-renderer");  // errors the window's own set-up left behind
  ready = false;
  // A texture of an earlier context means nothing in this one.
  hazeTexture = 0;
  hazeW = hazeH = 0;
  const RendererDesc desc = RendererDefaults(input);
  takeMonitors(desc);
  ReserveBatches(RenderMonitorCount);
  if (!bindEntryPoints()) return false;
  setFixedState();
  readLimits();
  buildQuadTable();
  loadTextures(desc.lowDetail);
  if (!uploadStaticBuffers()) return false;
  keepDriverHeap();
  if (Config.console_start && RenderCalls.initConsoleStart) RenderCalls.initConsoleStart();
  glcheck::pass("init");
  reportReady(desc.lowDetail);
  ready = true;
  return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Drawing helpers
namespace {

void setPixelProjection(int w, int h) {
  glLoadIdentity();
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, 1, -1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
}

// The projection of monitor m's layers: plain, or zoomed where the incoming text shows.
void applyMonitorZoom(int m, int w, int h) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, 1, -1);
  double p[4];
  if (MonitorZoomProjection(RenderZoom, m, w, h, p)) {
    glLoadIdentity();
    glOrtho(p[0], p[1], p[2], p[3], 1, -1);
  }
  glMatrixMode(GL_MODELVIEW);
}

// Replaces the projection with the zoomed one when the incoming text asks for a zoom.
void applyZoom(int w, int h) {
  double p[4];
  if (!ZoomProjection(RenderZoom, w, h, p)) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(p[0], p[1], p[2], p[3], 1, -1);
  glMatrixMode(GL_MODELVIEW);
}

// Blending is additive: a black layer adds nothing and is not drawn.
bool isBlack(const Layer& l) { return (l.red | l.green | l.blue) == 0; }

void drawLayer(int m, int x, int y, const Layer& l) {
  glLoadIdentity();
  glTranslatef(Monitor[m].originX + float(x) * Monitor[m].cellWidth,
               Monitor[m].originY + float(y) * Monitor[m].cellHeight, 0.0f);
  glBindTexture(GL_TEXTURE_2D, l.name);
  glColor4ub(l.red, l.green, l.blue, 255);
  glDrawArrays(GL_QUADS, (m + kMaxMonitors * (l.kind & 3)) * 4, 4);
}

// The layers that are not batched: letters and sprites.
void drawUnbatched(int m) {
  const Buffer* grid = grids[m];
  if (!grid) return;
  ForEachLayer(*grid, [m](int x, int y, const Layer& l) {
    if (l.name > texname::kLastGlyph && !isBlack(l)) drawLayer(m, x, y, l);
  });
  glLoadIdentity();
}

// Motion-blur capture: the window thread batches and draws everything itself.
void drawAllLayersHere(int m) {
  const Buffer* grid = grids[m];
  if (!grid) return;
  ForEachLayer(*grid, [m](int x, int y, const Layer& l) {
    if (texname::isGlyph(l.name))
      appendLayer(m, x, y, l.name, l.kind, l.red, l.green, l.blue);
    else if (l.name != 0 && !isBlack(l))
      drawLayer(m, x, y, l);
  });
  glLoadIdentity();
}

// One draw call per texture; a batch larger than the coordinate buffer is drawn in parts so
// no draw reads coordinates past its end.
// `magnify`: the normal pass, where textures the monitor's glyph set draws magnified go
// through the sampler that skips mipmaps and anisotropy. Only the textures first..last are
// drawn, from the monitor's own glyph set.
void drawBatches(int m, bool magnify, int first = 1, int last = texname::kLastGlyph) {
  glLoadIdentity();
  glEnableClientState(GL_COLOR_ARRAY);
  GLuint sampler = 0;
  const int set = glyphSetOf[m];
  const GlyphSet& glyphs = glyphSets[set];
  for (int name = first; name <= last; ++name) {
    const Batch& b = Batches[m][name];
    if (b.quads == 0) continue;
    const GLuint wanted = magnify && glyphs.drawnMagnified[name] ? magnifySampler : 0;
    if (wanted != sampler && bindSampler) {
      bindSampler(0, wanted);
      sampler = wanted;
    }
    glBindTexture(GL_TEXTURE_2D, setTexture(set, name));
    bindBuffer(GL_ARRAY_BUFFER_ARB, kBatchVertexBuffer);
    bufferData(GL_ARRAY_BUFFER_ARB, ptrdiff_t(b.quads) * 8 * sizeof(float), b.vertices,
               GL_STREAM_DRAW_ARB);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    bindBuffer(GL_ARRAY_BUFFER_ARB, kBatchColourBuffer);
    bufferData(GL_ARRAY_BUFFER_ARB, ptrdiff_t(b.quads) * 4 * sizeof(uint32_t), b.colours,
               GL_STREAM_DRAW_ARB);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    ForEachDrawChunk(b.quads, coordQuads, [](uint32_t first, uint32_t n) {
      if (first > 0) {
        bindBuffer(GL_ARRAY_BUFFER_ARB, kBatchVertexBuffer);
        glVertexPointer(2, GL_FLOAT, 0, reinterpret_cast<const void*>(size_t(first) * 32));
        bindBuffer(GL_ARRAY_BUFFER_ARB, kBatchColourBuffer);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void*>(size_t(first) * 16));
      }
      glDrawArrays(GL_QUADS, 0, GLsizei(n * 4));
    });
  }
  if (sampler) bindSampler(0, 0);
  glDisableClientState(GL_COLOR_ARRAY);
  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
}

void copyBatchOptions() {
  Options.halo = Config.halo;
  Options.verticalBlurLevel = clampValue<int>(Config.vertical_blur_level, 0, 15);
  Options.sharperHalo = Config.sharper_halo != 0;
  Options.sharperVerticalBlur = Config.sharper_vertical_blur != 0;
}

void crashOverlay() {
  if (RenderCalls.drawCrashOverlay) RenderCalls.drawCrashOverlay();
}

}  // namespace

unsigned GlyphTextureOf(int monitor, int name) {
  if (monitor < 0 || monitor >= RenderMonitorCount || !texname::isGlyph(name)) return GLuint(name);
  return setTexture(glyphSetOf[monitor], name);
}

void ScissorToMonitor(int m) {
  int box[4];
  MonitorScissorBox(monitorRects[m], virtualScreen, scissorScaleX, scissorScaleY, box);
  glScissor(box[0], box[1], box[2], box[3]);
}

// ---------------------------------------------------------------------------------------
// [SECTION] renderFrame and its passes
namespace {

// ---- the haze at a quarter of the resolution ----
// The small blurred glyphs (set 5) carry only the halo and vertical-blur haze: 8 x 8 texel
// shapes spread over quads of about 40 x 65 pixels at 1080p, four fifths of the fragments
// of a frame. Drawn at a quarter of the resolution each way into the corner of the back
// buffer, copied into a texture and laid over the frame with linear filtering, they give
// the same haze for a sixteenth of the fragments.
constexpr int kHazeScale = 4;

int nextPowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < (1 << 16)) p <<= 1;
  return p;
}

// The texture for a w x h window; false when it cannot be had (the haze is then drawn at
// full resolution).
bool prepareHazeTexture(int w, int h) {
  const int hw = (w + kHazeScale - 1) / kHazeScale, hh = (h + kHazeScale - 1) / kHazeScale;
  if (hazeTexture && hw == hazeW && hh == hazeH) return true;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int tw = nextPowerOfTwo(hw), th = nextPowerOfTwo(hh);
  if (tw > maxSize || th > maxSize) return false;
  if (!hazeTexture) glGenTextures(1, &hazeTexture);
  if (!hazeTexture) return false;
  glBindTexture(GL_TEXTURE_2D, hazeTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Four bytes in the window's own order: the copy from the back buffer and the sampling
  // over it take the rasteriser's plainest paths.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
  hazeW = hw;
  hazeH = hh;
  hazeTexW = tw;
  hazeTexH = th;
  return true;
}

// Draws every monitor's set-5 batches small into the bottom-left corner, copies them into
// the haze texture and clears the corner again. Each monitor keeps to its own rectangle,
// scaled (a haze pixel on a boundary between monitors may hold both monitors' haze).
void drawHazeSmall(int monitors, int w, int h) {
  glViewport(0, 0, hazeW, hazeH);
  for (int m = 0; m < monitors; ++m) {
    const KpRect& r = monitorRects[m];
    const int x0 = int(Monitor[m].originX) / kHazeScale;
    const int y0 = (virtualScreen.bottom - r.bottom) / kHazeScale;
    const int x1 = (int(Monitor[m].originX) + Monitor[m].width + kHazeScale - 1) / kHazeScale;
    const int y1 = (virtualScreen.bottom - r.bottom + Monitor[m].height + kHazeScale - 1) / kHazeScale;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    applyMonitorZoom(m, w, h);
    drawBatches(m, true, texname::kSet5, texname::kLastGlyph);
  }
  glBindTexture(GL_TEXTURE_2D, hazeTexture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, hazeW, hazeH);
  glScissor(0, 0, hazeW, hazeH);
  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(0, 0, w, h);
}

bool anyHaze(int monitors) {
  for (int m = 0; m < monitors; ++m)
    for (int t = texname::kSet5; t <= texname::kLastGlyph; ++t)
      if (Batches[m][t].quads) return true;
  return false;
}

// Lays the haze texture over each monitor; the scissor keeps the filtered haze inside the
// monitors. It goes onto the cleared back buffer before anything else is drawn, so it is
// copied rather than blended: the same sum once the code is added on top, without reading
// two million pixels back.
void drawHazeOver(int monitors, int w, int h) {
  const float s = float(hazeW) / float(hazeTexW), t = float(hazeH) / float(hazeTexH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, 1, -1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The small picture covers hazeW * kHazeScale pixels, a little more than w when w is not a
  // multiple of the scale; the viewport mapped the whole window onto hazeW x hazeH.
  glBindTexture(GL_TEXTURE_2D, hazeTexture);
  glColor4f(1, 1, 1, 1);
  glDisable(GL_BLEND);
  for (int m = 0; m < monitors; ++m) {
    ScissorToMonitor(m);
    glBegin(GL_QUADS);
    glTexCoord2f(0, t); glVertex2f(0, 0);
    glTexCoord2f(s, t); glVertex2f(float(w), 0);
    glTexCoord2f(s, 0); glVertex2f(float(w), float(h));
    glTexCoord2f(0, 0); glVertex2f(0, float(h));
    glEnd();
  }
  glEnable(GL_BLEND);
}


// The whole frame, shrunk into the bottom-left corner of the back buffer, copied into the
// ring texture at `ring`; the back buffer is cleared afterwards.
void captureFrame(int w, int h, int ring) {
  glLoadIdentity();
  glViewport(0, 0, blurSide, blurSide);
  for (int m = 0; m < RenderMonitorCount; ++m) {
    applyMonitorZoom(m, w, h);
    drawAllLayersHere(m);
  }
  for (int m = 0; m < RenderMonitorCount; ++m) {
    applyMonitorZoom(m, w, h);
    drawBatches(m, false);
  }
  ClearBatches(RenderMonitorCount);
  // The overlay keeps to each monitor's part of the small picture.
  scissorScaleX = float(blurSide) / float(w);
  scissorScaleY = float(blurSide) / float(h);
  crashOverlay();
  scissorScaleX = scissorScaleY = 1.0f;
  glBindTexture(GL_TEXTURE_2D, blurTextures[ring]);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, blurSide, blurSide);
  glClear(GL_COLOR_BUFFER_BIT);
  setPixelProjection(w, h);
  glcheck::pass("capture");
}

// The last n captures over the virtual screen, weighted so they sum to one, oldest first.
void compositeRing(int n, int ring) {
  const float W = float(virtualScreen.right - virtualScreen.left);
  const float H = float(virtualScreen.bottom - virtualScreen.top);
  const bool radial = Config.radial_blur != 0;
  const float diffuse = Config.radial_diffuse;
  for (int i = 0; i < n; ++i) {
    const float wgt = MotionBlurWeight(i, n);
    if (wgt <= 0.0f) continue;  // the oldest frame has weight 0: a full-screen quad of nothing
    float tc[8];
    MotionBlurTexCoords(i, n, radial, diffuse, tc);
    glColor3f(wgt, wgt, wgt);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, blurTextures[(ring + i + 1) % n]);
    glBegin(GL_QUADS);
    glTexCoord2f(tc[0], tc[1]); glVertex2f(0, 0);
    glTexCoord2f(tc[2], tc[3]); glVertex2f(W, 0);
    glTexCoord2f(tc[4], tc[5]); glVertex2f(W, H);
    glTexCoord2f(tc[6], tc[7]); glVertex2f(0, H);
    glEnd();
  }
  glcheck::pass("composite");
}

// Motion blur over n ring frames; returns whether the frame is drawn normally on top.
bool motionBlurPass(int w, int h, int n) {
  const int ring = ringPosition % n;
  captureFrame(w, h, ring);
  compositeRing(n, ring);
  ringPosition = (ring + 1) % n;
  return Config.render_last_frame != 0;
}

// The frame itself: the work items batch the glyphs while this thread draws the letters and
// sprites, then every monitor's batches, each scissored to its monitor. `hazeMaySkip`: the
// back buffer holds nothing yet (no motion-blur composite), so the haze may be drawn small
// in its corner and laid over the monitors first, before the letters and sprites.
void normalPass(int w, int h, bool hazeMaySkip) {
  const int monitors = RenderMonitorCount;
  bool smallHaze = hazeMaySkip && prepareHazeTexture(w, h);
  const bool batchedFirst = smallHaze;
  if (!QueueBatchWork(monitors, grids)) sys::terminate(int(GetLastError()));
  glEnable(GL_SCISSOR_TEST);
  if (batchedFirst) {
    WaitBatchWork();
    // Without halo and vertical blur there is no haze, and laying an empty haze over the
    // screen would cost a full-screen pass.
    smallHaze = anyHaze(monitors);
    if (smallHaze) {
      drawHazeSmall(monitors, w, h);
      glcheck::pass("haze");
      drawHazeOver(monitors, w, h);
      applyZoom(w, h);
      glcheck::pass("haze-over");
    }
  }
  for (int m = 0; m < monitors; ++m) {
    ScissorToMonitor(m);
    applyMonitorZoom(m, w, h);
    drawUnbatched(m);
  }
  glcheck::pass("unbatched");
  if (!batchedFirst) WaitBatchWork();
  glcheck::batchCounts(monitors);
  for (int m = 0; m < monitors; ++m) {
    ScissorToMonitor(m);
    applyMonitorZoom(m, w, h);
    drawBatches(m, true, 1, smallHaze ? texname::kSet5 - 1 : texname::kLastGlyph);
  }
  glcheck::pass("code");
  glDisable(GL_SCISSOR_TEST);
  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  crashOverlay();
  glcheck::pass("normal");
}

}  // namespace

void renderFrame(int advance, int w, int h) {
  if (!ready) return;
  if (w <= 0 || h <= 0) return;  // minimised: nothing to draw into
  glcheck::pass("outside:before-frame");  // errors made outside the renderer since the last frame
  glcheck::frameStart();
  copyBatchOptions();

  const bool console = Config.console_start != 0;
  const bool consoleOnly = console && AdvanceConsoleClock(advance);
  if (consoleOnly) {
    setPixelProjection(w, h);
    applyZoom(w, h);
  } else {
    const int n = blurCount < blurDepthSetting() ? blurCount : blurDepthSetting();
    const bool drawNormally = n > 0 ? motionBlurPass(w, h, n) : true;
    setPixelProjection(w, h);
    applyZoom(w, h);
    if (drawNormally) normalPass(w, h, n == 0);
  }

  if (console && RenderCalls.drawConsoleStart) {
    RenderCalls.drawConsoleStart();
    glcheck::pass("console");
  }
  glFlush();
  ClearBatches(RenderMonitorCount);
  glcheck::shot(w, h);
  glcheck::frameDone(w, h);
}
