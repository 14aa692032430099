/*
 * Tests the command-line parsing that picks the saver's mode. isInstallerPath detects ".exe"
 * anywhere in a path, in any case. parseSaverCommand turns a raw command line plus that installer
 * flag into a mode, a kind of window reference, a window number and a multi-window flag. Each
 * table row is one command line with its expected result.
 */
#include "pixelfix/cmdline.h"

#include <gtest/gtest.h>

namespace {

// ".exe" in a directory name also counts, as the third case shows; a null path is not an
// installer.
TEST(InstallerPath, DependsOnExeInThePath) {
  EXPECT_TRUE(isInstallerPath("C:\\Downloads\\Glimmora.exe"));
  EXPECT_TRUE(isInstallerPath("C:\\DOWNLOADS\\GLIMMORA.EXE"));
  EXPECT_TRUE(isInstallerPath("C:\\tools.exe\\Glimmora.scr"));
  EXPECT_FALSE(isInstallerPath("C:\\Windows\\Glimmora.scr"));
  EXPECT_FALSE(isInstallerPath(nullptr));
}

struct Case {
  const char* line;
  bool installer;
  SaverModeKind mode;
  WindowRefKind ref;
  uint32_t window;
  bool multi;
};

// From the rows: the program name is skipped, quoted or not. The option letter may follow "/" or
// "-" or stand alone, in any case. A handle must be all digits, fit in 32 bits and be non-zero, or
// the reference becomes invalid. A bare "/" or an unknown letter means nothing. An unterminated
// quote swallows the whole line, so it acts like no argument.
TEST(SaverCommand, EveryForm) {
  const Case cases[] = {
      // No argument: install as an .exe, options without owner as a .scr.
      {"Glimmora.exe", true, kModeInstall, kWindowNone, 0, false},
      {"\"C:\\My Files\\Glimmora.exe\"  ", true, kModeInstall, kWindowNone, 0, false},
      {"Glimmora.scr", false, kModeOptions, kWindowNone, 0, false},
      {"", false, kModeOptions, kWindowNone, 0, false},
      {nullptr, false, kModeOptions, kWindowNone, 0, false},
      // Options: the owner from the number after blanks and colons, else the foreground.
      {"Glimmora.scr /c:1234", false, kModeOptions, kWindowHandle, 1234, false},
      {"Glimmora.scr /c 1234", false, kModeOptions, kWindowHandle, 1234, false},
      {"Glimmora.scr c1234", false, kModeOptions, kWindowHandle, 1234, false},
      {"Glimmora.scr -C: :1234", false, kModeOptions, kWindowHandle, 1234, false},
      {"Glimmora.scr /c", false, kModeOptions, kWindowForeground, 0, false},
      {"Glimmora.scr /c:  ", false, kModeOptions, kWindowForeground, 0, false},
      // A number that is no window handle gets no owner rather than a wrong one.
      {"Glimmora.scr /c:12ab", false, kModeOptions, kWindowInvalid, 0, false},
      {"Glimmora.scr /c:99999999999", false, kModeOptions, kWindowInvalid, 0, false},
      {"Glimmora.scr /c:-5", false, kModeOptions, kWindowInvalid, 0, false},
      // Preview in a host window or in the system's preview tool.
      {"\"C:\\Windows\\Glimmora.scr\" /p 1234", false, kModePreview, kWindowHandle, 1234, false},
      {"Glimmora.scr /l:1234", false, kModePreview, kWindowHandle, 1234, false},
      {"Glimmora.scr /p 4294967295", false, kModePreview, kWindowHandle, 4294967295u, false},
      {"Glimmora.scr /p scrprev", false, kModePreview, kWindowScrprev, 0, false},
      {"Glimmora.scr /P:ScrPrev", false, kModePreview, kWindowScrprev, 0, false},
      {"Glimmora.scr /p", false, kModePreview, kWindowInvalid, 0, false},
      {"Glimmora.scr /p scrprevious", false, kModePreview, kWindowInvalid, 0, false},
      {"Glimmora.scr /p 0", false, kModePreview, kWindowInvalid, 0, false},
      // Full screen, and the three test windows.
      {"Glimmora.scr /s", false, kModeSaver, kWindowNone, 0, false},
      {"Glimmora.exe /S", true, kModeSaver, kWindowNone, 0, false},
      {"Glimmora.scr s", false, kModeSaver, kWindowNone, 0, false},
      {"Glimmora.scr /sm", false, kModeSaver, kWindowNone, 0, true},
      {"Glimmora.scr -SM", false, kModeSaver, kWindowNone, 0, true},
      // Uninstall, and letters that mean nothing.
      {"Glimmora.scr /u", false, kModeUninstall, kWindowNone, 0, false},
      {"Glimmora.scr -U", false, kModeUninstall, kWindowNone, 0, false},
      {"Glimmora.scr /x", false, kModeNothing, kWindowNone, 0, false},
      {"Glimmora.scr /", false, kModeNothing, kWindowNone, 0, false},
      {"Glimmora.scr /3", false, kModeNothing, kWindowNone, 0, false},
      {"\"unterminated quote /s", false, kModeOptions, kWindowNone, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    // The installer flag comes from the row, not from the line itself, so the same parser can be
    // tested both ways.
    SaverCommand cmd = parseSaverCommand(c.line, c.installer);
    EXPECT_EQ(cmd.mode, c.mode);
    EXPECT_EQ(cmd.windowRef, c.ref);
    // The window number is compared only when a handle is expected; other kinds leave it
    // unchecked.
    if (c.ref == kWindowHandle) {
      EXPECT_EQ(cmd.window, c.window);
    }
    EXPECT_EQ(cmd.multiTest, c.multi);
  }
}

}  // namespace
