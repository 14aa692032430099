#include "setup/textformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string fmt(const char* format, std::vector<FormatArg> args, size_t size = 256) {
  std::vector<char> out(size);
  format_text(out.data(), size, format, args.data(), int(args.size()));
  return out.data();
}

TEST(FormatText, ConversionsTakeTheArgumentTheyAskFor) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* want;
  } cases[] = {
      {"Characters: %d x %d", {arg_int(120), arg_int(42)}, "Characters: 120 x 42"},
      {"Speed: %3.1f rows", {arg_real(20.0)}, "Speed: 20.0 rows"},
      {"Rotators: %d%%", {arg_int(20)}, "Rotators: 20%"},
      {"every %d%s tick", {arg_int(2), arg_text("nd")}, "every 2nd tick"},
      {"Version %03.2f", {arg_real(0.62)}, "Version 0.62"},
      {"Halo: %3.2f", {arg_real(72 / 96.0)}, "Halo: 0.75"},
      // A translation that swapped the kinds still gives readable text.
      {"%d", {arg_real(96.99)}, "96"},
      {"%s screens", {arg_int(5)}, "5 screens"},
      {"%3.1f", {arg_int(3)}, "3.0"},
      {"%5s|%-5s|", {arg_text("ab"), arg_text("cd")}, "   ab|cd   |"},
      // Too few arguments print nothing; unknown conversions stay as written.
      {"a %d b %d c", {arg_int(1)}, "a 1 b  c"},
      {"count%n done", {arg_int(1)}, "count%n done"},
      {"end %", {}, "end %"},
      {"%ld and %lld", {arg_int(7), arg_int(-8)}, "7 and -8"},
      {"%s", {arg_text(nullptr)}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt(c.format, c.args), c.want) << c.format;
}

TEST(FormatText, DamagedFormatsStayInsideTheBuffer) {
  // Width and precision are clamped, and the output is cut at the buffer.
  EXPECT_EQ(fmt("%99999999999d", {arg_int(1)}).size(), 64u);
  EXPECT_EQ(fmt("%.99999999f", {arg_real(1.0)}).size(), 66u);
  EXPECT_EQ(fmt("%f", {arg_real(1e300)}).size(), 38u);  // "%f" of a huge value is capped
  EXPECT_EQ(fmt("abcdef", {}, 4), "abc");
  EXPECT_EQ(fmt("%d", {arg_int(123456)}, 4), "123");
  char one[1] = {'x'};
  EXPECT_EQ(format_text(one, 1, "abc", nullptr, 0), 0u);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(fmt(nullptr, {}), "");
}

}  // namespace
