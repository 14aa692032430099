// The effect scheduler: a fixed table of start and step functions whose index is the
// effect number, at most one running effect, and the automatic starts counted on the
// engine clock. Main thread only (frame step and key handling), so there is no lock.
#pragma once
#include <cstddef>
#include <cstdint>

// Start: argument always 0; 0 = started, non-zero = refused.
// Step: the units of this step (0..1000); 0 = still running, non-zero = finished.
using EffectStart = int (*)(int);
using EffectStep = int (*)(int);

constexpr int kMaxEffects = 256;

// The numbers follow from the order of the module initialisers.
enum EffectNumber : int {
  kEffectDejaVu = 0,
  kEffectMovementBurst = 1,
  kEffectStillBurst = 2,
  kEffectTraceBurst = 3,
  kEffectSmallBursts = 4,
  kEffectDrops = 5,
  kEffectLightnings = 6,
  kEffectCrash = 7,
  kEffectSuperman = 8,
  kKnownEffects = 9,
};

struct EffectRegistry {
  EffectStart starters[kMaxEffects];
  EffectStep steppers[kMaxEffects];
  int32_t count;    // next free number
  uint8_t running;  // an effect is running
  int32_t current;  // the running effect's number
  int32_t counters[kKnownEffects];  // boundaries counted towards each automatic start
};

// Keys, the evaluator's hooks and the crash's chain all start effects without a context:
// the one table is process-wide.
extern EffectRegistry Effects;

// Empties the table, stops the scheduler and zeroes the automatic start counters. The
// numbering starts again at 0, so the initialisers always give the same numbers.
void resetEffects();
// The next number for this pair: -1 when either is null, -2 when the table is full.
int registerEffect(EffectStart start, EffectStep step);
// Takes the next number without functions, for a module that is not part of this build:
// its number stays taken and a start request for it is ignored. -2 when the table is full.
int reserveEffect();

// Starts effect index unless one is running, the incoming text runs, the number is outside
// the table or has no step function. A refusing start function leaves the scheduler idle.
void startEffect(int index);
// Steps the running effect with the units of this slice; a non-zero result ends it.
void stepEffects(int units);
bool effectRunning();

// What the effects call outside themselves. The program's wiring installs them; every
// member may be null (nobody listens, no text), resetEffectHooks puts the defaults back.
struct EffectHooks {
  bool (*textRunning)();  // the incoming text runs: no effect starts then
  // Told when an effect starts ("start") and when it ends ("end").
  void (*effectEvent)(const char* event, int index);
  // The crash's steps: "link" n (effect n joins the chain), "end" n, "refused" n, "pause"
  // units, "flash"/"dirty", "error" kind, "over" links.
  void (*crashEvent)(const char* event, int value);
  // The incoming text's "start" (with the letters placed), "landed" (all in place), "end".
  void (*textEvent)(const char* event, int value);
  // Where the modules get their maps (zero-filled; null = calloc), replaceable so the tests
  // can show what a failed allocation does.
  void* (*calloc)(size_t count, size_t size);
};

// Installed once by the program's wiring, read by every module: process-wide.
extern EffectHooks EffectCalls;
void resetEffectHooks();

// The automatic starts, for the evaluator's hooks (engine/hooks.h): called on every
// crossing of a row boundary, effects 0-6 and 8 on full steps only, the crash on every step.
void stepEffectCounters();
void stepCrashCounter();
// Boundaries between two checks of an effect with interval setting v at rows rows per
// screen; 0 when the effect only starts by key (v above 254).
int32_t effectCheckSpacing(int32_t interval, int32_t rows);
