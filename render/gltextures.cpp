// The GL renderer's textures: the glyph sets fitted to each monitor's cells, the haze
// glyphs, the letters, the sprites, the motion-blur ring and the sampler of the normal pass.
#include "render/glinternal.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "render/abitmap.h"
#include "render/glcheck.h"
#include "render/texfit.h"
#include "resources/resource.h"
#include "sys/fatal.h"

namespace glr {
namespace {

// The haze glyphs are uploaded at twice their size and fade out over the outer 30 % of
// each side; larger images than this are uploaded as they are.
constexpr int kHazeTexelsPerTexel = 2;
constexpr float kHazeFade = 0.3f;
constexpr int kMaxHazeImageSide = 64;

// The first glyph textures of the letter fonts: font 1 has no image for code 0 (the blank).
constexpr int kFirstLetterCode[texname::kLetterFonts] = {1, 0};

// Glyph upload: alpha only (the shape), mipmapped and filtered as the texture filter says,
// clamped at the edges. Every glyph texture keeps that filtering, also those the frame
// only magnifies: the motion-blur capture draws them about seven times smaller at 1080p.
// The frame itself skips the mipmaps of those through the sampler (GlyphSet::drawnMagnified).
void uploadGlyphPixels(const GlRenderer& r, GLuint name, const void* pixels, int w, int h) {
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
  applyTextureFilter(r);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (hasExtension(r, glext::SGIS_generate_mipmap)) {
    glTexParameteri(GL_TEXTURE_2D, kGenerateMipmap, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  } else {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_ALPHA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
}

void uploadGlyph(const GlRenderer& r, GLuint name, const aBitmap& image) {
  uploadGlyphPixels(r, name, image.pixels(), image.width(), image.height());
}

// The quad of one kind that the monitors of a glyph set draw on, in pixels.
struct QuadSize {
  float w = 0, h = 0;
};
QuadSize quadOf(const GlRenderer& r, int kind, int monitor) {
  const float* q = r.state.layout.quad(monitor, kind);
  return {q[2] - q[0], q[5] - q[1]};
}

// The alpha of the glyph images of one glyph set that the frame draws magnified, kept from
// their upload until the set's atlas is packed.
struct AtlasImages {
  std::vector<uint8_t> alpha[texname::kLastGlyph + 1];
  int w[texname::kLastGlyph + 1] = {}, h[texname::kLastGlyph + 1] = {};

  void keep(int name, const uint8_t* rgba, int width, int height) {
    std::vector<uint8_t>& a = alpha[name];
    a.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < a.size(); ++i) a[i] = rgba[i * 4 + 3];
    w[name] = width;
    h[name] = height;
  }
};

// A glyph texture resampled to the quads it is drawn on (never larger than the image), so
// it is drawn about texel for pixel: sharper than mipmapped minification and far cheaper.
// What the frame draws magnified is kept for the atlas too.
void uploadFittedGlyph(GlRenderer& r, int name, int set, const aBitmap& image, QuadSize quad,
                       AtlasImages& atlas) {
  bool& drawnMagnified = r.glyphSets[set].drawnMagnified[name];
  const GLuint texture = setTexture(set, name);
  const int w = image.width(), h = image.height();
  const int fw = FittedTextureSide(w, quad.w), fh = FittedTextureSide(h, quad.h);
  drawnMagnified = image.pixels() && float(fw) <= quad.w && float(fh) <= quad.h;
  if (!image.pixels() || w <= 0 || h <= 0 || (fw == w && fh == h)) {
    uploadGlyph(r, texture, image);
    if (drawnMagnified) atlas.keep(name, image.pixels(), w, h);
  } else {
    const size_t bytes = size_t(fw) * size_t(fh) * 4;
    if (bytes > r.fittedBytes) {
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(r.fitted, bytes));
      if (!grown) {  // no room to fit: the image as it is still draws the same glyph
        uploadGlyph(r, texture, image);
        drawnMagnified = false;
        return;
      }
      r.fitted = grown;
      r.fittedBytes = bytes;
    }
    ResampleRgbaByArea(image.pixels(), w, h, r.fitted, fw, fh);
    uploadGlyphPixels(r, texture, r.fitted, fw, fh);
    if (drawnMagnified) atlas.keep(name, r.fitted, fw, fh);
  }
}

// A small blurred glyph for the halo and vertical-blur haze: twice its size, so the fade
// at its border spans a few texels, and transparent at the border, so the haze of a cell
// fades out before its quad ends instead of showing the quad's edge.
// `cpu`, when given, receives the same image for the haze the frame sums on the processor.
void uploadHazeGlyph(GlRenderer& r, int name, int set, const aBitmap& image, float blurQuadMin,
                     AtlasImages& atlas, HazeImage* cpu) {
  bool& drawnMagnified = r.glyphSets[set].drawnMagnified[name];
  const GLuint texture = setTexture(set, name);
  const int w = image.width() * kHazeTexelsPerTexel, h = image.height() * kHazeTexelsPerTexel;
  uint8_t faded[kMaxHazeImageSide * kMaxHazeImageSide * 4];
  if (!image.pixels() || w < 1 || h < 1 || w > kMaxHazeImageSide || h > kMaxHazeImageSide) {
    uploadGlyph(r, texture, image);
    if (cpu) buildHazeImage(*cpu, image.pixels(), image.width(), image.height());
    drawnMagnified = false;
    return;
  }
  FadedHazeImage(image.pixels(), image.width(), image.height(), faded, w, h, kHazeFade);
  uploadGlyphPixels(r, texture, faded, w, h);
  if (cpu) buildHazeImage(*cpu, faded, w, h);
  drawnMagnified = float(w) <= blurQuadMin && float(h) <= blurQuadMin;
  if (drawnMagnified) atlas.keep(name, faded, w, h);
}

// The smallest side, in pixels, of the halo quads of a monitor. The small blurred glyphs
// are only drawn on halo and vertical-blur quads (kind 3 is never smaller than kind 2);
// where those are larger than the images they are only magnified.
float blurQuadMin(const GlRenderer& r, int monitor) {
  const QuadSize halo = quadOf(r, kQuadHalo, monitor);
  return std::min(halo.w, halo.h);
}

// The quad kind plain glyphs are drawn on: padded ones when the characters are blurred.
int plainKindOf(int blurLevel) { return blurLevel > 0 ? kQuadPadded : kQuadPlain; }

// Sorts the monitors into glyph sets by the quads they draw glyphs on.
void groupMonitorsBySize(GlRenderer& r, int blurLevel) {
  GlyphFitKey keys[kMaxMonitors];
  int firstOf[kMaxMonitors];
  const RenderLayout& layout = r.state.layout;
  for (int m = 0; m < layout.monitorCount; ++m)
    keys[m] = GlyphFitKeyOf(layout.quad(m, plainKindOf(blurLevel)), layout.quad(m, kQuadPadded),
                            layout.quad(m, kQuadHalo));
  r.glyphSetCount = GroupGlyphFits(keys, layout.monitorCount, r.glyphSetOf, firstOf);
  // No monitor at all (a damaged description): one set fitted to nothing, the images as
  // they are.
  if (r.glyphSetCount == 0) {
    r.glyphSetCount = 1;
    firstOf[0] = -1;
  }
  for (int k = 0; k < r.glyphSetCount; ++k) r.glyphSets[k].firstMonitor = firstOf[k];
}

// The quads each glyph set's textures are fitted to.
struct SetQuads {
  QuadSize plain[kMaxMonitors], padded[kMaxMonitors];
  float haze[kMaxMonitors];
};

SetQuads setQuadsOf(const GlRenderer& r, int level) {
  SetQuads q;
  for (int k = 0; k < r.glyphSetCount; ++k) {
    const int m = r.glyphSets[k].firstMonitor;
    q.plain[k] = m < 0 ? QuadSize() : quadOf(r, plainKindOf(level), m);
    q.padded[k] = m < 0 ? QuadSize() : quadOf(r, kQuadPadded, m);
    q.haze[k] = m < 0 ? 0.0f : blurQuadMin(r, m);
  }
  return q;
}

// Every glyph set from one decoding of each image. Plain glyphs are drawn on plain quads
// (padded ones when the characters are blurred); the eraser, rotator and glow glyphs
// always on padded ones; the small blurred set only on halo and vertical-blur quads.
void loadGlyphSets(GlRenderer& r, bool lowDetail, std::vector<AtlasImages>& atlases) {
  aBitmap image;
  const int level = blurLevelOf(r.look);
  groupMonitorsBySize(r, level);
  const SetQuads quads = setQuadsOf(r, level);
  atlases.resize(size_t(r.glyphSetCount));
  const float englow = englowOf(r.look);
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
    for (int k = 0; k < r.glyphSetCount; ++k)
      uploadFittedGlyph(r, name, k, image, quads.plain[k], atlases[size_t(k)]);
  }
  for (int s = 1; s <= 3; ++s) {
    for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
      image.loadResource(base + IDB_GLYPH_SET_STRIDE * s + g);
      if (level > 0) image.boxBlur(level);
      if (englow != 1.0f) image.scaleChannels(englow);
      const int name = texname::glyph(s, g);
      for (int k = 0; k < r.glyphSetCount; ++k)
        uploadFittedGlyph(r, name, k, image, quads.padded[k], atlases[size_t(k)]);
    }
  }
  for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
    image.loadResource(IDB_GLYPHS_LOW + IDB_GLYPH_SET_STRIDE + g);
    image.boxBlur(level / 8 + 1);
    const int name = texname::kSet5 + g;
    for (int k = 0; k < r.glyphSetCount; ++k)
      uploadHazeGlyph(r, name, k, image, quads.haze[k], atlases[size_t(k)],
                      k == 0 ? &r.state.haze.images[g] : nullptr);
  }
  image.loadResource(IDB_SPRITE_GLOW);
  uploadGlyph(r, texname::kSprite1, image);
  image.loadResource(IDB_SPRITE_LINE);
  uploadGlyph(r, texname::kSprite2, image);
  image.release();
}

// Packs one glyph set's kept images into its atlas texture and notes where each is; false
// (and no atlas) when they do not fit in a texture of at most maxSide.
bool buildAtlas(GlRenderer& r, int k, const AtlasImages& images, int maxSide) {
  GlyphSet& set = r.glyphSets[k];
  AtlasSlot slots[texname::kLastGlyph + 1];
  int count = 0;
  for (int name = 1; name <= texname::kLastGlyph; ++name) {
    slots[name].w = images.w[name];
    slots[name].h = images.h[name];
    count += images.w[name] > 0;
  }
  int width = 0, height = 0;
  if (count == 0 || !packAtlas(slots, texname::kLastGlyph + 1, maxSide, width, height)) return false;
  std::vector<uint8_t> texels(size_t(width) * size_t(height), 0);
  for (int name = 1; name <= texname::kLastGlyph; ++name) {
    const AtlasSlot& slot = slots[name];
    if (slot.x < 0) continue;
    const uint8_t* alpha = images.alpha[name].data();
    blitAtlasImage(texels.data(), width, alpha, slot.w, slot.h, slot.x, slot.y);
    set.atlas.entries[name] = atlasEntryOf(drawnBox(alpha, slot.w, slot.h), slot.w, slot.h, slot.x,
                                           slot.y, width, height);
  }
  glBindTexture(GL_TEXTURE_2D, atlasTexture(k));
  // Only ever magnified (the entries are drawn at their size or larger): no mipmaps, the
  // texture filter's magnification both ways, and the edges of the atlas itself clamped.
  const GLint filter = textureFilterOf(r.look) >= 2 ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClampToEdge);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClampToEdge);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
  // A driver short of memory leaves the texture without its image, and an incomplete
  // texture would draw every glyph as a solid block: the glyphs' own textures then serve.
  GLint uploaded = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &uploaded);
  if (uploaded != width) {
    set.atlas = GlyphAtlasMap();
    return false;
  }
  set.atlasWidth = width;
  set.atlasHeight = height;
  set.atlasTexels = std::move(texels);
  return true;
}

// Every glyph set's atlas, and each monitor pointed at its set's; a set whose images do not
// fit keeps drawing from the glyph textures.
void buildAtlases(GlRenderer& r, const std::vector<AtlasImages>& atlases) {
  GLint driverMax = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driverMax);
  const int maxSide = r.atlasSideLimit > 0 ? std::min<int>(r.atlasSideLimit, driverMax) : driverMax;
  for (int k = 0; k < r.glyphSetCount; ++k) {
    GlyphSet& set = r.glyphSets[k];
    set.atlas = GlyphAtlasMap();
    set.atlasWidth = set.atlasHeight = 0;
    set.atlasTexels.clear();
    buildAtlas(r, k, atlases[size_t(k)], maxSide);
  }
  for (int m = 0; m < kMaxMonitors; ++m) {
    const bool drawn = m < r.state.layout.monitorCount && r.glyphSets[r.glyphSetOf[m]].atlasWidth > 0;
    r.state.atlasOf[m] = drawn ? &r.glyphSets[r.glyphSetOf[m]].atlas : nullptr;
  }
}

void loadLetters(GlRenderer& r) {
  aBitmap image;
  const int firstImage[texname::kLetterFonts] = {IDB_FONT1, IDB_FONT2};
  for (int font = 0; font < texname::kLetterFonts; ++font)
    for (int code = kFirstLetterCode[font]; code < texname::kLetterCodes; ++code) {
      r.letterLoaded[font][code] = image.loadResource(firstImage[font] + code) == ABM_OK;
      if (r.letterLoaded[font][code]) uploadGlyph(r, GLuint(texname::letter(font, code)), image);
    }
  image.release();
  buildNameTables(r.state.names, [&r](int font, int code) { return r.letterLoaded[font][code]; });
}

void createBlurTextures(GlRenderer& r) {
  r.blurCount = 0;
  r.ringPosition = 0;
  const int n = blurDepthOf(r.look);
  if (n <= 0) return;
  const int side = r.blurSide;
  uint8_t* zero = static_cast<uint8_t*>(std::calloc(size_t(side) * size_t(side), 1));
  if (!zero) sys::fatal(sys::FatalSite::kMotionBlurTextures);
  const bool compressed = r.look.compressedBlurTextures &&
                          hasExtension(r, glext::ARB_texture_compression);
  GLuint names[kMaxBlurDepth];
  glGenTextures(n, names);
  for (int i = 0; i < n; ++i) {
    r.blurTextures[i] = names[i];
    glBindTexture(GL_TEXTURE_2D, names[i]);
    glLoadIdentity();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, compressed ? kCompressedRgb : GL_R3_G3_B2, side, side, 0,
                 GL_ALPHA, GL_UNSIGNED_BYTE, zero);
  }
  std::free(zero);
  r.blurCount = n;
}

// The sampler of the normal pass's glyph batches: the texture filter's magnification
// filter for both directions, no anisotropy, clamped at the edges. None without driver
// support; the textures' own filtering then applies (the same picture, more work).
void createMagnifySampler(GlRenderer& r) {
  r.bindSampler = nullptr;
  r.magnifySampler = 0;
  const char* ext = r.extensions ? r.extensions->extensions() : nullptr;
  if (!ext || !::hasExtension(ext, "GL_ARB_sampler_objects") || !r.procLookup) return;
  auto gen = reinterpret_cast<GenSamplersFn>(r.procLookup("glGenSamplers"));
  const GlProc bind = r.procLookup("glBindSampler");
  auto parami = reinterpret_cast<SamplerParameteriFn>(r.procLookup("glSamplerParameteri"));
  auto paramf = reinterpret_cast<SamplerParameterfFn>(r.procLookup("glSamplerParameterf"));
  if (!gen || !bind || !parami || !paramf) return;
  GLuint sampler = 0;
  gen(1, &sampler);
  if (!sampler) return;
  const GLint filter = textureFilterOf(r.look) >= 2 ? GL_LINEAR : GL_NEAREST;
  parami(sampler, GL_TEXTURE_MAG_FILTER, filter);
  parami(sampler, GL_TEXTURE_MIN_FILTER, filter);
  // To the edge texel: through a sampler object, GL_CLAMP drew whole glyph quads as solid
  // blocks on Mesa 22.3's llvmpipe.
  parami(sampler, GL_TEXTURE_WRAP_S, kClampToEdge);
  parami(sampler, GL_TEXTURE_WRAP_T, kClampToEdge);
  if (hasExtension(r, glext::EXT_texture_filter_anisotropic))
    paramf(sampler, kTextureMaxAnisotropy, 1.0f);
  r.bindSampler = bind;
  r.magnifySampler = sampler;
}

}  // namespace

// Every texture of the renderer: the glyph sets, the blank, the letters and the ring.
void loadTextures(GlRenderer& r, bool lowDetail) {
  {
    std::vector<AtlasImages> atlases;
    loadGlyphSets(r, lowDetail, atlases);
    buildAtlases(r, atlases);
  }
  createMagnifySampler(r);
  {
    constexpr int kBlankSide = 16;
    aBitmap blank(kBlankSide, kBlankSide);
    blank.toTexture(texname::kBlank);
    blank.release();
  }
  glcheck::pass(r.check, "glyphs");
  loadLetters(r);
  glcheck::pass(r.check, "letters");
  createBlurTextures(r);
  glcheck::pass(r.check, "blur-textures");
}

}  // namespace glr

using namespace glr;

void applyTextureFilter(const GlRenderer& r) {
  static constexpr GLint kFilters[kTextureFilters][2] = {
      {GL_NEAREST, GL_NEAREST},
      {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
      {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
      {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
  };
  const int f = textureFilterOf(r.look);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, kFilters[f][0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kFilters[f][1]);
  if (r.look.anisotropic && hasExtension(r, glext::EXT_texture_filter_anisotropic))
    glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, r.maxAnisotropy);
}
