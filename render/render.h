// The renderer's portable half: the texture-name lookup tables (the names are in
// texnames.h), the per-monitor quad shapes, the per-texture batch lists that one work item
// per monitor fills from that monitor's Buffer, and the arithmetic of the frame
// composition (halo, vertical blur, motion blur with its radial smear, zoom, scissoring per
// monitor).
//
// [SECTION] Texture names and lookup tables
// [SECTION] What the renderer is given: its description and the look
// [SECTION] Monitors and the quad table
// [SECTION] Pure per-frame arithmetic (halo, blur lists, motion-blur weights, zoom)
// [SECTION] Batch lists and batch filling
// [SECTION] Call points for effects that draw themselves, the console clock
//
// The OpenGL side (glrender.h) owns one RenderState and hands it to these functions; all of
// this is tested on the host.
#pragma once
#include <cstdint>

#include "display/monitors.h"
#include "render/atlas.h"
#include "render/buffer.h"
#include "render/glext.h"
#include "render/haze.h"
#include "render/picture.h"
#include "render/texnames.h"
#include "sys/workgroup.h"

// ---------------------------------------------------------------------------------------
// [SECTION] Texture names and lookup tables

// The texture names the code rain and the incoming text push: written once by the
// renderer's set-up (the letters it has images for) and read-only afterwards.
struct NameTables {
  uint16_t glyphs[texname::kGlyphSets][texname::kGlyphsPerSet];
  uint16_t letters[texname::kLetterFonts][texname::kLetterCodes];
};
constexpr uint16_t kSpriteNames[2] = {texname::kSprite1, texname::kSprite2};

// Fills the glyph names (always the fixed names) and, for the letter fonts, the name of
// every code for which `hasLetter(font, code)` says an image exists, else the blank
// texture. Entry 0 of font 1 is always blank.
template <typename HasLetter>
void buildNameTables(NameTables& names, HasLetter hasLetter) {
  for (int s = 0; s < texname::kGlyphSets; ++s)
    for (int g = 0; g < texname::kGlyphsPerSet; ++g) names.glyphs[s][g] = texname::glyph(s, g);
  for (int font = 0; font < texname::kLetterFonts; ++font)
    for (int code = 0; code < texname::kLetterCodes; ++code) {
      const bool usable = !(font == 0 && code == 0) && hasLetter(font, code);
      names.letters[font][code] = usable ? texname::letter(font, code) : uint16_t(texname::kBlank);
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] What the renderer is given: its description and the look

// Everything the renderer draws with from the settings. The program fills it from its
// settings records (in one function of the shell) at set-up and again for every frame, so
// the setup window's preview follows the settings while they change; the renderer keeps
// each value inside the range the setup window can produce, so a damaged record costs a
// plain picture, never a hang or a GL error.
struct RenderLook {
  // Read at set-up: the glyph images, the cells' quads and the textures' filtering.
  int charBlurLevel = 0;
  float charEnglow = 1.0f;
  float charSize = 0.97f;
  int textureFilter = 3;         // 0 nearest .. 3 trilinear
  bool anisotropic = false;
  bool compressedBlurTextures = false;
  int columns = 0, rows = 0;     // the grid of a monitor given none
  // Read at set-up and every frame.
  int verticalBlurLevel = 0;
  int motionBlurDepth = 0;       // ring frames; 0 = no motion blur
  bool consoleStart = false;
  // Read every frame.
  uint8_t halo = 72;
  bool sharperHalo = false;
  bool sharperVerticalBlur = false;
  bool radialBlur = false;
  float radialDiffuse = 0.0f;
  bool renderLastFrame = false;  // the frame itself on top of the motion blur
  float accent[3] = {0, 0, 0};   // the console start's and the crash's colour
};

// What the renderer draws on, given by its caller. A zero field means its default; see
// rendererDefaults.
struct RendererDesc {
  // The monitors' rectangles on the virtual screen and the virtual screen itself.
  // Default: one monitor over the whole drawing area.
  const MonitorTable* monitors = nullptr;
  // The code grids, one per monitor. Default: Buffers and MonitorCount.
  Buffer* const* grids = nullptr;
  int gridCount = 0;
  // The drawing area in pixels. Default: the size of the monitors' virtual screen.
  int width = 0, height = 0;
  bool lowDetail = false;  // the small glyph images
  RenderLook look;
  // The context's extension table and the platform's entry-point lookup (both made where
  // the context is made). Without a table the renderer refuses to start.
  const ExtensionTable* extensions = nullptr;
  GlProcLookup procLookup = nullptr;
};
RendererDesc rendererDefaults(const RendererDesc& desc);

// ---------------------------------------------------------------------------------------
// [SECTION] Monitors and the quad table
constexpr int kQuadKinds = 4;  // 0 plain, 1 padded-blur glyph, 2 halo, 3 vertical blur
enum QuadKind : int { kQuadPlain = 0, kQuadPadded = 1, kQuadHalo = 2, kQuadVerticalBlur = 3 };

struct MonitorGeometry {
  int32_t width, height;        // pixels
  float cellWidth, cellHeight;  // pixels per cell of that monitor's grid
  float halfCellWidth, halfCellHeight;
  float originX, originY;       // top-left corner relative to the virtual screen's
};

// The monitors drawn for a description with its defaults filled: the table's rectangles,
// no more than there are grids, or one monitor over the drawing area. Returns the count.
int renderMonitors(const RendererDesc& desc, KpRect rects[kMaxMonitors], KpRect& virtualScreen);

// The monitors the renderer draws and the quads their cells are drawn with, set at set-up.
struct RenderLayout {
  int monitorCount = 0;
  MonitorGeometry monitors[kMaxMonitors] = {};
  // Quad number = monitor + 64 x kind; 4 vertices (x, y) relative to a cell's top-left
  // corner in the order (x0,y0) (x1,y0) (x1,y1) (x0,y1). This is vertex buffer object 1.
  float quadTable[kMaxMonitors * kQuadKinds][8] = {};

  const float* quad(int monitor, int kind) const { return quadTable[monitor + kMaxMonitors * kind]; }
  float* quad(int monitor, int kind) { return quadTable[monitor + kMaxMonitors * kind]; }
};

MonitorGeometry computeMonitorGeometry(const KpRect& r, const KpRect& virtualScreen, int columns,
                                       int rows);
// The four quads (kinds 0..3) of one cell of size cw x ch.
void computeCellQuads(float cw, float ch, float charSize, int verticalBlurLevel,
                      float out[kQuadKinds][8]);
// The scissor box of monitor rectangle r, {x, y counted from the bottom, width, height}, in
// a picture of the virtual screen scaled by (sx, sy): 1 for the frame itself, the capture's
// side over the window's for the motion-blur capture. Edges are rounded outwards, so two
// monitors may share a row or column of the small picture but none of it is lost.
void monitorScissorBox(const KpRect& r, const KpRect& virtualScreen, float sx, float sy, int out[4]);
// The glyph scale G of the padded-blur quads.
float paddedGlyphScale(float charSize);

// Whether a GL_RENDERER string names a rasteriser that runs on the processor (Mesa's
// llvmpipe, softpipe and swrast, Windows' own GDI Generic, the Basic Render Driver): there
// the frame is composed on the processor (see picture.h). Null or empty: no.
bool softwareRasteriser(const char* renderer);

// ---------------------------------------------------------------------------------------
// [SECTION] Pure per-frame arithmetic
struct HaloSplit {
  int whole;       // quads at full colour
  float fraction;  // the extra quad's colour factor; no extra quad when <= 0.01
  bool extra;
};
HaloSplit splitHalo(uint8_t halo);

// The batch that receives halo or vertical-blur quads of a glyph: the sharper glyph set 2
// or the small blurred set 5.
inline int blurListName(int glyph, bool sharper) {
  return (sharper ? texname::kSet2 : texname::kSet5) + glyph;
}

// Weight of ring frame i of n (0 = oldest, n - 1 = the frame just captured); they sum to 1.
float motionBlurWeight(int i, int n);
// Texture coordinates of ring frame i of n for the corners (0,0) (W,0) (W,H) (0,H).
void motionBlurTexCoords(int i, int n, bool radial, float diffuse, float out[8]);

// The zoomed projection: left, right, bottom, top for glOrtho. Returns false (no zoom) when
// zoom is not above 0; a zoom above 1 is clamped to 1 and written back.
bool zoomProjection(float& zoom, int width, int height, double out[4]);
// The zoom of monitor m: the text shows on the first monitor, so that one is magnified
// around its own middle (the window's middle when it is the only one) and the others keep
// their plain picture. Same clamping and result as zoomProjection.
bool monitorZoomProjection(const RenderLayout& layout, float& zoom, int m, int width, int height,
                           double out[4]);

// ---------------------------------------------------------------------------------------
// [SECTION] Batch lists and batch filling
// The quads of one texture on one monitor: four (x, y) vertices and four RGBA colours each.
// Capacity is kept from frame to frame, so a steady frame allocates nothing.
struct Batch {
  float* vertices = nullptr;   // 8 floats per quad
  uint32_t* colours = nullptr; // 4 per quad, bytes r, g, b, a in memory order
  uint32_t quads = 0;
  uint32_t capacity = 0;       // quads

  // Grows to hold at least n quads; false when memory ran out (the quad is then dropped).
  bool reserve(uint32_t n);
  void clear() { quads = 0; }
  void release();
};

// The quads of one monitor's code drawn from its glyph set's atlas in one call: as a Batch,
// with the atlas coordinates of each vertex beside it (8 floats per quad).
struct AtlasBatch {
  float* vertices = nullptr;
  uint32_t* colours = nullptr;
  float* texCoords = nullptr;
  uint32_t quads = 0;
  uint32_t capacity = 0;

  bool reserve(uint32_t n);
  void clear() { quads = 0; }
  void release();
};

// What the batching of one layer reads from the look; copied by the frame so the work
// items never read a look that might change under them.
struct BatchOptions {
  uint8_t halo = 72;
  int32_t verticalBlurLevel = 0;
  bool sharperHalo = false;
  bool sharperVerticalBlur = false;
};
// The batch options of a look, the vertical blur level kept within 0..15.
BatchOptions batchOptionsOf(const RenderLook& look);

// The haze of a frame summed on the processor by work items once the batches are filled:
// the small picture, the haze glyphs' images, and per monitor its sampling, its map from
// window pixels to the small picture (the zoom folded in), its rectangle and its tiles.
// Each monitor is summed in bands of rows, one work item each, so every core takes part;
// each band marks tiles of its own (a lit texel's reach crosses into the next band's tiles),
// and a monitor draws the tiles any of its bands marked. The frame sets `on` and the
// per-monitor fields before it queues the work.
constexpr int kHazeBands = 2;
struct HazeWork {
  bool on = false;
  int bands = 1;
  HazeCanvas canvas;
  HazeImage images[texname::kGlyphsPerSet];
  HazeFilter filters[kMaxMonitors][texname::kGlyphsPerSet];
  HazeMap maps[kMaxMonitors];
  HazeRect rects[kMaxMonitors];
  HazeTiles tiles[kMaxMonitors][kHazeBands];
  // Whether tile i of monitor m is drawn: marked by any of its bands.
  bool drawn(int m, size_t i) const {
    for (int b = 0; b < bands; ++b)
      if (tiles[m][b].marks[i]) return true;
    return false;
  }
  bool anyDrawn(int m) const {
    for (int b = 0; b < bands; ++b)
      if (tiles[m][b].count) return true;
    return false;
  }
};

// The frame composed on the processor for a software rasteriser (FramePicture), once the
// haze is summed: each monitor's bands of rows magnify the haze into their pixels and add
// the monitor's atlas quads, sampled from the atlas's alpha kept on the processor. GL then
// copies the picture to the window and draws no atlas batch. The frame sets `on` and the
// per-monitor fields before it queues the work.
struct PictureWork {
  bool on = false;
  int bands = 1;
  FramePicture image;
  bool linear = true;                 // the atlas's filter: linear or nearest
  AlphaImage atlas[kMaxMonitors];     // each monitor's glyph set's atlas
  HazeMap maps[kMaxMonitors];         // window pixels -> picture pixels (the zoom)
  HazeRect rects[kMaxMonitors];       // each monitor's pixels
};

// The renderer's portable state: what set-up computed, the batch lists the work items fill
// and the frame's counters. Owned by the GL renderer (or a test); reset with
// resetRenderState.
struct RenderState {
  RenderLayout layout;
  BatchOptions options;
  // Index 0 is unused so a batch is reached by its texture name directly.
  Batch batches[kMaxMonitors][texname::kLastGlyph + 1];
  NameTables names = {};
  // Per monitor: the atlas of its glyph set (null: every glyph from its own texture) and
  // the quads drawn from it. The fill sends glyph names up to atlasLastName that the atlas
  // holds there, everything else to the per-texture batches (0: none to the atlas, as the
  // motion-blur capture wants). Set before the work items start.
  const GlyphAtlasMap* atlasOf[kMaxMonitors] = {};
  AtlasBatch atlasBatches[kMaxMonitors];
  int atlasLastName = 0;
  HazeWork haze;
  PictureWork picture;
  // The console start's clock in rows of tracer travel, and whether its end sound played.
  float consoleClock = 0.0f;
  bool consoleEndSoundPlayed = false;
  // The batch fan-out: one item per monitor, each filling from grids[m].
  sys::WorkGroup work;
  Buffer* const* workGrids = nullptr;
  int workMonitors = 0;

  RenderState() = default;
  ~RenderState();
  RenderState(const RenderState&) = delete;
  RenderState& operator=(const RenderState&) = delete;
};
// Sums band `band` of `bands` of monitor m's haze quads (the batches of the small blurred
// glyphs) into its rows of the monitor's rectangle and marks the band's tiles.
void sumHazeBand(RenderState& state, int monitor, int band, int bands);
// Composes band `band` of `bands` of monitor m's rows of the frame picture: the haze
// magnified (when it was summed this frame) and the monitor's atlas quads added.
void composePictureBand(RenderState& state, int monitor, int band, int bands);
// Frees the batch lists and sets everything back to its start.
void resetRenderState(RenderState& state);

// Reserves the starting room of every batch of the first `monitors` monitors (4096 bytes of
// vertices, 2048 of colours); batches that already have the room are left alone.
bool reserveBatches(RenderState& state, int monitors);
void clearBatches(RenderState& state, int monitors);

// Batches one layer: its own quad plus, for glyph sets other than the glow set, its
// vertical-blur and halo quads, each into the monitor's atlas batch or the batch of its
// texture (see RenderState::atlasLastName). `name` must be a glyph name (1..275), kind 0 or 1.
void appendLayer(RenderState& state, int monitor, int column, int row, int name, int kind,
                 uint8_t r, uint8_t g, uint8_t b);
// Batches every glyph layer of every active cell of the monitor's grid.
void fillMonitorBatches(RenderState& state, int monitor, const Buffer& grid);
// Moves the quads of glyph names 1..lastName that the monitor's atlas holds from their own
// batches into its atlas batch, trimmed as the fill would have (the motion-blur capture has
// drawn them from their own textures by then). Nothing without an atlas.
void moveBatchesToAtlas(RenderState& state, int monitor, int lastName);

// Queues one work item per monitor, each filling from grids[m] (a pool that refuses one is
// fatal), then waitBatchWork returns once every one has finished, and the haze, when the
// frame asked for it, has been summed and the frame picture composed.
void queueBatchWork(RenderState& state, int monitors, Buffer* const* grids);
void waitBatchWork(RenderState& state);

// Quads the texture-coordinate buffer holds, and so the most one draw call may take; a batch
// that holds more is drawn in several calls. At least 256 (every quad-table entry).
uint32_t coordinateQuadCapacity(int monitors, Buffer* const* grids);

// Calls draw(first, count) for consecutive parts of `quads` quads, none longer than
// `capacity`; returns the number of parts.
template <typename Draw>
uint32_t forEachDrawChunk(uint32_t quads, uint32_t capacity, Draw draw) {
  if (capacity == 0) return 0;
  uint32_t parts = 0;
  for (uint32_t first = 0; first < quads; first += capacity, ++parts)
    draw(first, quads - first < capacity ? quads - first : capacity);
  return parts;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Call points for effects that draw themselves, the console clock
// The sounds the renderer starts; each stays empty (null) until the program's wiring
// connects it.
struct RenderCallPoints {
  void (*playConsoleBeamSound)() = nullptr;  // once, when the console start's beam appears
  void (*playConsoleEndSound)() = nullptr;   // once, when the console clock passes 108
  int (*randomInt)(int n) = nullptr;         // [0, n): the console lines, the crash's bars
};
// A hook table the program's wiring fills before the renderer starts, as the engine's Hooks.
extern RenderCallPoints RenderCalls;

// The console start shows the console alone until the clock reaches this many rows.
constexpr float kConsoleOnlyRows = 108.0f;

// Advances the console clock by one frame; returns true while the frame shows only the
// console. Plays the end sound once when the clock first passes kConsoleOnlyRows.
bool advanceConsoleClock(RenderState& state, int advance);
