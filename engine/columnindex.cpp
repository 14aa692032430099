#include "engine/columnindex.h"

#include <cstdint>
#include <cstdlib>

#include "engine/tracer.h"
#include "render/buffer.h"

namespace {
int32_t* ColumnFirst = nullptr;
int ColumnCapacity = 0;
int ColumnBase[kMaxOutputs + 1];
int16_t NextInColumn[kTracerCount];
bool ColumnIndexValid = false;

inline int ColumnSlot(int b, int column) {
  if (b < 0 || b >= MonitorCount || b >= kMaxOutputs) return -1;
  if (column < 0 || column >= ColumnBase[b + 1] - ColumnBase[b]) return -1;
  return ColumnBase[b] + column;
}
}  // namespace

void BuildColumnIndex() {
  ColumnIndexValid = false;
  const int n = MonitorCount < kMaxOutputs ? MonitorCount : kMaxOutputs;
  int total = 0;
  for (int b = 0; b < n; ++b) {
    ColumnBase[b] = total;
    total += Buffers[b] ? Buffers[b]->columns : 0;
  }
  ColumnBase[n > 0 ? n : 0] = total;
  if (total > ColumnCapacity) {
    // Only when the outputs grow; without the index the pool scan still gives the answer.
    auto* grown = static_cast<int32_t*>(std::realloc(ColumnFirst, sizeof(int32_t) * total));
    if (!grown) return;
    ColumnFirst = grown;
    ColumnCapacity = total;
  }
  for (int i = 0; i < total; ++i) ColumnFirst[i] = -1;
  for (int s = kTracerCount - 1; s >= 0; --s) {
    const Tracer& t = Tracers[s];
    if (!t.active) continue;
    const int c = ColumnSlot(t.buffer, t.column);
    if (c < 0) continue;
    NextInColumn[s] = static_cast<int16_t>(ColumnFirst[c]);
    ColumnFirst[c] = s;
  }
  ColumnIndexValid = true;
}

void DropColumnIndex() { ColumnIndexValid = false; }

void FreeColumnIndex() {
  std::free(ColumnFirst);
  ColumnFirst = nullptr;
  ColumnCapacity = 0;
  ColumnIndexValid = false;
}

ColumnSlots StreamsInColumn(int b, int column) {
  const int c = ColumnIndexValid ? ColumnSlot(b, column) : -1;
  if (c < 0) return ColumnSlots{0, false};
  return ColumnSlots{ColumnFirst[c], true};
}

int ColumnSlots::next(int slot) const { return indexed ? NextInColumn[slot] : slot + 1; }
