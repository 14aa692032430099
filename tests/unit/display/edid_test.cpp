// EDID decoding on real monitors' blocks (tests/data/edid, from linuxhw/EDID, CC BY 4.0)
// and on deliberately damaged ones.
#include "display/edid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string DataPath(const std::string& name) {
#ifdef _WIN32
  return std::string("Z:") + KP_TEST_DATA + "/edid/" + name;  // Wine maps Z: to /
#else
  return std::string(KP_TEST_DATA) + "/edid/" + name;
#endif
}

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(DataPath(name).c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
  std::fclose(f);
  return bytes;
}

std::string Narrow(const wchar_t* w) {
  std::string s;
  for (; *w; ++w) s += *w < 128 ? char(*w) : '?';
  return s;
}

// Decodes from a heap block of exactly the file's size, so a read past it is caught.
edid::Info DecodeFile(const std::string& name) {
  std::vector<uint8_t> bytes = ReadFile(name);
  return edid::Decode(bytes.data(), bytes.size());
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) out.push_back(cell);
  if (!line.empty() && line.back() == '\t') out.push_back("");
  return out;
}

// Every real block against the raw fields its table lists.
TEST(EdidSamples, RawFieldsMatchTheTable) {
  std::ifstream tsv(DataPath("FIELDS.tsv"));
  ASSERT_TRUE(tsv.good()) << DataPath("FIELDS.tsv");
  std::string line;
  std::getline(tsv, line);
  std::vector<std::string> head = Split(line);
  auto col = [&](const char* name) {
    for (size_t i = 0; i < head.size(); ++i)
      if (head[i] == name) return int(i);
    ADD_FAILURE() << "no column " << name;
    return 0;
  };
  const int kFile = col("file"), kMan = col("manufacturer"), kProd = col("product_code"),
            kSerial = col("serial_u32"), kName = col("monitor_name"),
            kSerStr = col("serial_string"), kFe = col("fe_text"), kDw = col("dtd1_width_mm"),
            kDh = col("dtd1_height_mm"), kMw = col("max_w_cm"), kMh = col("max_h_cm"),
            kNw = col("native_w"), kNh = col("native_h");
  int rows = 0;
  while (std::getline(tsv, line)) {
    if (line.empty()) continue;
    std::vector<std::string> c = Split(line);
    ASSERT_GT(c.size(), size_t(kNh));
    SCOPED_TRACE(c[kFile]);
    edid::Info e = DecodeFile(c[kFile]);
    ASSERT_EQ(e.status, edid::Status::Ok);
    EXPECT_TRUE(e.checksum_ok);
    EXPECT_EQ(Narrow(e.manufacturer), c[kMan]);
    EXPECT_EQ(e.product_code, std::stoul(c[kProd]));
    EXPECT_EQ(e.serial_number, std::stoul(c[kSerial]));
    // Without a 0xFC name the 0xFE texts stand in, joined by the space rules.
    std::string name = c[kName];
    if (name.empty()) {
      name = c[kFe];
      for (char& ch : name)
        if (ch == '|') ch = ' ';
    }
    EXPECT_EQ(Narrow(e.monitor_name), name);
    EXPECT_EQ(Narrow(e.monitor_serial), c[kSerStr]);
    EXPECT_EQ(e.dtd_width_mm, std::stoi(c[kDw]));
    EXPECT_EQ(e.dtd_height_mm, std::stoi(c[kDh]));
    EXPECT_EQ(e.max_width_cm, std::stoi(c[kMw]));
    EXPECT_EQ(e.max_height_cm, std::stoi(c[kMh]));
    EXPECT_EQ(e.dtd_width_px, std::stoi(c[kNw]));
    EXPECT_EQ(e.dtd_height_px, std::stoi(c[kNh]));
    ++rows;
  }
  EXPECT_GE(rows, 12);
}

// The decoded size, diagonal and native mode, including sizes that are not sizes.
struct Derived {
  const char* file;
  int width_mm, height_mm, diagonal_tenths, native_w, native_h, native_density;
};

const Derived kDerived[] = {
    {"dell_p2419h_24fhd.bin", 527, 296, 238, 1920, 1080, 93},  // 53 x 30 cm is rounding
    {"dell_u2720q_27uhd.bin", 597, 336, 270, 3840, 2160, 163},
    {"dell_c3422we_34uw.bin", 800, 335, 341, 3440, 1440, 109},
    {"samsung_u32e850_32uhd.bin", 697, 392, 315, 3840, 2160, 140},
    {"laptop_auo_b140han06_feonly.bin", 309, 174, 140, 1920, 1080, 158},
    {"laptop_sharp_lq140z1_hidpi.bin", 310, 174, 140, 3200, 1800, 262},
    // Byte 22 = 0: bytes 21/22 are an aspect ratio, not 79 x 0 cm.
    {"laptop_boe_nv156fhm_aspect.bin", 344, 193, 155, 1920, 1080, 142},
    // Junk timing (1 x 1 pixels, 1 x 257 mm): the maximum image size, no native mode.
    {"crt_compaq_v410_junkdtd.bin", 270, 200, 132, 0, 0, 96},
    {"projector_epson_zero.bin", 0, 0, 0, 1024, 768, 96},
    // 16 x 9 mm is an aspect ratio: no size, density 96 instead of 3047.
    {"tv_funai_zero_16x9mm.bin", 0, 0, 0, 1920, 1080, 96},
    // The timing says 800 x 450 mm, the maximum image size the real 43 inches.
    {"tv_sharp_lc43_year2030.bin", 950, 540, 430, 3840, 2160, 102},
    {"tv_sony_huge_1600x900.bin", 1600, 900, 723, 1360, 768, 22},
    {"bad_checksum_garbage_desc.bin", 697, 392, 315, 3840, 2160, 140},
    {"bad_text_noterm_highbytes.bin", 527, 296, 238, 1920, 1080, 93},
};

TEST(EdidSamples, DerivedSizesAndDensities) {
  for (const Derived& d : kDerived) {
    SCOPED_TRACE(d.file);
    edid::Info e = DecodeFile(d.file);
    ASSERT_EQ(e.status, edid::Status::Ok);
    EXPECT_EQ(e.width_mm, d.width_mm);
    EXPECT_EQ(e.height_mm, d.height_mm);
    EXPECT_EQ(e.diagonal_tenths, d.diagonal_tenths);
    EXPECT_EQ(e.native_width, d.native_w);
    EXPECT_EQ(e.native_height, d.native_h);
    EXPECT_EQ(e.native_density, d.native_density);
  }
}

TEST(EdidDamaged, UndecodableBlocksGiveDefaults) {
  struct Case {
    const char* file;
    edid::Status status;
  } cases[] = {{"bad_truncated_20.bin", edid::Status::Truncated},
               {"bad_all_zero.bin", edid::Status::NoHeader}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    edid::Info e = DecodeFile(c.file);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.manufacturer_id, 0);
    EXPECT_EQ(e.manufacturer[0], 0);
    EXPECT_EQ(e.monitor_name[0], 0);
    EXPECT_EQ(e.width_mm, 0);
    EXPECT_EQ(e.native_width, 0);
    EXPECT_EQ(e.native_density, 96);
  }
  EXPECT_EQ(edid::Decode(nullptr, 128).status, edid::Status::Truncated);
}

TEST(EdidDamaged, EveryShortPrefixIsRefusedWithoutReadingPastIt) {
  std::vector<uint8_t> full = ReadFile("dell_p2419h_24fhd.bin");
  ASSERT_EQ(full.size(), 128u);
  for (size_t n = 0; n < 128; ++n) {
    std::vector<uint8_t> part(full.begin(), full.begin() + n);
    EXPECT_EQ(edid::Decode(part.data(), part.size()).status, edid::Status::Truncated) << n;
  }
  // Extension blocks after the base block are ignored.
  full.resize(256, 0xAB);
  EXPECT_EQ(edid::Decode(full.data(), full.size()).status, edid::Status::Ok);
}

TEST(EdidDamaged, GarbageAndHighBytesStayInsideTheirTexts) {
  edid::Info g = DecodeFile("bad_checksum_garbage_desc.bin");
  EXPECT_FALSE(g.checksum_ok);
  // 0x80 0x40 0x9E ... : bytes above 32 are kept as they are, as wide characters.
  ASSERT_EQ(g.monitor_name[0], wchar_t(0x80));
  EXPECT_EQ(g.monitor_name[1], L'@');
  EXPECT_LT(std::wcslen(g.monitor_name), size_t(edid::kTextChars));

  edid::Info h = DecodeFile("bad_text_noterm_highbytes.bin");
  // "DEL" 0xA0 "P2419H" 0xE9 0xFF 0x80 with no newline: 13 characters, nothing more.
  const wchar_t name[] = {L'D', L'E', L'L', 0xA0, L'P', L'2', L'4', L'1', L'9', L'H', 0xE9, 0xFF, 0x80, 0};
  EXPECT_EQ(std::wstring(h.monitor_name), std::wstring(name));
  EXPECT_EQ(std::wcslen(h.monitor_serial), 13u);
  EXPECT_EQ(h.monitor_serial[0], wchar_t(0xC3));
}

// A block with text descriptors written by hand, to pin the space rules.
class EdidText : public ::testing::Test {
 protected:
  uint8_t b[128] = {};
  void SetUp() override {
    std::memset(b, 0, sizeof b);
    const uint8_t header[8] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(b, header, 8);
  }
  void Descriptor(int slot, uint8_t tag, const char* text13) {
    uint8_t* d = b + 72 + slot * 18;
    std::memset(d, 0, 18);
    d[3] = tag;
    std::memcpy(d + 5, text13, 13);
  }
  std::string Text(uint8_t tag) {
    wchar_t out[edid::kTextChars];
    if (!edid::DescriptorText(b, tag, out, edid::kTextChars)) return "<none>";
    return Narrow(out);
  }
};

TEST_F(EdidText, SpaceRules) {
  struct Case {
    const char* a;
    const char* b;  // second descriptor with the same tag, or null
    const char* want;
  } cases[] = {
      {"DELL P2419H\n ", nullptr, "DELL P2419H"},
      {"A  \t B\n      ", nullptr, "A B"},
      {"   LEAD\n     ", nullptr, " LEAD"},
      {"ABCDEFGHIJKL_", nullptr, "ABCDEFGHIJKL"},        // underscore last becomes a space
      {"AB_CDEFGHIJK_", nullptr, "AB_CDEFGHIJK"},        // only in the last position
      {"AUO\n         ", "B140HAN06.8 \n", "AUO B140HAN06.8"},
      {"ABCDEFGHIJKLM", "NOP\n         ", "ABCDEFGHIJKLMNOP"},  // a long name split in two
      {"ABCDEFGHIJK \n", "  XYZ\n       ", "ABCDEFGHIJK XYZ"},  // one run across the seam
      {"\n            ", nullptr, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    Descriptor(0, 0xFC, c.a);
    if (c.b) Descriptor(2, 0xFC, c.b);
    EXPECT_EQ(Text(0xFC), c.want) << c.a;
  }
}

TEST_F(EdidText, NameFallsBackToUnspecifiedTextOnlyWithoutAName) {
  Descriptor(0, 0xFE, "PANEL\n       ");
  Descriptor(1, 0xFF, "SN123\n       ");
  edid::Info e = edid::Decode(b, sizeof b);
  EXPECT_EQ(Narrow(e.monitor_name), "PANEL");
  EXPECT_EQ(Narrow(e.monitor_serial), "SN123");
  Descriptor(2, 0xFC, "NAME\n        ");
  e = edid::Decode(b, sizeof b);
  EXPECT_EQ(Narrow(e.monitor_name), "NAME");
  EXPECT_EQ(Text(0xFD), "<none>");
  // A descriptor needs 00 00 00 tag 00 to count.
  b[72 + 2 * 18 + 4] = 1;
  EXPECT_EQ(Text(0xFC), "<none>");
}

// A real block with its size fields rewritten, for the fallbacks.
class EdidSize : public ::testing::Test {
 protected:
  std::vector<uint8_t> b;
  void SetUp() override { b = ReadFile("dell_p2419h_24fhd.bin"); }
  void DtdSize(int w, int h) {
    b[66] = uint8_t(w & 255);
    b[67] = uint8_t(h & 255);
    b[68] = uint8_t(((w >> 8) << 4) | (h >> 8));
  }
  edid::Info Decode() { return edid::Decode(b.data(), b.size()); }
};

TEST_F(EdidSize, MaximumImageSizeFallback) {
  struct Case {
    int dtd_w, dtd_h, max_w, max_h, want_w, want_h;
  } cases[] = {
      {0, 0, 52, 29, 520, 290},      // no timing size
      {527, 296, 53, 30, 527, 296},  // centimetre rounding does not replace millimetres
      {400, 225, 53, 30, 530, 300},  // a timing size clearly too small
      {16, 9, 53, 30, 530, 300},     // an aspect ratio in the timing
      {52, 29, 52, 29, 520, 290},    // centimetres written as millimetres (938 ppi)
      {527, 296, 16, 0, 527, 296},   // EDID 1.4 aspect ratio in bytes 21/22
      {0, 0, 16, 0, 0, 0},
      {0, 0, 0, 0, 0, 0},
      {16, 9, 0, 0, 0, 0},
      {0, 0, 2, 1, 0, 0},            // 20 x 10 mm: no screen is that small
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dtd_w << "x" << c.dtd_h << " / " << c.max_w << "x"
                                      << c.max_h);
    DtdSize(c.dtd_w, c.dtd_h);
    b[21] = uint8_t(c.max_w);
    b[22] = uint8_t(c.max_h);
    edid::Info e = Decode();
    EXPECT_EQ(e.width_mm, c.want_w);
    EXPECT_EQ(e.height_mm, c.want_h);
    if (c.want_w == 0) {
      EXPECT_EQ(e.native_density, 96);
      EXPECT_EQ(e.diagonal_tenths, 0);
    }
  }
}

TEST_F(EdidSize, InterlacedTimingCountsBothFields) {
  // 1920 x 540 per field, interlaced flag in byte 71.
  b[59] = 540 & 255;
  b[61] = uint8_t((b[61] & 15) | ((540 >> 8) << 4));
  b[71] |= 0x80;
  edid::Info e = Decode();
  EXPECT_TRUE(e.interlaced);
  EXPECT_EQ(e.native_height, 1080);
}

TEST(EdidMaths, DensityAndPlausibility) {
  EXPECT_EQ(edid::Density(1920, 1080, 527, 296), 93);
  EXPECT_EQ(edid::Density(3840, 2160, 527, 296), 185);
  EXPECT_EQ(edid::Density(1920, 1080, 0, 0), 96);
  EXPECT_EQ(edid::Density(0, 0, 527, 296), 96);
  EXPECT_EQ(edid::Density(1920, 1080, 527, 0), 96);
  EXPECT_EQ(edid::DiagonalTenths(527, 296), 238);
  EXPECT_EQ(edid::DiagonalTenths(0, 296), 0);

  struct Case {
    int w_mm, h_mm, w_px, h_px;
    bool plausible;
  } cases[] = {
      {527, 296, 1920, 1080, true},  {527, 296, 0, 0, true},
      {16, 9, 0, 0, false},          {1, 257, 0, 0, false},
      {1600, 900, 1360, 768, true},  // 22 ppi: a very large TV
      {52, 29, 1920, 1080, false},   // 938 ppi: centimetres, not millimetres
      {121, 68, 2560, 1440, true},   // 5.5-inch headset panel, 534 ppi
      {800, 100, 0, 0, false},       // 8:1 is no screen
      {800, 335, 3440, 1440, true},  // 21:9
      {4095, 4095, 640, 480, false}, // 12-bit junk: 3 ppi
  };
  for (const Case& c : cases)
    EXPECT_EQ(edid::PlausibleSize(c.w_mm, c.h_mm, c.w_px, c.h_px), c.plausible)
        << c.w_mm << "x" << c.h_mm << " at " << c.w_px << "x" << c.h_px;
}

}  // namespace
