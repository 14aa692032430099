// The evaluator: the one entry through which time reaches the code rain. It keeps the
// engine clock, releases new streams on ticks, drives the rotators, fans the tracer work
// out to the thread pool (one work item per output and phase) and hands the stream count
// and position to the sound.
#pragma once
#include <cstdint>

#include "engine/columnindex.h"
#include "engine/tracer.h"

// Everything the code rain keeps between steps; InitEvaluator sets it up, shutdownEvaluator
// frees what it allocated. The evaluator's own fields keep the names its description gives.
struct EngineState {
  // Units since start (kUnitsPerRow move a head one row). 64 bits, so a saver left running
  // for weeks never wraps its clock.
  int64_t EngineClock;
  int32_t RotatorPhase;  // EngineClock mod kRotatorPeriod after the previous step
  bool RotatorTick;      // the last step crossed a multiple of kRotatorPeriod
  int64_t ReleaseTick;   // ticks seen by the release rule
  Tracer tracers[kTracerCount];
  // Rows in every tracer's cell array: at least 4 x Config.rows, and never fewer than the
  // rows of the largest output.
  int cellRows;
  TraceCell* cellBlock;  // every slot's cells, cellRows each
  PatternEntry* PatternMemory[kPatternOutputs];
  ColumnIndex columnIndex;
};

// The pool's work items, the effects and the incoming text all reach into the one code
// rain without a context: process-wide.
extern EngineState Engine;

// Seeds the generator from the tick count, allocates the tracers' cells and the pattern
// memory for the outputs in Buffers / MonitorCount, and resets the engine state. Returns 0.
int InitEvaluator();
// The same with a fixed seed (tests and the headless tools).
int initEvaluatorSeeded(int ij, int kl);
// Frees what InitEvaluator allocated.
void shutdownEvaluator();

// One step of 0..1,000 units; quick steps (the whole slices of a long frame) skip the
// composition into the Buffers. Main thread only.
void EvaluateStep(int units, bool quick);

// How the per-output phases run. Shared runs output 0's item on the calling thread and
// queues the others (the default: one output costs no thread hand-off); Pool queues every
// item; Direct runs every item in a loop on the calling thread (deterministic, for tools).
enum class FanOut { Shared, Pool, Direct };
extern FanOut EvalFanOut;
