// The running streams of each output column, in slot order. The collision test asks for
// them on every new head row, and a scan of the whole pool there was the largest single
// cost of a busy frame. The evaluator builds the index before the advance phase, during
// which no stream starts and none changes column; outside it every lookup scans the pool.
#pragma once
#include <cstdint>

#include "engine/tracer.h"
#include "render/buffer.h"

struct ColumnIndex {
  int32_t* first;                // per output column: its first slot, -1 for none
  int capacity;                  // entries of first
  int base[kMaxOutputs + 1];     // output b's columns start at first[base[b]]
  int16_t next[kTracerCount];    // per slot: the next slot of its column, -1 for none
  bool valid;                    // built for this advance phase
};

void buildColumnIndex(ColumnIndex& index, const Tracer* tracers);
void dropColumnIndex(ColumnIndex& index);
void freeColumnIndex(ColumnIndex& index);

// The pool slots to visit for the streams of one column: its indexed list while the index
// is valid, else every slot in turn. Callers still check each tracer's output and column.
struct ColumnSlots {
  const ColumnIndex* index;
  int first;
  bool indexed;
  int next(int slot) const;
};
ColumnSlots streamsInColumn(const ColumnIndex& index, int b, int column);
