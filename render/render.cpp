// Portable half of the renderer: name tables, quad shapes, the per-frame arithmetic and
// the batch filling done by the thread-pool work items. No OpenGL here.
#include "render/render.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/buffer.h"
#include "sys/sys.h"

// ---------------------------------------------------------------------------------------
// [SECTION] Texture names and lookup tables
uint16_t GlyphNames[texname::kGlyphSets][texname::kGlyphsPerSet];
uint16_t LetterNames[texname::kLetterFonts][texname::kLetterCodes];
const uint16_t SpriteNames[2] = {texname::kSprite1, texname::kSprite2};

void BuildNameTables(bool (*hasLetter)(int font, int code)) {
  for (int s = 0; s < texname::kGlyphSets; ++s)
    for (int g = 0; g < texname::kGlyphsPerSet; ++g)
      GlyphNames[s][g] = texname::glyph(s, g);
  for (int font = 0; font < texname::kLetterFonts; ++font) {
    for (int code = 0; code < texname::kLetterCodes; ++code) {
      const bool usable = !(font == 0 && code == 0) && hasLetter && hasLetter(font, code);
      LetterNames[font][code] = usable ? texname::letter(font, code) : uint16_t(texname::kBlank);
    }
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Monitors and the quad table
int RenderMonitorCount = 0;
MonitorGeometry Monitor[kMaxMonitors];
float QuadTable[kMaxMonitors * kQuadKinds][8];

RendererDesc RendererDefaults(const RendererDesc& desc) {
  RendererDesc d = desc;
  if (!d.grids) {
    d.grids = Buffers;
    d.gridCount = MonitorCount;
  }
  if (d.monitors) {
    const KpRect& v = d.monitors->virtual_desktop;
    if (d.width == 0) d.width = v.right - v.left;
    if (d.height == 0) d.height = v.bottom - v.top;
  }
  return d;
}

int RenderMonitors(const RendererDesc& d, KpRect rects[kMaxMonitors], KpRect& virtualScreen) {
  int count;
  if (d.monitors && d.monitors->count > 0) {
    count = d.monitors->count;
    if (count > kMaxMonitors) count = kMaxMonitors;
    for (int m = 0; m < count; ++m) rects[m] = d.monitors->rects[m];
    virtualScreen = d.monitors->virtual_desktop;
  } else {
    count = 1;
    rects[0] = {0, 0, d.width, d.height};
    virtualScreen = rects[0];
  }
  // Only monitors with a grid can be drawn.
  if (count > d.gridCount) count = d.gridCount;
  return count < 0 ? 0 : count;
}

void MonitorScissorBox(const KpRect& r, const KpRect& virtualScreen, float sx, float sy, int out[4]) {
  if (!(sx > 0.0f) || !(sy > 0.0f)) sx = sy = 1.0f;
  const double left = double(r.left) - virtualScreen.left, right = double(r.right) - virtualScreen.left;
  const double bottom = double(virtualScreen.bottom) - r.bottom, top = double(virtualScreen.bottom) - r.top;
  // A scale given as a float is a hair off: an edge that lands on a whole pixel stays there.
  constexpr double kSlack = 1e-3;
  const int x0 = int(std::floor(left * sx + kSlack)), x1 = int(std::ceil(right * sx - kSlack));
  const int y0 = int(std::floor(bottom * sy + kSlack)), y1 = int(std::ceil(top * sy - kSlack));
  out[0] = x0;
  out[1] = y0;
  out[2] = x1 > x0 ? x1 - x0 : 0;
  out[3] = y1 > y0 ? y1 - y0 : 0;
}

MonitorGeometry ComputeMonitorGeometry(const KpRect& r, const KpRect& virtualScreen,
                                       int columns, int rows) {
  MonitorGeometry g;
  g.width = r.right - r.left;
  g.height = r.bottom - r.top;
  // A grid is never empty in a running program; guard anyway so a damaged size can only
  // give a degenerate picture, never a division by zero.
  g.cellWidth = columns > 0 ? float(g.width) / float(columns) : float(g.width);
  g.cellHeight = rows > 0 ? float(g.height) / float(rows) : float(g.height);
  g.halfCellWidth = g.cellWidth * 0.5f;
  g.halfCellHeight = g.cellHeight * 0.5f;
  g.originX = float(r.left - virtualScreen.left);
  g.originY = float(r.top - virtualScreen.top);
  return g;
}

float PaddedGlyphScale(float charSize) {
  return charSize >= 1.0f ? charSize : 1.0f + 1.8f * (charSize - 1.0f);
}

static void setQuad(float* q, float x0, float y0, float x1, float y1) {
  q[0] = x0; q[1] = y0;
  q[2] = x1; q[3] = y0;
  q[4] = x1; q[5] = y1;
  q[6] = x0; q[7] = y1;
}

void ComputeCellQuads(float cw, float ch, float c, int v, float out[kQuadKinds][8]) {
  const float d = (c - 1.0f) / 2.0f;
  const float G = PaddedGlyphScale(c);
  const float hx = G * cw / 2.0f;
  const float hy = G * ch / 2.0f;
  setQuad(out[0], -d * cw, -d * ch, cw + d * cw, ch + d * ch);
  setQuad(out[1], -hx, -hy, cw + hx, ch + hy);
  setQuad(out[2], -1.6f * hx, -1.6f * hy, cw + 1.6f * hx, ch + 1.6f * hy);
  const float vx = (1.0f + float(v) / 16.0f) * hx;
  const float vy = (1.0f + float(v) / 4.0f) * hy;
  setQuad(out[3], -vx, -vy, cw + vx, ch + vy);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Pure per-frame arithmetic
HaloSplit SplitHalo(uint8_t halo) {
  HaloSplit s;
  s.whole = halo / 96;
  float f = float(halo) / 96.0f;
  while (f >= 1.0f) f -= 1.0f;
  s.fraction = f;
  s.extra = f > 0.01f;
  return s;
}

float MotionBlurWeight(int i, int n) {
  if (n <= 1) return 1.0f;
  return float(i) / (float(n - 1) * float(n) / 2.0f);
}

void MotionBlurTexCoords(int i, int n, bool radial, float diffuse, float out[8]) {
  if (!radial) {
    const float plain[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    std::memcpy(out, plain, sizeof plain);
    return;
  }
  // A diffuse that is not a number would blank the whole picture; treat it as none.
  if (!std::isfinite(diffuse)) diffuse = 0.0f;
  const float f = n > 0 ? float(i) / float(n) : 0.0f;
  const float e = 0.3f * diffuse * (1.0f - f);
  const float angle = 6.28318530718f * f;
  const float a = 0.002f * diffuse * std::sin(angle);
  const float b = 0.002f * diffuse * std::cos(angle);
  const float c[8] = {e + a,        1 - e + b, 1 - e + a, 1 - e + b,
                      1 - e + a,    e + b,     e + a,     e + b};
  std::memcpy(out, c, sizeof c);
}

bool ZoomProjection(float& zoom, int width, int height, double out[4]) {
  if (!(zoom > 0.0f)) return false;  // also NaN
  double f;
  if (zoom > 1.0f) {
    zoom = 1.0f;
    f = 0.5;
  } else {
    f = 0.5 * double(zoom);
  }
  // At f = 0.5 the projection would collapse to a point; keep a sliver of picture.
  if (f > 0.499) f = 0.499;
  out[0] = width * f;
  out[1] = width - width * f;
  out[2] = height - height * f;
  out[3] = height * f;
  return true;
}

bool MonitorZoomProjection(float& zoom, int m, int width, int height, double out[4]) {
  if (m != 0 || !ZoomProjection(zoom, width, height, out)) return false;
  if (RenderMonitorCount <= 1) return true;
  // The magnification 1 / (1 - 2f) keeps the monitor's middle (cx, cy) in place.
  const double f = out[0] / width;
  const double cx = Monitor[0].originX + Monitor[0].width / 2.0;
  const double cy = Monitor[0].originY + Monitor[0].height / 2.0;
  out[0] = 2 * f * cx;
  out[1] = cx + (width - cx) * (1 - 2 * f);
  out[2] = cy + (height - cy) * (1 - 2 * f);
  out[3] = 2 * f * cy;
  return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Batch lists and batch filling
BatchOptions Options;
Batch Batches[kMaxMonitors][texname::kLastGlyph + 1];

bool Batch::reserve(uint32_t n) {
  if (n <= capacity) return true;
  uint32_t cap = capacity ? capacity : 16;
  while (cap < n) {
    if (cap > (1u << 26)) return false;  // a quarter-billion quads: something is wrong
    cap *= 2;
  }
  float* v = static_cast<float*>(std::realloc(vertices, size_t(cap) * 8 * sizeof(float)));
  if (!v) return false;
  vertices = v;
  uint32_t* c = static_cast<uint32_t*>(std::realloc(colours, size_t(cap) * 4 * sizeof(uint32_t)));
  if (!c) return false;  // vertices already grew; capacity stays at what both hold
  colours = c;
  capacity = cap;
  return true;
}

void Batch::release() {
  std::free(vertices);
  std::free(colours);
  vertices = nullptr;
  colours = nullptr;
  quads = capacity = 0;
}

bool ReserveBatches(int monitors) {
  // 4096 bytes of vertices and 2048 of colours are both 128 quads.
  constexpr uint32_t kStartQuads = 4096 / (8 * sizeof(float));
  static_assert(kStartQuads == 2048 / (4 * sizeof(uint32_t)), "both lists start equal");
  bool ok = true;
  for (int m = 0; m < monitors && m < kMaxMonitors; ++m)
    for (int n = 1; n <= texname::kLastGlyph; ++n) ok = Batches[m][n].reserve(kStartQuads) && ok;
  return ok;
}

void ClearBatches(int monitors) {
  for (int m = 0; m < monitors && m < kMaxMonitors; ++m)
    for (int n = 1; n <= texname::kLastGlyph; ++n) Batches[m][n].quads = 0;
}

static inline uint32_t packColour(uint8_t r, uint8_t g, uint8_t b) {
  // Bytes r, g, b, a in memory order on a little-endian machine.
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

static inline void pushQuad(Batch& batch, const float* q, float X, float Y, uint32_t colour) {
  if (batch.quads == batch.capacity && !batch.reserve(batch.quads + 1)) return;
  float* v = batch.vertices + size_t(batch.quads) * 8;
  v[0] = q[0] + X; v[1] = q[1] + Y;
  v[2] = q[2] + X; v[3] = q[3] + Y;
  v[4] = q[4] + X; v[5] = q[5] + Y;
  v[6] = q[6] + X; v[7] = q[7] + Y;
  uint32_t* c = batch.colours + size_t(batch.quads) * 4;
  c[0] = c[1] = c[2] = c[3] = colour;
  ++batch.quads;
}

void appendLayer(int m, int column, int row, int name, int kind, uint8_t r, uint8_t g,
                 uint8_t b) {
  // Blending is additive, so a black layer and its black halo and blur quads add exactly
  // nothing; a fifth of the code rain's layers are black (fully faded trails), and skipping
  // them spares the rasteriser that much work for the same picture.
  if ((r | g | b) == 0) return;
  const MonitorGeometry& geo = Monitor[m];
  const float X = float(column) * geo.cellWidth + geo.originX;
  const float Y = float(row) * geo.cellHeight + geo.originY;
  Batch* batches = Batches[m];
  const uint32_t colour = packColour(r, g, b);
  // Only kinds 0 and 1 belong to glyph layers; anything else is drawn as a plain glyph.
  const int k = kind == 1 ? 1 : 0;
  pushQuad(batches[name], QuadTable[m + kMaxMonitors * k], X, Y, colour);

  if (texname::setOf(name) == 3) return;  // glow glyphs get neither blur nor halo
  const int glyph = texname::glyphOf(name);
  if (Options.verticalBlurLevel > 0)
    pushQuad(batches[BlurListName(glyph, Options.sharperVerticalBlur)],
             QuadTable[m + kMaxMonitors * 3], X, Y, colour);
  if (Options.halo > 0) {
    const HaloSplit h = SplitHalo(Options.halo);
    Batch& list = batches[BlurListName(glyph, Options.sharperHalo)];
    const float* q = QuadTable[m + kMaxMonitors * 2];
    for (int i = 0; i < h.whole; ++i) pushQuad(list, q, X, Y, colour);
    if (h.extra) {
      const uint8_t hr = uint8_t(r * h.fraction), hg = uint8_t(g * h.fraction),
                    hb = uint8_t(b * h.fraction);
      if ((hr | hg | hb) != 0) pushQuad(list, q, X, Y, packColour(hr, hg, hb));
    }
  }
}

void FillMonitorBatches(int m, const Buffer& grid) {
  ForEachLayer(grid, [m](int x, int y, const Layer& l) {
    if (texname::isGlyph(l.name)) appendLayer(m, x, y, l.name, l.kind, l.red, l.green, l.blue);
  });
}

// ---- the fan-out ----------------------------------------------------------------------
namespace {
sys::Lock& renderLock() {
  static sys::Lock lock;
  return lock;
}
sys::AutoEvent& batchesDone() {
  static sys::AutoEvent event;
  return event;
}
int32_t pendingWork = 0;
Buffer* const* workGrids = nullptr;
}  // namespace

void monitorWorkItem(void* context) {
  const int m = int(reinterpret_cast<intptr_t>(context));
  if (workGrids && workGrids[m]) FillMonitorBatches(m, *workGrids[m]);
  sys::Hold hold(renderLock());
  // A finished item with nothing pending cannot happen in a working program; stop rather
  // than draw from lists someone else may still be filling.
  if (pendingWork == 0) sys::terminate(1);
  if (--pendingWork == 0) batchesDone().set();
}

bool QueueBatchWork(int monitors, Buffer* const* grids) {
  workGrids = grids;
  sys::Hold hold(renderLock());
  for (int m = 0; m < monitors; ++m) {
    if (!sys::queueWork(monitorWorkItem, reinterpret_cast<void*>(intptr_t(m)))) return false;
    ++pendingWork;
  }
  // Nothing queued: nobody would set the event, so set it here for the one wait.
  if (pendingWork == 0) batchesDone().set();
  return true;
}

void WaitBatchWork() { batchesDone().wait(); }

// ---------------------------------------------------------------------------------------
// [SECTION] Call points
RenderCallPoints RenderCalls;
float ConsoleClock = 0.0f;
float RenderZoom = 0.0f;

bool AdvanceConsoleClock(int advance) {
  static bool endSoundPlayed = false;
  ConsoleClock += float(advance) / 1000.0f;
  if (ConsoleClock > 108.0f && !endSoundPlayed) {
    endSoundPlayed = true;
    if (RenderCalls.playConsoleEndSound) RenderCalls.playConsoleEndSound();
  }
  return ConsoleClock < 108.0f;
}

uint32_t CoordinateQuadCapacity(int monitors, Buffer* const* grids) {
  uint64_t quads = 0;
  for (int m = 0; m < monitors; ++m)
    if (grids && grids[m]) quads += 2ull * uint64_t(grids[m]->columns) * uint64_t(grids[m]->rows);
  // Every quad-table entry must find its coordinates when drawn alone, and a few megabytes
  // of coordinates are plenty: larger batches are drawn in several calls.
  if (quads < kMaxMonitors * kQuadKinds) quads = kMaxMonitors * kQuadKinds;
  if (quads > (1u << 18)) quads = 1u << 18;
  return uint32_t(quads);
}
