// The GL renderer's set-up: the description taken over, the entry points, the fixed GL
// state, the quad table, the textures (gltextures.cpp) and the static buffer objects. The
// frame is drawn by glframe.cpp.
//
// GL state the frame relies on, set once by initRenderer and restored by every pass that
// changes it: additive blending (source alpha, one), 2D texturing on, depth test off,
// vertex and texture-coordinate arrays enabled, texture coordinates from buffer object 2,
// vertices from buffer object 1, identity model-view.
#include "render/glinternal.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/buffer.h"
#include "render/glcheck.h"
#include "render/render.h"
#include "sys/testlog.h"

// ---------------------------------------------------------------------------------------
// [SECTION] initRenderer and its steps
namespace glr {
namespace {

// The monitors and grids of the description, kept for the frames.
void takeDescription(GlRenderer& r, const RendererDesc& desc) {
  r.state.layout.monitorCount = renderMonitors(desc, r.monitorRects, r.virtualScreen);
  r.grids = desc.grids;
  r.look = desc.look;
  r.extensions = desc.extensions;
  r.procLookup = desc.procLookup;
}

// The GL entry points the renderer needs; false without a current context, without the
// context's extension table or without vertex buffer objects.
bool bindEntryPoints(GlRenderer& r) {
  if (!glGetString(GL_EXTENSIONS)) return false;  // no current context
  if (!r.extensions || !r.extensions->isAvailable(glext::ARB_vertex_buffer_object)) return false;
  glcheck::pass(r.check, "context");  // whatever the window's set-up left behind
  r.bindBuffer = r.extensions->slot(glext::kSlotBindBuffer);
  r.bufferData = r.extensions->slot(glext::kSlotBufferData);
  r.deleteBuffers = r.extensions->slot(glext::kSlotDeleteBuffers);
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

void readLimits(GlRenderer& r) {
  if (hasExtension(r, glext::EXT_texture_filter_anisotropic))
    glGetFloatv(kMaxTextureMaxAnisotropy, &r.maxAnisotropy);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  r.blurSide = maxSize > 0 && maxSize < kMaxBlurSide ? maxSize : kMaxBlurSide;
}

// Each monitor's cell geometry and its four quads in the quad table.
void buildQuadTable(GlRenderer& r) {
  const float charSize = charSizeOf(r.look);
  const int vblur = batchOptionsOf(r.look).verticalBlurLevel;
  RenderLayout& layout = r.state.layout;
  for (int m = 0; m < layout.monitorCount; ++m) {
    const Buffer* grid = r.grids[m];
    const int columns = grid ? grid->columns : r.look.columns;
    const int rows = grid ? grid->rows : r.look.rows;
    MonitorGeometry& g = layout.monitors[m];
    g = computeMonitorGeometry(r.monitorRects[m], r.virtualScreen, columns, rows);
    float quads[kQuadKinds][8];
    computeCellQuads(g.cellWidth, g.cellHeight, charSize, vblur, quads);
    for (int k = 0; k < kQuadKinds; ++k) std::memcpy(layout.quad(m, k), quads[k], sizeof quads[k]);
  }
}

// Buffer object 1 holds the quad table, 2 the texture coordinates every quad shares; false
// when the coordinates could not be allocated.
bool uploadStaticBuffers(GlRenderer& r) {
  const RenderLayout& layout = r.state.layout;
  bindBuffer(r, kArrayBuffer, kQuadBuffer);
  bufferData(r, kArrayBuffer, sizeof layout.quadTable, layout.quadTable, kStaticDraw);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);

  r.coordQuads = coordinateQuadCapacity(layout.monitorCount, r.grids);
  const size_t bytes = size_t(r.coordQuads) * 8 * sizeof(float);
  float* coords = static_cast<float*>(std::malloc(bytes));
  if (!coords) return false;
  static constexpr float kCorners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  for (uint32_t q = 0; q < r.coordQuads; ++q) std::memcpy(coords + q * 8, kCorners, sizeof kCorners);
  bindBuffer(r, kArrayBuffer, kCoordBuffer);
  bufferData(r, kArrayBuffer, ptrdiff_t(bytes), coords, kStaticDraw);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  std::free(coords);

  bindBuffer(r, kArrayBuffer, kQuadBuffer);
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
void keepDriverHeap(const GlRenderer& r) {
  constexpr ptrdiff_t kBytes = ptrdiff_t(24) << 20;
  bindBuffer(r, kArrayBuffer, kScratchBuffer);
  bufferData(r, kArrayBuffer, kBytes, nullptr, kStreamDraw);
  const GLuint name = kScratchBuffer;
  reinterpret_cast<DeleteBuffersFn>(r.deleteBuffers)(1, &name);
  bindBuffer(r, kArrayBuffer, kQuadBuffer);
}

// Where the frame is composed: on the processor for a rasteriser that runs there (unless a
// test asks otherwise), with the framebuffer entry points that copy the picture to the
// window where the driver has them (GL 3.0, ARB_framebuffer_object, or EXT_framebuffer_object
// with EXT_framebuffer_blit).
void chooseComposition(GlRenderer& r) {
  const int asked = r.composeAsked ? r.composeAsked : testlog::switches().compose;
  r.composeOnProcessor =
      asked == 2 || (asked == 0 && softwareRasteriser(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
  r.genFramebuffers = r.bindFramebuffer = r.framebufferTexture2D = r.checkFramebufferStatus =
      r.blitFramebuffer = nullptr;
  if (!r.composeOnProcessor || !r.procLookup) return;
  const char* ext = r.extensions ? r.extensions->extensions() : nullptr;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const bool core = version && version[0] >= '3' && version[0] <= '9' && version[1] == '.';
  const bool arb = ext && ::hasExtension(ext, "GL_ARB_framebuffer_object");
  const bool extBlit = ext && ::hasExtension(ext, "GL_EXT_framebuffer_object") &&
                       ::hasExtension(ext, "GL_EXT_framebuffer_blit");
  if (!core && !arb && !extBlit) return;
  const char* suffix = core || arb ? "" : "EXT";
  auto lookup = [&r, suffix](const char* name) {
    char full[64];
    std::snprintf(full, sizeof full, "%s%s", name, suffix);
    const GlProc p = r.procLookup(full);
    return glext::usableAddress(p) ? p : nullptr;
  };
  const GlProc gen = lookup("glGenFramebuffers"), bind = lookup("glBindFramebuffer"),
               attach = lookup("glFramebufferTexture2D"), status = lookup("glCheckFramebufferStatus"),
               blit = lookup("glBlitFramebuffer");
  if (!gen || !bind || !attach || !status || !blit) return;
  r.genFramebuffers = gen;
  r.bindFramebuffer = bind;
  r.framebufferTexture2D = attach;
  r.checkFramebufferStatus = status;
  r.blitFramebuffer = blit;
}

void reportReady(GlRenderer& r, bool lowDetail) {
  if (!glcheck::on(r.check)) return;
  const RenderLayout& layout = r.state.layout;
  char text[240];
  std::snprintf(text, sizeof text,
                "renderer ready monitors=%d low=%d blur_textures=%d side=%d coord_quads=%u "
                "cell=%.2fx%.2f glyph_sets=%d atlas=%dx%d compose=%s",
                layout.monitorCount, int(lowDetail), r.blurCount, r.blurSide, r.coordQuads,
                layout.monitorCount ? layout.monitors[0].cellWidth : 0.0f,
                layout.monitorCount ? layout.monitors[0].cellHeight : 0.0f, r.glyphSetCount,
                r.glyphSets[0].atlasWidth, r.glyphSets[0].atlasHeight,
                !r.composeOnProcessor ? "gl" : r.blitFramebuffer ? "processor+blit" : "processor+quad");
  glcheck::line(r.check, text);
}

}  // namespace
}  // namespace glr

using namespace glr;

GlRenderer::~GlRenderer() {
  std::free(fitted);
  if (check.file) std::fclose(check.file);
}

bool initRenderer(GlRenderer& r, const RendererDesc& input) {
  glcheck::init(r.check);
  glcheck::pass(r.check, "outside:before-renderer");  // errors the window's own set-up left behind
  r.ready = false;
  // A texture of an earlier context means nothing in this one.
  r.haze = SmallPicture();
  r.composite = SmallPicture();
  r.picture = SmallPicture();
  r.pictureFramebuffer = 0;
  r.helper = GlHelper();
  r.helperFramebuffer = r.helperFramebufferTexture = 0;
  const RendererDesc desc = rendererDefaults(input);
  takeDescription(r, desc);
  reserveBatches(r.state, r.state.layout.monitorCount);
  if (!bindEntryPoints(r)) return false;
  setFixedState();
  readLimits(r);
  chooseComposition(r);
  buildQuadTable(r);
  loadTextures(r, desc.lowDetail);
  if (!uploadStaticBuffers(r)) return false;
  keepDriverHeap(r);
  if (r.look.consoleStart && RenderCalls.randomInt)
    initConsoleStart(r.console, r.state.layout.monitorCount, RenderCalls.randomInt);
  glcheck::pass(r.check, "init");
  reportReady(r, desc.lowDetail);
  r.ready = true;
  return true;
}
