// The GL renderer's frame: the haze's small picture (summed by the work items) laid over
// the tiles that hold any, the letters and sprites, every monitor's code drawn in one call
// from its glyph set's atlas (one call per texture for what the atlas does not hold), the
// motion-blur capture and ring, the console start and the crash's flashes. On a software
// rasteriser the work items compose the haze and the atlas's code into one picture on the
// processor instead (picture.h), which the frame uploads and copies to the window.
//
// [SECTION] Drawing helpers
// [SECTION] renderFrame and its passes
#include "render/glinternal.h"

#include <GL/gl.h>

#include <algorithm>

#include "render/buffer.h"
#include "render/glcheck.h"
#include "render/render.h"

// ---------------------------------------------------------------------------------------
// [SECTION] Drawing helpers
namespace glr {
namespace {

// The projection of monitor m's layers: plain, or zoomed where the incoming text shows.
void applyMonitorZoom(GlRenderer& r, float& zoom, int m, int w, int h) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, 1, -1);
  double p[4];
  if (monitorZoomProjection(r.state.layout, zoom, m, w, h, p)) {
    glLoadIdentity();
    glOrtho(p[0], p[1], p[2], p[3], 1, -1);
  }
  glMatrixMode(GL_MODELVIEW);
}

// Replaces the projection with the zoomed one when the incoming text asks for a zoom.
void applyZoom(float& zoom, int w, int h) {
  double p[4];
  if (!zoomProjection(zoom, w, h, p)) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(p[0], p[1], p[2], p[3], 1, -1);
  glMatrixMode(GL_MODELVIEW);
}

// Blending is additive: a black layer adds nothing and is not drawn.
bool isBlack(const Layer& l) { return (l.red | l.green | l.blue) == 0; }

void drawLayer(const GlRenderer& r, int m, int x, int y, const Layer& l) {
  const MonitorGeometry& g = r.state.layout.monitors[m];
  glLoadIdentity();
  glTranslatef(g.originX + float(x) * g.cellWidth, g.originY + float(y) * g.cellHeight, 0.0f);
  glBindTexture(GL_TEXTURE_2D, l.name);
  glColor4ub(l.red, l.green, l.blue, 255);
  glDrawArrays(GL_QUADS, (m + kMaxMonitors * (l.kind & 3)) * 4, 4);
}

// The layers that are not batched: letters and sprites.
void drawUnbatched(const GlRenderer& r, int m) {
  const Buffer* grid = r.grids[m];
  if (!grid) return;
  ForEachLayer(*grid, [&r, m](int x, int y, const Layer& l) {
    if (l.name > texname::kLastGlyph && !isBlack(l)) drawLayer(r, m, x, y, l);
  });
  glLoadIdentity();
}

// Points the vertex and colour arrays at quad `first` of the batch buffers.
void pointBatchArrays(const GlRenderer& r, uint32_t first) {
  bindBuffer(r, kArrayBuffer, kBatchVertexBuffer);
  glVertexPointer(2, GL_FLOAT, 0, reinterpret_cast<const void*>(size_t(first) * 8 * sizeof(float)));
  bindBuffer(r, kArrayBuffer, kBatchColourBuffer);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void*>(size_t(first) * 4 * sizeof(uint32_t)));
}

// One draw call per texture; a batch larger than the coordinate buffer is drawn in parts so
// no draw reads coordinates past its end.
// `magnify`: the normal pass, where textures the monitor's glyph set draws magnified go
// through the sampler that skips mipmaps and anisotropy. Only the textures first..last are
// drawn, from the monitor's own glyph set.
void drawBatches(const GlRenderer& r, int m, bool magnify, int first = 1, int last = texname::kLastGlyph) {
  glLoadIdentity();
  glEnableClientState(GL_COLOR_ARRAY);
  GLuint sampler = 0;
  const int set = r.glyphSetOf[m];
  const GlyphSet& glyphs = r.glyphSets[set];
  for (int name = first; name <= last; ++name) {
    const Batch& b = r.state.batches[m][name];
    if (b.quads == 0) continue;
    const GLuint wanted = magnify && glyphs.drawnMagnified[name] ? r.magnifySampler : 0;
    if (wanted != sampler && r.bindSampler) {
      bindSampler(r, 0, wanted);
      sampler = wanted;
    }
    glBindTexture(GL_TEXTURE_2D, setTexture(set, name));
    bindBuffer(r, kArrayBuffer, kBatchVertexBuffer);
    bufferData(r, kArrayBuffer, ptrdiff_t(b.quads) * 8 * sizeof(float), b.vertices,
               kStreamDraw);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    bindBuffer(r, kArrayBuffer, kBatchColourBuffer);
    bufferData(r, kArrayBuffer, ptrdiff_t(b.quads) * 4 * sizeof(uint32_t), b.colours,
               kStreamDraw);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    forEachDrawChunk(b.quads, r.coordQuads, [&r](uint32_t part, uint32_t n) {
      if (part > 0) pointBatchArrays(r, part);
      glDrawArrays(GL_QUADS, 0, GLsizei(n * 4));
    });
  }
  if (sampler) bindSampler(r, 0, 0);
  glDisableClientState(GL_COLOR_ARRAY);
  bindBuffer(r, kArrayBuffer, kQuadBuffer);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
}

// The most quads one atlas draw call takes: far past a screenful, and its vertex count well
// inside a GLsizei.
constexpr uint32_t kMaxAtlasDrawQuads = 1u << 22;

// The monitor's code from its glyph set's atlas: vertices, colours and atlas coordinates
// of every quad uploaded at once and drawn in one call. The texture coordinates are pointed
// back at the shared corners afterwards, as every other pass expects them.
void drawAtlasBatch(const GlRenderer& r, int m) {
  const AtlasBatch& b = r.state.atlasBatches[m];
  if (b.quads == 0) return;
  glLoadIdentity();
  glEnableClientState(GL_COLOR_ARRAY);
  glBindTexture(GL_TEXTURE_2D, atlasTexture(r.glyphSetOf[m]));
  bindBuffer(r, kArrayBuffer, kBatchVertexBuffer);
  bufferData(r, kArrayBuffer, ptrdiff_t(b.quads) * 8 * sizeof(float), b.vertices, kStreamDraw);
  bindBuffer(r, kArrayBuffer, kBatchColourBuffer);
  bufferData(r, kArrayBuffer, ptrdiff_t(b.quads) * 4 * sizeof(uint32_t), b.colours, kStreamDraw);
  bindBuffer(r, kArrayBuffer, kAtlasCoordBuffer);
  bufferData(r, kArrayBuffer, ptrdiff_t(b.quads) * 8 * sizeof(float), b.texCoords, kStreamDraw);
  forEachDrawChunk(b.quads, kMaxAtlasDrawQuads, [&r](uint32_t first, uint32_t n) {
    pointBatchArrays(r, first);
    bindBuffer(r, kArrayBuffer, kAtlasCoordBuffer);
    glTexCoordPointer(2, GL_FLOAT, 0, reinterpret_cast<const void*>(size_t(first) * 8 * sizeof(float)));
    glDrawArrays(GL_QUADS, 0, GLsizei(n * 4));
  });
  glDisableClientState(GL_COLOR_ARRAY);
  bindBuffer(r, kArrayBuffer, kCoordBuffer);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  bindBuffer(r, kArrayBuffer, kQuadBuffer);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
}

}  // namespace
}  // namespace glr

using namespace glr;

unsigned glyphTextureOf(const GlRenderer& r, int monitor, int name) {
  if (monitor < 0 || monitor >= r.state.layout.monitorCount || !texname::isGlyph(name)) return GLuint(name);
  return setTexture(r.glyphSetOf[monitor], name);
}

void scissorToMonitor(const GlRenderer& r, int m) {
  int box[4];
  monitorScissorBox(r.monitorRects[m], r.virtualScreen, r.scissorScaleX, r.scissorScaleY, box);
  glScissor(box[0], box[1], box[2], box[3]);
}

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

void drawTexturedQuad(const float tc[8], const float v[8]) {
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(tc[2 * i], tc[2 * i + 1]);
    glVertex2f(v[2 * i], v[2 * i + 1]);
  }
  glEnd();
}

// ---------------------------------------------------------------------------------------
// [SECTION] renderFrame and its passes
namespace glr {
namespace {

// What one frame draws with.
struct Frame {
  GlRenderer& r;
  const RenderLook& look;
  float zoom;
  int w, h;
  // The work items' state this frame: queued, waited for (batches filled, haze summed), and
  // whether the haze is summed small at all and its picture uploaded.
  bool queued = false, ready = false, haze = false, hazeUploaded = false;
  bool capture = false;  // a motion-blur capture comes first
  bool picture = false;  // the work items compose the frame on the processor
};

// The glyph names the frame draws from the atlas: all it holds, but the haze glyphs when
// the haze is summed on the processor (their batches are for that).
int atlasLastNameOf(const Frame& f) { return f.haze ? texname::kSet5 - 1 : texname::kLastGlyph; }

// ---- the haze, summed small on the processor and laid over its tiles ----
// The small blurred glyphs (set 5) carry only the halo and vertical-blur haze: soft shapes
// spread over quads of about 40 x 65 pixels at 1080p. The monitors' work items sum them
// into a picture a quarter of the resolution each way (HazeWork); it is uploaded into one
// texture and laid over the tiles that hold any haze, magnified with linear filtering. The
// black rest of the screen costs nothing, and no haze quad reaches the rasteriser.
constexpr int kHazeScale = 4;
// Cells this many pixels high or more (4K's, twice 1080p's 26) hold the haze's detail at an
// eighth of the resolution as well as 1080p's do at a quarter: the same texels per cell for
// a quarter of the summing and uploading.
constexpr float kHazeCoarseCellHeight = 48.0f;

// How many times smaller each way the haze is summed: by the smallest cells of any monitor.
int hazeScaleOf(const GlRenderer& r) {
  const RenderLayout& layout = r.state.layout;
  float smallest = 0.0f;
  for (int m = 0; m < layout.monitorCount; ++m) {
    const float ch = layout.monitors[m].cellHeight;
    if (m == 0 || ch < smallest) smallest = ch;
  }
  return smallest >= kHazeCoarseCellHeight ? 2 * kHazeScale : kHazeScale;
}
constexpr int kMaxTextureSideBits = 16;

int nextPowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < (1 << kMaxTextureSideBits)) p <<= 1;
  return p;
}

// The texture of a picture of w x h texels, its sides powers of two unless `exact` (a driver
// of GL 2.0 or later takes any size); false when it cannot be had.
bool prepareSmallPicture(SmallPicture& p, int w, int h, bool exact = false) {
  if (p.texture && w == p.w && h == p.h) return true;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int tw = exact ? w : nextPowerOfTwo(w), th = exact ? h : nextPowerOfTwo(h);
  if (tw > maxSize || th > maxSize) return false;
  if (!p.texture) {
    GLuint name = 0;
    glGenTextures(1, &name);
    p.texture = name;
  }
  if (!p.texture) return false;
  glBindTexture(GL_TEXTURE_2D, p.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClampToEdge);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClampToEdge);
  // Four bytes in the window's own order, the format left to the driver (a sized RGBA8 made
  // llvmpipe swizzle every upload): the upload or copy and the sampling over it take the
  // rasteriser's plainest paths.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
  p.w = w;
  p.h = h;
  p.texW = tw;
  p.texH = th;
  return true;
}

// The texture and the small picture of the haze for a w x h window; false when they cannot
// be had (the haze glyphs are then drawn with the code, at full resolution).
bool prepareHazeTexture(GlRenderer& r, int w, int h) {
  HazeCanvas& canvas = r.state.haze.canvas;
  return sizeHazeCanvas(canvas, w, h, hazeScaleOf(r)) && prepareSmallPicture(r.haze, canvas.width, canvas.height);
}

// Monitor m's map from window pixels to a picture of width x height over the whole window:
// the incoming text's zoom where it shows, the plain scale elsewhere.
HazeMap monitorPictureMap(Frame& f, int m, double width, double height) {
  double p[4];
  if (!monitorZoomProjection(f.r.state.layout, f.zoom, m, f.w, f.h, p)) return {width / f.w, 0.0, height / f.h, 0.0};
  HazeMap map;
  map.sx = width / (p[1] - p[0]);
  map.ox = -p[0] * map.sx;
  map.sy = height / (p[2] - p[3]);
  map.oy = -p[3] * map.sy;
  return map;
}

// What each monitor's work item needs to sum its haze: its rectangle of the small picture,
// the map from window pixels into it (the incoming text's zoom included) and how its glyph
// set's haze glyphs are sampled.
void prepareHazeWork(Frame& f, int monitors) {
  GlRenderer& r = f.r;
  HazeWork& h = r.state.haze;
  const double cw = h.canvas.width, ch = h.canvas.height;
  const int filter = textureFilterOf(r.look);
  for (int m = 0; m < monitors; ++m) {
    const MonitorGeometry& g = r.state.layout.monitors[m];
    const int left = int(g.originX), top = int(g.originY);
    h.rects[m] = hazeRectOf(h.canvas, f.w, f.h, left, top, left + g.width, top + g.height);
    h.maps[m] = monitorPictureMap(f, m, cw, ch);
    const GlyphSet& set = r.glyphSets[r.glyphSetOf[m]];
    for (int k = 0; k < texname::kGlyphsPerSet; ++k)
      h.filters[m][k] = hazeFilterOf(filter, set.drawnMagnified[texname::kSet5 + k]);
  }
}

// Lays the small picture over the tiles that hold haze, each monitor's within its own
// rectangle, in a viewport of vw x vh pixels showing the whole window (the frame's, or the
// motion-blur capture's small square). Straight onto the cleared back buffer it is copied
// rather than blended (`blend` off): the same sum once the code is added on top. The
// picture is uploaded on the frame's first call. Returns whether any tile was drawn.
bool drawHazeTiles(Frame& f, int monitors, bool blend, int vw, int vh) {
  GlRenderer& r = f.r;
  const HazeWork& h = r.state.haze;
  const HazeCanvas& c = h.canvas;
  bool any = false;
  for (int m = 0; m < monitors && !any; ++m) any = h.anyDrawn(m);
  if (!any) return false;
  glBindTexture(GL_TEXTURE_2D, r.haze.texture);
  if (!f.hazeUploaded) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, c.width, c.height, kBgra, GL_UNSIGNED_BYTE, c.texels.data());
    f.hazeUploaded = true;
  }
  setPixelProjection(f.w, f.h);
  glViewport(0, 0, vw, vh);
  glColor4f(1, 1, 1, 1);
  if (!blend) glDisable(GL_BLEND);
  const float px = float(f.w) / float(c.width), py = float(f.h) / float(c.height);
  const float ts = 1.0f / float(r.haze.texW), tt = 1.0f / float(r.haze.texH);
  for (int m = 0; m < monitors; ++m) {
    if (!h.anyDrawn(m)) continue;
    scissorToMonitor(r, m);
    glBegin(GL_QUADS);
    for (int ty = 0; ty < c.tilesY; ++ty) {
      const size_t row = size_t(ty) * c.tilesX;
      const int y0 = ty * kHazeTile, y1 = std::min(c.height, y0 + kHazeTile);
      for (int tx = 0; tx < c.tilesX;) {
        if (!h.drawn(m, row + tx)) {
          ++tx;
          continue;
        }
        const int first = tx;
        while (tx < c.tilesX && h.drawn(m, row + tx)) ++tx;  // one quad for each run of tiles
        const int x0 = first * kHazeTile, x1 = std::min(c.width, tx * kHazeTile);
        glTexCoord2f(x0 * ts, y0 * tt); glVertex2f(x0 * px, y0 * py);
        glTexCoord2f(x1 * ts, y0 * tt); glVertex2f(x1 * px, y0 * py);
        glTexCoord2f(x1 * ts, y1 * tt); glVertex2f(x1 * px, y1 * py);
        glTexCoord2f(x0 * ts, y1 * tt); glVertex2f(x0 * px, y1 * py);
      }
    }
    glEnd();
  }
  glEnable(GL_BLEND);
  return true;
}

// ---- the frame composed on the processor and copied to the window ----
// GL's framebuffer values, which GL/gl.h does not have everywhere.
constexpr GLenum kFramebuffer = 0x8D40;          // GL_FRAMEBUFFER
constexpr GLenum kReadFramebuffer = 0x8CA8;      // GL_READ_FRAMEBUFFER
constexpr GLenum kColourAttachment0 = 0x8CE0;    // GL_COLOR_ATTACHMENT0
constexpr GLenum kFramebufferComplete = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE
using GenFramebuffersFn = void(APIENTRY*)(GLsizei n, GLuint* framebuffers);
using BindFramebufferFn = void(APIENTRY*)(GLenum target, GLuint framebuffer);
using FramebufferTexture2DFn = void(APIENTRY*)(GLenum target, GLenum attachment, GLenum textarget,
                                               GLuint texture, GLint level);
using CheckFramebufferStatusFn = GLenum(APIENTRY*)(GLenum target);
using BlitFramebufferFn = void(APIENTRY*)(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0,
                                          GLint dy0, GLint dx1, GLint dy1, GLbitfield mask,
                                          GLenum filter);

// The picture's texture for a w x h window and, where the driver blits, the framebuffer it
// is read from; false when the texture cannot be had (the frame is then drawn by GL).
bool preparePicture(GlRenderer& r, int w, int h) {
  const bool resized = !r.picture.texture || r.picture.w != w || r.picture.h != h;
  // With framebuffer blits the driver is one of GL 3.0's kind: the window's own size, half
  // the memory of the next powers of two at 1080p and 4K.
  if (!prepareSmallPicture(r.picture, w, h, r.blitFramebuffer != nullptr)) return false;
  if (!resized) return true;
  // Texel for pixel: nothing to filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  if (!r.blitFramebuffer) return true;
  if (!r.pictureFramebuffer) {
    GLuint name = 0;
    reinterpret_cast<GenFramebuffersFn>(r.genFramebuffers)(1, &name);
    r.pictureFramebuffer = name;
  }
  const auto bind = reinterpret_cast<BindFramebufferFn>(r.bindFramebuffer);
  bind(kFramebuffer, r.pictureFramebuffer);
  reinterpret_cast<FramebufferTexture2DFn>(r.framebufferTexture2D)(kFramebuffer, kColourAttachment0,
                                                                   GL_TEXTURE_2D, r.picture.texture, 0);
  const GLenum status = reinterpret_cast<CheckFramebufferStatusFn>(r.checkFramebufferStatus)(kFramebuffer);
  bind(kFramebuffer, 0);
  if (status != kFramebufferComplete || !r.pictureFramebuffer) {
    // A framebuffer the driver will not read from: the picture is drawn as a quad instead.
    r.blitFramebuffer = nullptr;
    glcheck::line(r.check, "picture framebuffer incomplete: drawn as a quad");
  }
  // Another context (the helper's) sees the new texture only once this one has finished
  // making it.
  if (r.helper.run) glFinish();
  return true;
}

// What each monitor's picture bands need: the window pixels it owns, the map from window
// pixels to the picture (the incoming text's zoom), and its glyph set's atlas.
void preparePictureWork(Frame& f, int monitors) {
  GlRenderer& r = f.r;
  PictureWork& p = r.state.picture;
  p.linear = textureFilterOf(r.look) >= 2;
  for (int m = 0; m < monitors; ++m) {
    const MonitorGeometry& g = r.state.layout.monitors[m];
    const int left = int(g.originX), top = int(g.originY);
    p.rects[m] = {std::max(0, left), std::max(0, top), std::min(f.w, left + g.width),
                  std::min(f.h, top + g.height)};
    p.maps[m] = monitorPictureMap(f, m, f.w, f.h);
    const GlyphSet& set = r.glyphSets[r.glyphSetOf[m]];
    p.atlas[m] = {set.atlasWidth, set.atlasHeight, set.atlasTexels.data()};
  }
}

// Whether this frame is composed on the processor: a software rasteriser, no motion blur
// (the picture is copied over the cleared buffer), the haze summed small, and every monitor
// drawing its code from an atlas whose texels the processor has.
bool composeThisFrame(Frame& f, int monitors) {
  GlRenderer& r = f.r;
  if (!r.composeOnProcessor || f.capture || !f.haze) return false;
  for (int m = 0; m < monitors; ++m) {
    const GlyphSet& set = r.glyphSets[r.glyphSetOf[m]];
    if (!r.state.atlasOf[m] || set.atlasTexels.size() < size_t(set.atlasWidth) * size_t(set.atlasHeight))
      return false;
  }
  return sizeFramePicture(r.state.picture.image, f.w, f.h) && preparePicture(r, f.w, f.h);
}

// Uploads the composed picture into its texture.
void uploadPicture(GlRenderer& r) {
  const FramePicture& p = r.state.picture.image;
  glBindTexture(GL_TEXTURE_2D, r.picture.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, kBgra, GL_UNSIGNED_BYTE, p.texels.data());
}

// Uploads the picture and copies it from `framebuffer` (which reads the picture's texture)
// over the whole window: a framebuffer blit, which llvmpipe does as a plain copy of memory
// (about 0.7 ms at 1080p, where a textured pass over the screen costs 12 ms of its threads).
void blitPicture(GlRenderer& r, unsigned framebuffer) {
  const FramePicture& p = r.state.picture.image;
  uploadPicture(r);
  const auto bind = reinterpret_cast<BindFramebufferFn>(r.bindFramebuffer);
  bind(kReadFramebuffer, framebuffer);
  // The picture's first row is the window's top one: upside down in GL's terms, and so
  // the same way up as the window's memory, which a software rasteriser copies as it is.
  reinterpret_cast<BlitFramebufferFn>(r.blitFramebuffer)(0, 0, p.width, p.height, 0, p.height, p.width, 0,
                                                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
  bind(kReadFramebuffer, 0);
}

// The helper thread's part: its own framebuffer over the shared texture, made again when
// the texture was, then both copies. Its context is fresh, so no scissor clips the blit.
// A framebuffer it cannot read from leaves the copies to the window thread.
void blitPictureOnHelper(void* arg) {
  GlRenderer& r = *static_cast<GlRenderer*>(arg);
  if (!r.helperFramebuffer || r.helperFramebufferTexture != r.picture.texture ||
      r.helperFramebufferW != r.picture.w || r.helperFramebufferH != r.picture.h) {
    GLuint name = r.helperFramebuffer;
    if (!name) reinterpret_cast<GenFramebuffersFn>(r.genFramebuffers)(1, &name);
    const auto bind = reinterpret_cast<BindFramebufferFn>(r.bindFramebuffer);
    bind(kFramebuffer, name);
    reinterpret_cast<FramebufferTexture2DFn>(r.framebufferTexture2D)(kFramebuffer, kColourAttachment0,
                                                                     GL_TEXTURE_2D, r.picture.texture, 0);
    const GLenum status = reinterpret_cast<CheckFramebufferStatusFn>(r.checkFramebufferStatus)(kFramebuffer);
    bind(kFramebuffer, 0);
    r.helperFramebuffer = name;
    r.helperFramebufferTexture = r.picture.texture;
    r.helperFramebufferW = r.picture.w;
    r.helperFramebufferH = r.picture.h;
    r.helperFramebufferComplete = name && status == kFramebufferComplete;
  }
  r.helperCopied = r.helperFramebufferComplete;
  if (r.helperCopied) blitPicture(r, r.helperFramebuffer);
}

// Copies the composed picture over the whole window: on the helper thread where there is
// one, else here; without framebuffer blits as one quad, texel for pixel.
void presentPicture(Frame& f) {
  GlRenderer& r = f.r;
  const FramePicture& p = r.state.picture.image;
  if (r.blitFramebuffer) {
    if (r.helper.run) {
      // The window's own commands so far (its clear) land before the helper copies over them.
      glFinish();
      if (r.helper.run(r.helper.self, blitPictureOnHelper, &r) && r.helperCopied) return;
    }
    glDisable(GL_SCISSOR_TEST);
    blitPicture(r, r.pictureFramebuffer);
    glEnable(GL_SCISSOR_TEST);
    return;
  }
  uploadPicture(r);
  glDisable(GL_SCISSOR_TEST);
  setPixelProjection(f.w, f.h);
  glColor4f(1, 1, 1, 1);
  glDisable(GL_BLEND);
  // The picture's first row is the window's top one.
  const float s = float(p.width) / float(r.picture.texW), t = float(p.height) / float(r.picture.texH);
  const float tc[8] = {0, 0, s, 0, s, t, 0, t};
  const float v[8] = {0, 0, float(f.w), 0, float(f.w), float(f.h), 0, float(f.h)};
  drawTexturedQuad(tc, v);
  glEnable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
}

// The work items batch the glyphs and sum the haze; the frame queues them once and both the
// motion-blur capture and the frame itself draw what they made.
void queueWork(Frame& f) {
  if (f.queued) return;
  GlRenderer& r = f.r;
  const int monitors = r.state.layout.monitorCount;
  f.haze = prepareHazeTexture(r, f.w, f.h);
  r.state.haze.on = f.haze;
  if (f.haze) prepareHazeWork(f, monitors);
  f.picture = composeThisFrame(f, monitors);
  r.state.picture.on = f.picture;
  if (f.picture) preparePictureWork(f, monitors);
  // Every glyph the atlas holds goes into it, except the haze glyphs when the haze is
  // summed on the processor (those stay in their own batches for that), and except on a
  // frame with a motion-blur capture: that draws about seven times smaller and needs the
  // glyphs' own mipmapped textures, so all of them stay in their own batches (the frame
  // drawn over the ring moves them into the atlas afterwards).
  r.state.atlasLastName = f.capture ? 0 : atlasLastNameOf(f);
  queueBatchWork(r.state, monitors, r.grids);
  f.queued = true;
}

void waitWork(Frame& f) {
  if (f.ready) return;
  waitBatchWork(f.r.state);
  f.r.state.haze.on = false;
  f.r.state.picture.on = false;
  f.ready = true;
}

// The whole frame, shrunk into the bottom-left corner of the back buffer, copied into the
// ring texture at `ring`; the back buffer is cleared afterwards. The code is drawn from the
// work items' batches with the glyph textures' mipmaps; the haze from its small picture.
void captureFrame(Frame& f, int ring) {
  GlRenderer& r = f.r;
  const int monitors = r.state.layout.monitorCount;
  queueWork(f);
  glLoadIdentity();
  glViewport(0, 0, r.blurSide, r.blurSide);
  for (int m = 0; m < monitors; ++m) {
    applyMonitorZoom(r, f.zoom, m, f.w, f.h);
    drawUnbatched(r, m);
  }
  waitWork(f);
  if (f.haze) {
    drawHazeTiles(f, monitors, true, r.blurSide, r.blurSide);
    glViewport(0, 0, r.blurSide, r.blurSide);
  }
  for (int m = 0; m < monitors; ++m) {
    applyMonitorZoom(r, f.zoom, m, f.w, f.h);
    drawBatches(r, m, false, 1, f.haze ? texname::kSet5 - 1 : texname::kLastGlyph);
  }
  // The overlay keeps to each monitor's part of the small picture.
  r.scissorScaleX = float(r.blurSide) / float(f.w);
  r.scissorScaleY = float(r.blurSide) / float(f.h);
  drawCrashOverlay(r, f.look.accent);
  r.scissorScaleX = r.scissorScaleY = 1.0f;
  glBindTexture(GL_TEXTURE_2D, r.blurTextures[ring]);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, r.blurSide, r.blurSide);
  glClear(GL_COLOR_BUFFER_BIT);
  setPixelProjection(f.w, f.h);
  glcheck::pass(r.check, "capture");
}

// The last n captures over the virtual screen, weighted so they sum to one, oldest first.
// They are added up a quarter of the resolution each way in the corner of the back buffer
// (each is only blurSide texels square, so nothing of them is lost), copied into a texture
// and laid over the screen once: one full-screen pass instead of one per ring frame, seven
// at depth 8. The back buffer is clear here, so the picture is copied, not blended, and it
// covers the corner it was added up in. Where the texture cannot be had, each ring frame
// is laid over the screen itself.
void compositeRing(Frame& f, int n, int ring) {
  GlRenderer& r = f.r;
  const float W = float(r.virtualScreen.right - r.virtualScreen.left);
  const float H = float(r.virtualScreen.bottom - r.virtualScreen.top);
  SmallPicture& p = r.composite;
  const bool small = prepareSmallPicture(p, (f.w + kHazeScale - 1) / kHazeScale, (f.h + kHazeScale - 1) / kHazeScale);
  if (small) glViewport(0, 0, p.w, p.h);
  for (int i = 0; i < n; ++i) {
    const float wgt = motionBlurWeight(i, n);
    if (wgt <= 0.0f) continue;  // the oldest frame has weight 0: a pass of nothing
    float tc[8];
    motionBlurTexCoords(i, n, f.look.radialBlur, f.look.radialDiffuse, tc);
    glColor3f(wgt, wgt, wgt);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, r.blurTextures[(ring + i + 1) % n]);
    const float v[8] = {0, 0, W, 0, W, H, 0, H};
    drawTexturedQuad(tc, v);
  }
  if (small) {
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, p.w, p.h);
    glViewport(0, 0, f.w, f.h);
    const float s = float(p.w) / float(p.texW), t = float(p.h) / float(p.texH);
    // The small picture's bottom row is the window's bottom.
    const float tc[8] = {0, t, s, t, s, 0, 0, 0};
    const float v[8] = {0, 0, float(f.w), 0, float(f.w), float(f.h), 0, float(f.h)};
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    drawTexturedQuad(tc, v);
    glEnable(GL_BLEND);
  }
  glcheck::pass(r.check, "composite");
}

// Motion blur over n ring frames; returns whether the frame is drawn normally on top.
bool motionBlurPass(Frame& f, int n) {
  const int ring = f.r.ringPosition % n;
  captureFrame(f, ring);
  compositeRing(f, n, ring);
  f.r.ringPosition = (ring + 1) % n;
  return f.look.renderLastFrame;
}

// The frame itself: the work items batch the glyphs and sum the haze (unless the capture
// had them do it already) while this thread draws the letters and sprites, then the haze
// goes over its tiles and every monitor's batches follow, each scissored to its monitor.
// `bufferClear`: the back buffer holds nothing yet (no motion-blur composite), so the haze
// may be copied onto it first.
void normalPass(Frame& f, bool bufferClear) {
  GlRenderer& r = f.r;
  const int monitors = r.state.layout.monitorCount;
  queueWork(f);
  glEnable(GL_SCISSOR_TEST);
  const bool hazeFirst = f.haze && bufferClear && !f.picture;
  if (f.picture) {
    waitWork(f);
    presentPicture(f);
    glcheck::pass(r.check, "picture");
    applyZoom(f.zoom, f.w, f.h);
  } else if (hazeFirst) {
    waitWork(f);
    if (drawHazeTiles(f, monitors, false, f.w, f.h)) glcheck::pass(r.check, "haze-over");
    applyZoom(f.zoom, f.w, f.h);
  }
  for (int m = 0; m < monitors; ++m) {
    scissorToMonitor(r, m);
    applyMonitorZoom(r, f.zoom, m, f.w, f.h);
    drawUnbatched(r, m);
  }
  glcheck::pass(r.check, "unbatched");
  if (!hazeFirst && !f.picture) {
    waitWork(f);
    if (f.haze && drawHazeTiles(f, monitors, true, f.w, f.h)) glcheck::pass(r.check, "haze-over");
    applyZoom(f.zoom, f.w, f.h);
  }
  // After the capture the code is still in the glyph textures' batches: into the atlas.
  for (int m = 0; f.capture && m < monitors; ++m) moveBatchesToAtlas(r.state, m, atlasLastNameOf(f));
  glcheck::batchCounts(r.check, r.state, monitors, f.haze ? texname::kSet5 - 1 : texname::kLastGlyph,
                       !f.picture);
  for (int m = 0; m < monitors; ++m) {
    scissorToMonitor(r, m);
    applyMonitorZoom(r, f.zoom, m, f.w, f.h);
    if (!f.picture) drawAtlasBatch(r, m);  // else in the picture already
    drawBatches(r, m, true, 1, f.haze ? texname::kSet5 - 1 : texname::kLastGlyph);
  }
  glcheck::pass(r.check, "code");
  glDisable(GL_SCISSOR_TEST);
  bindBuffer(r, kArrayBuffer, kQuadBuffer);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  drawCrashOverlay(r, f.look.accent);
  glcheck::pass(r.check, "normal");
}

// The probe's colour, in 8-bit steps an 8-bit buffer keeps exactly.
constexpr uint8_t kProbe[3] = {0x33, 0x66, 0x99};

void clearToProbe(void*) {
  glClearColor(kProbe[0] / 255.0f, kProbe[1] / 255.0f, kProbe[2] / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}
}  // namespace
}  // namespace glr

bool helperWanted(const GlRenderer& r) { return r.ready && r.composeOnProcessor && r.blitFramebuffer; }

bool adoptHelper(GlRenderer& r, const GlHelper& helper) {
  r.helper = GlHelper();
  r.helperFramebuffer = r.helperFramebufferTexture = 0;  // a name of another context
  if (!helperWanted(r) || !helper.run) return false;
  // A platform may give each context a window buffer of its own: then what the helper
  // copies would never be seen. It clears the window to the probe's colour, and the window's
  // context must read that back (over its own clear, so nothing left from before passes).
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  uint8_t pixel[4] = {};
  const bool ran = helper.run(helper.self, glr::clearToProbe, nullptr);
  if (ran) {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  }
  glClear(GL_COLOR_BUFFER_BIT);
  const bool seen = ran && pixel[0] == glr::kProbe[0] && pixel[1] == glr::kProbe[1] && pixel[2] == glr::kProbe[2];
  glcheck::line(r.check, seen ? "picture copied by a helper thread" : "helper thread refused: its copies do not reach the window");
  if (seen) r.helper = helper;
  return seen;
}

void renderFrame(GlRenderer& r, const RenderLook& look, float zoom, int advance, int w, int h) {
  if (!r.ready) return;
  if (w <= 0 || h <= 0) return;  // minimised: nothing to draw into
  glcheck::pass(r.check, "outside:before-frame");  // errors made outside the renderer since the last frame
  glcheck::frameStart(r.check, r.procLookup);
  r.state.options = batchOptionsOf(look);
  Frame f{r, look, zoom, w, h};

  const bool console = look.consoleStart;
  const bool consoleOnly = console && advanceConsoleClock(r.state, advance);
  if (consoleOnly) {
    setPixelProjection(w, h);
    applyZoom(f.zoom, w, h);
  } else {
    const int depth = blurDepthOf(look);
    const int n = r.blurCount < depth ? r.blurCount : depth;
    f.capture = n > 0;
    const bool drawNormally = n > 0 ? motionBlurPass(f, n) : true;
    setPixelProjection(w, h);
    applyZoom(f.zoom, w, h);
    if (drawNormally) normalPass(f, n == 0);
  }

  if (console) {
    drawConsoleStart(r, look.accent);
    glcheck::pass(r.check, "console");
  }
  glFlush();
  clearBatches(r.state, r.state.layout.monitorCount);
  glcheck::shot(r.check, w, h);
  glcheck::frameDone(r.check, w, h);
}
