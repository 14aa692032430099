#include "engine/tracer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/colour.h"
#include "engine/columnindex.h"
#include "engine/curves.h"
#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "render/buffer.h"
#include "settings/view.h"

namespace {

// Times in the cells only matter up to a few thousand units; saturating keeps rows that
// live for days from overflowing.
constexpr int32_t kTimeCap = 1 << 30;

inline int32_t addTime(int32_t t, int u) {
  int64_t v = static_cast<int64_t>(t) + u;
  return v > kTimeCap ? kTimeCap : static_cast<int32_t>(v);
}

inline Buffer* outputBuffer(int b) {
  return (b >= 0 && b < MonitorCount && b < kMaxOutputs) ? Buffers[b] : nullptr;
}

// Rows of output b that the tracers' cell arrays cover.
inline int rowsOf(int b) {
  Buffer* o = outputBuffer(b);
  if (!o) return 0;
  return o->rows < Engine.cellRows ? o->rows : Engine.cellRows;
}

inline int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline int clampProduct(int64_t v) {
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// Odds of a random pause per row: 1 in (R / 2) x length_spread. A stored spread below 1
// would make every row pause, so it counts as 1.
inline int pauseOdds(int rows) {
  int spread = settings().length_spread < 1 ? 1 : settings().length_spread;
  return clampProduct(static_cast<int64_t>(rows / 2) * spread);
}

// Stored rows, lengths and columns can be huge, so spans derived from them are computed in
// 64 bits. Row positions stay within half the int range, which leaves room for the few
// rows of arithmetic done around a head or a tail.
constexpr int64_t kLowestRow = INT_MIN / 2;
constexpr int64_t kHighestRow = INT_MAX / 2;
inline int32_t clampRow(int64_t v) {
  return static_cast<int32_t>(v < kLowestRow ? kLowestRow : (v > kHighestRow ? kHighestRow : v));
}

inline int32_t fadeStart(int32_t acc) { return acc > 0 ? acc : 1; }

inline uint16_t glyphName(int set, int glyph) {
  return Hooks.glyphSets[set][static_cast<unsigned>(glyph) % kGlyphCount];
}

inline uint16_t letterName(int font, int letter) {
  return Hooks.letterFonts[font][letter & 0xff];
}

}  // namespace

int Tracer::slot() const {
  if (this >= Engine.tracers && this < Engine.tracers + kTracerCount) return static_cast<int>(this - Engine.tracers);
  return -1;
}

int tracersInUse() {
  int n = 0;
  for (const Tracer& t : Engine.tracers) n += t.active != 0;
  return n;
}

int ChooseColumn(int b) {
  Buffer* o = outputBuffer(b);
  if (!o || o->columns <= 0) return -1;
  const int C = o->columns;
  if (settings().allow_overwrite) return RandomInt(C);

  constexpr int kMaxCandidates = 1024;
  // A column whose stream has barely started outweighs every neighbour bonus.
  constexpr int kTakenColumnPenalty = 1000;
  int K = C / 8 > 2 ? C / 8 : 2;
  if (K > kMaxCandidates) K = kMaxCandidates;
  int candidate[kMaxCandidates];
  int score[kMaxCandidates];
  for (int i = 0; i < K; ++i) {
    candidate[i] = RandomInt(C);
    score[i] = 0;
  }

  // One pass over the pool collects this output's streams.
  int16_t streamColumn[kTracerCount];
  uint8_t streamNearTop[kTracerCount];
  int n = 0;
  bool headAtTop = false;
  for (const Tracer& t : Engine.tracers) {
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
        score[i] -= kTakenColumnPenalty;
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
  Buffer* o = outputBuffer(buffer);
  const PatternEntry* pattern =
      (settings().keep_pattern && o && column >= 0 && column < o->columns) ? Engine.PatternMemory[buffer]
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
      rotator = RandomInt(10) < settings().rotators;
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
  std::memset(cells, 0, sizeof(TraceCell) * Engine.cellRows);

  buffer = static_cast<int16_t>(RandomInt(MonitorCount));
  const int c = ChooseColumn(buffer);
  if (c < 0) return 2;
  column = static_cast<int16_t>(c);

  const int rows = settings().rows;
  const int length = settings().stream_length < 0 ? 0 : settings().stream_length;
  head = -1;
  tail = clampRow(-static_cast<int64_t>(rows / 2) -
                  RandomInt(clampProduct(static_cast<int64_t>(rows) * length)));

  const int density = RandomInt(8) == 0 ? settings().negative_density : settings().positive_density;
  fillRows(rowsOf(buffer), density);

  glowing = RandomInt(10) < settings().glowing_tracers;

  // Above ten tenths the slow side would turn negative and run streams backwards.
  const int V = bounded(&ConfigRecord::speed_variability);
  if (V == 0)
    speed_factor = 1.0f;
  else if (RandomInt(10) != 0)
    speed_factor = static_cast<float>(1 + RandomInt(V));
  else
    speed_factor = static_cast<float>(1.0 - 0.1 * RandomInt(V));

  chooseColour();
  active = 1;
  return 0;
}

void Tracer::chooseColour() {
  colour[0] = settings().base_color_r;
  colour[1] = settings().base_color_g;
  colour[2] = settings().base_color_b;
  if (!(settings().intensity_variance > 0 || settings().reserved_2d0 > 0 || settings().color_variance > 0))
    return;
  // A stream that follows another in the same column keeps its colour.
  for (const Tracer& t : Engine.tracers)
    if (&t != this && t.active && t.buffer == buffer && t.column == column) {
      std::memcpy(colour, t.colour, sizeof colour);
      return;
    }
  float h, s, l;
  RgbToHsl(colour[0], colour[1], colour[2], &h, &s, &l);
  const float cv = settings().color_variance;
  if (cv > 0) {
    h += cv * (RandomUnit() - 0.5f);
    if (h < 0) h += 1;
    else if (h > 1) h -= 1;
  }
  const float iv = settings().intensity_variance;
  if (iv > 0) {
    l += (RandomUnit() - 0.5f) * iv;
    l = l < 0 ? 0 : (l > 1 ? 1 : l);
  }
  HslToRgb(h, s, l, &colour[0], &colour[1], &colour[2]);
}

int Tracer::startLetter(int ch, int col, int stopRow) {
  TraceCell* keep = cells;
  const int32_t keepId = id;
  *this = Tracer{};
  cells = keep;
  id = keepId;
  if (!cells) return 0;
  std::memset(cells, 0, sizeof(TraceCell) * Engine.cellRows);

  column = static_cast<int16_t>(clampInt(col, INT16_MIN, INT16_MAX));
  buffer = 0;
  is_letter = 1;
  letter = static_cast<int16_t>(ch);
  stop_row = static_cast<int16_t>(clampInt(stopRow, INT16_MIN, INT16_MAX));

  const int rows = settings().rows;
  // Start above the screen, and above every stream of this column whose eraser is
  // already past the starting row. Kept well inside 16 bits.
  constexpr int64_t kHighestStart = INT16_MIN / 2;
  const int span = clampProduct(2 * static_cast<int64_t>(rows));
  int64_t h = -1 - static_cast<int64_t>(RandomInt(span));
  if (h < kHighestStart) h = kHighestStart;
  for (const Tracer& t : Engine.tracers)
    if (&t != this && t.active && t.buffer == buffer && t.column == column && t.tail <= h) {
      h -= RandomInt(span);
      if (h < kHighestStart) h = kHighestStart;
    }
  head = static_cast<int16_t>(h);
  glowing = 1;
  tail = clampRow(static_cast<int64_t>(head) - RandomInt(rows / 2) - 12);

  int fill = stop_row < rowsOf(0) ? stop_row : rowsOf(0);
  fillRows(fill > 0 ? fill : 0, settings().positive_density);

  speed_factor = settings().text_double_speed_in ? 2.0f : 1.0f;
  active = 1;
  return 0;
}

int Tracer::advance(int units) {
  double v = static_cast<double>(units) * speed_factor;
  int u = v >= INT_MAX ? INT_MAX : (v <= 0 ? 0 : static_cast<int>(v));
  if (u > kUnitsPerRow) {
    // A fast tracer moves in whole rows, so no head row, pause or collision is skipped.
    const int k = (u - 1) / kUnitsPerRow;
    for (int i = 0; i < k && active; ++i) advanceSlice(kUnitsPerRow);
    if (active) advanceSlice(u - kUnitsPerRow * k);
    return active ? 0 : -1;
  }
  return advanceSlice(u);
}

void Tracer::startFade() {
  if (fade_timer == 0) fade_timer = fadeStart(head_acc);
}

void Tracer::land() {
  landed = 1;
  if (Hooks.playLanding) Hooks.playLanding(column);
  TextShared& text = textShared();
  text.landedCount++;
  // Clear some room around the text: a few long or resting streams fade out.
  int64_t quota = settings().columns / (text.letterCount > 1 ? text.letterCount : 1) + int64_t{1};
  for (Tracer& t : Engine.tracers) {
    if (quota <= 0) break;
    if (!t.active || t.is_letter || t.fade_timer != 0) continue;
    if (t.head - t.tail > settings().rows / 4 || t.head_pause != 0 || t.tail_pause != 0) {
      t.fade_timer = fadeStart(t.head_acc);
      --quota;
    }
  }
  if (settings().text_hide_trailer) startFade();
}

// Returns true when this stream merged into another and ended.
bool Tracer::collide(int rows) {
  const ColumnSlots walk = streamsInColumn(Engine.columnIndex, buffer, column);
  for (int s = walk.first; s >= 0 && s < kTracerCount; s = walk.next(s)) {
    Tracer& t = Engine.tracers[s];
    if (&t == this || !t.active || t.buffer != buffer || t.column != column) continue;
    if (!(t.tail <= head && head <= t.head)) continue;
    if (is_letter) {
      if (t.fade_timer == 0) t.fade_timer = fadeStart(head_acc);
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
  head_acc = addTime(head_acc, u);
  while (head_acc > kUnitsPerRow) {
    if (is_letter && head >= stop_row) {
      head_acc = kUnitsPerRow;  // a placed letter stays; its accumulator must not grow for ever
      break;
    }
    head_acc -= kUnitsPerRow;
    head++;
    if (is_letter && head >= stop_row) {
      head = stop_row;
      if (!landed) land();
      break;
    }
    if (head >= 0 && head < rows) cells[head].headTime = head_acc;
    if (!is_letter && head_pause == 0 && !textShared().holdRelease &&
        RandomInt(pauseOdds(rows)) == 0)
      head_pause = (RandomInt(rows) / 2 + rows / 2) * 2000;
    if (!settings().allow_overwrite && collide(rows)) return false;
    if (!is_letter && settings().fade_out_bottom && head == rows && fade_timer == 0)
      fade_timer = fadeStart(head_acc);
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
  tail_acc = addTime(tail_acc, u);
  while (tail_acc > kUnitsPerRow) {
    tail_acc -= kUnitsPerRow;
    tail++;
    if (tail == head) {
      // The eraser caught up with the head: it waits, and the head rests a while.
      catch_count++;
      tail--;
      if (is_letter) {
        head_pause = 0;
        tail_pause = 0;
      } else {
        if (textShared().holdRelease) startFade();
        if (tail + 1 >= 0 && tail + 1 < rows) cells[tail + 1].tailTime = tail_acc;
        const int length = settings().stream_length < 0 ? 0 : settings().stream_length;
        head_pause = clampProduct(static_cast<int64_t>(RandomInt(columns / 2)) * kUnitsPerRow);
        tail_pause = clampProduct(
            head_pause +
            (static_cast<int64_t>(RandomInt(clampProduct(static_cast<int64_t>(columns) * length))) +
             10) * kUnitsPerRow);
      }
      break;
    }
    if (tail >= 0 && tail < rows) cells[tail].tailTime = tail_acc;
    if (!is_letter && catch_count == 0 && tail_pause == 0 && !textShared().holdRelease &&
        RandomInt(pauseOdds(rows)) == 0)
      tail_pause = (rows / 2 + RandomInt(rows) / 2) * 2000;
  }
}

int Tracer::advanceSlice(int u) {
  Buffer* o = outputBuffer(buffer);
  const int rows = rowsOf(buffer);
  const int columns = o ? o->columns : 0;

  if (fade_timer != 0) {
    fade_timer = addTime(fade_timer, u);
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
    const float speed = settings().speed;
    const float x = speed != 0 ? 0.002f / speed * u : 0.0f;
    dissolve += x < 0.001f ? 0.0005f : x * 0.5f;
  }

  advanceTail(u, rows, columns);

  for (int r = 0; r < rows; ++r) {
    TraceCell& c = cells[r];
    if (c.headTime) c.headTime = addTime(c.headTime, u);
    if (c.tailTime) {
      c.tailTime = addTime(c.tailTime, u);
      if (c.tailTime > 4000) c.visible = 0;
    }
  }
  return 0;
}

namespace {

// What every layer of one tracer's frame shares.
struct Paint {
  Buffer* o;
  int x;          // the tracer's column
  int rows;       // rows of the output the cell arrays cover
  float k[3];     // the stream's colour, faded
  int kind;       // quad kind of plain glyphs: padded when the characters are blurred
  float A[3];     // the accent colour
};

// Pushes texture `name` at row r in colour c scaled by w.
inline void pushScaled(const Paint& p, int r, uint16_t name, const float c[3], float w,
                       int kind) {
  p.o->pushLayer(p.x, r, name, c[0] * w, c[1] * w, c[2] * w, kind);
}

inline bool inEraser(const Tracer& t, int r) { return r >= t.tail - 4 && r <= t.tail + 1; }

// A falling letter: the placed letter (dissolving once the text leaves), and the letter
// at the head rows over the stream's own trail.
void composeLetter(const Tracer& t, const Paint& p) {
  if (t.head == t.stop_row && t.dissolve == 0)
    pushScaled(p, t.stop_row, letterName(0, t.letter), p.A, 1, 1);
  if (t.dissolve != 0) {
    const float f = evaluateCurve(LetterFadeCurve, t.dissolve);
    const float g = evaluateCurve(LetterFlashCurve, t.dissolve);
    pushScaled(p, t.stop_row, letterName(0, t.letter), p.A, f, 1);
    pushScaled(p, t.stop_row, letterName(1, t.letter), p.A, g, 1);
  }
  const int from = t.head - 2 > 0 ? t.head - 2 : 0;
  const int to = t.head < p.rows - 1 ? t.head : p.rows - 1;
  for (int r = from; r <= to; ++r) {
    if (inEraser(t, r)) continue;
    const TraceCell& c = t.cells[r];
    const float time = c.headTime / float(kUnitsPerRow);
    pushScaled(p, r, letterName(0, t.letter), p.A, evaluateCurve(LetterHeadCurve, time), 1);
    if (c.visible)
      pushScaled(p, r, glyphName(0, c.glyph), p.k, evaluateCurve(LetterTrailCurve, time), p.kind);
  }
}

// The colour of a glowing head row at time t (rows since the head entered it): black, then
// half the accent at 0.9, the accent at 1.0 and the stream's colour at 2.
float glowingHeadChannel(float t, float accent, float colour) {
  if (t < 0) return 0;
  if (t < 0.9f) return 0.5f * accent * (t / 0.9f);
  if (t < 1.0f) return 0.5f * accent + 0.5f * accent * ((t - 0.9f) / 0.1f);
  if (t < 2.0f) return accent + (colour - accent) * (t - 1.0f);
  return colour;
}

// The three head rows of a stream.
void composeHeads(const Tracer& t, const Paint& p, float fade) {
  const int from = t.head - 2 > 0 ? t.head - 2 : 0;
  const int to = t.head < p.rows - 1 ? t.head : p.rows - 1;
  for (int r = from; r <= to; ++r) {
    const TraceCell& c = t.cells[r];
    if (!c.visible || inEraser(t, r)) continue;
    const float time = c.headTime / float(kUnitsPerRow);
    if (!t.glowing) {
      pushScaled(p, r, glyphName(0, c.glyph), p.k, c.headTime < kUnitsPerRow ? time : 1.0f, p.kind);
      continue;
    }
    float col[3];
    for (int i = 0; i < 3; ++i) col[i] = glowingHeadChannel(time, p.A[i], t.colour[i]) * fade;
    pushScaled(p, r, glyphName(0, c.glyph), col, 1, p.kind);
    const float gi = settings().glow_intensity;
    if (gi > 0) {
      const float w = evaluateCurve(GlowCurve, time) * (gi < 1 ? gi : 1.0f) * fade;
      pushScaled(p, r, glyphName(3, c.glyph), t.colour, w, 1);
    }
  }
}

// The eraser rows: the characters fade (and, unless erasers are simple, dissolve).
void composeErasers(const Tracer& t, const Paint& p) {
  const int from = t.tail - 3 > 0 ? t.tail - 3 : 0;
  const int to = t.tail + 1 < p.rows - 1 ? t.tail + 1 : p.rows - 1;
  const bool simple = settings().simple_erasers != 0;
  for (int r = from; r <= to; ++r) {
    const TraceCell& c = t.cells[r];
    if (!c.visible) continue;
    if (simple) {
      if (c.tailTime <= 4000)
        pushScaled(p, r, glyphName(0, c.glyph), p.k, 1.0f - c.tailTime * 0.00025f, p.kind);
    } else {
      const float time = c.tailTime / float(kUnitsPerRow);
      pushScaled(p, r, glyphName(0, c.glyph), p.k, evaluateCurve(EraseCurve, time), p.kind);
      pushScaled(p, r, glyphName(1, c.glyph), p.k, evaluateCurve(EraseBlurCurve, time), 1);
    }
  }
}

// The body rows between eraser and head; changing rotators cross-fade on a 3-row cycle.
void composeBodies(const Tracer& t, const Paint& p) {
  const int from = t.tail + 2 > 0 ? t.tail + 2 : 0;
  const int to = t.head - 3 < p.rows - 1 ? t.head - 3 : p.rows - 1;
  if (from > to) return;
  const float s = static_cast<float>(Engine.EngineClock % kRotatorPeriod) / float(kUnitsPerRow);
  const bool plain = settings().plain_rotators != 0;
  const float r1 = evaluateCurve(RotateCurve, s), r2 = evaluateCurve(RotateCurve, 3 - s);
  const float b1 = evaluateCurve(RotateBlurCurve, s), b2 = evaluateCurve(RotateBlurCurve, 3 - s);
  for (int r = from; r <= to; ++r) {
    const TraceCell& c = t.cells[r];
    if (!c.visible) continue;
    if (c.rotator < kRotatorChanging) {
      pushScaled(p, r, glyphName(0, c.glyph), p.k, 1, p.kind);
    } else if (!plain) {
      pushScaled(p, r, glyphName(0, c.glyph), p.k, r1, p.kind);
      pushScaled(p, r, glyphName(0, c.next), p.k, r2, p.kind);
      pushScaled(p, r, glyphName(2, c.glyph), p.k, b1, 1);
      pushScaled(p, r, glyphName(2, c.next), p.k, b2, 1);
    } else {
      pushScaled(p, r, glyphName(0, c.glyph), p.k, r1 + b1, p.kind);
      pushScaled(p, r, glyphName(0, c.next), p.k, r2 + b2, p.kind);
    }
  }
}

}  // namespace

void Tracer::compose() const {
  Buffer* o = outputBuffer(buffer);
  if (!o || !cells) return;
  const float fade = fade_timer != 0 ? (2500 - fade_timer) * 0.0004f : 1.0f;
  const Paint p = {o,
                   column,
                   rowsOf(buffer),
                   {colour[0] * fade, colour[1] * fade, colour[2] * fade},
                   settings().char_blur_level != 0 ? 1 : 0,
                   {settings().accent_color_r, settings().accent_color_g, settings().accent_color_b}};
  if (is_letter)
    composeLetter(*this, p);
  else
    composeHeads(*this, p, fade);
  composeErasers(*this, p);
  composeBodies(*this, p);
}
