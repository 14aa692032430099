// The one fatal-error path: the reporter and the exit code see the same error number, a
// failure that left none never ends the process with success, and the box's text.
#include "sys/fatal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
void printFatal(void*, int code, const sys::FatalText& t) {
  std::fprintf(stderr, "fatal %d %d %s %d %s %s\n", code, t.descriptionId, t.file ? t.file : "-",
               t.line, t.function ? t.function : "-", t.caption ? t.caption : "-");
}

TEST(FatalDeath, TheReporterAndTheExitCodeGetTheSameNumber) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  using sys::FatalSite;
  struct Case {
    FatalSite site;
    int code, exitCode;
    const char* shown;
  } cases[] = {
      // below 256: a POSIX exit status is one byte
      {FatalSite::kMotionBlurTextures, 87, 87, "fatal 87 9104 render 275 int InitRenderer\\(HWND, bool\\) -"},
      // no error number left: the site's own, an allocation failure here
      {FatalSite::kMotionBlurTextures, 0, 8, "fatal 8 9104 render 275 int InitRenderer\\(HWND, bool\\) -"},
      {FatalSite::kCrashDarkness, 0, 8, "fatal 8 9110 crash 697 int InitCrashModule\\(\\) -"},
      // a site that never showed a numbered box still reaches the reporter
      {FatalSite::kEventCreate, 0, 1, "fatal 1 0 - 0 - -"},
      {FatalSite::kGlExtensionMissing, 0, 1, "fatal 1 0 - 0 - Oskel Engine"},
      // a site number from nowhere ends as a broken fan-out, never with success
      {FatalSite(9999), 0, sys::kErrorInternal & 0xFF,
       "fatal 1359 9111 workgroup 1 void sys::WorkGroup::start\\(ItemFn, void\\*, int, int\\) -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.site));
    EXPECT_EXIT(
        {
          sys::setFatalReporter({printFatal, nullptr});
          sys::fatal(c.site, c.code);
        },
        ::testing::ExitedWithCode(c.exitCode), c.shown);
  }
  EXPECT_EXIT(
      {
        sys::setFatalReporter({});
        sys::fatal(FatalSite::kMotionBlurTextures);
      },
      ::testing::ExitedWithCode(8), "");
}
#endif

// Every site either shows a numbered box (description and place) or a box of its own, or
// is one of the silent ones; and none ends with success.
TEST(FatalTable, EverySiteIsComplete) {
  for (int i = 0; i < int(sys::FatalSite::kCount); ++i) {
    SCOPED_TRACE(i);
    const sys::FatalText& t = sys::fatalText(sys::FatalSite(i));
    EXPECT_NE(t.code, 0);
    if (t.descriptionId != 0) {
      EXPECT_TRUE(t.file && t.file[0] && t.function && t.function[0] && t.line > 0);
      EXPECT_EQ(t.message, nullptr);
    }
    EXPECT_EQ(t.message == nullptr, t.caption == nullptr);
  }
}

TEST(FatalText, FillsTheFormatAndFallsBackToTheBuiltInOne) {
  const char* const kBuiltIn = "Error: 8\n\nWhere:\n\trender\n\t275\n\tf\n\nDescription:\n\n\tgone";
  struct Case {
    const char* what;
    const char* format;
    const char* file;
    const char* function;
    const char* want;
  } cases[] = {
      {"table format", "E%d %s:%d %s (%s)", "render", "f", "E8 render:275 f (gone)"},
      {"empty format", "", "render", "f", kBuiltIn},
      {"no format", nullptr, "render", "f", kBuiltIn},
      {"unknown place", "E%d [%s] %d [%s] %s", nullptr, nullptr, "E8 [] 275 [] gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char text[256];
    sys::formatFatalText(text, sizeof text, c.format, 8, c.file, 275, c.function, "gone");
    EXPECT_STREQ(text, c.want);
  }
  char small[8];
  sys::formatFatalText(small, sizeof small, nullptr, 8, "render", 275, "f", "gone");
  EXPECT_STREQ(small, "Error: ");  // cut, never past the buffer
}

}  // namespace
