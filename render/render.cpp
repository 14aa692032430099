// Portable half of the renderer: name tables, quad shapes, the per-frame arithmetic and
// the batch filling done by the work items. No OpenGL here.
#include "render/render.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/buffer.h"
#include "sys/sys.h"

namespace {
// The halo: one whole quad per this much of the setting, the rest a dimmer quad.
constexpr float kHaloPerQuad = 96.0f;
// A fractional halo quad below this share of the colour is left out.
constexpr float kHaloFractionMin = 0.01f;
// The most quads a batch may grow to: a quarter-billion quads means something is wrong.
constexpr uint32_t kMaxBatchQuads = 1u << 26;
// The coordinate buffer: never more than this many quads (a few megabytes).
constexpr uint64_t kMaxCoordinateQuads = 1u << 18;
// The console clock counts rows of tracer travel, the frame's advance thousandths of one.
constexpr float kUnitsPerRow = 1000.0f;
// Below char size 1 the padded quads shrink this much faster than the glyphs.
constexpr float kPaddedShrink = 1.8f;
// The halo quads reach this many times as far out as the padded ones.
constexpr float kHaloReach = 1.6f;
// Each vertical-blur level widens its quads by 1/16 and heightens them by 1/4.
constexpr float kBlurLevelsPerWidth = 16.0f;
constexpr float kBlurLevelsPerHeight = 4.0f;
// The radial smear: how far the oldest frame is pulled in, and how far each frame circles.
constexpr float kRadialPull = 0.3f;
constexpr float kRadialCircle = 0.002f;
constexpr float kTurn = 6.28318530718f;  // one full circle in radians
// The vertical blur levels the setup window offers.
constexpr int kMaxVerticalBlurLevel = 15;
}  // namespace

RendererDesc rendererDefaults(const RendererDesc& desc) {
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

// ---------------------------------------------------------------------------------------
// [SECTION] Monitors and the quad table
int renderMonitors(const RendererDesc& d, KpRect rects[kMaxMonitors], KpRect& virtualScreen) {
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

void monitorScissorBox(const KpRect& r, const KpRect& virtualScreen, float sx, float sy, int out[4]) {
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

MonitorGeometry computeMonitorGeometry(const KpRect& r, const KpRect& virtualScreen,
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

float paddedGlyphScale(float charSize) {
  return charSize >= 1.0f ? charSize : 1.0f + kPaddedShrink * (charSize - 1.0f);
}

namespace {
void setQuad(float* q, float x0, float y0, float x1, float y1) {
  q[0] = x0; q[1] = y0;
  q[2] = x1; q[3] = y0;
  q[4] = x1; q[5] = y1;
  q[6] = x0; q[7] = y1;
}
}  // namespace

void computeCellQuads(float cw, float ch, float c, int v, float out[kQuadKinds][8]) {
  const float d = (c - 1.0f) / 2.0f;
  const float G = paddedGlyphScale(c);
  const float hx = G * cw / 2.0f;
  const float hy = G * ch / 2.0f;
  setQuad(out[0], -d * cw, -d * ch, cw + d * cw, ch + d * ch);
  setQuad(out[1], -hx, -hy, cw + hx, ch + hy);
  setQuad(out[2], -kHaloReach * hx, -kHaloReach * hy, cw + kHaloReach * hx, ch + kHaloReach * hy);
  const float vx = (1.0f + float(v) / kBlurLevelsPerWidth) * hx;
  const float vy = (1.0f + float(v) / kBlurLevelsPerHeight) * hy;
  setQuad(out[3], -vx, -vy, cw + vx, ch + vy);
}

bool softwareRasteriser(const char* renderer) {
  if (!renderer) return false;
  static const char* const kNames[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                       "gdi generic", "basic render driver"};
  std::string lower(renderer);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : kNames)
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Pure per-frame arithmetic
HaloSplit splitHalo(uint8_t halo) {
  HaloSplit s;
  s.whole = halo / int(kHaloPerQuad);
  float f = float(halo) / kHaloPerQuad;
  while (f >= 1.0f) f -= 1.0f;
  s.fraction = f;
  s.extra = f > kHaloFractionMin;
  return s;
}

float motionBlurWeight(int i, int n) {
  if (n <= 1) return 1.0f;
  return float(i) / (float(n - 1) * float(n) / 2.0f);
}

void motionBlurTexCoords(int i, int n, bool radial, float diffuse, float out[8]) {
  if (!radial) {
    const float plain[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    std::memcpy(out, plain, sizeof plain);
    return;
  }
  // A diffuse that is not a number would blank the whole picture; treat it as none.
  if (!std::isfinite(diffuse)) diffuse = 0.0f;
  const float f = n > 0 ? float(i) / float(n) : 0.0f;
  const float e = kRadialPull * diffuse * (1.0f - f);
  const float angle = kTurn * f;
  const float a = kRadialCircle * diffuse * std::sin(angle);
  const float b = kRadialCircle * diffuse * std::cos(angle);
  const float c[8] = {e + a,        1 - e + b, 1 - e + a, 1 - e + b,
                      1 - e + a,    e + b,     e + a,     e + b};
  std::memcpy(out, c, sizeof c);
}

bool zoomProjection(float& zoom, int width, int height, double out[4]) {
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

bool monitorZoomProjection(const RenderLayout& layout, float& zoom, int m, int width, int height,
                           double out[4]) {
  if (m != 0 || !zoomProjection(zoom, width, height, out)) return false;
  if (layout.monitorCount <= 1) return true;
  const MonitorGeometry& first = layout.monitors[0];
  // The magnification 1 / (1 - 2f) keeps the monitor's middle (cx, cy) in place.
  const double f = out[0] / width;
  const double cx = first.originX + first.width / 2.0;
  const double cy = first.originY + first.height / 2.0;
  out[0] = 2 * f * cx;
  out[1] = cx + (width - cx) * (1 - 2 * f);
  out[2] = cy + (height - cy) * (1 - 2 * f);
  out[3] = 2 * f * cy;
  return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Batch lists and batch filling
BatchOptions batchOptionsOf(const RenderLook& look) {
  BatchOptions o;
  o.halo = look.halo;
  const int v = look.verticalBlurLevel;
  o.verticalBlurLevel = v < 0 ? 0 : v > kMaxVerticalBlurLevel ? kMaxVerticalBlurLevel : v;
  o.sharperHalo = look.sharperHalo;
  o.sharperVerticalBlur = look.sharperVerticalBlur;
  return o;
}

namespace {
// The room a list of quads grows to for n quads, doubling from `start`; 0 past the limit.
uint32_t grownCapacity(uint32_t capacity, uint32_t n, uint32_t start) {
  uint32_t cap = capacity ? capacity : start;
  while (cap < n) {
    if (cap > kMaxBatchQuads) return 0;
    cap *= 2;
  }
  return cap;
}

// One per-quad list reallocated to `quads` quads of `perQuad` elements; false, the list as
// it was, when memory ran out.
template <typename T>
bool growList(T*& list, uint32_t quads, size_t perQuad) {
  T* grown = static_cast<T*>(std::realloc(list, size_t(quads) * perQuad * sizeof(T)));
  if (!grown) return false;
  list = grown;
  return true;
}
}  // namespace

bool Batch::reserve(uint32_t n) {
  if (n <= capacity) return true;
  const uint32_t cap = grownCapacity(capacity, n, 16);
  // A list that grew before the next failed stays grown; capacity stays at what both hold.
  if (cap == 0 || !growList(vertices, cap, 8) || !growList(colours, cap, 4)) return false;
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

bool AtlasBatch::reserve(uint32_t n) {
  if (n <= capacity) return true;
  const uint32_t cap = grownCapacity(capacity, n, 64);
  // Each list grows on its own; capacity stays at what all three hold.
  if (cap == 0 || !growList(vertices, cap, 8) || !growList(colours, cap, 4) || !growList(texCoords, cap, 8))
    return false;
  capacity = cap;
  return true;
}

void AtlasBatch::release() {
  std::free(vertices);
  std::free(colours);
  std::free(texCoords);
  vertices = texCoords = nullptr;
  colours = nullptr;
  quads = capacity = 0;
}

RenderState::~RenderState() {
  for (auto& monitor : batches)
    for (Batch& b : monitor) b.release();
  for (AtlasBatch& b : atlasBatches) b.release();
}

void resetRenderState(RenderState& s) {
  for (auto& monitor : s.batches)
    for (Batch& b : monitor) b.release();
  for (AtlasBatch& b : s.atlasBatches) b.release();
  for (const GlyphAtlasMap*& a : s.atlasOf) a = nullptr;
  s.atlasLastName = 0;
  s.layout = RenderLayout();
  s.options = BatchOptions();
  s.names = NameTables();
  s.haze = HazeWork();
  s.picture = PictureWork();
  s.consoleClock = 0.0f;
  s.consoleEndSoundPlayed = false;
  s.workGrids = nullptr;
}

bool reserveBatches(RenderState& s, int monitors) {
  // 4096 bytes of vertices and 2048 of colours are both 128 quads.
  constexpr uint32_t kStartQuads = 4096 / (8 * sizeof(float));
  static_assert(kStartQuads == 2048 / (4 * sizeof(uint32_t)), "both lists start equal");
  // A monitor's whole code goes into its atlas batch: start it at a screenful's worth.
  constexpr uint32_t kStartAtlasQuads = 8192;
  bool ok = true;
  for (int m = 0; m < monitors && m < kMaxMonitors; ++m) {
    for (int n = 1; n <= texname::kLastGlyph; ++n) ok = s.batches[m][n].reserve(kStartQuads) && ok;
    ok = s.atlasBatches[m].reserve(kStartAtlasQuads) && ok;
  }
  return ok;
}

void clearBatches(RenderState& s, int monitors) {
  for (int m = 0; m < monitors && m < kMaxMonitors; ++m) {
    for (int n = 1; n <= texname::kLastGlyph; ++n) s.batches[m][n].quads = 0;
    s.atlasBatches[m].quads = 0;
  }
}

namespace {
inline uint32_t packColour(uint8_t r, uint8_t g, uint8_t b) {
  // Bytes r, g, b, a in memory order on a little-endian machine.
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

inline void pushQuad(Batch& batch, const float* q, float X, float Y, uint32_t colour) {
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

inline void pushAtlasQuad(AtlasBatch& batch, const float* q, const AtlasEntry& e, float X, float Y,
                          uint32_t colour) {
  if (batch.quads == batch.capacity && !batch.reserve(batch.quads + 1)) return;
  trimmedQuad(q, e, X, Y, batch.vertices + size_t(batch.quads) * 8,
              batch.texCoords + size_t(batch.quads) * 8);
  uint32_t* c = batch.colours + size_t(batch.quads) * 4;
  c[0] = c[1] = c[2] = c[3] = colour;
  ++batch.quads;
}

// One glyph quad to where it is drawn from: the monitor's atlas when it holds the name
// (nothing at all for a wholly transparent image), else the name's own batch.
inline void pushGlyph(RenderState& s, int m, int name, const float* q, float X, float Y,
                      uint32_t colour) {
  const GlyphAtlasMap* atlas = s.atlasOf[m];
  if (atlas && name <= s.atlasLastName && atlas->entries[name].present) {
    const AtlasEntry& e = atlas->entries[name];
    if (!e.empty) pushAtlasQuad(s.atlasBatches[m], q, e, X, Y, colour);
    return;
  }
  pushQuad(s.batches[m][name], q, X, Y, colour);
}
}  // namespace

void appendLayer(RenderState& s, int m, int column, int row, int name, int kind, uint8_t r,
                 uint8_t g, uint8_t b) {
  // Blending is additive, so a black layer and its black halo and blur quads add exactly
  // nothing; a fifth of the code rain's layers are black (fully faded trails), and skipping
  // them spares the rasteriser that much work for the same picture.
  if ((r | g | b) == 0) return;
  const MonitorGeometry& geo = s.layout.monitors[m];
  const float X = float(column) * geo.cellWidth + geo.originX;
  const float Y = float(row) * geo.cellHeight + geo.originY;
  const BatchOptions& options = s.options;
  const uint32_t colour = packColour(r, g, b);
  // Only kinds 0 and 1 belong to glyph layers; anything else is drawn as a plain glyph.
  const int k = kind == kQuadPadded ? kQuadPadded : kQuadPlain;
  pushGlyph(s, m, name, s.layout.quad(m, k), X, Y, colour);

  if (texname::setOf(name) == texname::setOf(texname::kSet4)) return;  // glow: no blur, no halo
  const int glyph = texname::glyphOf(name);
  if (options.verticalBlurLevel > 0)
    pushGlyph(s, m, blurListName(glyph, options.sharperVerticalBlur),
              s.layout.quad(m, kQuadVerticalBlur), X, Y, colour);
  if (options.halo > 0) {
    const HaloSplit h = splitHalo(options.halo);
    const int list = blurListName(glyph, options.sharperHalo);
    const float* q = s.layout.quad(m, kQuadHalo);
    for (int i = 0; i < h.whole; ++i) pushGlyph(s, m, list, q, X, Y, colour);
    if (h.extra) {
      const uint8_t hr = uint8_t(r * h.fraction), hg = uint8_t(g * h.fraction),
                    hb = uint8_t(b * h.fraction);
      if ((hr | hg | hb) != 0) pushGlyph(s, m, list, q, X, Y, packColour(hr, hg, hb));
    }
  }
}

void fillMonitorBatches(RenderState& s, int m, const Buffer& grid) {
  ForEachLayer(grid, [&s, m](int x, int y, const Layer& l) {
    if (texname::isGlyph(l.name)) appendLayer(s, m, x, y, l.name, l.kind, l.red, l.green, l.blue);
  });
}

void moveBatchesToAtlas(RenderState& s, int m, int lastName) {
  const GlyphAtlasMap* atlas = s.atlasOf[m];
  if (!atlas) return;
  AtlasBatch& list = s.atlasBatches[m];
  for (int name = 1; name <= lastName && name <= texname::kLastGlyph; ++name) {
    const AtlasEntry& e = atlas->entries[name];
    Batch& b = s.batches[m][name];
    if (!e.present || b.quads == 0) continue;
    // The quads are already at their cells: trimmed in place of being moved there.
    for (uint32_t q = 0; !e.empty && q < b.quads; ++q)
      pushAtlasQuad(list, b.vertices + size_t(q) * 8, e, 0.0f, 0.0f, b.colours[size_t(q) * 4]);
    b.quads = 0;
  }
}

namespace {
// Band `band` of `bands` of a rectangle's rows.
HazeRect bandOf(HazeRect r, int band, int bands) {
  const int rows = r.y1 - r.y0;
  const int top = r.y0;
  r.y0 = top + rows * band / bands;
  r.y1 = top + rows * (band + 1) / bands;
  return r;
}
}  // namespace

void sumHazeBand(RenderState& s, int m, int band, int bands) {
  HazeWork& h = s.haze;
  const HazeRect rect = bandOf(h.rects[m], band, bands);
  clearHaze(h.canvas, rect);
  for (int name = texname::kSet5; name <= texname::kLastGlyph; ++name) {
    const Batch& b = s.batches[m][name];
    const int g = texname::glyphOf(name);
    for (uint32_t q = 0; q < b.quads; ++q)
      addHazeQuad(h.canvas, rect, h.images[g], h.filters[m][g], h.maps[m], b.vertices + size_t(q) * 8,
                  b.colours[size_t(q) * 4]);
  }
  finishHaze(h.canvas, rect, h.tiles[m][band]);
}

void composePictureBand(RenderState& s, int m, int band, int bands) {
  PictureWork& p = s.picture;
  const HazeRect rect = bandOf(p.rects[m], band, bands);
  magnifyHaze(p.image, s.haze.on ? &s.haze.canvas : nullptr, s.haze.rects[m], rect);
  const AtlasBatch& b = s.atlasBatches[m];
  for (uint32_t q = 0; q < b.quads; ++q)
    addCodeQuad(p.image, rect, p.atlas[m], p.linear, p.maps[m], b.vertices + size_t(q) * 8,
                b.texCoords + size_t(q) * 8, b.colours[size_t(q) * 4]);
}

// ---- the fan-out ----------------------------------------------------------------------
namespace {
void monitorWorkItem(void* context, int m) {
  RenderState& s = *static_cast<RenderState*>(context);
  if (s.workGrids && s.workGrids[m]) fillMonitorBatches(s, m, *s.workGrids[m]);
}

void hazeWorkItem(void* context, int item) {
  RenderState& s = *static_cast<RenderState*>(context);
  sumHazeBand(s, item / s.haze.bands, item % s.haze.bands, s.haze.bands);
}

void pictureWorkItem(void* context, int item) {
  RenderState& s = *static_cast<RenderState*>(context);
  composePictureBand(s, item / s.picture.bands, item % s.picture.bands, s.picture.bands);
}

// The bands of every monitor, as many as the fan-out has slots for.
int bandsFor(int monitors) { return monitors * kHazeBands <= sys::WorkGroup::kMaxItems ? kHazeBands : 1; }
}  // namespace

void queueBatchWork(RenderState& s, int monitors, Buffer* const* grids) {
  s.workGrids = grids;
  s.workMonitors = monitors;
  s.work.start(monitorWorkItem, &s, 0, monitors);
}

void waitBatchWork(RenderState& s) {
  s.work.wait();
  const int monitors = s.workMonitors;
  // The picture magnifies the haze across monitors' edges, as GL's filter would: every
  // band's sums are finished before any picture band starts.
  if (s.haze.on) {
    s.haze.bands = bandsFor(monitors);
    s.work.start(hazeWorkItem, &s, 0, monitors * s.haze.bands);
    s.work.wait();
  }
  if (s.picture.on) {
    s.picture.bands = bandsFor(monitors);
    s.work.start(pictureWorkItem, &s, 0, monitors * s.picture.bands);
    s.work.wait();
  }
}

uint32_t coordinateQuadCapacity(int monitors, Buffer* const* grids) {
  uint64_t quads = 0;
  for (int m = 0; m < monitors; ++m)
    if (grids && grids[m]) quads += 2ull * uint64_t(grids[m]->columns) * uint64_t(grids[m]->rows);
  // Every quad-table entry must find its coordinates when drawn alone, and a few megabytes
  // of coordinates are plenty: larger batches are drawn in several calls.
  if (quads < kMaxMonitors * kQuadKinds) quads = kMaxMonitors * kQuadKinds;
  if (quads > kMaxCoordinateQuads) quads = kMaxCoordinateQuads;
  return uint32_t(quads);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Call points, the console clock
// The renderer's hook table: the program's wiring fills it before any renderer starts.
RenderCallPoints RenderCalls;

bool advanceConsoleClock(RenderState& s, int advance) {
  s.consoleClock += float(advance) / kUnitsPerRow;
  if (s.consoleClock > kConsoleOnlyRows && !s.consoleEndSoundPlayed) {
    s.consoleEndSoundPlayed = true;
    if (RenderCalls.playConsoleEndSound) RenderCalls.playConsoleEndSound();
  }
  return s.consoleClock < kConsoleOnlyRows;
}
