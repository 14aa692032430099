// The renderer: the texture-name lookup tables (the names are in texnames.h), the per-monitor quad
// shapes, the per-texture batch lists that one thread-pool work item per monitor fills
// from that monitor's Buffer, and the frame composition (halo, vertical blur, motion blur
// with its radial smear, zoom, scissoring per monitor).
//
// [SECTION] Texture names and lookup tables
// [SECTION] Monitors and the quad table
// [SECTION] Pure per-frame arithmetic (halo, blur lists, motion-blur weights, zoom)
// [SECTION] Batch lists and batch filling
// [SECTION] Call points for effects that draw themselves
// [SECTION] The OpenGL side (render_win32.cpp)
//
// Everything above the last section is portable and tested on the host.
#pragma once
#include <cstdint>

#include "display/monitors.h"
#include "render/buffer.h"
#include "render/texnames.h"

// ---------------------------------------------------------------------------------------
// [SECTION] Texture names and lookup tables

// Published lookups, written once by InitRenderer and read-only afterwards.
extern uint16_t GlyphNames[texname::kGlyphSets][texname::kGlyphsPerSet];
extern uint16_t LetterNames[texname::kLetterFonts][texname::kLetterCodes];
extern const uint16_t SpriteNames[2];

// Fills GlyphNames (always the fixed names) and, for the letter fonts, the name of every
// code for which `hasLetter(font, code)` says an image exists, else the blank texture.
// Entry 0 of font 1 is always blank.
void BuildNameTables(bool (*hasLetter)(int font, int code));

// ---------------------------------------------------------------------------------------
// [SECTION] Monitors and the quad table
constexpr int kQuadKinds = 4;  // 0 plain, 1 padded-blur glyph, 2 halo, 3 vertical blur

struct MonitorGeometry {
  int32_t width, height;        // pixels
  float cellWidth, cellHeight;  // pixels per cell of that monitor's grid
  float halfCellWidth, halfCellHeight;
  float originX, originY;       // top-left corner relative to the virtual screen's
};

// What the renderer draws on, given by its caller. A zero field means its default; see
// RendererDefaults.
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
};
RendererDesc RendererDefaults(const RendererDesc& desc);

// The monitors drawn for a description with its defaults filled: the table's rectangles,
// no more than there are grids, or one monitor over the drawing area. Returns the count.
int RenderMonitors(const RendererDesc& desc, KpRect rects[kMaxMonitors],
                   KpRect& virtualScreen);

// The monitors the renderer draws, set by InitRenderer from its description (RenderMonitors)
// and read-only elsewhere.
extern int RenderMonitorCount;
extern MonitorGeometry Monitor[kMaxMonitors];
// Quad number = monitor + 64 x kind; 4 vertices (x, y) relative to a cell's top-left corner
// in the order (x0,y0) (x1,y0) (x1,y1) (x0,y1). This is vertex buffer object 1.
extern float QuadTable[kMaxMonitors * kQuadKinds][8];

MonitorGeometry ComputeMonitorGeometry(const KpRect& r, const KpRect& virtualScreen,
                                       int columns, int rows);
// The four quads (kinds 0..3) of one cell of size cw x ch.
void ComputeCellQuads(float cw, float ch, float charSize, int verticalBlurLevel,
                      float out[kQuadKinds][8]);
// The scissor box of monitor rectangle r, {x, y counted from the bottom, width, height}, in
// a picture of the virtual screen scaled by (sx, sy): 1 for the frame itself, the capture's
// side over the window's for the motion-blur capture. Edges are rounded outwards, so two
// monitors may share a row or column of the small picture but none of it is lost.
void MonitorScissorBox(const KpRect& r, const KpRect& virtualScreen, float sx, float sy, int out[4]);
// The glyph scale G of the padded-blur quads.
float PaddedGlyphScale(float charSize);

// ---------------------------------------------------------------------------------------
// [SECTION] Pure per-frame arithmetic
struct HaloSplit {
  int whole;       // quads at full colour
  float fraction;  // the extra quad's colour factor; no extra quad when <= 0.01
  bool extra;
};
HaloSplit SplitHalo(uint8_t halo);

// The batch that receives halo or vertical-blur quads of a glyph: the sharper glyph set 2
// or the small blurred set 5.
inline int BlurListName(int glyph, bool sharper) {
  return (sharper ? texname::kSet2 : texname::kSet5) + glyph;
}

// Weight of ring frame i of n (0 = oldest, n - 1 = the frame just captured); they sum to 1.
float MotionBlurWeight(int i, int n);
// Texture coordinates of ring frame i of n for the corners (0,0) (W,0) (W,H) (0,H).
void MotionBlurTexCoords(int i, int n, bool radial, float diffuse, float out[8]);

// The zoomed projection: left, right, bottom, top for glOrtho. Returns false (no zoom) when
// zoom is not above 0; a zoom above 1 is clamped to 1 and written back.
bool ZoomProjection(float& zoom, int width, int height, double out[4]);
// The zoom of monitor m: the text shows on the first monitor, so that one is magnified
// around its own middle (the window's middle when it is the only one) and the others keep
// their plain picture. Same clamping and result as ZoomProjection.
bool MonitorZoomProjection(float& zoom, int m, int width, int height, double out[4]);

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

// What the batching of one layer reads from the settings; copied from Config by the frame
// so the work items never read the live record while the setup window might write it.
struct BatchOptions {
  uint8_t halo = 72;
  int32_t verticalBlurLevel = 0;
  bool sharperHalo = false;
  bool sharperVerticalBlur = false;
};
extern BatchOptions Options;

// Index 0 is unused so a batch is reached by its texture name directly.
extern Batch Batches[kMaxMonitors][texname::kLastGlyph + 1];

// Reserves the starting room of every batch of the first `monitors` monitors (4096 bytes of
// vertices, 2048 of colours); batches that already have the room are left alone.
bool ReserveBatches(int monitors);
void ClearBatches(int monitors);

// Batches one layer: its own quad plus, for glyph sets other than the glow set, its
// vertical-blur and halo quads. `name` must be a glyph name (1..275), kind 0 or 1.
void appendLayer(int monitor, int column, int row, int name, int kind, uint8_t r, uint8_t g,
                 uint8_t b);
// Batches every glyph layer of every active cell of the monitor's grid.
void FillMonitorBatches(int monitor, const Buffer& grid);

// The thread-pool routine: fills one monitor's batches and signals the frame when it is the
// last one to finish. `context` is the monitor index.
void monitorWorkItem(void* context);
// Queues one work item per monitor, each filling from grids[m]. Returns false when one
// could not be queued (the caller ends the program).
bool QueueBatchWork(int monitors, Buffer* const* grids);
// Waits until every queued work item has finished.
void WaitBatchWork();

// ---------------------------------------------------------------------------------------
// [SECTION] Call points for effects that draw themselves
// Each stays empty (null) until its effect exists; the renderer calls it at its place.
struct RenderCallPoints {
  void (*initConsoleStart)() = nullptr;     // from InitRenderer when console_start is on
  void (*drawConsoleStart)() = nullptr;     // every frame while console_start is on
  void (*playConsoleEndSound)() = nullptr;  // once, when the console clock passes 108
  void (*drawCrashOverlay)() = nullptr;     // after each composed picture
};
extern RenderCallPoints RenderCalls;

// The console start's clock in rows of tracer travel; advanced by the renderer.
extern float ConsoleClock;
// Camera zoom set by the incoming text (0 = none); values above 1 are clamped here.
extern float RenderZoom;

// Advances the console clock by one frame; returns true while the frame shows only the
// console. Plays the end sound once when the clock first passes 108.
bool AdvanceConsoleClock(int advance);

// ---------------------------------------------------------------------------------------
// [SECTION] The OpenGL side (render_win32.cpp)
// Builds the textures, tables, buffer objects and batch lists with the window's rendering
// context current. False when the renderer cannot run (no event, no vertex buffer objects).
bool InitRenderer(const RendererDesc& desc);
// The GL texture monitor m draws glyph `name` (1..275) from: monitors with cells of another
// size have glyph textures of their own. Other names are their own textures.
unsigned GlyphTextureOf(int monitor, int name);
// Clips drawing to monitor m's rectangle (GL counts scissor rows from the bottom).
void ScissorToMonitor(int m);
// Sets the filtering of the bound texture from texture_filter and anisotropic.
void applyTextureFilter();
// Draws one frame into the back buffer of width x height pixels; the caller swaps.
void renderFrame(int advance, int width, int height);

// Quads the texture-coordinate buffer holds, and so the most one draw call may take; a batch
// that holds more is drawn in several calls. At least 256 (every quad-table entry).
uint32_t CoordinateQuadCapacity(int monitors, Buffer* const* grids);

// Calls draw(first, count) for consecutive parts of `quads` quads, none longer than
// `capacity`; returns the number of parts.
template <typename Draw>
uint32_t ForEachDrawChunk(uint32_t quads, uint32_t capacity, Draw draw) {
  if (capacity == 0) return 0;
  uint32_t parts = 0;
  for (uint32_t first = 0; first < quads; first += capacity, ++parts)
    draw(first, quads - first < capacity ? quads - first : capacity);
  return parts;
}
