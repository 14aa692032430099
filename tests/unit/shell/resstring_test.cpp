// The fatal-error box's text: the string table's format filled in, and a readable box
// when the table has no format or the place is unknown.
#include "shell/resstring.h"

#include <gtest/gtest.h>

namespace {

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
    FormatFatalText(text, sizeof text, c.format, 8, c.file, 275, c.function, "gone");
    EXPECT_STREQ(text, c.want);
  }
  char small[8];
  FormatFatalText(small, sizeof small, nullptr, 8, "render", 275, "f", "gone");
  EXPECT_STREQ(small, "Error: ");  // cut, never past the buffer
}

}  // namespace
