// The one fatal-error path: the reporter and the exit code see the same error number, and
// a failure that left none never ends the process with success.
#include "sys/fatal.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
void printFatal(int code, int id, const char* file, int line, const char* function) {
  std::fprintf(stderr, "fatal %d %d %s %d %s\n", code, id, file, line, function);
}

TEST(FatalDeath, TheReporterAndTheExitCodeGetTheSameNumber) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  struct Case {
    int code, exitCode;
    const char* shown;
  } cases[] = {
      {87, 87, "fatal 87 9104 render 275 f"},  // below 256: a POSIX exit status is one byte
      {0, 8, "fatal 8 9104 render 275 f"},  // no error number left: an allocation failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EXIT(
        {
          sys::fatalReporter = printFatal;
          sys::ReportFatalError(c.code, 9104, "render", 275, "f");
        },
        ::testing::ExitedWithCode(c.exitCode), c.shown);
  }
  EXPECT_EXIT(
      {
        sys::fatalReporter = nullptr;
        sys::ReportFatalError(0, 9104, "render", 275, "f");
      },
      ::testing::ExitedWithCode(8), "");
}
#endif

}  // namespace
