/*
 * Keeps the process-wide effect table and hook set, numbers effects in the order they register,
 * lets at most one effect run, and starts effects automatically by counting row boundaries.
 * startEffect marks an effect running before calling its start function and clears the mark on
 * refusal. stepEffects ends it on a non-zero step result, and both changes reach the effectEvent
 * hook. The counters go through startEffect, so an automatic start meets the same refusals as a
 * key.
 */
#include "effects/registry.h"

#include <cstring>

#include "engine/random.h"
#include "engine/tracer.h"
#include "settings/view.h"

EffectRegistry Effects;
EffectHooks EffectCalls;

void resetEffects() { Effects = EffectRegistry{}; }

void resetEffectHooks() { EffectCalls = EffectHooks{}; }

int registerEffect(EffectStart start, EffectStep step) {
  if (!start || !step) return -1;
  if (Effects.count >= kMaxEffects) return -2;
  // The count only grows after the full-table check, so numbers run densely from 0 and a failed
  // call takes none.
  const int index = Effects.count++;
  Effects.starters[index] = start;
  Effects.steppers[index] = step;
  return index;
}

int reserveEffect() {
  if (Effects.count >= kMaxEffects) return -2;
  return Effects.count++;
}

bool effectRunning() { return Effects.running != 0; }

void startEffect(int index) {
  if (Effects.running) return;
  if (EffectCalls.textRunning && EffectCalls.textRunning()) return;
  if (index < 0 || index >= kMaxEffects || !Effects.steppers[index]) return;
  // Marking the effect running before its start function runs makes any startEffect reached from
  // inside that function return at once.
  Effects.current = index;
  Effects.running = 1;
  if (Effects.starters[index] && Effects.starters[index](0) != 0) {
    Effects.running = 0;
    return;
  }
  if (EffectCalls.effectEvent) EffectCalls.effectEvent("start", index);
}

void stepEffects(int units) {
  if (!Effects.running) return;
  const int index = Effects.current;
  if (index < 0 || index >= kMaxEffects || !Effects.steppers[index]) return;
  if (units < 0) units = 0;
  if (units > kUnitsPerRow) units = kUnitsPerRow;
  if (Effects.steppers[index](units) != 0) {
    Effects.running = 0;
    if (EffectCalls.effectEvent) EffectCalls.effectEvent("end", index);
  }
}

int32_t effectCheckSpacing(int32_t interval, int32_t rows) {
  if (interval > 254) return 0;
  if (interval < 0) interval = 0;  // a damaged setting checks as often as the slider allows
  if (rows < 0) rows = 0;
  // Example: interval 2 at 60 rows gives (2+1)*60/3 = 60 boundaries; the 64-bit product keeps
  // large row counts from overflowing.
  const int64_t spacing = (int64_t(interval) + 1) * rows / 3;
  return spacing > INT32_MAX ? INT32_MAX : int32_t(spacing);
}

namespace {

// One boundary for effect index: counts, and on reaching the spacing starts it with
// probability 1/5.
void countFor(int index, bool enabled, int32_t interval) {
  if (!enabled || interval > 254) return;
  const int32_t spacing = effectCheckSpacing(interval, settings().rows);
  if (++Effects.counters[index] < spacing) return;
  // The counter restarts whether the 1-in-5 draw fails or startEffect refuses, so a missed start
  // waits a full spacing again.
  Effects.counters[index] = 0;
  if (RandomInt(5) == 0) startEffect(index);
}

}  // namespace

void stepEffectCounters() {
  countFor(kEffectDejaVu, settings().dejavu_enabled, settings().dejavu_interval);
  if (settings().bursts_enabled) {
    countFor(kEffectMovementBurst, true, settings().bursts_interval_e);
    countFor(kEffectStillBurst, true, settings().bursts_interval_r);
    countFor(kEffectTraceBurst, true, settings().bursts_interval_t);
  }
  countFor(kEffectSmallBursts, settings().smallb_enabled, settings().smallb_interval);
  countFor(kEffectDrops, settings().drops_enabled, settings().drops_interval);
  countFor(kEffectLightnings, settings().lightnings_enabled, settings().lightnings_interval);
  countFor(kEffectSuperman, settings().superman_enabled, settings().superman_interval);
}

void stepCrashCounter() { countFor(kEffectCrash, settings().crash_enabled, settings().crash_interval); }
