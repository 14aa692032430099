// What the GL renderer's three files share (glrender.cpp set-up, gltextures.cpp textures,
// glframe.cpp the frame): the GL names the program fixes, the entry-point calls through
// the renderer and the look's values kept in range. Only those files include it.
#pragma once
#include <GL/gl.h>

#include <cmath>
#include <cstddef>

#include "render/glrender.h"

namespace glr {

// GL values of extensions and later versions, which GL/gl.h does not have everywhere.
constexpr GLenum kArrayBuffer = 0x8892;            // GL_ARRAY_BUFFER_ARB
constexpr GLenum kStreamDraw = 0x88E0;             // GL_STREAM_DRAW_ARB
constexpr GLenum kStaticDraw = 0x88E4;             // GL_STATIC_DRAW_ARB
constexpr GLenum kGenerateMipmap = 0x8191;         // GL_GENERATE_MIPMAP_SGIS
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;   // GL_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;  // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLint kClampToEdge = 0x812F;             // GL_CLAMP_TO_EDGE
constexpr GLint kCompressedRgb = 0x84ED;           // GL_COMPRESSED_RGB_ARB
constexpr GLenum kBgra = 0x80E1;                   // GL_BGRA_EXT


using BindBufferFn = void(APIENTRY*)(GLenum target, GLuint buffer);
using BufferDataFn = void(APIENTRY*)(GLenum target, ptrdiff_t size, const void* data, GLenum usage);
using DeleteBuffersFn = void(APIENTRY*)(GLsizei n, const GLuint* buffers);
// Sampler objects, where the driver has them: the glyph batches of the normal pass are drawn
// through one that never samples mipmaps (see GlyphSet::drawnMagnified).
using GenSamplersFn = void(APIENTRY*)(GLsizei n, GLuint* samplers);
using BindSamplerFn = void(APIENTRY*)(GLuint unit, GLuint sampler);
using SamplerParameteriFn = void(APIENTRY*)(GLuint sampler, GLenum pname, GLint param);
using SamplerParameterfFn = void(APIENTRY*)(GLuint sampler, GLenum pname, GLfloat param);

// Fixed buffer object names.
constexpr GLuint kQuadBuffer = 1;
constexpr GLuint kCoordBuffer = 2;
constexpr GLuint kBatchVertexBuffer = 3;
constexpr GLuint kBatchColourBuffer = 4;
constexpr GLuint kScratchBuffer = 5;
constexpr GLuint kAtlasCoordBuffer = 6;  // the atlas batches' texture coordinates

inline void bindBuffer(const GlRenderer& r, GLenum target, GLuint name) {
  reinterpret_cast<BindBufferFn>(r.bindBuffer)(target, name);
}
inline void bufferData(const GlRenderer& r, GLenum target, ptrdiff_t size, const void* data, GLenum usage) {
  reinterpret_cast<BufferDataFn>(r.bufferData)(target, size, data, usage);
}
inline void bindSampler(const GlRenderer& r, GLuint unit, GLuint sampler) {
  reinterpret_cast<BindSamplerFn>(r.bindSampler)(unit, sampler);
}

inline bool hasExtension(const GlRenderer& r, unsigned index) {
  return r.extensions && r.extensions->isAvailable(index);
}

// The GL name of glyph texture `name` in set k.
inline GLuint setTexture(int k, int name) {
  return k == 0 ? GLuint(name) : kExtraGlyphNames + GLuint(k - 1) * (texname::kLastGlyph + 1) + GLuint(name);
}

// The GL name of glyph set k's atlas.
inline GLuint atlasTexture(int k) { return kAtlasNames + GLuint(k); }

template <typename T>
inline T clampValue(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// The look's values, kept inside the ranges the setup window can produce so that a
// damaged settings record costs a plain picture, not a hang or a GL error.
constexpr int kMaxCharBlurLevel = 8;
constexpr float kMaxEnglow = 8.0f;
constexpr float kMinCharSize = 0.1f, kMaxCharSize = 4.0f, kPlainCharSize = 0.97f;
constexpr int kTextureFilters = 4;  // nearest .. trilinear

inline int blurLevelOf(const RenderLook& look) { return clampValue<int>(look.charBlurLevel, 0, kMaxCharBlurLevel); }
inline float englowOf(const RenderLook& look) {
  const float e = look.charEnglow;
  return std::isfinite(e) ? clampValue(e, 0.0f, kMaxEnglow) : 1.0f;
}
inline int blurDepthOf(const RenderLook& look) { return clampValue<int>(look.motionBlurDepth, 0, kMaxBlurDepth); }
inline float charSizeOf(const RenderLook& look) {
  const float c = look.charSize;
  return std::isfinite(c) ? clampValue(c, kMinCharSize, kMaxCharSize) : kPlainCharSize;
}
inline int textureFilterOf(const RenderLook& look) {
  return clampValue<int>(look.textureFilter, 0, kTextureFilters - 1);
}

// The steps the set-up takes from the other files.
void loadTextures(GlRenderer& r, bool lowDetail);

}  // namespace glr
