// The native Linux saver's command line: modes, the framework's window id, settings
// commands and the options that change the look for one run.
#include "shell/xoptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/easypage.h"

namespace {

// Answers only XSCREENSAVER_WINDOW, and only with the value the current case sets. Every other
// name reads as unset, so parsing never sees the real environment.
const char* EnvWindow = nullptr;
const char* lookup(const char* name) {
  return std::strcmp(name, "XSCREENSAVER_WINDOW") == 0 ? EnvWindow : nullptr;
}

// The vector holds options only, with no program name: its first entry is parsed as an option.
NativeOptions parse(std::vector<const char*> args, const char* env = nullptr) {
  EnvWindow = env;
  return parseNativeOptions(int(args.size()), args.data(), lookup);
}

// 4194311 is 0x400007, so the decimal form, the hex form and the --window-id= form must all give
// the same id. The variable gives WindowId when no mode is given or with -root, any other mode
// overrides it, and the extra framework options pass without error.
TEST(NativeOptions, ModesAndTheWindowTheyDrawInto) {
  const struct {
    std::vector<const char*> args;
    const char* env;
    NativeMode mode;
    uint64_t window;
  } cases[] = {
      {{}, nullptr, NativeMode::FullScreen, 0},
      {{"-window-id", "4194311"}, nullptr, NativeMode::WindowId, 4194311},
      {{"-window-id", "0x400007"}, nullptr, NativeMode::WindowId, 0x400007},
      {{"--window-id=0x400007"}, nullptr, NativeMode::WindowId, 0x400007},
      {{}, "0x2a00003", NativeMode::WindowId, 0x2a00003},
      {{"-root"}, nullptr, NativeMode::Root, 0},
      // The framework's window stands in for the root window it runs its saver on.
      {{"-root"}, "0x2a00003", NativeMode::WindowId, 0x2a00003},
      {{"-window"}, "0x2a00003", NativeMode::Window, 0},  // any other mode given wins
      {{}, "garbage", NativeMode::FullScreen, 0},       // an unusable variable is not a window
      {{"-window"}, nullptr, NativeMode::Window, 0},
      {{"-root", "-install", "-visual", "default", "-nice"}, nullptr, NativeMode::Root, 0},
      {{"--import", "a.kvp"}, nullptr, NativeMode::Import, 0},
      {{"--export=b.kvp", "--preset", "Night"}, nullptr, NativeMode::Export, 0},
      {{"--list-presets"}, nullptr, NativeMode::ListPresets, 0},
      {{"--help", "--bogus"}, nullptr, NativeMode::Help, 0},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line + (c.env ? c.env : ""));
    const NativeOptions o = parse(c.args, c.env);
    EXPECT_EQ(c.mode, o.mode) << o.error;
    EXPECT_EQ(c.window, o.windowId);
  }
  // --preset and its value may also be given as two separate arguments. An id taken from the
  // variable is flagged, and "77" is read as decimal.
  EXPECT_STREQ("Night", parse({"--export", "b.kvp", "--preset", "Night"}).presetName);
  // windowIdFromEnvironment marks that the id came from the variable rather than from the command
  // line.
  EXPECT_TRUE(parse({}, "77").windowIdFromEnvironment);
}

// Each refused line must give Invalid and an error containing the phrase. "99999999999" is past 32
// bits, and it is refused even though windowId is 64 bits wide.
TEST(NativeOptions, RefusedCommandLinesSayWhy) {
  // 128 characters, one more than the 127 a text line accepts.
  const std::string tooLong(128, 'A');
  const struct {
    std::vector<const char*> args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"-window-id"}, "-window-id needs a window id"},
      {{"-window-id", "0"}, "needs a window id, not \"0\""},
      {{"-window-id", "12abc"}, "not \"12abc\""},
      {{"-window-id", "99999999999"}, "needs a window id"},
      {{"-root", "-window-id", "5"}, "cannot be combined"},
      {{"--import"}, "--import needs a file name"},
      {{"--speed", "fast"}, "--speed needs a number, not \"fast\""},
      {{"--speed", "nan"}, "--speed needs a number"},
      {{"--speed"}, "--speed needs a number"},
      {{"--density", "9"}, "from 1 to 8"},
      {{"--density", "2.5"}, "from 1 to 8"},
      {{"--base-color", "00FF0"}, "RRGGBB"},
      {{"--base-color", "GG0000"}, "RRGGBB"},
      {{"--dejavu=1"}, "--dejavu takes no value"},
      {{"--line1", tooLong.c_str()}, "at most 127 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const NativeOptions o = parse(c.args);
    EXPECT_EQ(NativeMode::Invalid, o.mode);
    EXPECT_NE(nullptr, std::strstr(o.error, c.says)) << o.error;
  }
}

// Values outside the setup ranges are clamped rather than refused: 9999 columns becomes 518, halo
// -4 becomes 0, and volume 300 becomes 255.
TEST(NativeOptions, OverridesChangeTheRecordsWithinTheSetupRanges) {
  const std::string line1 = "WAKE UP";
  const std::string longest(127, 'Z');
  const NativeOptions o = parse({"--speed", "33.5", "--columns", "9999", "--halo", "-4", "--glow=0.25",
                                 "--motion-blur", "8", "--base-color", "#FF8000", "--accent-color",
                                 "0000ff", "--line1", line1.c_str(), "--line3", longest.c_str(),
                                 "--no-dejavu", "--crash", "--sound", "--volume", "300",
                                 "--density", "8", "--no-text", "--text-interval", "3"});
  ASSERT_EQ(NativeMode::FullScreen, o.mode) << o.error;
  ConfigRecord c = kDefaultConfig;
  LocalConfigRecord l = kDefaultLocalConfig;
  // crash_enabled starts at 0, so --crash has to be seen setting it to 1.
  c.crash_enabled = 0;
  applyOverrides(o, c, l);
  EXPECT_FLOAT_EQ(33.5f, c.speed);
  EXPECT_EQ(518, c.columns);  // the Easy page's largest
  EXPECT_EQ(0, c.halo);
  EXPECT_FLOAT_EQ(0.25f, c.glow_intensity);
  EXPECT_EQ(8, c.motion_blur_depth);
  // #FF8000 becomes 255/255, 128/255 and 0/255. The lower-case "0000ff" shows that hex digits may
  // be in either case.
  EXPECT_FLOAT_EQ(1.0f, c.base_color_r);
  EXPECT_FLOAT_EQ(128 / 255.0f, c.base_color_g);
  EXPECT_FLOAT_EQ(0.0f, c.base_color_b);
  EXPECT_FLOAT_EQ(1.0f, c.accent_color_b);
  EXPECT_STREQ("WAKE UP", c.text_line1);
  // A line of exactly 127 characters is kept whole, and a line that was not given keeps its
  // default.
  EXPECT_EQ(longest, std::string(c.text_line3));
  EXPECT_STREQ(kDefaultConfig.text_line2, c.text_line2);
  EXPECT_EQ(0, c.dejavu_enabled);
  EXPECT_EQ(1, c.crash_enabled);
  EXPECT_EQ(1, l.sound_enabled);
  EXPECT_EQ(255, int32_t(l.volume));
  // --density 8, the top of the 1 to 8 range, comes out as level 7.
  EXPECT_EQ(7, densityLevelOf(c));
  EXPECT_EQ(0, c.text_enabled);
  EXPECT_EQ(3, c.text_interval);
  // The last of two opposite switches wins.
  ConfigRecord d = kDefaultConfig;
  // The switches apply in the order given, so --no-drops after --drops turns drops off.
  applyOverrides(parse({"--drops", "--no-drops"}), d, l);
  EXPECT_EQ(0, d.drops_enabled);
}

// The usage text, formatted into an 8192-byte buffer, must name each listed option.
TEST(NativeOptions, UsageNamesEveryOption) {
  char text[8192];
  formatUsage(text, sizeof text);
  for (const char* name : {"-window-id", "-root", "--import", "--export", "--preset", "--speed",
                           "--density", "--base-color", "--glow", "--halo", "--motion-blur",
                           "--no-superman", "--line3", "--sound"})
    EXPECT_NE(nullptr, std::strstr(text, name)) << name;
}

}  // namespace
