#include "tools/assets.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "render/abitmap.h"

namespace {

std::vector<unsigned char> readFile(const std::string& path) {
  std::vector<unsigned char> out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
  }
  return out;
}

class GeneratedAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new std::map<std::string, std::vector<unsigned char>>;
    std::vector<assets::File> list;
    std::string error;
    ok_ = assets::generate(list, error);
    for (auto& f : list) (*files_)[f.path] = f.bytes;
  }
  static void TearDownTestSuite() { delete files_; }

  // Decodes a generated image through the real reader.
  static aBitmap image(const std::string& path) {
    aBitmap b;
    const auto& bytes = files_->at(path);
    EXPECT_EQ(b.loadMemory(bytes.data(), bytes.size()), ABM_OK) << path;
    return b;
  }
  static double meanAlpha(const aBitmap& b) {
    double s = 0;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) s += b.pixel(x, y)[3];
    return s / (b.width() * b.height());
  }

  static std::map<std::string, std::vector<unsigned char>>* files_;
  static bool ok_;
};
std::map<std::string, std::vector<unsigned char>>* GeneratedAssets::files_;
bool GeneratedAssets::ok_;

// The committed resources must be exactly what the generator makes today, with no
// leftovers: otherwise someone edited an output by hand or forgot to regenerate.
TEST_F(GeneratedAssets, CommittedFilesMatchTheGeneratorByteForByte) {
  ASSERT_TRUE(ok_);
  std::string root = KP_RESOURCES_DIR;
  for (const auto& f : *files_) {
    EXPECT_TRUE(readFile(root + "/" + f.first) == f.second)
        << f.first << " differs from the generator's output; run assetgen resources";
  }
  for (const std::string sub : {"images", "sounds"}) {
    DIR* d = opendir((root + "/" + sub).c_str());
    ASSERT_NE(d, nullptr) << sub;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      EXPECT_TRUE(files_->count(sub + "/" + e->d_name)) << sub << "/" << e->d_name << " is not generated";
    }
    closedir(d);
  }
}

TEST_F(GeneratedAssets, GenerationIsDeterministic) {
  std::vector<assets::File> again;
  std::string error;
  ASSERT_TRUE(assets::generate(again, error));
  ASSERT_EQ(again.size(), files_->size());
  for (const auto& f : again) EXPECT_TRUE(files_->at(f.path) == f.bytes) << f.path;
}

// Every resource the renderer and the setup window load is listed with the right id,
// type and size, and every glyph is white with its shape in alpha.
TEST_F(GeneratedAssets, ResourceScriptListsEveryImageWithItsIdAndSize) {
  const auto& rcBytes = files_->at("images.rc");
  std::string rc(rcBytes.begin(), rcBytes.end());
  std::map<int, std::pair<std::string, std::string>> ids;  // id -> (type, path)
  size_t pos = 0;
  while (pos < rc.size()) {
    size_t end = rc.find('\n', pos);
    std::string line = rc.substr(pos, end - pos);
    pos = end == std::string::npos ? rc.size() : end + 1;
    int id;
    char type[32], path[128];
    if (line.rfind("//", 0) == 0 || line.empty()) continue;
    ASSERT_EQ(sscanf(line.c_str(), "%d %31s \"%127[^\"]\"", &id, type, path), 3) << line;
    EXPECT_FALSE(ids.count(id)) << "duplicate id " << id;
    ids[id] = {type, path};
    EXPECT_TRUE(files_->count(path)) << path;
  }
  struct Range {
    int first, count, side;
  };
  const Range glyphs[] = {{0, 55, 64},     {100, 55, 64},  {200, 55, 64},  {300, 55, 64},
                          {2000, 55, 4},   {2100, 55, 8},  {2200, 55, 8},  {2300, 55, 8}};
  for (const auto& r : glyphs) {
    for (int i = 0; i < r.count; ++i) {
      ASSERT_TRUE(ids.count(r.first + i)) << r.first + i;
      EXPECT_EQ(ids[r.first + i].first, "ABITMAP");
      aBitmap b = image(ids[r.first + i].second);
      EXPECT_EQ(b.width(), r.side);
      EXPECT_EQ(b.height(), r.side);
      EXPECT_EQ(b.compression(), 1);
      bool white = true;
      int maxAlpha = 0;
      for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
          const uint8_t* p = b.pixel(x, y);
          white = white && p[0] == 255 && p[1] == 255 && p[2] == 255;
          maxAlpha = std::max<int>(maxAlpha, p[3]);
        }
      EXPECT_TRUE(white) << r.first + i;
      // Low-detail copies average thin strokes away, so they only need to show.
      EXPECT_GT(maxAlpha, r.side == 64 ? 200 : 60) << "glyph " << r.first + i << " is (nearly) empty";
      b.release();
    }
    EXPECT_FALSE(ids.count(r.first + r.count));
  }
  // Letters exist for exactly these characters, in both fonts: " ' ( ) * + , . / 0-9
  // : ; < = > ? A-Z and backslash.
  std::set<int> letters = {34, 92};
  for (int c = 39; c <= 44; ++c) letters.insert(c);
  for (int c = 46; c <= 63; ++c) letters.insert(c);
  for (int c = 65; c <= 90; ++c) letters.insert(c);
  std::set<int> generated;
  for (const char* c = assets::letterCharacters(); *c; ++c) generated.insert(uint8_t(*c));
  EXPECT_EQ(generated, letters);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(ids.count(400 + code) == 1, letters.count(code) == 1) << "font 1 code " << code;
    EXPECT_EQ(ids.count(700 + code) == 1, letters.count(code) == 1) << "font 2 code " << code;
  }
  EXPECT_TRUE(letters.count('A') && !letters.count('a') && letters.count('\\') && !letters.count('-'));
  const struct {
    int id, w, h;
  } misc[] = {{1001, 500, 40}, {1002, 500, 40}, {1003, 32, 32}, {1004, 32, 32}};
  for (const auto& m : misc) {
    ASSERT_TRUE(ids.count(m.id));
    aBitmap b = image(ids[m.id].second);
    EXPECT_EQ(b.width(), m.w);
    EXPECT_EQ(b.height(), m.h);
    b.release();
  }
  for (int id = 1010; id <= 1012; ++id) {
    ASSERT_TRUE(ids.count(id));
    EXPECT_EQ(ids[id].first, "BITMAP");
    const auto& bmp = files_->at(ids[id].second);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[18], 24);  // width
    EXPECT_EQ(bmp[22], 24);  // height
    EXPECT_EQ(bmp.size(), 54u + 24 * 24 * 3);
  }
}

// The variants must look like what they are: the dissolving glyph has lost a good part
// of its ink, the rotator's is smeared vertically, the glow spreads soft alpha wide.
TEST_F(GeneratedAssets, VariantsDifferFromThePlainGlyphTheWayTheirNamesSay) {
  for (int g = 0; g < assets::kGlyphCount; ++g) {
    char name[64];
    aBitmap plain, set[4];
    for (int s = 1; s <= 4; ++s) {
      snprintf(name, sizeof name, "images/glyph%d_%02d.abm", s, g);
      set[s - 1] = image(name);
    }
    double a1 = meanAlpha(set[0]), a2 = meanAlpha(set[1]), a4 = meanAlpha(set[3]);
    EXPECT_LT(a2, 0.75 * a1) << "dissolving glyph " << g;
    EXPECT_GT(a2, 0.15 * a1) << "dissolving glyph " << g;
    EXPECT_GT(a4, 1.4 * a1) << "glow glyph " << g;
    // Vertical extent of visible ink grows when smeared.
    auto rowsWithInk = [](const aBitmap& b) {
      int n = 0;
      for (int y = 0; y < b.height(); ++y) {
        int m = 0;
        for (int x = 0; x < b.width(); ++x) m = std::max<int>(m, b.pixel(x, y)[3]);
        n += m > 40;
      }
      return n;
    };
    EXPECT_GT(rowsWithInk(set[2]), rowsWithInk(set[0]) + 4) << "rotator glyph " << g;
    // The glow holds soft alpha (between faint and full) over a wide area.
    int soft = 0, softPlain = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        soft += set[3].pixel(x, y)[3] > 20 && set[3].pixel(x, y)[3] < 200;
        softPlain += set[0].pixel(x, y)[3] > 20 && set[0].pixel(x, y)[3] < 200;
      }
    EXPECT_GT(soft, 3 * softPlain) << "glow glyph " << g;
    for (auto& b : set) b.release();
  }
}

// No two glyphs of the plain set are the same picture.
TEST_F(GeneratedAssets, PlainGlyphsAreDistinct) {
  std::set<std::vector<unsigned char>> seen;
  for (int g = 0; g < assets::kGlyphCount; ++g) {
    char name[64];
    snprintf(name, sizeof name, "images/glyph1_%02d.abm", g);
    aBitmap b = image(name);
    std::vector<unsigned char> alpha(64 * 64);
    abmAlphaPlane(b, alpha.data());
    EXPECT_TRUE(seen.insert(alpha).second) << "glyph " << g << " repeats another";
    b.release();
  }
}

// Sprites: the glow is round and fades to nothing at its rim; the line is a horizontal
// band, bright in the middle row and fading up and down.
TEST_F(GeneratedAssets, SpritesAreASoftDotAndASoftLine) {
  aBitmap dot = image("images/sprite_glow.abm"), line = image("images/sprite_line.abm");
  EXPECT_GT(dot.pixel(16, 16)[3], 240);
  EXPECT_EQ(dot.pixel(0, 0)[3], 0);
  EXPECT_EQ(dot.pixel(16, 0)[3], dot.pixel(0, 16)[3]);
  EXPECT_LT(dot.pixel(16, 2)[3], 20);
  EXPECT_GT(line.pixel(16, 16)[3], 240);
  EXPECT_LT(line.pixel(16, 4)[3], 30);
  EXPECT_GT(line.pixel(8, 16)[3], 240);
  dot.release();
  line.release();
}

// Strips are opaque; the header is green (green channel dominant, stored as drawTo
// expects: byte 1 green, byte 0 blue).
TEST_F(GeneratedAssets, SetupStripsAreOpaqueAndGreen) {
  for (const char* p : {"images/setup_header.abm", "images/setup_footer.abm"}) {
    aBitmap b = image(p);
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        const uint8_t* px = b.pixel(x, y);
        EXPECT_EQ(px[3], 255);
        for (int c = 0; c < 3; ++c) sum[c] += px[c];
      }
    EXPECT_GT(sum[1], 2 * sum[0]) << p;
    EXPECT_GT(sum[1], 2 * sum[2]) << p;
    b.release();
  }
}

// The icon file is a valid icon directory whose entries point inside the file.
TEST_F(GeneratedAssets, IconDirectoryIsConsistent) {
  const auto& ico = files_->at("icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(ico[0] | ico[1] << 8, 0);
  EXPECT_EQ(ico[2] | ico[3] << 8, 1);
  int count = ico[4] | ico[5] << 8;
  ASSERT_GE(count, 3);
  ASSERT_GE(ico.size(), size_t(6 + 16 * count));
  for (int i = 0; i < count; ++i) {
    const unsigned char* e = &ico[size_t(6 + 16 * i)];
    uint32_t size = e[8] | e[9] << 8 | e[10] << 16 | uint32_t(e[11]) << 24;
    uint32_t off = e[12] | e[13] << 8 | e[14] << 16 | uint32_t(e[15]) << 24;
    EXPECT_LE(size_t(off) + size, ico.size());
    int n = e[0];
    EXPECT_EQ(size, 40u + n * n * 4 + ((n + 31) / 32) * 4 * n);
  }
  const auto& rc = files_->at("icon.rc");
  EXPECT_NE(std::string(rc.begin(), rc.end()).find("A ICON \"icon.ico\""), std::string::npos);
}

}  // namespace
