/*
 * Table-driven checks of parseCommandLine, which turns the program path and its arguments into a
 * run mode plus a setup handle, a preview handle or a preset path. parseHandle, which reads those
 * handles, is checked too. The loop compares all four outputs for each named case, and a null
 * preset means no path at all, as distinct from an empty one.
 */
#include "shell/cmdline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Case {
  const char* name;
  const char* path;
  std::vector<const char*> args;
  RunMode mode;
  uint64_t setup;
  uint64_t preview;
  const char* preset;  // nullptr = none
};

// With no argument the path picks the mode: the .EXE one runs the saver and the .scr one opens
// setup.
const char* kScr = "C:\\windows\\system32\\TheKorvexPellory.scr";
const char* kExe = "C:\\games\\TheKorvexPellory.EXE";

TEST(CommandLine, PicksModeAndItsWindowOrFile) {
  // Only the first letter of the first word matters, after an optional slash or dash and in either
  // case, so "Save" counts as s. A setup handle must follow a colon in that same word, a preview
  // handle must be the second word, and an import path may be either.
  const Case cases[] = {
      {"exe without argument runs full screen", kExe, {}, RunMode::Saver, 0, 0, nullptr},
      {"scr without argument opens setup", kScr, {}, RunMode::Setup, 0, 0, nullptr},
      {"exe with /c opens setup", kExe, {"/c"}, RunMode::Setup, 0, 0, nullptr},
      {"path too short for the exe rule", "exe", {}, RunMode::Setup, 0, 0, nullptr},
      {"exe with an empty argument opens setup", kExe, {""}, RunMode::Setup, 0, 0, nullptr},
      {"/S", kScr, {"/S"}, RunMode::Saver, 0, 0, nullptr},
      {"-s", kScr, {"-s"}, RunMode::Saver, 0, 0, nullptr},
      {"s", kScr, {"s"}, RunMode::Saver, 0, 0, nullptr},
      {"Save", kScr, {"Save"}, RunMode::Saver, 0, 0, nullptr},
      {"/x is invalid", kScr, {"/x"}, RunMode::Invalid, 0, 0, nullptr},
      {"x is invalid", kScr, {"x"}, RunMode::Invalid, 0, 0, nullptr},
      {"a lone slash is invalid", kScr, {"/"}, RunMode::Invalid, 0, 0, nullptr},
      {"/c:4242 carries a handle", kScr, {"/c:4242"}, RunMode::Setup, 4242, 0, nullptr},
      {"-c:4242 carries a handle", kScr, {"-c:4242"}, RunMode::Setup, 4242, 0, nullptr},
      {"c:4242 carries a handle", kScr, {"c:4242"}, RunMode::Setup, 4242, 0, nullptr},
      {"/c 4242 as two words carries none", kScr, {"/c", "4242"}, RunMode::Setup, 0, 0, nullptr},
      {"bare c carries none", kScr, {"c"}, RunMode::Setup, 0, 0, nullptr},
      {"handle stops at a non-digit", kScr, {"/c:12ab34"}, RunMode::Setup, 12, 0, nullptr},
      {"/p 4242 previews in that window", kScr, {"/p", "4242"}, RunMode::Preview, 0, 4242, nullptr},
      {"P 77 any case", kScr, {"P", "77"}, RunMode::Preview, 0, 77, nullptr},
      {"/p:4242 has no host", kScr, {"/p:4242"}, RunMode::Preview, 0, 0, nullptr},
      {"/p with no second word", kScr, {"/p"}, RunMode::Preview, 0, 0, nullptr},
      {"-i then the path", kScr, {"-i", "C:\\x.kvp"}, RunMode::Import, 0, 0, "C:\\x.kvp"},
      {"i then the path", kScr, {"i", "D:\\a b.kvp"}, RunMode::Import, 0, 0, "D:\\a b.kvp"},
      {"/i:path in one word", kScr, {"/i:C:\\x.kvp"}, RunMode::Import, 0, 0, "C:\\x.kvp"},
      {"-i without a path", kScr, {"-i"}, RunMode::Import, 0, 0, nullptr},
      {"/i: with nothing after", kScr, {"/i:"}, RunMode::Import, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine cl = parseCommandLine(c.path, int(c.args.size()), c.args.data());
    EXPECT_EQ(int(cl.mode), int(c.mode));
    EXPECT_EQ(cl.setupWindow, c.setup);
    EXPECT_EQ(cl.previewWindow, c.preview);
    // "/i:" must yield a non-null empty path, unlike "-i" alone.
    if (c.preset) {
      ASSERT_NE(cl.presetPath, nullptr);
      EXPECT_STREQ(cl.presetPath, c.preset);
    } else {
      EXPECT_EQ(cl.presetPath, nullptr);
    }
  }
}

TEST(CommandLine, HandleParserSaturatesAndStops) {
  EXPECT_EQ(parseHandle(""), 0u);
  EXPECT_EQ(parseHandle(nullptr), 0u);
  // With no leading digit the result is 0, so the minus sign is not read. Leading zeros are
  // skipped and reading stops at the first non-digit, giving 12.
  EXPECT_EQ(parseHandle("-5"), 0u);
  EXPECT_EQ(parseHandle("0012x9"), 12u);
  // Too many digits saturate at UINT64_MAX instead of wrapping.
  EXPECT_EQ(parseHandle("99999999999999999999999999"), UINT64_MAX);
}

}  // namespace
