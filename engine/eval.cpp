#include "engine/eval.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/columnindex.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/view.h"
#include "sys/fatal.h"
#include "sys/sys.h"
#include "sys/workgroup.h"

EngineState Engine;
FanOut EvalFanOut = FanOut::Shared;

namespace {

// [SECTION] Work items: one per output and phase; the last to finish wakes the main thread.

enum Phase { kAdvance, kCompose };

struct WorkItem {
  int buffer;
  int units;
  Phase phase;
};

// The outputs' items of one phase; the group is only used from the main thread.
sys::WorkGroup EvalWork;

static_assert(kMaxOutputs <= kRandomStreams, "every output needs a random stream");
static_assert(kMaxOutputs <= sys::WorkGroup::kMaxItems, "every output needs a work item");

void RunItem(const WorkItem& w) {
  // Outputs run side by side: each draws from its own stream (output 0 from the main
  // generator, so one monitor draws exactly what it always did), and several monitors
  // give the same frames whatever thread runs first.
  RandomStreamScope stream(w.buffer);
  if (w.phase == kAdvance) {
    for (Tracer& t : Engine.tracers)
      if (t.active && t.buffer == w.buffer) t.advance(w.units);
  } else {
    for (const Tracer& t : Engine.tracers)
      if (t.active && t.buffer == w.buffer) t.compose();
  }
}

// `context` is the phase's WorkItem, `buffer` the output this item runs.
void PoolItem(void* context, int buffer) {
  WorkItem w = *static_cast<const WorkItem*>(context);
  w.buffer = buffer;
  RunItem(w);
}

void RunPhase(Phase phase, int units) {
  int n = MonitorCount < 0 ? 0 : (MonitorCount > kMaxOutputs ? kMaxOutputs : MonitorCount);
  WorkItem step{0, units, phase};
  if (EvalFanOut == FanOut::Direct || n == 0) {
    for (int k = 0; k < n; ++k) RunItem(WorkItem{k, units, phase});
    return;
  }
  // Shared: the calling thread does output 0 itself instead of sleeping, so one output
  // costs no hand-off at all and several outputs one hand-off fewer.
  const int first = EvalFanOut == FanOut::Shared ? 1 : 0;
  EvalWork.start(PoolItem, &step, first, n);
  if (first) RunItem(step);
  EvalWork.wait();
}

// [SECTION] Release, rotators, sound, clean-up.

inline int rowsOf(const Tracer& t) {
  return (t.buffer >= 0 && t.buffer < MonitorCount && Buffers[t.buffer])
             ? Buffers[t.buffer]->rows
             : 0;
}

void releaseStreams() {
  const int shift = settings().release_shift;
  const bool releases =
      shift > 8 || shift <= 0 || (Engine.ReleaseTick & ((int64_t{1} << shift) - 1)) == 0;
  if (!releases) return;
  int64_t q = settings().release_count < 0 ? 0 : settings().release_count;
  const uint32_t every = settings().splash_every;
  if (RandomInt(every > INT_MAX ? INT_MAX : static_cast<int>(every)) == 0)
    q *= settings().splash_factor < 0 ? 0 : settings().splash_factor;
  // More than the pool can never start; this also keeps the draws in range.
  const int Q = q > kTracerCount ? kTracerCount : static_cast<int>(q);
  const int m = RandomInt(RandomInt(Q) + 1) + 1;
  const int factor = m > 2 ? m : (m == 1 ? 2 : 1);
  if (RandomInt(3) == 0) return;
  const int n = MonitorCount * factor;
  int calls = 0;
  for (int s = 0; s < kTracerCount && calls < n; ++s) {
    Tracer& t = Engine.tracers[s];
    if (t.active) continue;
    ++calls;
    if (t.start() == 0) {
      const int credit = static_cast<int>(Engine.EngineClock % kUnitsPerRow);
      t.head_acc = credit;
      t.tail_acc = credit;
      t.id = s;
    }
  }
}

void nextRotatorGlyph(TraceCell& c) {
  int next;
  do next = RandomInt(kGlyphCount);
  while (next == c.glyph);
  c.next = static_cast<uint8_t>(next);
}

void rotatorPass() {
  for (Tracer& t : Engine.tracers) {
    if (!t.active) continue;
    int rows = rowsOf(t);
    if (rows > Engine.cellRows) rows = Engine.cellRows;
    const int from = t.tail + 3 > 0 ? t.tail + 3 : 0;
    const int to = t.head - 5 < rows - 1 ? t.head - 5 : rows - 1;
    for (int r = from; r <= to; ++r) {
      TraceCell& c = t.cells[r];
      switch (c.rotator) {
        case kRotatorChanging:
          c.glyph = c.next;
          nextRotatorGlyph(c);
          break;
        case kRotatorLast:
          c.rotator = kPlain;
          c.glyph = c.next;
          break;
        case kRotatorRest:
          c.rotator = kRotatorChanging;
          break;
        default:
          break;
      }
      // Rotators near the eraser rest again.
      if (c.rotator == kRotatorChanging && r <= t.tail + 5) c.rotator = kRotatorRest;
    }
  }
}

void tracerSound() {
  int L = 0;
  int64_t S = 0;
  for (const Tracer& t : Engine.tracers) {
    if (!t.active || !t.glowing || t.is_letter || t.head_pause != 0) continue;
    if (t.head < 0 || t.head >= rowsOf(t)) continue;
    ++L;
    S += t.column;
  }
  const int columns = settings().columns;
  if (L > 0 && columns != 0 && Hooks.setTracerPan)
    Hooks.setTracerPan(static_cast<float>(S * 2) / (static_cast<float>(L) * columns) - 1.0f);
  const int64_t cells = static_cast<int64_t>(columns) * MonitorCount;
  if (cells == 0 || !Hooks.setTracerVolume) return;
  // The boot animation is silent: the streams are heard only once it (and the jump-in
  // that follows, four rows' time for every screen row) is over.
  constexpr int64_t kConsoleStartUnits = 54 * kUnitsPerRow;
  constexpr int64_t kJumpInUnitsPerRow = 4 * kUnitsPerRow;
  bool set = !settings().console_start;
  if (!set) {
    const int64_t after =
        settings().jumpin_start ? kConsoleStartUnits + kJumpInUnitsPerRow * settings().rows
                                : kConsoleStartUnits;
    set = Engine.EngineClock > after;
  }
  if (set) Hooks.setTracerVolume(static_cast<float>(L) / static_cast<float>(cells));
}

void cleanUp() {
  for (Tracer& t : Engine.tracers)
    if (t.active && t.tail > rowsOf(t) + 4) t.active = 0;
}

// [SECTION] Allocation.

void freeAll() {
  freeColumnIndex(Engine.columnIndex);
  std::free(Engine.cellBlock);
  Engine.cellBlock = nullptr;
  for (Tracer& t : Engine.tracers) t = Tracer{};
  for (auto& p : Engine.PatternMemory) {
    std::free(p);
    p = nullptr;
  }
  Engine.cellRows = 0;
}

}  // namespace

void shutdownEvaluator() { freeAll(); }

int InitEvaluator() {
  const uint32_t t = sys::tickMs();
  return initEvaluatorSeeded(static_cast<int>(sys::tickMs() % 31329), static_cast<int>(t % 30081));
}

int initEvaluatorSeeded(int ij, int kl) {
  seedRandom(ij, kl);
  freeAll();
  Engine.EngineClock = 0;
  Engine.RotatorPhase = 0;
  Engine.RotatorTick = false;
  Engine.ReleaseTick = 0;

  // Every tracer's rows: four screens of the configured height, and at least the rows of
  // the tallest output (a secondary display can have far more rows than the primary).
  const int rows = settings().rows > 1 ? settings().rows : 1;
  int64_t cellRows = 4 * static_cast<int64_t>(rows);
  const int outputs = MonitorCount < kMaxOutputs ? MonitorCount : kMaxOutputs;
  for (int i = 0; i < outputs; ++i)
    if (Buffers[i] && Buffers[i]->rows > cellRows) cellRows = Buffers[i]->rows;
  if (cellRows > INT_MAX / kTracerCount / static_cast<int64_t>(sizeof(TraceCell)))
    sys::fatal(sys::FatalSite::kTracerCells);
  Engine.cellBlock = static_cast<TraceCell*>(
      std::calloc(static_cast<size_t>(cellRows) * kTracerCount, sizeof(TraceCell)));
  if (!Engine.cellBlock)
    sys::fatal(sys::FatalSite::kTracerCells);
  Engine.cellRows = static_cast<int>(cellRows);
  for (int s = 0; s < kTracerCount; ++s) Engine.tracers[s].cells = Engine.cellBlock + static_cast<size_t>(s) * Engine.cellRows;

  if (settings().keep_pattern) {
    for (int i = 0; i < outputs; ++i) {
      Buffer* b = Buffers[i];
      if (!b) continue;
      const size_t n = static_cast<size_t>(b->columns) * b->rows;
      Engine.PatternMemory[i] = static_cast<PatternEntry*>(std::calloc(n ? n : 1, sizeof(PatternEntry)));
      if (!Engine.PatternMemory[i])
        sys::fatal(sys::FatalSite::kPatternMemory);
      for (size_t e = 0; e < n; ++e) {
        Engine.PatternMemory[i][e].glyph = static_cast<uint8_t>(RandomInt(kGlyphCount));
        Engine.PatternMemory[i][e].rotator = RandomInt(10) < settings().rotators;
      }
    }
  }
  return 0;
}

void EvaluateStep(int units, bool quick) {
  // Changes to Config since the last step (the speed keys) reach a laid overlay's view
  // before any worker reads it.
  refreshSettings();
  // A step carries at most one row; longer frames come as several steps.
  if (units < 0) units = 0;
  if (units > kUnitsPerRow) units = kUnitsPerRow;
  const int64_t old = Engine.EngineClock;
  Engine.EngineClock += units;
  const bool tick = old % kUnitsPerRow >= Engine.EngineClock % kUnitsPerRow;

  if (!quick && Hooks.textStep) Hooks.textStep(units);

  if (tick && !textShared().holdRelease) {
    releaseStreams();
    Engine.ReleaseTick++;
  }

  const int32_t p = static_cast<int32_t>(Engine.EngineClock % kRotatorPeriod);
  Engine.RotatorTick = p < Engine.RotatorPhase;
  Engine.RotatorPhase = p;

  buildColumnIndex(Engine.columnIndex, Engine.tracers);
  RunPhase(kAdvance, units);
  dropColumnIndex(Engine.columnIndex);
  if (Engine.RotatorTick) rotatorPass();

  if (quick) {
    if (tick && Hooks.stepCrashCounter) Hooks.stepCrashCounter();
  } else {
    RunPhase(kCompose, units);
    if (tick) {
      tracerSound();
      if (Hooks.stepEffectCounters) Hooks.stepEffectCounters();
      if (Hooks.stepCrashCounter) Hooks.stepCrashCounter();
    }
  }
  cleanUp();
}
