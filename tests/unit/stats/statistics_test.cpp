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
  recordPeaks(s, 4, 54321);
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
  recordPeaks(p, 3, 500);
  c.starts_setup += 1;
  c.run_time += 10;
  c.hash = 0x222222;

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

// The frame loop's figures go through recordPeaks; a save keeps the higher of the stored
// peak and this run's own.
TEST(Statistics, PeaksNeverGoDown) {
  struct Case {
    const char* what;
    uint32_t stored, frame;  // the stored peak, the run's highest frame figure
    uint32_t inMemory, saved;
  } const cases[] = {
      {"lower run", 900, 200, 900, 900},
      {"higher run", 900, 1200, 1200, 1200},
      {"first run", 0, 300, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStatistics m;
    putU32(m.store, u"peak textures", c.stored);
    putU32(m.store, u"peak threads", c.stored);
    UsageStatistics s;
    m.load(s);
    recordPeaks(s, c.frame / 2, c.frame / 2);
    recordPeaks(s, c.frame, c.frame);
    recordPeaks(s, c.frame / 3, c.frame / 3);  // a later, quieter frame lowers nothing
    EXPECT_EQ(s.peak_threads, c.inMemory);
    EXPECT_EQ(s.peak_textures, c.inMemory);
    EXPECT_EQ(s.run_peak_threads, c.frame);
    m.save(s);
    EXPECT_EQ(storedU32(m.store, u"peak textures"), c.saved);
    EXPECT_EQ(storedU32(m.store, u"peak threads"), c.saved);
  }
}

// Deleting the record resets the figures, also while an instance runs: its save then adds
// only what the run itself did, and brings back none of the totals it loaded.
TEST(Statistics, ARecordDeletedDuringARunStartsAgainFromThatRun) {
  struct Case {
    const char* what;
    bool saver;  // a saver run sets the figures of the last run; a setup run does not
    uint32_t starts, startsSetup, lastNx, peak;
    const char16_t* gpu;
  } const cases[] = {
      {"saver run", true, 1, 0, 160, 300, u"card"},
      {"setup run", false, 0, 1, 0, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStatistics m;
    putU32(m.store, u"starts", 50);
    putU32(m.store, u"starts setup", 7);
    putU32(m.store, u"last nx", 160);
    putU32(m.store, u"peak textures", 5000);
    m.store.putText(u"run time", u"1000");
    m.store.putText(u"GPU", u"card");
    UsageStatistics s;
    m.load(s);
    if (c.saver) {
      s.starts += 1;
      s.last_nx = 160;  // the same grid as last time
      std::strcpy(s.gpu, "card");
      recordPeaks(s, 10, 300);
    } else {
      s.starts_setup += 1;
    }
    s.run_time += 5;

    m.store.values.clear();  // the user deletes the key
    m.save(s);
    EXPECT_EQ(storedU32(m.store, u"starts"), c.starts);
    EXPECT_EQ(storedU32(m.store, u"starts setup"), c.startsSetup);
    EXPECT_EQ(m.store.text(u"run time"), u"5");
    EXPECT_EQ(storedU32(m.store, u"last nx"), c.lastNx);
    EXPECT_EQ(storedU32(m.store, u"peak textures"), c.peak);
    EXPECT_EQ(m.store.text(u"GPU"), c.gpu);

    // A second save of the same instance adds only what came after the first.
    s.run_time += 2;
    m.save(s);
    EXPECT_EQ(m.store.text(u"run time"), u"7");
    EXPECT_EQ(storedU32(m.store, u"starts"), c.starts);
  }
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
