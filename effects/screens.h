// The outputs as the effect modules see them: how many there are, the grid of one of
// them, and the largest grid, which sizes the maps a module allocates once at start-up.
#pragma once
#include <cstddef>

class Buffer;

// Outputs the effects may draw on: MonitorCount within the buffer table.
int effectScreenCount();
// The largest column and row counts over the outputs that have a buffer (0 without any).
void largestGrid(int& columns, int& rows);
// Output k's buffer when it exists, has a grid and that grid fits a map of capacity cells
// (a map sized at start-up); null otherwise, and the effect then leaves that output alone.
Buffer* effectScreen(int k, size_t capacity);

// Where the modules get their maps (zero-filled): EffectCalls.calloc when the tests have
// put one there, else calloc.
void* effectCalloc(size_t count, size_t size);
