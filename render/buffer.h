// The glyph grid of one output. Every frame it is cleared, the code rain and the running
// effect push textured, coloured layers into its cells, and the renderer draws them.
// There is no lock: during a fan-out each work item touches only its own output's Buffer.
#pragma once
#include <cstdint>

#include "display/monitors.h"

// One drawn quad: a texture name, a colour and the quad kind (0 plain, 1 padded-blur).
struct Layer {
  uint16_t name;
  uint8_t red, green, blue;
  uint8_t kind;
};
static_assert(sizeof(Layer) == 6, "a layer is six bytes");

constexpr int kMaxLayers = 15;

struct Cell {
  uint8_t active;  // non-zero: the cell has layers
  uint8_t count;   // layers in use; only meaningful while active
  Layer layers[kMaxLayers];
};
static_assert(sizeof(Cell) == 92, "a cell is 92 bytes");

class Buffer {
 public:
  // Allocates columns x rows zeroed cells; a failed allocation ends the program.
  Buffer(int columns, int rows);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Adds a layer on top of cell (x, y); outside the grid or on a full cell it is dropped.
  // Colour components are 0..1 and stored as bytes (x 255, clamped, truncated).
  void pushLayer(int x, int y, uint16_t name, float red, float green, float blue, int kind) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(columns) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(rows))
      return;
    Cell& c = cells[x + y * columns];
    Layer* l;
    if (!c.active) {
      c.active = 1;
      c.count = 1;
      l = &c.layers[0];
    } else {
      if (c.count >= kMaxLayers) return;
      l = &c.layers[c.count++];
    }
    l->name = name;
    l->red = ColourByte(red);
    l->green = ColourByte(green);
    l->blue = ColourByte(blue);
    l->kind = static_cast<uint8_t>(kind);
  }

  // The three below return 0, or -1 when (x, y) is outside the grid.
  int deactivate(int x, int y);
  // Removes the top layer; the last one is removed by deactivating the cell.
  int popLayer(int x, int y);
  // Replaces an existing layer of an active cell.
  int setLayer(int x, int y, int layer, uint16_t name, float red, float green, float blue,
               int kind);

  void clearAll();
  void release();

  // The cell at (x, y), or null outside the grid.
  Cell* at(int x, int y) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(columns) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(rows))
      return nullptr;
    return &cells[x + y * columns];
  }

  // Cells in use and the layers they hold (the counters line).
  int activeCells() const;
  int layersInUse() const;

  static uint8_t ColourByte(float c) {
    float v = c * 255.0f;
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
  }

  int columns = 0;
  int rows = 0;
  Cell* cells = nullptr;
};

// Calls visit(column, row, layer) for every layer of every active cell of the grid, in
// cell order; a damaged count never reads past the cell's layers.
template <typename Visit>
void ForEachLayer(const Buffer& grid, Visit visit) {
  const Cell* cell = grid.cells;
  if (!cell) return;
  for (int y = 0; y < grid.rows; ++y)
    for (int x = 0; x < grid.columns; ++x, ++cell) {
      if (!cell->active) continue;
      const int count = cell->count < kMaxLayers ? cell->count : kMaxLayers;
      for (int i = 0; i < count; ++i) visit(x, y, cell->layers[i]);
    }
}

// The outputs of this run, one Buffer each, made from the monitor table's grid sizes by
// the program entry before the evaluator starts; MonitorCount is the table's count and the
// one count the engine, the effects and the renderer read.
constexpr int kMaxOutputs = kMaxMonitors;
extern Buffer* Buffers[kMaxOutputs];
extern int MonitorCount;
