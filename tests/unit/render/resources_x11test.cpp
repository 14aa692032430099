// The resources compiled into the native Linux saver are the files the .rc scripts list:
// every image decodes, the sounds are there, the texts are the string table's.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "render/abitmap.h"
#include "resources/embedded.h"
#include "resources/resource.h"

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// missing resource file shows up as a size mismatch rather than a crash.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// For each script entry naming an ABITMAP, WAV or WAVE file, looks up the embedded copy by type
// and numeric id and compares it with the file on disk, first in size and then byte for byte.
TEST(EmbeddedResources, EveryFileOfTheScriptsIsCompiledInByteForByte) {
  int checked = 0;
  for (const char* script : {"images.rc", "sounds.rc"}) {
    const std::string text = slurp(std::string(KP_RESOURCES_DIR) + "/" + script);
    // Multiline makes ^ match at each line start, so only entries that begin with a decimal id are
    // checked. Any other line of the scripts is skipped without notice.
    const std::regex line(R"re(^(\d+)\s+(ABITMAP|WAV|WAVE)\s+"([^"]+)")re", std::regex::multiline);
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
      const int id = std::stoi((*it)[1]);
      const std::string type = (*it)[2], file = (*it)[3];
      const uint8_t* data = nullptr;
      size_t size = 0;
      ASSERT_TRUE(findEmbeddedFile(type.c_str(), id, &data, &size)) << type << " " << id;
      const std::string want = slurp(std::string(KP_RESOURCES_DIR) + "/" + file);
      // The size is asserted before memcmp, so the comparison never reads past the shorter buffer.
      ASSERT_EQ(want.size(), size) << file;
      EXPECT_EQ(0, std::memcmp(want.data(), data, size)) << file;
      ++checked;
    }
  }
  // Without this check, a pattern that matched no line would let the loop pass without checking
  // anything.
  EXPECT_GT(checked, 0);
  const uint8_t* data = nullptr;
  size_t size = 0;
  EXPECT_TRUE(findEmbeddedFile("wav", 2000, &data, &size));  // types compare without case
  // An id that no script lists and a null type both report not found rather than returning data.
  EXPECT_FALSE(findEmbeddedFile("ABITMAP", 9999, &data, &size));
  EXPECT_FALSE(findEmbeddedFile(nullptr, 0, &data, &size));
}

// loadResource gives ABM_OK for an embedded image id such as 0, and fails for an id that is not
// there (9999) or a negative one.
TEST(EmbeddedResources, ImagesDecodeThroughTheResourceLoader) {
  aBitmap glyph;
  EXPECT_EQ(ABM_OK, glyph.loadResource(0));
  aBitmap missing;
  EXPECT_NE(ABM_OK, missing.loadResource(9999));
  EXPECT_NE(ABM_OK, missing.loadResource(-1));
}

// A known id gives the table's exact text with its format specifiers intact, and an id the table
// lacks, such as 1, gives nullptr.
TEST(EmbeddedResources, TextsAreTheEnglishStringTable) {
  EXPECT_STREQ("FPS: %04d; MOUSE: %d; TRACERS: %d; TEXTURES: %d ***F12", findEmbeddedString(IDS_COUNTERS));
  EXPECT_STREQ("Error: %d\n\nWhere:\n\t%s\n\t%d\n\t%s\n\nDescription:\n\n\t%s", findEmbeddedString(IDS_FATAL_FORMAT));
  EXPECT_EQ(nullptr, findEmbeddedString(1));
}

}  // namespace
