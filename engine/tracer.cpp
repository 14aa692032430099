#include "engine/tracer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/colour.h"
#include "engine/curves.h"
#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "render/buffer.h"
#include "settings/config.h"

Tracer Tracers[kTracerCount];
int CellRows = 0;
PatternEntry* PatternMemory[64];

namespace {

// Times in the cells only matter up to a few thousand units; saturating keeps rows that
// live for days from overflowing.
constexpr int32_t kTimeCap = 1 << 30;

inline int32_t AddTime(int32_t t, int u) {
  int64_t v = static_cast<int64_t>(t) + u;
  return v > kTimeCap ? kTimeCap : static_cast<int32_t>(v);
}

inline Buffer* Output(int b) {
  return (b >= 0 && b < MonitorCount && b < kMaxOutputs) ? Buffers[b] : nullptr;
}

// Rows of output b that the tracers' cell arrays cover.
inline int RowsOf(int b) {
  Buffer* o = Output(b);
  if (!o) return 0;
  return o->rows < CellRows ? o->rows : CellRows;
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline int ClampProduct(int64_t v) {
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// Odds of a random pause per row: 1 in (R / 2) x length_spread. A stored spread below 1
// would make every row pause, so it counts as 1.
inline int PauseOdds(int rows) {
  int spread = Config.length_spread < 1 ? 1 : Config.length_spread;
  return ClampProduct(static_cast<int64_t>(rows / 2) * spread);
}

inline int32_t FadeStart(int32_t acc) { return acc > 0 ? acc : 1; }

inline uint16_t GlyphName(int set, int glyph) {
  return Hooks.glyphSets[set][static_cast<unsigned>(glyph) % kGlyphCount];
}

inline uint16_t LetterName(int font, int letter) {
  return Hooks.letterFonts[font][letter & 0xff];
}

}  // namespace

int Tracer::slot() const {
  if (this >= Tracers && this < Tracers + kTracerCount) return static_cast<int>(this - Tracers);
  return -1;
}

int TracersInUse() {
  int n = 0;
  for (const Tracer& t : Tracers) n += t.active != 0;
  return n;
}

int ChooseColumn(int b) {
  Buffer* o = Output(b);
  if (!o || o->columns <= 0) return -1;
  const int C = o->columns;
  if (Config.allow_overwrite) return RandomInt(C);

  constexpr int kMaxCandidates = 1024;
  int K = C / 8 > 2 ? C / 8 : 2;
  if (K > kMaxCandidates) K = kMaxCandidates;
  static int candidate[kMaxCandidates];
  static int score[kMaxCandidates];
  for (int i = 0; i < K; ++i) {
    candidate[i] = RandomInt(C);
    score[i] = 0;
  }

  // One pass over the pool collects this output's streams (main thread only, so the
  // scratch can be static).
  static int16_t streamColumn[kTracerCount];
  static uint8_t streamNearTop[kTracerCount];
  int n = 0;
  bool headAtTop = false;
  for (const Tracer& t : Tracers) {
    if (!t.active || t.buffer != b) continue;
    streamColumn[n] = t.column;
    streamNearTop[n] = t.tail <= 2;
    ++n;
    if (t.head == 0) headAtTop = true;
  }

  for (int i = 0; i < K; ++i) {
    const int c = candidate[i];
    for (int j = 0; j < n; ++j)
      if (streamColumn[j] == c && streamNearTop[j]) {
        score[i] -= 1000;
        break;
      }
    if (RandomInt(K) != 0) {
      for (int j = 0; j < n; ++j)
        if (streamColumn[j] == c + 1 || streamColumn[j] == c - 1) {
          score[i] += headAtTop ? 3 : 1;
          break;
        }
    }
  }

  int best = 0;
  for (int i = 1; i < K; ++i)
    if (score[i] > score[best]) best = i;
  return score[best] < 0 ? -1 : candidate[best];
}

void Tracer::fillRows(int rows, int density) {
  Buffer* o = Output(buffer);
  const PatternEntry* pattern =
      (Config.keep_pattern && o && column >= 0 && column < o->columns) ? PatternMemory[buffer]
                                                                       : nullptr;
  for (int r = 0; r < rows; ++r) {
    TraceCell& c = cells[r];
    c.visible = RandomInt(100) < density;
    bool rotator;
    int glyph;
    if (pattern) {
      const PatternEntry& e = pattern[column * o->rows + r];
      rotator = e.rotator != 0;
      glyph = e.glyph;
    } else {
      rotator = RandomInt(10) < Config.rotators;
      glyph = RandomInt(kGlyphCount);
    }
    c.glyph = static_cast<uint8_t>(glyph);
    if (rotator) {
      c.rotator = kRotatorRest;
      int next;
      do next = RandomInt(kGlyphCount);
      while (next == glyph);
      c.next = static_cast<uint8_t>(next);
    }
  }
}

int Tracer::start() {
  TraceCell* keep = cells;
  *this = Tracer{};
  cells = keep;
  if (!cells || MonitorCount <= 0) return 2;
  std::memset(cells, 0, sizeof(TraceCell) * CellRows);

  buffer = static_cast<int16_t>(RandomInt(MonitorCount));
  const int c = ChooseColumn(buffer);
  if (c < 0) return 2;
  column = static_cast<int16_t>(c);

  const int rows = Config.rows;
  const int length = Config.stream_length < 0 ? 0 : Config.stream_length;
  head = -1;
  tail = -(rows / 2) - RandomInt(ClampProduct(static_cast<int64_t>(rows) * length));

  const int density = RandomInt(8) == 0 ? Config.negative_density : Config.positive_density;
  fillRows(RowsOf(buffer), density);

  glowing = RandomInt(10) < Config.glowing_tracers;

  // Above ten tenths the slow side would turn negative and run streams backwards.
  const int V = Clamp(Config.speed_variability, 0, 10);
  if (V == 0)
    speed_factor = 1.0f;
  else if (RandomInt(10) != 0)
    speed_factor = static_cast<float>(1 + RandomInt(V));
  else
    speed_factor = static_cast<float>(1.0 - 0.1 * RandomInt(V));

  colour[0] = Config.base_color_r;
  colour[1] = Config.base_color_g;
  colour[2] = Config.base_color_b;
  if (Config.intensity_variance > 0 || Config.reserved_2d0 > 0 || Config.color_variance > 0) {
    // A stream that follows another in the same column keeps its colour.
    const Tracer* same = nullptr;
    for (const Tracer& t : Tracers)
      if (&t != this && t.active && t.buffer == buffer && t.column == column) {
        same = &t;
        break;
      }
    if (same) {
      std::memcpy(colour, same->colour, sizeof colour);
    } else {
      float h, s, l;
      RgbToHsl(colour[0], colour[1], colour[2], &h, &s, &l);
      const float cv = Config.color_variance;
      if (cv > 0) {
        h += cv * (RandomUnit() - 0.5f);
        if (h < 0) h += 1;
        else if (h > 1) h -= 1;
      }
      const float iv = Config.intensity_variance;
      if (iv > 0) {
        l += (RandomUnit() - 0.5f) * iv;
        l = l < 0 ? 0 : (l > 1 ? 1 : l);
      }
      HslToRgb(h, s, l, &colour[0], &colour[1], &colour[2]);
    }
  }
  active = 1;
  return 0;
}

int Tracer::startLetter(int ch, int col, int stopRow) {
  TraceCell* keep = cells;
  const int32_t keepId = id;
  *this = Tracer{};
  cells = keep;
  id = keepId;
  if (!cells) return 0;
  std::memset(cells, 0, sizeof(TraceCell) * CellRows);

  column = static_cast<int16_t>(Clamp(col, INT16_MIN, INT16_MAX));
  buffer = 0;
  is_letter = 1;
  letter = static_cast<int16_t>(ch);
  stop_row = static_cast<int16_t>(Clamp(stopRow, INT16_MIN, INT16_MAX));

  const int rows = Config.rows;
  // Start above the screen, and above every stream of this column whose eraser is
  // already past the starting row. Kept well inside 16 bits.
  int h = ~RandomInt(2 * rows);
  for (const Tracer& t : Tracers)
    if (&t != this && t.active && t.buffer == buffer && t.column == column && t.tail <= h) {
      h -= RandomInt(2 * rows);
      if (h < INT16_MIN / 2) h = INT16_MIN / 2;
    }
  head = static_cast<int16_t>(h);
  glowing = 1;
  tail = head - RandomInt(rows / 2) - 12;

  int fill = stop_row < RowsOf(0) ? stop_row : RowsOf(0);
  fillRows(fill > 0 ? fill : 0, Config.positive_density);

  speed_factor = Config.text_double_speed_in ? 2.0f : 1.0f;
  active = 1;
  return 0;
}

int Tracer::advance(int units) {
  double v = static_cast<double>(units) * speed_factor;
  int u = v >= INT_MAX ? INT_MAX : (v <= 0 ? 0 : static_cast<int>(v));
  if (u > 1000) {
    // A fast tracer moves in whole rows, so no head row, pause or collision is skipped.
    const int k = (u - 1) / 1000;
    for (int i = 0; i < k && active; ++i) advanceSlice(1000);
    if (active) advanceSlice(u - 1000 * k);
    return active ? 0 : -1;
  }
  return advanceSlice(u);
}

void Tracer::startFade() {
  if (fade_timer == 0) fade_timer = FadeStart(head_acc);
}

void Tracer::land() {
  landed = 1;
  if (Hooks.playLanding) Hooks.playLanding(column);
  TextShared& text = Text();
  text.landedCount++;
  // Clear some room around the text: a few long or resting streams fade out.
  int quota = Config.columns / (text.letterCount > 1 ? text.letterCount : 1) + 1;
  for (Tracer& t : Tracers) {
    if (quota <= 0) break;
    if (!t.active || t.is_letter || t.fade_timer != 0) continue;
    if (t.head - t.tail > Config.rows / 4 || t.head_pause != 0 || t.tail_pause != 0) {
      t.fade_timer = FadeStart(t.head_acc);
      --quota;
    }
  }
  if (Config.text_hide_trailer) startFade();
}

// [SECTION] Column index: the running streams of each output column, in slot order. The
// collision test asks for them on every new head row, and a scan of the whole pool there
// was the largest single cost of a busy frame. Built before the advance phase, during
// which no stream starts and none changes column.

namespace {
int32_t* ColumnFirst = nullptr;
int ColumnCapacity = 0;
int ColumnBase[kMaxOutputs + 1];
int16_t NextInColumn[kTracerCount];
bool ColumnIndexValid = false;

inline int ColumnSlot(int b, int column) {
  if (b < 0 || b >= MonitorCount || b >= kMaxOutputs) return -1;
  if (column < 0 || column >= ColumnBase[b + 1] - ColumnBase[b]) return -1;
  return ColumnBase[b] + column;
}
}  // namespace

void BuildColumnIndex() {
  ColumnIndexValid = false;
  const int n = MonitorCount < kMaxOutputs ? MonitorCount : kMaxOutputs;
  int total = 0;
  for (int b = 0; b < n; ++b) {
    ColumnBase[b] = total;
    total += Buffers[b] ? Buffers[b]->columns : 0;
  }
  ColumnBase[n > 0 ? n : 0] = total;
  if (total > ColumnCapacity) {
    // Only when the outputs grow; without the index the pool scan still gives the answer.
    auto* grown = static_cast<int32_t*>(std::realloc(ColumnFirst, sizeof(int32_t) * total));
    if (!grown) return;
    ColumnFirst = grown;
    ColumnCapacity = total;
  }
  for (int i = 0; i < total; ++i) ColumnFirst[i] = -1;
  for (int s = kTracerCount - 1; s >= 0; --s) {
    const Tracer& t = Tracers[s];
    if (!t.active) continue;
    const int c = ColumnSlot(t.buffer, t.column);
    if (c < 0) continue;
    NextInColumn[s] = static_cast<int16_t>(ColumnFirst[c]);
    ColumnFirst[c] = s;
  }
  ColumnIndexValid = true;
}

void DropColumnIndex() { ColumnIndexValid = false; }

void FreeColumnIndex() {
  std::free(ColumnFirst);
  ColumnFirst = nullptr;
  ColumnCapacity = 0;
  ColumnIndexValid = false;
}

// Returns true when this stream merged into another and ended.
bool Tracer::collide(int rows) {
  const int c = ColumnIndexValid ? ColumnSlot(buffer, column) : -1;
  int s = c >= 0 ? ColumnFirst[c] : 0;
  for (; s >= 0 && s < kTracerCount; s = c >= 0 ? NextInColumn[s] : s + 1) {
    Tracer& t = Tracers[s];
    if (&t == this || !t.active || t.buffer != buffer || t.column != column) continue;
    if (!(t.tail <= head && head <= t.head)) continue;
    if (is_letter) {
      if (t.fade_timer == 0) t.fade_timer = FadeStart(head_acc);
    } else if (t.is_letter) {
      startFade();
    } else {
      // The stream below takes over this one's characters and its eraser.
      int from = tail - 4 > 0 ? tail - 4 : 0;
      int to = head < rows - 1 ? head : rows - 1;
      for (int r = from; r <= to; ++r) t.cells[r] = cells[r];
      t.tail = tail;
      active = 0;
      return true;
    }
  }
  return false;
}

bool Tracer::advanceHead(int u, int rows) {
  head_acc = AddTime(head_acc, u);
  while (head_acc > 1000) {
    if (is_letter && head >= stop_row) {
      head_acc = 1000;  // a placed letter stays; its accumulator must not grow for ever
      break;
    }
    head_acc -= 1000;
    head++;
    if (is_letter && head >= stop_row) {
      head = stop_row;
      if (!landed) land();
      break;
    }
    if (head >= 0 && head < rows) cells[head].head_time = head_acc;
    if (!is_letter && head_pause == 0 && !Text().holdRelease &&
        RandomInt(PauseOdds(rows)) == 0)
      head_pause = (RandomInt(rows) / 2 + rows / 2) * 2000;
    if (!Config.allow_overwrite && collide(rows)) return false;
    if (!is_letter && Config.fade_out_bottom && head == rows && fade_timer == 0)
      fade_timer = FadeStart(head_acc);
  }
  return true;
}

void Tracer::advanceTail(int u, int rows, int columns) {
  if (tail_pause != 0) {
    tail_pause -= u;
    if (tail_pause < 0) tail_pause = 0;
    return;
  }
  if (catch_count > 1) return;
  tail_acc = AddTime(tail_acc, u);
  while (tail_acc > 1000) {
    tail_acc -= 1000;
    tail++;
    if (tail == head) {
      // The eraser caught up with the head: it waits, and the head rests a while.
      catch_count++;
      tail--;
      if (is_letter) {
        head_pause = 0;
        tail_pause = 0;
      } else {
        if (Text().holdRelease) startFade();
        if (tail + 1 >= 0 && tail + 1 < rows) cells[tail + 1].tail_time = tail_acc;
        const int length = Config.stream_length < 0 ? 0 : Config.stream_length;
        head_pause = RandomInt(columns / 2) * 1000;
        tail_pause = ClampProduct(
            head_pause +
            (static_cast<int64_t>(RandomInt(ClampProduct(static_cast<int64_t>(columns) * length))) +
             10) * 1000);
      }
      break;
    }
    if (tail >= 0 && tail < rows) cells[tail].tail_time = tail_acc;
    if (!is_letter && catch_count == 0 && tail_pause == 0 && !Text().holdRelease &&
        RandomInt(PauseOdds(rows)) == 0)
      tail_pause = (rows / 2 + RandomInt(rows) / 2) * 2000;
  }
}

int Tracer::advanceSlice(int u) {
  Buffer* o = Output(buffer);
  const int rows = RowsOf(buffer);
  const int columns = o ? o->columns : 0;

  if (fade_timer != 0) {
    fade_timer = AddTime(fade_timer, u);
    if (fade_timer > 2500 && !is_letter) {
      active = 0;
      return -1;
    }
  }

  const bool headPaused = head_pause != 0;
  if (headPaused) {
    head_pause -= u;
    if (head_pause < 1) {
      const int d = head - tail - 2;
      if (d < 0 || d > 7) {
        head_pause = 0;
        catch_count--;
      } else {
        head_pause += 12000;  // the head waits while its eraser is 2 to 9 rows behind
      }
    }
  } else if (!advanceHead(u, rows)) {
    return -1;
  }

  if (!headPaused && dissolve != 0) {
    const float speed = Config.speed;
    const float x = speed != 0 ? 0.002f / speed * u : 0.0f;
    dissolve += x < 0.001f ? 0.0005f : x * 0.5f;
  }

  advanceTail(u, rows, columns);

  for (int r = 0; r < rows; ++r) {
    TraceCell& c = cells[r];
    if (c.head_time) c.head_time = AddTime(c.head_time, u);
    if (c.tail_time) {
      c.tail_time = AddTime(c.tail_time, u);
      if (c.tail_time > 4000) c.visible = 0;
    }
  }
  return 0;
}

void Tracer::compose() const {
  Buffer* o = Output(buffer);
  if (!o || !cells) return;
  const int rows = RowsOf(buffer);
  const float fade = fade_timer != 0 ? (2500 - fade_timer) * 0.0004f : 1.0f;
  const float k[3] = {colour[0] * fade, colour[1] * fade, colour[2] * fade};
  const int K = Config.char_blur_level != 0 ? 1 : 0;
  const float A[3] = {Config.accent_color_r, Config.accent_color_g, Config.accent_color_b};
  const int x = column;
  auto inEraser = [this](int r) { return r >= tail - 4 && r <= tail + 1; };

  const int headFrom = head - 2 > 0 ? head - 2 : 0;
  const int headTo = head < rows - 1 ? head : rows - 1;

  if (is_letter) {
    if (head == stop_row && dissolve == 0)
      o->pushLayer(x, stop_row, LetterName(0, letter), A[0], A[1], A[2], 1);
    if (dissolve != 0) {
      const float f = Evaluate(LetterFadeCurve, dissolve);
      const float g = Evaluate(LetterFlashCurve, dissolve);
      o->pushLayer(x, stop_row, LetterName(0, letter), A[0] * f, A[1] * f, A[2] * f, 1);
      o->pushLayer(x, stop_row, LetterName(1, letter), A[0] * g, A[1] * g, A[2] * g, 1);
    }
    for (int r = headFrom; r <= headTo; ++r) {
      if (inEraser(r)) continue;
      const TraceCell& c = cells[r];
      const float t = c.head_time / 1000.0f;
      const float h = Evaluate(LetterHeadCurve, t);
      o->pushLayer(x, r, LetterName(0, letter), A[0] * h, A[1] * h, A[2] * h, 1);
      if (c.visible) {
        const float w = Evaluate(LetterTrailCurve, t);
        o->pushLayer(x, r, GlyphName(0, c.glyph), k[0] * w, k[1] * w, k[2] * w, K);
      }
    }
  } else {
    for (int r = headFrom; r <= headTo; ++r) {
      const TraceCell& c = cells[r];
      if (!c.visible || inEraser(r)) continue;
      const float t = c.head_time / 1000.0f;
      if (!glowing) {
        const float w = c.head_time < 1000 ? t : 1.0f;
        o->pushLayer(x, r, GlyphName(0, c.glyph), k[0] * w, k[1] * w, k[2] * w, K);
        continue;
      }
      // Black, then half the accent at 0.9, the accent at 1.0 and the stream's colour at 2.
      float col[3];
      for (int i = 0; i < 3; ++i) {
        float v;
        if (t < 0)
          v = 0;
        else if (t < 0.9f)
          v = 0.5f * A[i] * (t / 0.9f);
        else if (t < 1.0f)
          v = 0.5f * A[i] + 0.5f * A[i] * ((t - 0.9f) / 0.1f);
        else if (t < 2.0f)
          v = A[i] + (colour[i] - A[i]) * (t - 1.0f);
        else
          v = colour[i];
        col[i] = v * fade;
      }
      o->pushLayer(x, r, GlyphName(0, c.glyph), col[0], col[1], col[2], K);
      const float gi = Config.glow_intensity;
      if (gi > 0) {
        const float w = Evaluate(GlowCurve, t) * (gi < 1 ? gi : 1.0f) * fade;
        o->pushLayer(x, r, GlyphName(3, c.glyph), colour[0] * w, colour[1] * w, colour[2] * w, 1);
      }
    }
  }

  // Eraser rows.
  const int eraseFrom = tail - 3 > 0 ? tail - 3 : 0;
  const int eraseTo = tail + 1 < rows - 1 ? tail + 1 : rows - 1;
  const bool simple = Config.simple_erasers != 0;
  for (int r = eraseFrom; r <= eraseTo; ++r) {
    const TraceCell& c = cells[r];
    if (!c.visible) continue;
    if (simple) {
      if (c.tail_time <= 4000) {
        const float w = 1.0f - c.tail_time * 0.00025f;
        o->pushLayer(x, r, GlyphName(0, c.glyph), k[0] * w, k[1] * w, k[2] * w, K);
      }
    } else {
      const float t = c.tail_time / 1000.0f;
      const float w = Evaluate(EraseCurve, t);
      const float b = Evaluate(EraseBlurCurve, t);
      o->pushLayer(x, r, GlyphName(0, c.glyph), k[0] * w, k[1] * w, k[2] * w, K);
      o->pushLayer(x, r, GlyphName(1, c.glyph), k[0] * b, k[1] * b, k[2] * b, 1);
    }
  }

  // Body rows.
  const int bodyFrom = tail + 2 > 0 ? tail + 2 : 0;
  const int bodyTo = head - 3 < rows - 1 ? head - 3 : rows - 1;
  if (bodyFrom > bodyTo) return;
  const float s = static_cast<float>(EngineClock % 3000) / 1000.0f;
  const bool plain = Config.plain_rotators != 0;
  const float r1 = Evaluate(RotateCurve, s), r2 = Evaluate(RotateCurve, 3 - s);
  const float b1 = Evaluate(RotateBlurCurve, s), b2 = Evaluate(RotateBlurCurve, 3 - s);
  for (int r = bodyFrom; r <= bodyTo; ++r) {
    const TraceCell& c = cells[r];
    if (!c.visible) continue;
    if (c.rotator < kRotatorChanging) {
      o->pushLayer(x, r, GlyphName(0, c.glyph), k[0], k[1], k[2], K);
    } else if (!plain) {
      o->pushLayer(x, r, GlyphName(0, c.glyph), k[0] * r1, k[1] * r1, k[2] * r1, K);
      o->pushLayer(x, r, GlyphName(0, c.next), k[0] * r2, k[1] * r2, k[2] * r2, K);
      o->pushLayer(x, r, GlyphName(2, c.glyph), k[0] * b1, k[1] * b1, k[2] * b1, 1);
      o->pushLayer(x, r, GlyphName(2, c.next), k[0] * b2, k[1] * b2, k[2] * b2, 1);
    } else {
      const float w1 = r1 + b1, w2 = r2 + b2;
      o->pushLayer(x, r, GlyphName(0, c.glyph), k[0] * w1, k[1] * w1, k[2] * w1, K);
      o->pushLayer(x, r, GlyphName(0, c.next), k[0] * w2, k[1] * w2, k[2] * w2, K);
    }
  }
}
