#include "setup/textformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string fmt(const char* format, std::vector<FormatArg> args, size_t size = 256) {
  std::vector<char> out(size);
  formatText(out.data(), size, format, args.data(), int(args.size()));
  return out.data();
}

TEST(FormatText, ConversionsTakeTheArgumentTheyAskFor) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* want;
  } cases[] = {
      {"Characters: %d x %d", {argInt(120), argInt(42)}, "Characters: 120 x 42"},
      {"Speed: %3.1f rows", {argReal(20.0)}, "Speed: 20.0 rows"},
      {"Rotators: %d%%", {argInt(20)}, "Rotators: 20%"},
      {"every %d%s tick", {argInt(2), argText("nd")}, "every 2nd tick"},
      {"Version %03.2f", {argReal(0.62)}, "Version 0.62"},
      {"Halo: %3.2f", {argReal(72 / 96.0)}, "Halo: 0.75"},
      // A translation that swapped the kinds still gives readable text.
      {"%d", {argReal(96.99)}, "96"},
      {"%s screens", {argInt(5)}, "5 screens"},
      {"%3.1f", {argInt(3)}, "3.0"},
      {"%5s|%-5s|", {argText("ab"), argText("cd")}, "   ab|cd   |"},
      // Too few arguments print nothing; unknown conversions stay as written.
      {"a %d b %d c", {argInt(1)}, "a 1 b  c"},
      {"count%n done", {argInt(1)}, "count%n done"},
      {"end %", {}, "end %"},
      {"%ld and %lld", {argInt(7), argInt(-8)}, "7 and -8"},
      {"%s", {argText(nullptr)}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt(c.format, c.args), c.want) << c.format;
}

TEST(FormatText, DamagedFormatsStayInsideTheBuffer) {
  // Width and precision are clamped, and the output is cut at the buffer.
  EXPECT_EQ(fmt("%99999999999d", {argInt(1)}).size(), 64u);
  EXPECT_EQ(fmt("%.99999999f", {argReal(1.0)}).size(), 66u);
  EXPECT_EQ(fmt("%f", {argReal(1e300)}).size(), 38u);  // "%f" of a huge value is capped
  EXPECT_EQ(fmt("abcdef", {}, 4), "abc");
  EXPECT_EQ(fmt("%d", {argInt(123456)}, 4), "123");
  char one[1] = {'x'};
  EXPECT_EQ(formatText(one, 1, "abc", nullptr, 0), 0u);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(fmt(nullptr, {}), "");
}

}  // namespace
