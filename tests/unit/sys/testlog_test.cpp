// The one parser of the KP_* test switches: what a damaged or partial environment gives.
#include "sys/testlog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A fake environment: "NAME=value" entries, null-terminated.
const char* const* current = nullptr;

// Scans the fake environment in order and matches only when the name is followed directly by '=',
// so "KP_GL_SHOT" does not match "KP_GL_SHOT_FRAME=7"; it returns the text after '=', or null when
// the name is absent or no environment is set.
const char* lookup(const char* name) {
  const size_t n = std::strlen(name);
  for (const char* const* e = current; e && *e; ++e)
    if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
  return nullptr;
}

// The environment lives in one static array of 16 slots, so a call takes at most 15 entries and
// replaces the previous call's environment; the returned paths point into the string literals
// passed in.
testlog::Switches parse(std::initializer_list<const char*> vars) {
  static const char* storage[16];
  size_t i = 0;
  for (const char* v : vars) storage[i++] = v;
  storage[i] = nullptr;
  current = storage;
  return testlog::parseSwitches(lookup);
}

TEST(TestSwitches, NothingSetLeavesEverythingOff) {
  const testlog::Switches s = parse({});
  EXPECT_EQ(s.tracePath, nullptr);
  EXPECT_FALSE(s.seeded);
  EXPECT_EQ(s.frameMs, 0u);
  EXPECT_EQ(s.glCheckPath, nullptr);
  EXPECT_EQ(s.shotPath, nullptr);
  // With no switch, the shot span defaults to the single frame 60, both first and last.
  EXPECT_EQ(s.shotFirst, 60u);
  EXPECT_EQ(s.shotLast, 60u);
}

TEST(TestSwitches, ReadsEverySwitch) {
  const testlog::Switches s =
      parse({"KP_TRACE=t.txt", "KP_TEST_SEED=1802,9373", "KP_TEST_FRAME_MS=40",
             "KP_GL_CHECK=c.txt", "KP_GL_SHOT=s.ppm", "KP_GL_SHOT_FRAME=7"});
  EXPECT_STREQ(s.tracePath, "t.txt");
  EXPECT_TRUE(s.seeded);
  EXPECT_EQ(s.seedIj, 1802);
  EXPECT_EQ(s.seedKl, 9373);
  EXPECT_EQ(s.frameMs, 40u);
  EXPECT_STREQ(s.glCheckPath, "c.txt");
  EXPECT_STREQ(s.shotPath, "s.ppm");
  EXPECT_EQ(s.shotFirst, 7u);
  EXPECT_EQ(s.shotLast, 7u);
}

// Each case sets one switch alone; a value that is out of range or malformed leaves every field at
// its default, so a frame time must lie in 1..60000 and a shot frame in 1..999999.
TEST(TestSwitches, ValuesAtAndPastTheirLimits) {
  struct Case {
    const char* var;
    bool seeded;
    uint32_t frameMs, shotFirst, shotLast;
    bool tracePath, shotPath;
  } cases[] = {
      {"KP_TRACE=", false, 0, 60, 60, false, false},  // empty path: no trace
      {"KP_GL_SHOT=", false, 0, 60, 60, false, false},
      {"KP_TEST_SEED=1802", false, 0, 60, 60, false, false},  // one number is not a pair
      {"KP_TEST_SEED=a,b", false, 0, 60, 60, false, false},
      {"KP_TEST_FRAME_MS=0", false, 0, 60, 60, false, false},
      {"KP_TEST_FRAME_MS=-5", false, 0, 60, 60, false, false},
      {"KP_TEST_FRAME_MS=60001", false, 0, 60, 60, false, false},
      {"KP_TEST_FRAME_MS=60000", false, 60000, 60, 60, false, false},
      {"KP_TEST_FRAME_MS=fast", false, 0, 60, 60, false, false},
      {"KP_GL_SHOT_FRAME=0", false, 0, 60, 60, false, false},
      {"KP_GL_SHOT_FRAME=1000000", false, 0, 60, 60, false, false},
      {"KP_GL_SHOT_FRAME=999999", false, 0, 999999, 999999, false, false},
      {"KP_GL_SHOT_FRAME=100-130", false, 0, 100, 130, false, false},
      {"KP_GL_SHOT_FRAME=130-100", false, 0, 60, 60, false, false},  // an empty span
      {"KP_GL_SHOT_FRAME=100-1000000", false, 0, 60, 60, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.var);
    const testlog::Switches s = parse({c.var});
    EXPECT_EQ(s.seeded, c.seeded);
    EXPECT_EQ(s.frameMs, c.frameMs);
    EXPECT_EQ(s.shotFirst, c.shotFirst);
    EXPECT_EQ(s.shotLast, c.shotLast);
    EXPECT_EQ(s.tracePath != nullptr, c.tracePath);
    EXPECT_EQ(s.shotPath != nullptr, c.shotPath);
  }
}

// A single frame uses the path as given; within a span the frame number is put before the
// extension ("shot.ppm" at frame 100 gives "shot-100.ppm"), and a path with no extension gets it
// appended ("shot-101").
TEST(TestSwitches, ShotFilesAreNamedByFrameWithinASpan) {
  testlog::Switches one;
  one.shotPath = "C:\\t\\shot.ppm";
  testlog::Switches span = one;
  span.shotFirst = 100;
  span.shotLast = 102;
  testlog::Switches bare = span;
  bare.shotPath = "shot";
  struct Case {
    const testlog::Switches* s;
    uint32_t frame;
    const char* want;  // null: no file for this frame
  } cases[] = {
      {&one, 59, nullptr},
      {&one, 60, "C:\\t\\shot.ppm"},
      {&one, 61, nullptr},
      {&span, 99, nullptr},
      {&span, 100, "C:\\t\\shot-100.ppm"},
      {&span, 102, "C:\\t\\shot-102.ppm"},
      {&span, 103, nullptr},
      {&bare, 101, "shot-101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    char name[64];
    const bool written = testlog::shotFileName(*c.s, c.frame, name, sizeof name);
    EXPECT_EQ(written, c.want != nullptr);
    // The name is compared only when the call reports it was written, since the buffer holds
    // nothing defined otherwise.
    if (written && c.want) {
      EXPECT_STREQ(name, c.want);
    }
  }
  char small[8];
  // "C:\t\shot-100.ppm" needs 18 bytes with its null, so 8 refuses; default switches have no shot
  // path and write nothing.
  EXPECT_FALSE(testlog::shotFileName(span, 100, small, sizeof small));  // would not fit
  testlog::Switches none;
  EXPECT_FALSE(testlog::shotFileName(none, 60, small, sizeof small));
}

}  // namespace
