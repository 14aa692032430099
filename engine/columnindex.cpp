/*
 * Threads the active tracer slots of each output column into linked lists: buildColumnIndex lays
 * out the columns through base and fills first and next, and streamsInColumn gives a walker that
 * visits every slot while the index is invalid.
 */
#include "engine/columnindex.h"

#include <cstdlib>

namespace {

// Gives -1 for an output or column outside the layout that base describes.
inline int columnSlot(const ColumnIndex& ix, int b, int column) {
  if (b < 0 || b >= MonitorCount || b >= kMaxOutputs) return -1;
  if (column < 0 || column >= ix.base[b + 1] - ix.base[b]) return -1;
  return ix.base[b] + column;
}

}  // namespace

void buildColumnIndex(ColumnIndex& ix, const Tracer* tracers) {
  ix.valid = false;
  const int n = MonitorCount < kMaxOutputs ? MonitorCount : kMaxOutputs;
  int total = 0;
  for (int b = 0; b < n; ++b) {
    ix.base[b] = total;
    total += Buffers[b] ? Buffers[b]->columns : 0;
  }
  ix.base[n > 0 ? n : 0] = total;
  if (total > ix.capacity) {
    // Only when the outputs grow; without the index the pool scan still gives the answer.
    auto* grown = static_cast<int32_t*>(std::realloc(ix.first, sizeof(int32_t) * total));
    // valid stays false here, so every lookup scans the whole pool.
    if (!grown) return;
    ix.first = grown;
    ix.capacity = total;
  }
  for (int i = 0; i < total; ++i) ix.first[i] = -1;
  // Pushing from the top slot down leaves each list in ascending order: slots 7 then 3 in one
  // column give first = 3 and next[3] = 7.
  for (int s = kTracerCount - 1; s >= 0; --s) {
    const Tracer& t = tracers[s];
    if (!t.active) continue;
    const int c = columnSlot(ix, t.buffer, t.column);
    if (c < 0) continue;
    ix.next[s] = static_cast<int16_t>(ix.first[c]);
    ix.first[c] = s;
  }
  ix.valid = true;
}

void dropColumnIndex(ColumnIndex& ix) { ix.valid = false; }

void freeColumnIndex(ColumnIndex& ix) {
  std::free(ix.first);
  ix.first = nullptr;
  ix.capacity = 0;
  ix.valid = false;
}

ColumnSlots streamsInColumn(const ColumnIndex& ix, int b, int column) {
  const int c = ix.valid ? columnSlot(ix, b, column) : -1;
  if (c < 0) return ColumnSlots{&ix, 0, false};
  return ColumnSlots{&ix, ix.first[c], true};
}

int ColumnSlots::next(int slot) const { return indexed ? index->next[slot] : slot + 1; }
