// The running streams of each output column, in slot order. The collision test asks for
// them on every new head row, and a scan of the whole pool there was the largest single
// cost of a busy frame. The evaluator builds the index before the advance phase, during
// which no stream starts and none changes column; outside it every lookup scans the pool.
#pragma once

void BuildColumnIndex();
void DropColumnIndex();
void FreeColumnIndex();

// The pool slots to visit for the streams of one column: its indexed list while the index
// is valid, else every slot in turn. Callers still check each tracer's output and column.
struct ColumnSlots {
  int first;
  bool indexed;
  int next(int slot) const;
};
ColumnSlots StreamsInColumn(int b, int column);
