// The evaluator: the one entry through which time reaches the code rain. It keeps the
// engine clock, releases new streams on ticks, drives the rotators, fans the tracer work
// out to the thread pool (one work item per output and phase) and hands the stream count
// and position to the sound.
#pragma once
#include <cstdint>

// Units since start (1,000 units move a head one row). 64 bits, so a saver left running
// for weeks never wraps its clock.
extern int64_t EngineClock;
extern int32_t RotatorPhase;  // EngineClock mod 3,000 after the previous step
extern bool RotatorTick;      // the last step crossed a multiple of 3,000
extern int64_t ReleaseTick;   // ticks seen by the release rule

// Seeds the generator from the tick count, allocates the tracers' cells and the pattern
// memory for the outputs in Buffers / MonitorCount, and resets the engine state. Returns 0.
int InitEvaluator();
// The same with a fixed seed (tests and the headless tools).
int InitEvaluatorSeeded(int ij, int kl);
// Frees what InitEvaluator allocated.
void ShutdownEvaluator();

// One step of 0..1,000 units; quick steps (the whole slices of a long frame) skip the
// composition into the Buffers. Main thread only.
void EvaluateStep(int units, bool quick);

// How the per-output phases run. Shared runs output 0's item on the calling thread and
// queues the others (the default: one output costs no thread hand-off); Pool queues every
// item; Direct runs every item in a loop on the calling thread (deterministic, for tools).
enum class FanOut { Shared, Pool, Direct };
extern FanOut EvalFanOut;
