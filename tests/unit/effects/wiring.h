// The effects wired into the engine as the program's wiring does it, for the tests, the
// fuzz harness and the benchmarks.
#pragma once
#include "effects/incomingtext.h"
#include "effects/registry.h"
#include "engine/hooks.h"

inline void wireEffectCounters() {
  Hooks.stepEffectCounters = stepEffectCounters;
  Hooks.stepCrashCounter = stepCrashCounter;
}

inline void wireIncomingText() {
  Hooks.text = &IncomingText.shared;
  Hooks.textStep = textStep;
  EffectCalls.textRunning = incomingTextRunning;
}
