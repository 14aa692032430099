// The statistics record over an in-memory store: damaged values read as safe defaults,
// saving merges with what another instance stored meanwhile, and the exit figures.
#include "stats/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/unit/bexlund/memory_store.h"

using namespace Bexlund::Settings;

namespace {

struct MemoryStatistics : StatisticsSettings {
  MemoryBexStore store{group};
};

void putU32(MemoryBexStore& st, const char16_t* name, uint32_t v) { st.put(name, KindInteger, &v, 4); }

uint32_t storedU32(const MemoryBexStore& st, const char16_t* name) {
  const auto* v = st.get(name);
  uint32_t out = 0xDEADBEEF;
  if (v && v->kind == KindInteger && v->bytes.size() == 4) std::memcpy(&out, v->bytes.data(), 4);
  return out;
}

}  // namespace

TEST(Statistics, RecordSurvivesASaveAndLoad) {
  MemoryStatistics a;
  UsageStatistics s;
  a.load(s);
  s.hash = 0xABCDEF;
  s.fps = 59.94;
  s.run_time = 90.5;
  s.cpu_time = 2.0;
  s.kernel_time = 0.25;
  s.memory_peak = 123;
  s.starts = 3;
  s.starts_setup = 2;
  s.starts_preview = 1;
  s.last_nx = 160;
  s.last_ny = 42;
  s.peak_textures = 54321;
  s.peak_threads = 4;
  std::strcpy(s.gpu, "llvmpipe (LLVM 15.0.6, 256 bits)");
  std::strcpy(s.opengl, "3.1 Mesa 22.3.6");
  a.save(s);
  EXPECT_EQ(a.store.text(u"run time"), u"90.5");
  EXPECT_EQ(storedU32(a.store, u"starts"), 3u);
  EXPECT_EQ(a.store.text(u"GPU"), u"llvmpipe (LLVM 15.0.6, 256 bits)");

  MemoryStatistics b;
  b.store.values = a.store.values;
  UsageStatistics r;
  b.load(r);
  EXPECT_EQ(r.hash, 0xABCDEFu);
  EXPECT_EQ(r.fps, 59.94);
  EXPECT_EQ(r.run_time, 90.5);
  EXPECT_EQ(r.cpu_time, 2.0);
  EXPECT_EQ(r.kernel_time, 0.25);
  EXPECT_EQ(r.memory_peak, 123u);
  EXPECT_EQ(r.starts, 3u);
  EXPECT_EQ(r.starts_setup, 2u);
  EXPECT_EQ(r.starts_preview, 1u);
  EXPECT_EQ(r.last_nx, 160u);
  EXPECT_EQ(r.last_ny, 42u);
  EXPECT_EQ(r.peak_textures, 54321u);
  EXPECT_EQ(r.peak_threads, 4u);
  EXPECT_STREQ(r.gpu, "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_STREQ(r.opengl, "3.1 Mesa 22.3.6");
}

TEST(Statistics, DamagedValuesReadAsDefaults) {
  MemoryStatistics m;
  double nan = std::numeric_limits<double>::quiet_NaN();
  uint64_t nanBits;
  std::memcpy(&nanBits, &nan, 8);
  m.store.putText(u"starts", u"lots");                       // not a number
  m.store.put(u"starts setup", KindBytes, "\x01", 1);        // too short
  m.store.putText(u"starts preview", u"-3");                 // negative
  m.store.putText(u"last nx", u"99999999999");               // beyond 32 bits
  uint64_t big = 0x100000005ull;
  m.store.put(u"last ny", KindInteger, &big, 8);             // a qword that does not fit
  m.store.putText(u"run time", u"-12.5");                    // negative seconds
  m.store.put(u"cpu time", KindInteger, &nanBits, 8);        // bit pattern of NaN
  m.store.putText(u"kernel time", u"1e308");                 // absurdly large
  m.store.putText(u"fps", u"inf");
  putU32(m.store, u"hash", 0x12345678);                      // more than 24 bits
  putU32(m.store, u"GPU", 5);                                // text stored as a number
  putU32(m.store, u"peak textures", 4000000000u);            // large but valid
  std::u16string longName(1000, u'x');
  m.store.putText(u"OpenGL", longName);                      // longer than the field
  UsageStatistics s;
  s.starts = 77;  // loading replaces whatever was in memory
  m.load(s);
  EXPECT_EQ(s.starts, 0u);
  EXPECT_EQ(s.starts_setup, 0u);
  EXPECT_EQ(s.starts_preview, 0u);
  EXPECT_EQ(s.last_nx, 0u);
  EXPECT_EQ(s.last_ny, 0u);
  EXPECT_EQ(s.run_time, 0);
  EXPECT_EQ(s.cpu_time, 0);
  EXPECT_EQ(s.kernel_time, 0);
  EXPECT_EQ(s.fps, 0);
  EXPECT_EQ(s.hash, 0u);
  EXPECT_STREQ(s.gpu, "");
  EXPECT_EQ(s.peak_textures, 4000000000u);
  EXPECT_EQ(std::strlen(s.opengl), sizeof s.opengl - 1);

  // Saving repairs the values: they are stored with their proper kinds again.
  s.starts += 1;
  m.save(s);
  EXPECT_EQ(storedU32(m.store, u"starts"), 1u);
  EXPECT_EQ(m.store.text(u"run time"), u"0");
}

TEST(Statistics, SavingKeepsWhatAnotherInstanceStoredMeanwhile) {
  MemoryStatistics preview, setup;
  UsageStatistics p, c;
  preview.load(p);
  setup.load(c);
  // A preview runs while the setup window opens and closes.
  p.starts_preview += 1;
  p.hash = 0x111111;
  std::strcpy(p.gpu, "card");
  p.peak_textures = 500;
  c.starts_setup += 1;
  c.run_time += 10;
  c.hash = 0x222222;
  c.peak_textures = 0;

  setup.save(c);
  preview.store.values = setup.store.values;  // one registry shared by both
  p.run_time += 30;
  preview.save(p);

  MemoryStatistics check;
  check.store.values = preview.store.values;
  UsageStatistics r;
  check.load(r);
  EXPECT_EQ(r.starts_setup, 1u);
  EXPECT_EQ(r.starts_preview, 1u);
  EXPECT_EQ(r.run_time, 40);
  EXPECT_EQ(r.hash, 0x222222u);  // the first identifier stored stays
  EXPECT_STREQ(r.gpu, "card");
  EXPECT_EQ(r.peak_textures, 500u);

  // A second save of the same instance adds only what changed since its last save.
  p.starts_preview += 1;
  preview.save(p);
  check.store.values = preview.store.values;
  check.load(r);
  EXPECT_EQ(r.starts_preview, 2u);
  EXPECT_EQ(r.run_time, 40);
}

TEST(Statistics, PeaksNeverGoDown) {
  uint32_t peak = 10;
  raisePeak(peak, 5);
  EXPECT_EQ(peak, 10u);
  raisePeak(peak, 11);
  EXPECT_EQ(peak, 11u);
}

TEST(StatisticsExit, RunAndProcessorTimesAddUp) {
  struct Case {
    const char* what;
    ProcessFigures f;
    double run, cpu, kernel;
    uint32_t memory;
  } cases[] = {
      // 90.5 s on four processors with 8 s of user time.
      {"four processors", {true, 300ull << 20, true, 1000000000ull, 1000000000ull + 905000000ull, 80000000ull, 4000000ull, 4},
       90.5, 2.0, 0.1, 300},
      {"no processors reported", {true, (5ull << 20) + 123, true, 0, 10000000ull, 10000000ull, 0, 0},
       1.0, 1.0, 0, 5},
      {"clock set back", {false, 0, true, 500000000ull, 100000000ull, 20000000ull, 0, 1},
       0, 2.0, 0, 7},
      {"times unknown", {false, 0, false, 0, 999999999ull, 999999ull, 0, 1}, 0, 0, 0, 7},
      // user 3 ms on 2 processors: integer division leaves 1 ms.
      {"integer milliseconds", {false, 0, true, 0, 0, 30000ull, 0, 2}, 0, 0.001, 0, 7},
  };
  for (const Case& c : cases) {
    UsageStatistics s;
    s.memory_peak = 7;
    addExitFigures(s, c.f);
    EXPECT_DOUBLE_EQ(s.run_time, c.run) << c.what;
    EXPECT_DOUBLE_EQ(s.cpu_time, c.cpu) << c.what;
    EXPECT_DOUBLE_EQ(s.kernel_time, c.kernel) << c.what;
    EXPECT_EQ(s.memory_peak, c.memory) << c.what;
  }
}

TEST(Statistics, LoadingAgainForgetsValuesThatAreGoneFromTheStore) {
  MemoryStatistics m;
  putU32(m.store, u"starts", 9);
  UsageStatistics s;
  m.load(s);
  EXPECT_EQ(s.starts, 9u);
  m.store.putText(u"starts", u"damaged");
  m.load(s);
  EXPECT_EQ(s.starts, 0u);
}

TEST(Statistics, SentTotalsStartAgainWithoutLosingWhatCameAfter) {
  MemoryStatistics setup;
  uint32_t stored = 10;
  putU32(setup.store, u"starts", stored);
  putU32(setup.store, u"peak threads", 9);
  UsageStatistics s;
  setup.load(s);
  s.starts_setup += 1;          // this run, not saved yet
  const UsageStatistics sent = s;

  // Meanwhile a saver run elsewhere adds one start to the store.
  stored = 11;
  putU32(setup.store, u"starts", stored);

  setup.resetSent(s, sent);
  EXPECT_EQ(storedU32(setup.store, u"starts"), 1u);  // the other run's start stays
  EXPECT_EQ(storedU32(setup.store, u"peak threads"), 0u);
  EXPECT_EQ(s.starts, 0u);
  EXPECT_EQ(s.starts_setup, 0u);

  s.run_time += 5;  // the rest of this run, after the report
  setup.save(s);
  MemoryStatistics check;
  check.store.values = setup.store.values;
  UsageStatistics r;
  check.load(r);
  EXPECT_EQ(r.starts, 1u);
  EXPECT_EQ(r.starts_setup, 0u);  // it was sent
  EXPECT_EQ(r.run_time, 5);
  EXPECT_EQ(r.peak_threads, 0u);
}
