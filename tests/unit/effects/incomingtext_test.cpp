#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/modules.h"
#include "effects_fixture.h"
#include "tests/unit/effects/wiring.h"

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 20;

class IncomingTextTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    Config.columns = kColumns;
    Config.rows = kRows;
    Config.text_interval = 0;  // one screen of travel: 20,000 units
    SetLines("", "", "");
    Outputs(1, kColumns, kRows);
    wireIncomingText();
    // Letter images as the program ships them: capitals, digits and punctuation; no space,
    // no small letters, nothing above 127.
    buildNameTables(Names(), [](int, int code) { return code > 32 && code < 127 && !std::islower(code); });
    Hooks.letterFonts = Names().letters;
    EffectCalls.textEvent = [](const char* event, int value) { Events().push_back(event + std::string(" ") + std::to_string(value)); };
    Events().clear();
  }

  static NameTables& Names() {
    static NameTables names;
    return names;
  }

  static std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
  }

  static void SetLines(const char* a, const char* b, const char* c) {
    std::snprintf(Config.text_line1, sizeof Config.text_line1, "%s", a);
    std::snprintf(Config.text_line2, sizeof Config.text_line2, "%s", b);
    std::snprintf(Config.text_line3, sizeof Config.text_line3, "%s", c);
  }

  // Full-mode frames of 50 units (20 rows a second at 2.5 ms frames) until done() or the
  // limit; returns the frames run.
  template <typename Done>
  int RunUntil(Done done, int limit = 200000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      Clear();
      EvaluateStep(50, false);
    }
    ADD_FAILURE() << "not reached in " << limit << " frames";
    return limit;
  }

  void StartNow() {
    RunUntil([] { return IncomingText.running != 0; });
  }

  struct Placed {
    int letter, column, row;
    bool operator==(const Placed& o) const {
      return letter == o.letter && column == o.column && row == o.row;
    }
  };
  static std::vector<Placed> Letters() {
    std::vector<Placed> out;
    for (const Tracer& t : Engine.tracers)
      if (t.active && t.is_letter) out.push_back({t.letter, t.column, t.stop_row});
    return out;
  }
};

TEST_F(IncomingTextTest, LinesArePlacedOnTheirRowsTwoColumnsApart) {
  struct Case {
    const char* a;
    const char* b;
    const char* c;
    std::vector<std::pair<const char*, int>> lines;  // shown line and its row
  };
  const Case cases[] = {
      {"HELLO", "", "", {{"HELLO", 10}}},
      {"", "ONLY", "", {{"ONLY", 10}}},  // an empty first line: the second is the only one
      {"THE KP", "SAVER ", "", {{"THE KP", 9}, {"SAVER ", 11}}},
      {"AB", "CD", "EF", {{"AB", 8}, {"CD", 10}, {"EF", 12}}},
      {"AB", "", "EF", {{"AB", 9}, {"EF", 11}}},
      {"", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "|" + c.b + "|" + c.c);
    SetLines(c.a, c.b, c.c);
    ASSERT_EQ(tracersInUse(), 0);
    StartNow();
    std::vector<Placed> want;
    for (const auto& line : c.lines) {
      const int n = int(std::strlen(line.first));
      for (int i = 0; i < n; ++i)
        if (line.first[i] != ' ')
          want.push_back({line.first[i], kColumns / 2 - n + 2 * i, line.second});
    }
    std::vector<Placed> got = Letters();
    ASSERT_EQ(got.size(), want.size());
    for (const Placed& p : want)
      EXPECT_NE(std::find(got.begin(), got.end(), p), got.end())
          << char(p.letter) << " at " << p.column << "," << p.row;
    EXPECT_EQ(IncomingText.shared.letterCount, int(want.size()));
    EXPECT_EQ(IncomingText.shared.holdRelease, 1);
    // Every letter starts above the screen, and firstRow is the highest of them.
    int highest = 0;
    for (const Tracer& t : Engine.tracers)
      if (t.active && t.is_letter) {
        EXPECT_LT(t.head, 0);
        EXPECT_EQ(t.id, t.slot());
        highest = t.head < highest ? t.head : highest;
      }
    EXPECT_EQ(IncomingText.firstRow, highest);
    // Back to a clean pool and a waiting text for the next case.
    for (Tracer& t : Engine.tracers) t.active = 0;
    resetIncomingText();
  }
}

TEST_F(IncomingTextTest, TheTextWaitsItsIntervalAndOnlyWhileNoEffectRuns) {
  Config.text_interval = 2;  // three screens: 60,000 units
  InitDejaVuModule();
  for (int i = 0; i < 59950 / 50; ++i) textStep(50);
  EXPECT_EQ(IncomingText.running, 0);
  EXPECT_EQ(IncomingText.waitClock, 59950);
  // A running effect holds the wait.
  Effects.running = 1;
  textStep(50);
  EXPECT_EQ(IncomingText.waitClock, 59950);
  Effects.running = 0;
  textStep(50);
  EXPECT_EQ(IncomingText.running, 1);
  EXPECT_EQ(IncomingText.waitClock, 0);

  // Switched off, or not allowed again: it never starts.
  for (int allowedOff = 0; allowedOff < 2; ++allowedOff) {
    resetIncomingText();
    Config.text_enabled = allowedOff ? 1 : 0;
    IncomingText.allowed = allowedOff ? 0 : 1;
    for (int i = 0; i < 4000; ++i) textStep(50);
    EXPECT_EQ(IncomingText.running, 0);
    EXPECT_EQ(IncomingText.waitClock, 0);
  }
}

TEST_F(IncomingTextTest, StartingFreezesTheRunningStreams) {
  Config.allow_overwrite = 1;
  Tracer& above = Engine.tracers[100];
  ASSERT_EQ(above.start(), 0);
  above.tail = -400;
  above.head_pause = 3000;
  above.tail_pause = 5000;
  Tracer& resting = Engine.tracers[101];
  ASSERT_EQ(resting.start(), 0);
  resting.tail = 3;
  resting.head_pause = 0;
  resting.tail_pause = 7000;
  IncomingText.waitClock = 20000;
  textStep(0);
  ASSERT_EQ(IncomingText.running, 1);
  EXPECT_LE(above.tail, 0);
  EXPECT_GE(above.tail, -99);  // -(RandomInt(200) / 2)
  EXPECT_EQ(above.head_pause, 10000000);
  EXPECT_EQ(above.tail_pause, 5000);
  EXPECT_EQ(resting.tail, 3);
  EXPECT_EQ(resting.tail_pause, 0);
}

TEST_F(IncomingTextTest, ADefaultTextRunsItsWholeCourseAndTheRainResumes) {
  SetLines("THE KORVEX PELLORY", "SCREENSAVER ", "");
  InitDejaVuModule();
  StartNow();
  const int letters = IncomingText.shared.letterCount;
  EXPECT_EQ(letters, 16 + 11);  // blanks take their place but no tracer
  EXPECT_EQ(Events().back(), "start 27");

  // While it runs: no effect starts by key, no stream is released.
  startEffect(kEffectDejaVu);
  EXPECT_FALSE(effectRunning());
  const int streams = tracersInUse() - letters;

  RunUntil([] { return IncomingText.shared.landedCount == IncomingText.shared.letterCount; });
  EXPECT_LE(tracersInUse() - letters, streams);
  for (const Tracer& t : Engine.tracers)
    if (t.active && t.is_letter) {
      EXPECT_EQ(t.landed, 1);
      EXPECT_EQ(t.head, t.stop_row);
      EXPECT_EQ(t.dissolve, 0.0f);
    }
  // Each landed letter shows its letter image at its cell.
  Clear();
  EvaluateStep(50, false);
  for (const Tracer& t : Engine.tracers)
    if (t.active && t.is_letter) {
      const Cell& cell = At(t.column, t.stop_row);
      bool shown = false;
      for (int i = 0; i < cell.count; ++i) shown |= cell.layers[i].name == 1000 + t.letter;
      EXPECT_TRUE(shown) << char(t.letter);
    }

  // Hold: 10,000 on the text clock (4 per real millisecond) before the first batch.
  RunUntil([] { return IncomingText.textClock >= 9900; });
  for (const Tracer& t : Engine.tracers) {
    if (t.is_letter && t.active) {
      EXPECT_EQ(t.dissolve, 0.0f);
    }
  }
  // Leave: batches until every letter is leaving, then the end.
  RunUntil([] { return IncomingText.textClock >= 20000; });
  int leaving = 0;
  for (const Tracer& t : Engine.tracers) leaving += t.active && t.is_letter && t.dissolve != 0;
  EXPECT_GT(leaving, 0);
  EXPECT_LT(leaving, letters);
  RunUntil([] { return IncomingText.running == 0; });
  EXPECT_EQ(Events().back(), "end 0");
  EXPECT_EQ(IncomingText.shared.holdRelease, 0);
  EXPECT_EQ(IncomingText.allowed, 0);  // shown once without text_repeat
  for (const Tracer& t : Engine.tracers) EXPECT_FALSE(t.active && t.is_letter);
  // The rain resumes and effects start again.
  const int before = tracersInUse();
  RunUntil([&] { return tracersInUse() > before; });
  startEffect(kEffectDejaVu);
  EXPECT_TRUE(effectRunning());
}

TEST_F(IncomingTextTest, LettersLandInTheOrderOfTheirFall) {
  SetLines("ABCDEFGHIJ", "KLMNOPQRS", "");  // even and odd columns: a column names a letter
  StartNow();
  // Every letter falls at the same speed, so the one with the shortest way lands first.
  std::vector<std::pair<int, int>> way;  // rows to fall, column
  for (const Tracer& t : Engine.tracers)
    if (t.active && t.is_letter) way.push_back({t.stop_row - t.head, t.column});
  static std::vector<int> landed;
  landed.clear();
  Hooks.playLanding = [](int column) { landed.push_back(column); };
  RunUntil([] { return IncomingText.shared.landedCount == IncomingText.shared.letterCount; });
  ASSERT_EQ(landed.size(), way.size());
  for (size_t i = 1; i < landed.size(); ++i) {
    auto rows = [&](int column) {
      for (const auto& w : way)
        if (w.second == column) return w.first;
      return -1;
    };
    // Within one 50-unit frame two letters can land together, in pool order.
    EXPECT_LE(rows(landed[i - 1]), rows(landed[i]) + 1) << i;
  }
}

TEST_F(IncomingTextTest, LeaveBatchThresholds) {
  struct Case {
    int j;
    bool fast;
    int32_t threshold;
  };
  const Case cases[] = {{1, false, 28000}, {2, false, 27000}, {19, false, 10000},
                        {1, true, 28500},  {2, true, 28000},  {19, true, 19500}};
  for (const Case& c : cases) EXPECT_EQ(textBatchThreshold(c.j, c.fast), c.threshold) << c.j;
}

TEST_F(IncomingTextTest, EachBatchRunsOnceAtItsThreshold) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    resetIncomingText();
    for (Tracer& t : Engine.tracers) t.active = 0;
    Config.text_double_speed_out = fast;
    SetLines("ABCDEFGHIJKLMNOPQRS", "", "");  // 19 letters: one leaves per batch
    Config.columns = 40;
    IncomingText.waitClock = 20000;
    textStep(0);
    ASSERT_EQ(IncomingText.shared.letterCount, 19);
    IncomingText.shared.landedCount = 19;  // as if every letter had landed
    auto leaving = [] {
      int n = 0;
      for (const Tracer& t : Engine.tracers) n += t.active && t.is_letter && t.dissolve != 0;
      return n;
    };
    // Just before the first threshold nothing leaves; each threshold then adds one letter.
    const int first = fast ? 20000 : 10000;
    Config.speed = 4;  // textClock grows by the units
    textStep(first - 1);
    EXPECT_EQ(leaving(), 0);
    int expected = 0;
    for (int j = 19; j >= 1; --j) {
      const int32_t at = textBatchThreshold(j, fast);
      if (at < first) continue;  // fast: batch 19 lies inside the hold and never runs
      textStep(at - IncomingText.textClock);
      ++expected;
      EXPECT_EQ(leaving(), expected) << "batch " << j;
      textStep(0);  // the same threshold again: nothing more
      EXPECT_EQ(leaving(), expected);
    }
    EXPECT_EQ(expected, fast ? 18 : 19);
    textStep(29001 - IncomingText.textClock);
    EXPECT_EQ(leaving(), 19);
    EXPECT_EQ(IncomingText.running, 1);
    textStep(1000);
    EXPECT_EQ(IncomingText.running, 0);
  }
}

TEST_F(IncomingTextTest, WithRepeatTheTextComesBackAfterItsInterval) {
  Config.text_repeat = 1;
  SetLines("AB", "", "");
  StartNow();
  RunUntil([] { return IncomingText.running == 0; });
  EXPECT_EQ(IncomingText.allowed, 1);
  const int frames = RunUntil([] { return IncomingText.running != 0; });
  EXPECT_EQ(frames, 20000 / 50);
}

TEST_F(IncomingTextTest, DamagedLinesNeverReadPastTheirFieldAndShowNoControlCharacters) {
  // Text wider than the grid keeps its centring; letters off the grid are not placed.
  shutdownEvaluator();
  delete Buffers[0];
  Outputs(1, 300, kRows);
  std::memset(Config.text_line1, 'A', sizeof Config.text_line1);  // no terminating NUL
  std::strcpy(Config.text_line2, "\x01Z\tY\x7f\xe9W");
  // No image for 'Y' either: a blank.
  static uint16_t fonts[2][256];
  std::memcpy(fonts, Names().letters, sizeof fonts);
  fonts[0]['Y'] = fonts[0][0];
  Hooks.letterFonts = fonts;
  StartNow();
  int line1 = 0, firstColumn = 1000;
  std::vector<Placed> line2;
  for (const Placed& p : Letters()) {
    if (p.row == kRows / 2 - 1) {
      ++line1;
      firstColumn = p.column < firstColumn ? p.column : firstColumn;
    } else {
      line2.push_back(p);
    }
  }
  EXPECT_EQ(line1, 128);
  EXPECT_EQ(firstColumn, 150 - 128);  // 128 letters, not the field plus what follows it
  // Control characters and characters without an image keep their places empty: only
  // Z (position 1) and W (position 6) of the seven fall.
  ASSERT_EQ(line2.size(), 2u);
  std::sort(line2.begin(), line2.end(), [](const Placed& a, const Placed& b) { return a.column < b.column; });
  EXPECT_EQ(line2[0], (Placed{'Z', 150 - 7 + 2, kRows / 2 + 1}));
  EXPECT_EQ(line2[1], (Placed{'W', 150 - 7 + 12, kRows / 2 + 1}));
}

TEST_F(IncomingTextTest, LettersBeyondTheGridOrThePoolAreDropped) {
  struct Case {
    const char* line;
    int freeSlots;
    int placed;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", kTracerCount, 20},  // 26 letters, 40 columns: 20 fit
      {"ABCDEFGH", 3, 3},
      {"ABCDEFGH", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    resetIncomingText();
    for (int s = 0; s < kTracerCount; ++s) {
      Engine.tracers[s].active = s < kTracerCount - c.freeSlots;
      Engine.tracers[s].is_letter = 0;
    }
    SetLines(c.line, "", "");
    IncomingText.waitClock = 20000;
    textStep(0);
    EXPECT_EQ(IncomingText.running, 1);
    EXPECT_EQ(IncomingText.shared.letterCount, c.placed);
    EXPECT_EQ(int(Letters().size()), c.placed);
    for (Tracer& t : Engine.tracers) t.active = t.is_letter = 0;
  }
}

// Without letters there is nothing to close in on: with the zoom on, the camera stays put
// for the whole run, which holds and leaves like any other.
TEST_F(IncomingTextTest, AnEmptyTextStillRunsItsCourse) {
  Config.text_zoom = 1;
  StartNow();
  EXPECT_EQ(IncomingText.shared.letterCount, 0);
  EXPECT_EQ(IncomingText.firstRow, 0);
  int frames = 0;
  RunUntil([&] {
    EXPECT_EQ(IncomingText.zoom, 0.0f) << "frame " << frames;
    ++frames;
    return IncomingText.running == 0;
  });
  // The zoom was stepped all along (its clock ran), and the text held and left: its clock
  // gains 10 a frame (50 units at speed 20) and ends past 29999, some 3000 frames.
  EXPECT_GE(frames, 2900);
  EXPECT_GT(IncomingText.zoomClock, 0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"start 0", "end 0"}));
  EXPECT_EQ(IncomingText.zoom, 0.0f);
}

TEST_F(IncomingTextTest, TheZoomClosesInWhileTheLettersFallAndOnlyWhenSwitchedOn) {
  SetLines("ZOOM", "", "");
  for (const int zoomOn : {0, 1}) {
    SCOPED_TRACE(zoomOn);
    resetIncomingText();
    for (Tracer& t : Engine.tracers) t.active = 0;
    Config.text_zoom = zoomOn;
    StartNow();
    const int32_t firstRow = IncomingText.firstRow;
    ASSERT_LT(firstRow, 0);
    float last = 0, top = 0;
    RunUntil([&] {
      if (!zoomOn) {
        EXPECT_EQ(IncomingText.zoom, 0.0f);
      }
      EXPECT_GE(IncomingText.zoom + 1e-6f, IncomingText.running ? last : 0.0f);
      last = IncomingText.zoom;
      top = IncomingText.zoom > top ? IncomingText.zoom : top;
      // The cosine ease: 1.5 k zoomClock / (-firstRow x 3000) of the way, k = 12 / speed.
      if (zoomOn && IncomingText.running && IncomingText.zoomClock > 0) {
        const double k = Config.speed > 12 ? 12.0 / Config.speed : 1.0;
        double x = 1.5 * k * IncomingText.zoomClock / (-firstRow * 3000.0);
        x = x > 1 ? 1 : x;
        EXPECT_NEAR(IncomingText.zoom, 0.45 * (1 - std::cos(3.14159265358979 * x)), 1e-5);
      }
      return IncomingText.running == 0;
    });
    EXPECT_EQ(IncomingText.zoom, 0.0f);  // back at the end
    if (zoomOn)
      EXPECT_NEAR(top, 0.9f, 1e-5);
    else
      EXPECT_EQ(top, 0.0f);
  }
}

}  // namespace
