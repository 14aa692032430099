// OpenGL half of the renderer: textures under their fixed names, the two static vertex
// buffer objects, the motion-blur ring and the frame composition.
//
// [SECTION] State and GL entry points
// [SECTION] Test switch: GL error check per pass
// [SECTION] Textures
// [SECTION] InitRenderer
// [SECTION] Drawing helpers
// [SECTION] renderFrame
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
#include "render/glext_win32.h"
#include "render/render.h"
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

// Ring textures are at most this wide; more frames than the slider allows would only be a
// damaged setting asking for unbounded texture memory.
constexpr int kMaxBlurSide = 256;
constexpr int kMaxBlurDepth = 63;

BindBufferFn bindBuffer = nullptr;
BufferDataFn bufferData = nullptr;

HWND window = nullptr;
bool ready = false;
float maxAnisotropy = 1.0f;
int blurSide = kMaxBlurSide;
GLuint blurTextures[kMaxBlurDepth];
int blurCount = 0;
int ringPosition = 0;
uint32_t coordQuads = 0;
RenderRect virtualScreen = {};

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
// [SECTION] Test switch: GL error check per pass
// KP_GL_CHECK=<file>: after every pass of a frame glGetError is read and any error written
// to the file with the pass's name, plus a summary line every 30 frames. Off by default:
// glGetError stalls a pipelined driver.
FILE* checkFile = nullptr;
uint32_t checkFrames = 0;
uint32_t checkErrors = 0;
// Milliseconds spent in renderFrame (wall clock, glFlush included) since the last summary.
double checkFrameMs = 0;
LARGE_INTEGER checkFrameStart;

// KP_GL_SHOT=<file.ppm>: the picture of frame KP_GL_SHOT_FRAME (default 60) as the
// renderer left it in the back buffer, for windows a screen grab cannot see (the preview
// is a GL child window, which Wine draws off screen). KP_GL_SHOT_FRAME=<first>-<last>
// writes every frame of that span instead, each to <file>-<frame>.ppm, so a test can look
// at an effect at a known number of frames after it started.
const char* shotPath = nullptr;
uint32_t shotFirst = 60, shotLast = 60;

void checkInit() {
  static bool done = false;
  if (done) return;
  done = true;
  if (const char* path = std::getenv("KP_GL_CHECK"))
    if (*path) checkFile = std::fopen(path, "a");
  if (const char* path = std::getenv("KP_GL_SHOT"))
    if (*path) shotPath = path;
  if (const char* n = std::getenv("KP_GL_SHOT_FRAME")) {
    char* end = nullptr;
    const long first = std::strtol(n, &end, 10);
    long last = first;
    if (end && *end == '-') last = std::strtol(end + 1, nullptr, 10);
    if (first > 0 && last >= first && last < 1000000) {
      shotFirst = uint32_t(first);
      shotLast = uint32_t(last);
    }
  }
}

void writeShot(int w, int h) {
  static uint32_t frames = 0;
  ++frames;
  if (!shotPath || frames < shotFirst || frames > shotLast) return;
  char name[1024];
  if (shotFirst == shotLast) {
    std::snprintf(name, sizeof name, "%s", shotPath);
  } else {
    const char* dot = std::strrchr(shotPath, '.');
    const int stem = dot ? int(dot - shotPath) : int(std::strlen(shotPath));
    std::snprintf(name, sizeof name, "%.*s-%u%s", stem, shotPath, frames, dot ? dot : "");
  }
  uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3));
  if (!rgb) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  if (FILE* f = std::fopen(name, "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y) std::fwrite(rgb + size_t(y) * size_t(w) * 3, 1, size_t(w) * 3, f);
    std::fclose(f);
  }
  std::free(rgb);
}

void checkLine(const char* text) {
  if (!checkFile) return;
  std::fputs(text, checkFile);
  std::fputc('\n', checkFile);
  std::fflush(checkFile);
}

void checkPass(const char* pass) {
  if (!checkFile) return;
  for (int i = 0; i < 8; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    ++checkErrors;
    char text[128];
    std::snprintf(text, sizeof text, "glerror frame=%u pass=%s code=0x%04X", checkFrames, pass,
                  unsigned(e));
    checkLine(text);
  }
}

// The quads each monitor batched this frame, on the frames that write a summary.
void checkBatchCounts(int monitors) {
  if (!checkFile || !(checkFrames == 0 || (checkFrames + 1) % 10 == 0)) return;
  for (int m = 0; m < monitors; ++m) {
    uint32_t quads = 0, lists = 0;
    double pixels = 0;  // the area the quads cover, overlaps counted each time
    for (int t = 1; t <= texname::kLastGlyph; ++t) {
      const Batch& b = Batches[m][t];
      quads += b.quads;
      lists += b.quads != 0;
      for (uint32_t q = 0; q < b.quads; ++q) {
        const float* v = b.vertices + size_t(q) * 8;
        pixels += double(v[4] - v[0]) * double(v[5] - v[1]);
      }
    }
    char text[128];
    std::snprintf(text, sizeof text, "batches frame=%u monitor=%d quads=%u textures=%u pixels=%.0f",
                  checkFrames, m, quads, lists, pixels);
    checkLine(text);
  }
}

void checkFrameDone() {
  if (!checkFile) return;
  ++checkFrames;
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  checkFrameMs += double(now.QuadPart - checkFrameStart.QuadPart) * 1000.0 / double(freq.QuadPart);
  if (checkFrames == 1 || checkFrames % 10 == 0) {
    char text[128];
    std::snprintf(text, sizeof text, "glcheck frames=%u errors=%u render_ms=%.3f", checkFrames,
                  checkErrors, checkFrameMs / (checkFrames == 1 ? 1 : 10));
    checkLine(text);
    checkFrameMs = 0;
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Textures
// Glyph upload: alpha only (the shape), mipmapped, clamped at the edges.
// magnifiedOnly: the texture is never drawn smaller than it is, so the minification filter
// and anisotropy never apply; plain linear filtering then gives the same picture and spares
// a software rasteriser the per-pixel level-of-detail work.
void uploadGlyph(GLuint name, const aBitmap& image, bool magnifiedOnly = false) {
  static const uint8_t kEmpty[4 * 4 * 4] = {};
  const void* pixels = image.pixels();
  int w = image.width(), h = image.height();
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
  if (magnifiedOnly && LocalConfig.texture_filter >= 2) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (Extensions->isAvailable(glext::EXT_texture_filter_anisotropic))
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (Extensions->isAvailable(glext::SGIS_generate_mipmap)) {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  } else {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_ALPHA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
}

// blurQuadMin: the smallest side, in pixels, of a halo or vertical-blur quad on any monitor.
void loadGlyphSets(bool lowDetail, float blurQuadMin) {
  aBitmap image;
  const int level = blurLevelSetting();
  const float englow = englowSetting();
  const int base = lowDetail ? 2000 : 0;
  for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
    image.loadResource(base + g);
    if (level > 0) {
      // Room for the blur to spread: the padded quads (kind 1) are drawn larger to match.
      image.pad(image.width() / 2, image.height() / 2, image.width() / 2, image.height() / 2, 0);
      image.boxBlur(level);
    }
    if (englow != 1.0f) image.scaleChannels(englow);
    uploadGlyph(GLuint(texname::kSet1 + g), image);
  }
  for (int k = 1; k <= 3; ++k) {
    for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
      image.loadResource(base + 100 * k + g);
      if (level > 0) image.boxBlur(level);
      if (englow != 1.0f) image.scaleChannels(englow);
      uploadGlyph(GLuint(texname::glyph(k, g)), image);
    }
  }
  for (int g = 0; g < texname::kGlyphsPerSet; ++g) {
    image.loadResource(2100 + g);
    image.boxBlur(level / 8 + 1);
    const bool magnified = float(image.width()) <= blurQuadMin && float(image.height()) <= blurQuadMin;
    uploadGlyph(GLuint(texname::kSet5 + g), image, magnified);
  }
  image.loadResource(1003);
  uploadGlyph(texname::kSprite1, image);
  image.loadResource(1004);
  uploadGlyph(texname::kSprite2, image);
  image.release();
}

bool letterLoaded[2][256];

void loadLetters() {
  aBitmap image;
  for (int code = 1; code < 256; ++code) {
    letterLoaded[0][code] = image.loadResource(400 + code) == ABM_OK;
    if (letterLoaded[0][code]) uploadGlyph(GLuint(texname::kFont1 + code), image);
  }
  for (int code = 0; code < 256; ++code) {
    letterLoaded[1][code] = image.loadResource(700 + code) == ABM_OK;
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
    sys::ReportFatalError(code ? int(code) : sys::kErrorNotEnoughMemory, 9104, "render", 275,
                          "int InitRenderer(HWND, bool)");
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

// The window's client size; the window covers the virtual screen.
void clientSize(int& w, int& h) {
  RECT r = {0, 0, 0, 0};
  if (window) GetClientRect(window, &r);
  w = r.right - r.left;
  h = r.bottom - r.top;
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
// [SECTION] InitRenderer
bool InitRenderer(void* hwnd, bool lowDetail) {
  checkInit();
  checkPass("outside:before-renderer");  // errors the window's own set-up left behind
  window = static_cast<HWND>(hwnd);
  ready = false;

  // The monitors: the layout the program entry gave, else the window's client area.
  int monitors = Layout.count;
  RenderRect rects[kMaxRenderMonitors];
  if (monitors > 0) {
    for (int m = 0; m < monitors; ++m) rects[m] = Layout.rects[m];
    virtualScreen = Layout.virtualScreen;
  } else {
    int w, h;
    clientSize(w, h);
    monitors = 1;
    rects[0] = {0, 0, w, h};
    virtualScreen = rects[0];
  }
  // Only monitors with a grid can be drawn.
  if (monitors > MonitorCount) monitors = MonitorCount;
  if (monitors > kMaxRenderMonitors) monitors = kMaxRenderMonitors;
  if (monitors < 0) monitors = 0;
  RenderMonitorCount = monitors;

  ReserveBatches(monitors);

  if (!glGetString(GL_EXTENSIONS)) return false;  // no current context
  if (!Extensions) {
    Extensions = new ExtensionTable();
    loadExtensionsFromContext(*Extensions);
  }
  if (!Extensions->isAvailable(glext::ARB_vertex_buffer_object)) return false;
  checkPass("context");  // whatever the window's set-up left behind
  bindBuffer = Extensions->call<BindBufferFn>(glext::kSlotBindBuffer);
  bufferData = Extensions->call<BufferDataFn>(glext::kSlotBufferData);

  glLoadIdentity();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glClearAccum(0, 0, 0, 0);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  glNormal3f(0, 0, 1);

  if (Extensions->isAvailable(glext::EXT_texture_filter_anisotropic))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);

  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  blurSide = maxSize > 0 && maxSize < kMaxBlurSide ? maxSize : kMaxBlurSide;

  const float charSize = charSizeSetting();
  const int vblur = clampValue<int>(Config.vertical_blur_level, 0, 15);
  for (int m = 0; m < monitors; ++m) {
    const Buffer* grid = Buffers[m];
    const int columns = grid ? grid->columns : Config.columns;
    const int rows = grid ? grid->rows : Config.rows;
    Monitor[m] = ComputeMonitorGeometry(rects[m], virtualScreen, columns, rows);
    float quads[kQuadKinds][8];
    ComputeCellQuads(Monitor[m].cellWidth, Monitor[m].cellHeight, charSize, vblur, quads);
    for (int k = 0; k < kQuadKinds; ++k)
      std::memcpy(QuadTable[m + kMaxRenderMonitors * k], quads[k], sizeof quads[k]);
  }

  // The small blurred glyphs are only drawn on halo and vertical-blur quads (kind 3 is never
  // smaller than kind 2); where those are larger than the images they are only magnified.
  float blurQuadMin = monitors > 0 ? 1e9f : 0.0f;
  for (int m = 0; m < monitors; ++m) {
    const float* halo = QuadTable[m + kMaxRenderMonitors * 2];
    blurQuadMin = std::min(blurQuadMin, std::min(halo[2] - halo[0], halo[5] - halo[1]));
  }
  loadGlyphSets(lowDetail, blurQuadMin);
  {
    aBitmap blank(16, 16);
    blank.toTexture(texname::kBlank);
    blank.release();
  }
  checkPass("glyphs");
  loadLetters();
  checkPass("letters");
  createBlurTextures();
  checkPass("blur-textures");

  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
  bufferData(GL_ARRAY_BUFFER_ARB, sizeof QuadTable, QuadTable, GL_STATIC_DRAW_ARB);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);

  coordQuads = CoordinateQuadCapacity(monitors, Buffers);
  {
    const size_t bytes = size_t(coordQuads) * 8 * sizeof(float);
    float* coords = static_cast<float*>(std::malloc(bytes));
    if (!coords) return false;
    static const float kCorners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (uint32_t q = 0; q < coordQuads; ++q) std::memcpy(coords + q * 8, kCorners, sizeof kCorners);
    bindBuffer(GL_ARRAY_BUFFER_ARB, kCoordBuffer);
    bufferData(GL_ARRAY_BUFFER_ARB, ptrdiff_t(bytes), coords, GL_STATIC_DRAW_ARB);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    std::free(coords);
  }
  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  if (Config.console_start && RenderCalls.initConsoleStart) RenderCalls.initConsoleStart();

  checkPass("init");
  if (checkFile) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "renderer ready monitors=%d low=%d blur_textures=%d side=%d coord_quads=%u "
                  "cell=%.2fx%.2f",
                  monitors, int(lowDetail), blurCount, blurSide, coordQuads,
                  monitors ? Monitor[0].cellWidth : 0.0f, monitors ? Monitor[0].cellHeight : 0.0f);
    checkLine(text);
  }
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
  glDrawArrays(GL_QUADS, (m + kMaxRenderMonitors * (l.kind & 3)) * 4, 4);
}

// The layers that are not batched: letters and sprites.
void drawUnbatched(int m) {
  const Buffer* grid = Buffers[m];
  if (!grid || !grid->cells) return;
  const Cell* cell = grid->cells;
  for (int y = 0; y < grid->rows; ++y)
    for (int x = 0; x < grid->columns; ++x, ++cell) {
      if (!cell->active) continue;
      const int count = cell->count < kMaxLayers ? cell->count : kMaxLayers;
      for (int i = 0; i < count; ++i)
        if (cell->layers[i].name > texname::kLastGlyph && !isBlack(cell->layers[i]))
          drawLayer(m, x, y, cell->layers[i]);
    }
  glLoadIdentity();
}

// Motion-blur capture: the window thread batches and draws everything itself.
void drawAllLayersHere(int m) {
  const Buffer* grid = Buffers[m];
  if (!grid || !grid->cells) return;
  const Cell* cell = grid->cells;
  for (int y = 0; y < grid->rows; ++y)
    for (int x = 0; x < grid->columns; ++x, ++cell) {
      if (!cell->active) continue;
      const int count = cell->count < kMaxLayers ? cell->count : kMaxLayers;
      for (int i = 0; i < count; ++i) {
        const Layer& l = cell->layers[i];
        if (texname::isGlyph(l.name))
          appendLayer(m, x, y, l.name, l.kind, l.red, l.green, l.blue);
        else if (l.name != 0 && !isBlack(l))
          drawLayer(m, x, y, l);
      }
    }
  glLoadIdentity();
}

// One draw call per texture; a batch larger than the coordinate buffer is drawn in parts so
// no draw reads coordinates past its end.
void drawBatches(int m) {
  glLoadIdentity();
  glEnableClientState(GL_COLOR_ARRAY);
  for (int name = 1; name <= texname::kLastGlyph; ++name) {
    const Batch& b = Batches[m][name];
    if (b.quads == 0) continue;
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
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
  glDisableClientState(GL_COLOR_ARRAY);
  bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
}

void setScissor(int m) {
  const RenderRect& r = Layout.count > 0 ? Layout.rects[m] : virtualScreen;
  glScissor(GLint(Monitor[m].originX), GLint(virtualScreen.bottom - r.bottom),
            Monitor[m].width, Monitor[m].height);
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

// ---------------------------------------------------------------------------------------
// [SECTION] renderFrame
void renderFrame(int advance) {
  if (!ready) return;
  const int monitors = RenderMonitorCount;
  int w, h;
  clientSize(w, h);
  if (w <= 0 || h <= 0) return;  // minimised: nothing to draw into
  checkPass("outside:before-frame");
  if (checkFile) QueryPerformanceCounter(&checkFrameStart);  // errors made outside the renderer since the last frame
  copyBatchOptions();

  const bool console = Config.console_start != 0;
  bool consoleOnly = false;
  if (console) consoleOnly = AdvanceConsoleClock(advance);

  if (consoleOnly) {
    setPixelProjection(w, h);
    applyZoom(w, h);
  } else {
    const int n = blurCount < blurDepthSetting() ? blurCount : blurDepthSetting();
    bool normalPass = true;
    if (n > 0) {
      // Capture: the whole frame, shrunk into the bottom-left corner of the back buffer.
      glLoadIdentity();
      glViewport(0, 0, blurSide, blurSide);
      for (int m = 0; m < monitors; ++m) {
        applyMonitorZoom(m, w, h);
        drawAllLayersHere(m);
      }
      for (int m = 0; m < monitors; ++m) {
        applyMonitorZoom(m, w, h);
        drawBatches(m);
      }
      ClearBatches(monitors);
      crashOverlay();
      const int ring = ringPosition % n;
      glBindTexture(GL_TEXTURE_2D, blurTextures[ring]);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, blurSide, blurSide);
      glClear(GL_COLOR_BUFFER_BIT);
      setPixelProjection(w, h);
      checkPass("capture");

      // Composite: the last n captures, weighted so they sum to one, oldest first.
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
      ringPosition = (ring + 1) % n;
      checkPass("composite");
      normalPass = Config.render_last_frame != 0;
    }

    setPixelProjection(w, h);
    applyZoom(w, h);

    if (normalPass) {
      if (!QueueBatchWork(monitors, Buffers)) sys::terminate(int(GetLastError()));
      glEnable(GL_SCISSOR_TEST);
      for (int m = 0; m < monitors; ++m) {
        setScissor(m);
        applyMonitorZoom(m, w, h);
        drawUnbatched(m);
      }
      checkPass("unbatched");
      WaitBatchWork();
      checkBatchCounts(monitors);
      for (int m = 0; m < monitors; ++m) {
        setScissor(m);
        applyMonitorZoom(m, w, h);
        drawBatches(m);
      }
      glDisable(GL_SCISSOR_TEST);
      bindBuffer(GL_ARRAY_BUFFER_ARB, kQuadBuffer);
      glVertexPointer(2, GL_FLOAT, 0, nullptr);
      crashOverlay();
      checkPass("normal");
    }
  }

  if (console && RenderCalls.drawConsoleStart) {
    RenderCalls.drawConsoleStart();
    checkPass("console");
  }
  glFlush();
  ClearBatches(monitors);
  writeShot(w, h);
  checkFrameDone();
}
