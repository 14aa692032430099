// The incoming text: up to three lines of the user's text that condense out of the code
// rain. Each letter is carried down by a tracer that stops in the letter's cell of the
// main output; the words hold, leave in batches, and the rain resumes. It is not one of
// the scheduler's effects: it runs inside the evaluator's full steps (the engine's text
// hook), on the main thread, and while it runs no effect starts and no tracer is released.
#pragma once
#include <cstdint>

#include "engine/hooks.h"

constexpr int kTextLineLimit = 128;  // characters of one line that are used
constexpr int kTextBatches = 20;     // leave batches 1..19

struct IncomingTextState {
  uint8_t allowed;         // a text may still start
  uint8_t running;         // blocks the effect scheduler
  TextShared shared;       // holdRelease, letterCount, landedCount: shared with the rain
  int32_t waitClock;       // units waited towards the next text
  int32_t textClock;       // hold and leave phases
  int32_t zoomClock;       // units since the start, for the zoom
  float zoom;              // camera zoom 0..0.9
  int32_t firstRow;        // highest start row of the letter tracers, <= 0
  uint8_t batchDone[kTextBatches];
};

// The engine's text hook and the scheduler reach it without a context: process-wide.
// Its events go to EffectCalls.textEvent.
extern IncomingTextState IncomingText;

// A text may start again; every clock and count back to zero.
void resetIncomingText();

// For the program's wiring: Hooks.text = &IncomingText.shared, Hooks.textStep = textStep,
// EffectCalls.textRunning = incomingTextRunning.
// One full-mode step of units engine units: waiting, start, zoom, hold, leave and end.
void textStep(int units);
// Places the letters of up to three lines (null or empty lines are skipped by the caller);
// -1 when the first line is missing, else 0. Each line is read up to its first NUL or
// kTextLineLimit bytes, whichever comes first.
int startText(const char* line1, const char* line2, const char* line3);
bool incomingTextRunning();

// The column of letter i of a line of n letters on a grid of the given columns.
inline int textLetterColumn(int columns, int n, int i) { return columns / 2 - n + 2 * i; }
// The rows of the lines of a text of `lines` lines (1..3) on a grid of `rows` rows.
int textLineRow(int rows, int lines, int line);
// The threshold of leave batch j (1..19) on the text clock.
int32_t textBatchThreshold(int j, bool doubleSpeedOut);
