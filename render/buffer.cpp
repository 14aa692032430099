#include "render/buffer.h"

#include <cstdlib>
#include <cstring>

#include "sys/fatal.h"

// The run's outputs, shared by the engine, the effects and the renderer, which all take
// them from here; made once by the program entry before anything reads them.
Buffer* Buffers[kMaxOutputs];
int MonitorCount = 0;

namespace {
}

Buffer::Buffer(int c, int r) {
  columns = c > 0 ? c : 0;
  rows = r > 0 ? r : 0;
  size_t n = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  // An empty grid still gets one cell so that cells is never null for a live Buffer.
  cells = static_cast<Cell*>(std::calloc(n ? n : 1, sizeof(Cell)));
  if (!cells)
    sys::fatal(sys::FatalSite::kBufferCells);
}

Buffer::~Buffer() { release(); }

void Buffer::release() {
  std::free(cells);
  cells = nullptr;
  columns = rows = 0;
}

int Buffer::deactivate(int x, int y) {
  Cell* c = at(x, y);
  if (!c) return -1;
  c->active = 0;
  return 0;
}

int Buffer::popLayer(int x, int y) {
  Cell* c = at(x, y);
  if (!c) return -1;
  if (c->count == 0) return 0;
  if (c->count == 1)
    c->active = 0;  // the count stays 1; the next push starts the cell afresh
  else
    c->count--;
  return 0;
}

int Buffer::setLayer(int x, int y, int layer, uint16_t name, float red, float green,
                     float blue, int kind) {
  Cell* c = at(x, y);
  if (!c) return -1;
  if (!c->active || layer < 0 || layer >= c->count) return 0;
  Layer& l = c->layers[layer];
  l.name = name;
  l.red = ColourByte(red);
  l.green = ColourByte(green);
  l.blue = ColourByte(blue);
  l.kind = static_cast<uint8_t>(kind);
  return 0;
}

void Buffer::clearAll() {
  if (cells) std::memset(cells, 0, sizeof(Cell) * static_cast<size_t>(columns) * rows);
}

int Buffer::activeCells() const {
  int n = 0;
  const int total = columns * rows;
  for (int i = 0; i < total; ++i) n += cells[i].active != 0;
  return n;
}

int Buffer::layersInUse() const {
  int n = 0;
  const int total = columns * rows;
  for (int i = 0; i < total; ++i)
    if (cells[i].active) n += cells[i].count;
  return n;
}
