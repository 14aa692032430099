#include "effects/incomingtext.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "render/render.h"
#include "settings/view.h"
#include "sound/sound.h"

IncomingTextState IncomingText = {1, 0, {}, 0, 0, 0, 0.0f, 0, {}};

namespace {

// Times on the text's clocks only matter up to a few tens of thousands of units.
inline int32_t addUnits(int32_t clock, int64_t units) {
  const int64_t v = clock + units;
  return v > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int32_t>(v);
}

inline int clampInt(int64_t v) {
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

void tellEvent(const char* event, int value) {
  if (EffectCalls.textEvent) EffectCalls.textEvent(event, value);
}

// The grid the letters land on: the main output's, or the configured one without it.
void mainGrid(int* columns, int* rows) {
  const Buffer* b = MonitorCount > 0 ? Buffers[0] : nullptr;
  *columns = b ? b->columns : settings().columns;
  *rows = b ? b->rows : settings().rows;
}

// Control characters are never letters, whatever the font holds; other codes are letters
// when the font has an image for them (its name differs from the no-image name).
bool hasLetterImage(unsigned char code) {
  if (code < 32 || code == 127) return false;
  return Hooks.letterFonts[0][code] != Hooks.letterFonts[0][0];
}

// The running streams stop where they are, so the letters fall through a still picture:
// tails above the screen are pulled closer, pauses become (practically) endless.
void freezeTracers() {
  for (Tracer& t : Engine.tracers) {
    if (!t.active) continue;
    if (t.tail < 0) {
      const int r = RandomInt(clampInt(-static_cast<int64_t>(t.tail) / 2));
      t.tail = -(r / 2);
    }
    if (t.head_pause != 0) t.head_pause = 10000000;
    if (t.tail_pause != 0 && t.head_pause == 0) t.tail_pause = 0;
  }
}

// Hands the letters of one line to free tracer slots, walking the pool from slot 0.
void placeLine(const char* line, int row, int columns) {
  const int n = static_cast<int>(strnlen(line, kTextLineLimit));
  int slot = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char code = static_cast<unsigned char>(line[i]);
    const int column = textLetterColumn(columns, n, i);
    // A blank, or a letter that would land outside the grid, keeps its place empty.
    if (!hasLetterImage(code) || column < 0 || column >= columns) continue;
    while (slot < kTracerCount && Engine.tracers[slot].active) ++slot;
    if (slot >= kTracerCount) return;  // too few free tracers: the rest is dropped
    Tracer& t = Engine.tracers[slot];
    t.id = slot;
    t.startLetter(code, column, row);
    if (t.active) IncomingText.shared.letterCount++;
  }
}

void beginText() {
  IncomingTextState& s = IncomingText;
  s.waitClock = 0;
  s.shared.holdRelease = 1;
  s.running = 1;
  s.shared.landedCount = 0;
  s.textClock = 0;
  freezeTracers();
  const char* lines[3] = {};
  int n = 0;
  for (const char* line : {settings().text_line1, settings().text_line2, settings().text_line3})
    if (line[0] != '\0') lines[n++] = line;
  s.shared.letterCount = 0;
  s.firstRow = 0;
  if (n > 0) startText(lines[0], lines[1], lines[2]);
  tellEvent("start", s.shared.letterCount);
}

void waitForText(int units) {
  IncomingTextState& s = IncomingText;
  if (settings().text_zoom) s.zoomClock = 0;
  if (!settings().text_enabled || !s.allowed || effectRunning()) return;
  s.waitClock = addUnits(s.waitClock, units);
  const int64_t interval = settings().text_interval < 0 ? 0 : settings().text_interval;
  const int64_t rows = settings().rows > 1 ? settings().rows : 1;
  if (s.waitClock >= rows * kUnitsPerRow * (interval + 1)) beginText();
}

void stepZoom(int units) {
  IncomingTextState& s = IncomingText;
  if (!settings().text_zoom) {
    s.zoom = 0;
    return;
  }
  s.zoomClock = addUnits(s.zoomClock, units);
  // Without letters there is nothing to close in on.
  if (s.firstRow >= 0) return;
  const float speed = settings().speed;
  const double k = speed > 12 ? 12.0 / speed : 1.0;
  double x = 1.5 * k * s.zoomClock / (-static_cast<double>(s.firstRow) * 3000.0);
  if (x > 1) x = 1;
  s.zoom = static_cast<float>(0.45 * (1.0 - std::cos(3.14159265358979 * x)));
}

void dissolveLetter(Tracer& t) {
  t.dissolve = 0.001f;
  playEffectB(t.column);
}

void runBatch() {
  int16_t letters[kTracerCount];
  int n = 0;
  for (int s = 0; s < kTracerCount; ++s)
    if (Engine.tracers[s].active && Engine.tracers[s].is_letter) letters[n++] = static_cast<int16_t>(s);
  if (n == 0) return;
  const TextShared& shared = IncomingText.shared;
  int count = shared.letterCount / 20;
  if (RandomInt(100) < (shared.letterCount % 20) * 5) ++count;
  if (shared.landedCount <= 19 && count <= 0) count = 1;
  int retries = 0;
  for (int picked = 0; picked < count;) {
    Tracer& t = Engine.tracers[letters[RandomInt(n)]];
    if (t.dissolve == 0) {
      dissolveLetter(t);
      ++picked;
    } else if (++retries > 100) {
      return;
    }
  }
}

void endText() {
  IncomingTextState& s = IncomingText;
  s.running = 0;
  s.allowed = settings().text_repeat != 0;
  s.textClock = 0;
  s.shared.holdRelease = 0;
  s.shared.letterCount = 0;
  s.zoom = 0;
  for (Tracer& t : Engine.tracers)
    if (t.is_letter) t.active = 0;
  tellEvent("end", 0);
}

void stepHoldAndLeave(int units) {
  IncomingTextState& s = IncomingText;
  if (s.shared.landedCount >= s.shared.letterCount) {
    if (s.shared.landedCount == s.shared.letterCount && s.textClock == 0 && s.shared.letterCount)
      tellEvent("landed", s.shared.letterCount);
    const float speed = settings().speed;
    // Four per real millisecond whatever the speed; a damaged speed still lets it end.
    const double add = speed > 0 ? units * 4.0 / speed : 4.0 * units;
    s.textClock = addUnits(s.textClock, add > 1e6 ? 1000000 : static_cast<int64_t>(add));
  }
  const bool fastOut = settings().text_double_speed_out != 0;
  if (s.textClock < (fastOut ? 20000 : 10000)) return;
  if (s.textClock <= 29000) {
    for (int j = 1; j < kTextBatches; ++j) {
      if (s.textClock < textBatchThreshold(j, fastOut)) continue;
      if (!s.batchDone[j]) {
        runBatch();
        s.batchDone[j] = 1;
      }
      break;
    }
    return;
  }
  for (Tracer& t : Engine.tracers)
    if (t.active && t.is_letter && t.dissolve == 0) dissolveLetter(t);
  std::memset(s.batchDone, 0, sizeof s.batchDone);
  if (s.textClock > 29999) endText();
}

}  // namespace

int textLineRow(int rows, int lines, int line) {
  const int middle = rows / 2;
  if (lines <= 1) return middle;
  if (lines == 2) return middle - 1 + 2 * line;
  return middle - 2 + 2 * line;
}

int32_t textBatchThreshold(int j, bool doubleSpeedOut) {
  return doubleSpeedOut ? static_cast<int32_t>(1000 * (29 - 0.5 * j)) : 28000 - 1000 * (j - 1);
}

void resetIncomingText() {
  IncomingText = IncomingTextState{};
  IncomingText.allowed = 1;
}

bool incomingTextRunning() { return IncomingText.running != 0; }

int startText(const char* line1, const char* line2, const char* line3) {
  if (!line1) return -1;
  const char* lines[3] = {line1, line2, line3};
  const int count = !line2 ? 1 : (!line3 ? 2 : 3);
  int columns, rows;
  mainGrid(&columns, &rows);
  for (int i = 0; i < count; ++i) placeLine(lines[i], textLineRow(rows, count, i), columns);
  IncomingText.firstRow = 0;
  for (const Tracer& t : Engine.tracers)
    if (t.active && t.is_letter && t.head < IncomingText.firstRow) IncomingText.firstRow = t.head;
  return 0;
}

void textStep(int units) {
  if (units < 0) units = 0;
  if (!IncomingText.running) {
    waitForText(units);
  } else {
    stepZoom(units);
    stepHoldAndLeave(units);
  }
}
