// The tracers of the code rain. A tracer owns one column of one output: its head falls a
// row at a time leaving characters behind and its eraser follows and removes them. The
// pool is a fixed array; every frame the grid is rebuilt from the running tracers.
#pragma once
#include <cstdint>

// Engine time: this many units move a head one row.
constexpr int kUnitsPerRow = 1000;
// Rotators change glyph once every this many units.
constexpr int kRotatorPeriod = 3 * kUnitsPerRow;

// The state of one row of a tracer's column.
struct TraceCell {
  uint8_t visible;   // the row holds a character
  uint8_t glyph;     // 0..54
  uint8_t rotator;   // 0 plain, 1 rotator at rest, 2 changing, 3 changing a last time
  uint8_t next;      // a rotator's next glyph, never equal to glyph
  int32_t headTime; // units since the head entered the row (0 = not yet)
  int32_t tailTime; // units since the eraser passed the row (0 = not yet)
};
static_assert(sizeof(TraceCell) == 12, "a trace cell is 12 bytes");

enum RotatorState : uint8_t { kPlain = 0, kRotatorRest = 1, kRotatorChanging = 2, kRotatorLast = 3 };

class Tracer {
 public:
  // A normal stream in a free column of a random output: 0, or 2 when no column was free
  // (the slot then stays free).
  int start();
  // A falling letter of the incoming text, stopping at stop_row of output 0. Returns 0.
  int startLetter(int letter, int column, int stop_row);
  // Moves the tracer by units of engine time: 0, or -1 when it ended.
  int advance(int units);
  // Pushes the tracer's layers into its output's Buffer.
  void compose() const;

  // This tracer's pool slot, or -1 for a tracer outside the pool.
  int slot() const;

  uint8_t active;
  uint8_t glowing;
  uint8_t is_letter;
  uint8_t landed;
  int32_t id;
  int16_t column;
  int16_t buffer;
  int16_t head;
  int32_t head_acc;
  int32_t head_pause;
  int32_t tail;
  int32_t tail_acc;
  int32_t tail_pause;
  int32_t catch_count;
  float speed_factor;
  int32_t fade_timer;
  int16_t letter;
  int16_t stop_row;
  float dissolve;
  float colour[3];
  TraceCell* cells;  // Engine.cellRows entries, owned by the pool

 private:
  int advanceSlice(int u);
  bool advanceHead(int u, int rows);
  void advanceTail(int u, int rows, int columns);
  void land();
  bool collide(int rows);
  void startFade();
  void fillRows(int rows, int density);
  void chooseColour();  // the base colour, varied as the settings ask
};

constexpr int kTracerCount = 2048;

// Per output, columns x rows pattern entries (column-major) when the pattern is kept,
// else null: every stream that passes a cell then shows the same character there.
struct PatternEntry {
  uint8_t glyph;
  uint8_t rotator;
};
constexpr int kPatternOutputs = 64;

// A free column for a new stream of output b, or -1 when every candidate is taken.
int ChooseColumn(int b);

// Counts for the counters line and the tools.
int tracersInUse();
