// A module whose working memory cannot be had at start-up reports it through the one
// fatal-error path, with its own description, place and signature, and the process ends.
#include <cstdio>

#include "effects/screens.h"
#include "effects_fixture.h"
#include "sys/fatal.h"

namespace {

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Installed as the fatal reporter inside each death-test child, it prints the code and the
// report's description id, file, line and function on one stderr line, which EXPECT_EXIT then
// matches against the case's report pattern.
void PrintFatal(void*, int code, const sys::FatalText& t) {
  std::fprintf(stderr, "fatal %d %d %s %d %s\n", code, t.descriptionId, t.file, t.line, t.function);
}

// Fails the allocation number `failAt` (counted from 1) and every one after it.
int FailAt = 1;
// Counts calls through FailingCalloc; each case sets FailAt inside its own child process, so the
// count there starts from zero.
int Calls = 0;
void* FailingCalloc(size_t n, size_t size) {
  // Once the count reaches FailAt, this and every later call return nullptr; with FailAt 2 the
  // first allocation succeeds and the second fails.
  return ++Calls >= FailAt ? nullptr : std::calloc(n, size);
}

using ModuleMemoryDeathTest = EffectsTest;

// Each case runs one module initialiser in a child with the printing reporter and the failing
// calloc installed, and expects an exit with kErrorNotEnoughMemory plus a report naming that
// initialiser.
TEST_F(ModuleMemoryDeathTest, FailedAllocationsAreFatal) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  struct Case {
    const char* name;
    int (*init)();
    // Which allocation fails, counted from 1: 1 and 2 reach the first and second allocations,
    // larger values reach allocations made later during init.
    int failAt;
    const char* report;
  } const cases[] = {
      {"burst age map", InitBurstsModule, 1, "fatal 8 9106 bursts 407 int InitBurstsModule\\(\\)"},
      {"burst snapshot", InitBurstsModule, 2, "fatal 8 9106 bursts 407 int InitBurstsModule\\(\\)"},
      {"small burst age map", InitSmallBurstsModule, 1,
       "fatal 8 9106 smallb 42 int InitSmallBurstsModule\\(\\)"},
      {"small burst glyph map", InitSmallBurstsModule, 2,
       "fatal 8 9106 smallb 46 int InitSmallBurstsModule\\(\\)"},
      {"a later small burst's map", InitSmallBurstsModule, 101,
       "fatal 8 9106 smallb 42 int InitSmallBurstsModule\\(\\)"},
      {"drop pattern", InitDropsModule, 300, "fatal 8 9107 drops 104 int InitDropsModule\\(\\)"},
      {"bolt frame", InitLightningModule, 7,
       "fatal 8 9108 lightning 255 int InitLightningModule\\(\\)"},
      {"superman band", InitSupermanModule, 200,
       "fatal 8 9109 superman 164 int InitSupermanModule\\(\\)"},
      {"crash state", InitCrashModule, 1, "fatal 8 9110 crash 692 int InitCrashModule\\(\\)"},
      {"crash darkness map", InitCrashModule, 2, "fatal 8 9110 crash 697 int InitCrashModule\\(\\)"},
  };
  // Two large screens are set up before the loop, so each child inherits them when the module
  // allocates per-screen memory.
  Outputs(2, 240, 84);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          sys::setFatalReporter({PrintFatal, nullptr});
          FailAt = c.failAt;
          EffectCalls.calloc = FailingCalloc;
          c.init();
        },
        ::testing::ExitedWithCode(sys::kErrorNotEnoughMemory), c.report);
  }
}
#endif

}  // namespace
