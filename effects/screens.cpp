/*
 * Gives the effect modules the output count clamped to 0..kMaxOutputs, the largest grid over
 * existing buffers for sizing their maps, checked access to one output's buffer, and their
 * zero-filled allocator.
 */
#include "effects/screens.h"

#include <cstdlib>

#include "effects/registry.h"
#include "render/buffer.h"

void* effectCalloc(size_t count, size_t size) {
  return EffectCalls.calloc ? EffectCalls.calloc(count, size) : std::calloc(count, size);
}

int effectScreenCount() {
  int n = MonitorCount;
  if (n < 0) n = 0;
  if (n > kMaxOutputs) n = kMaxOutputs;
  return n;
}

void largestGrid(int& columns, int& rows) {
  columns = rows = 0;
  for (int k = 0; k < effectScreenCount(); ++k) {
    const Buffer* b = Buffers[k];
    if (!b) continue;
    if (b->columns > columns) columns = b->columns;
    if (b->rows > rows) rows = b->rows;
  }
}

Buffer* effectScreen(int k, size_t capacity) {
  if (k < 0 || k >= effectScreenCount()) return nullptr;
  Buffer* b = Buffers[k];
  if (!b || b->columns <= 0 || b->rows <= 0) return nullptr;
  // A grid larger than the map sized at start-up is refused rather than indexed.
  if (size_t(b->columns) * size_t(b->rows) > capacity) return nullptr;
  return b;
}
