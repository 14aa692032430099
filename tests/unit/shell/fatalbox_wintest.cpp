// The saver's fatal reporter: each site's box, with its fixed texts, then the site's exit
// code. This test program has no string table, so the numbered box uses the built-in
// English format and an empty description.
#include "shell/fatalbox_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Finds the box by its caption, prints its text on one line (line breaks and tabs as
// spaces) for the death test to match, and presses OK.
DWORD WINAPI readAndClose(void* caption) {
  for (int i = 0; i < 400; ++i) {
    if (HWND box = FindWindowA("#32770", static_cast<const char*>(caption))) {
      char text[2048] = "";
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      for (char* c = text; *c; ++c)
        if (*c == '\n' || *c == '\r' || *c == '\t') *c = ' ';
      std::fprintf(stderr, "box: %s\n", text);
      std::fflush(stderr);
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return 0;
    }
    Sleep(25);
  }
  return 1;
}

void failAt(sys::FatalSite site, const char* caption) {
  static HWND noOwner = nullptr;
  sys::setFatalReporter({showFatalBox, &noOwner});
  CreateThread(nullptr, 0, readAndClose, const_cast<char*>(caption), 0, nullptr);
  sys::fatal(site);
}

TEST(FatalBoxDeathTest, EachSiteShowsItsBoxThenEndsWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    sys::FatalSite site;
    const char* caption;
    int exitCode;
    const char* shown;
  } const cases[] = {
      {sys::FatalSite::kGlExtensionMissing, "Oskel Engine", 1,
       "box: Major application error: Unavailable OpenGL extension function called directly\\."},
      {sys::FatalSite::kCrashDarkness, "The Korvex Pellory Screensaver", 8,
       "box: Error: 8  Where:  crash  697  int InitCrashModule\\(\\)"},
      {sys::FatalSite::kMotionBlurTextures, "The Korvex Pellory Screensaver", 8,
       "box: Error: 8  Where:  render  275  int InitRenderer\\(HWND, bool\\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EXIT(failAt(c.site, c.caption), ::testing::ExitedWithCode(c.exitCode), c.shown);
  }
}

}  // namespace
