#include "engine/eval.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/columnindex.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "resources/resource.h"
#include "settings/config.h"
#include "sys/fatal.h"
#include "sys/sys.h"
#include "sys/workgroup.h"

int64_t EngineClock = 0;
int32_t RotatorPhase = 0;
bool RotatorTick = false;
int64_t ReleaseTick = 0;
FanOut EvalFanOut = FanOut::Shared;

namespace {

constexpr int kTracerAllocError = IDS_TRACER_ALLOC;
constexpr int kPatternAllocError = IDS_PATTERN_ALLOC;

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
    for (Tracer& t : Tracers)
      if (t.active && t.buffer == w.buffer) t.advance(w.units);
  } else {
    for (const Tracer& t : Tracers)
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

inline int RowsOf(const Tracer& t) {
  return (t.buffer >= 0 && t.buffer < MonitorCount && Buffers[t.buffer])
             ? Buffers[t.buffer]->rows
             : 0;
}

void Release() {
  const int shift = Config.release_shift;
  const bool releases =
      shift > 8 || shift <= 0 || (ReleaseTick & ((int64_t{1} << shift) - 1)) == 0;
  if (!releases) return;
  int64_t q = Config.release_count < 0 ? 0 : Config.release_count;
  const uint32_t every = Config.splash_every;
  if (RandomInt(every > INT_MAX ? INT_MAX : static_cast<int>(every)) == 0)
    q *= Config.splash_factor < 0 ? 0 : Config.splash_factor;
  // More than the pool can never start; this also keeps the draws in range.
  const int Q = q > kTracerCount ? kTracerCount : static_cast<int>(q);
  const int m = RandomInt(RandomInt(Q) + 1) + 1;
  const int factor = m > 2 ? m : (m == 1 ? 2 : 1);
  if (RandomInt(3) == 0) return;
  const int n = MonitorCount * factor;
  int calls = 0;
  for (int s = 0; s < kTracerCount && calls < n; ++s) {
    Tracer& t = Tracers[s];
    if (t.active) continue;
    ++calls;
    if (t.start() == 0) {
      const int credit = static_cast<int>(EngineClock % 1000);
      t.head_acc = credit;
      t.tail_acc = credit;
      t.id = s;
    }
  }
}

void NextRotatorGlyph(TraceCell& c) {
  int next;
  do next = RandomInt(kGlyphCount);
  while (next == c.glyph);
  c.next = static_cast<uint8_t>(next);
}

void RotatorPass() {
  for (Tracer& t : Tracers) {
    if (!t.active) continue;
    int rows = RowsOf(t);
    if (rows > CellRows) rows = CellRows;
    const int from = t.tail + 3 > 0 ? t.tail + 3 : 0;
    const int to = t.head - 5 < rows - 1 ? t.head - 5 : rows - 1;
    for (int r = from; r <= to; ++r) {
      TraceCell& c = t.cells[r];
      switch (c.rotator) {
        case kRotatorChanging:
          c.glyph = c.next;
          NextRotatorGlyph(c);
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

void TracerSound() {
  int L = 0;
  int64_t S = 0;
  for (const Tracer& t : Tracers) {
    if (!t.active || !t.glowing || t.is_letter || t.head_pause != 0) continue;
    if (t.head < 0 || t.head >= RowsOf(t)) continue;
    ++L;
    S += t.column;
  }
  const int columns = Config.columns;
  if (L > 0 && columns != 0 && Hooks.setTracerPan)
    Hooks.setTracerPan(static_cast<float>(S * 2) / (static_cast<float>(L) * columns) - 1.0f);
  const int64_t cells = static_cast<int64_t>(columns) * MonitorCount;
  if (cells == 0 || !Hooks.setTracerVolume) return;
  bool set = !Config.console_start;
  if (!set) {
    const int64_t after =
        Config.jumpin_start ? 54000 + 4000 * static_cast<int64_t>(Config.rows) : 54000;
    set = EngineClock > after;
  }
  if (set) Hooks.setTracerVolume(static_cast<float>(L) / static_cast<float>(cells));
}

void CleanUp() {
  for (Tracer& t : Tracers)
    if (t.active && t.tail > RowsOf(t) + 4) t.active = 0;
}

// [SECTION] Allocation.

TraceCell* CellBlock = nullptr;

void FreeAll() {
  FreeColumnIndex();
  std::free(CellBlock);
  CellBlock = nullptr;
  for (Tracer& t : Tracers) t = Tracer{};
  for (auto& p : PatternMemory) {
    std::free(p);
    p = nullptr;
  }
  CellRows = 0;
}

}  // namespace

void ShutdownEvaluator() { FreeAll(); }

int InitEvaluator() {
  const uint32_t t = sys::tickMs();
  return InitEvaluatorSeeded(static_cast<int>(sys::tickMs() % 31329), static_cast<int>(t % 30081));
}

int InitEvaluatorSeeded(int ij, int kl) {
  SeedRandom(ij, kl);
  FreeAll();
  EngineClock = 0;
  RotatorPhase = 0;
  RotatorTick = false;
  ReleaseTick = 0;

  // Every tracer's rows: four screens of the configured height, and at least the rows of
  // the tallest output (a secondary display can have far more rows than the primary).
  const int rows = Config.rows > 1 ? Config.rows : 1;
  int64_t cellRows = 4 * static_cast<int64_t>(rows);
  const int outputs = MonitorCount < kMaxOutputs ? MonitorCount : kMaxOutputs;
  for (int i = 0; i < outputs; ++i)
    if (Buffers[i] && Buffers[i]->rows > cellRows) cellRows = Buffers[i]->rows;
  if (cellRows > INT_MAX / kTracerCount / static_cast<int64_t>(sizeof(TraceCell)))
    sys::ReportFatalError(sys::kErrorNotEnoughMemory, kTracerAllocError, "eval", 89,
                          "int Tracer::alloc()");
  CellBlock = static_cast<TraceCell*>(
      std::calloc(static_cast<size_t>(cellRows) * kTracerCount, sizeof(TraceCell)));
  if (!CellBlock)
    sys::ReportFatalError(sys::kErrorNotEnoughMemory, kTracerAllocError, "eval", 89,
                          "int Tracer::alloc()");
  CellRows = static_cast<int>(cellRows);
  for (int s = 0; s < kTracerCount; ++s) Tracers[s].cells = CellBlock + static_cast<size_t>(s) * CellRows;

  if (Config.keep_pattern) {
    for (int i = 0; i < outputs; ++i) {
      Buffer* b = Buffers[i];
      if (!b) continue;
      const size_t n = static_cast<size_t>(b->columns) * b->rows;
      PatternMemory[i] = static_cast<PatternEntry*>(std::calloc(n ? n : 1, sizeof(PatternEntry)));
      if (!PatternMemory[i])
        sys::ReportFatalError(sys::kErrorNotEnoughMemory, kPatternAllocError, "eval", 181,
                              "int InitEvaluator()");
      for (size_t e = 0; e < n; ++e) {
        PatternMemory[i][e].glyph = static_cast<uint8_t>(RandomInt(kGlyphCount));
        PatternMemory[i][e].rotator = RandomInt(10) < Config.rotators;
      }
    }
  }
  return 0;
}

void EvaluateStep(int units, bool quick) {
  // A step carries at most one row; longer frames come as several steps.
  if (units < 0) units = 0;
  if (units > 1000) units = 1000;
  const int64_t old = EngineClock;
  EngineClock += units;
  const bool tick = old % 1000 >= EngineClock % 1000;

  if (!quick && Hooks.textStep) Hooks.textStep(units);

  if (tick && !Text().holdRelease) {
    Release();
    ReleaseTick++;
  }

  const int32_t p = static_cast<int32_t>(EngineClock % 3000);
  RotatorTick = p < RotatorPhase;
  RotatorPhase = p;

  BuildColumnIndex();
  RunPhase(kAdvance, units);
  DropColumnIndex();
  if (RotatorTick) RotatorPass();

  if (quick) {
    if (tick && Hooks.stepCrashCounter) Hooks.stepCrashCounter();
  } else {
    RunPhase(kCompose, units);
    if (tick) {
      TracerSound();
      if (Hooks.stepEffectCounters) Hooks.stepEffectCounters();
      if (Hooks.stepCrashCounter) Hooks.stepCrashCounter();
    }
  }
  CleanUp();
}
