/*
 * Tests aBitmap's loading, encoding and pixel operations without platform pieces. Damaged files
 * are built from a shipped compressed glyph, or from an encoding of generated pixels, by patching
 * header words with put32. They are loaded through loadExact, and each must be refused with its
 * own status while the target image keeps its size, buffer and bytes. The other tests compare
 * boxBlur with a direct square average, and check scaling, padding, texture sides and placement,
 * DIB row order and alpha mipmaps against worked numbers.
 */
#include "render/abitmap.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
const std::string kResources = std::string("Z:") + KP_RESOURCES_DIR;
#else
const std::string kResources = KP_RESOURCES_DIR;
#endif

// Reads in 64 KiB chunks. A file that can't be opened gives an empty vector, which the callers'
// size checks turn into failures.
std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
  }
  return out;
}

// Writes x low byte first at offset at: 65 becomes 41 00 00 00. The vector must already hold at +
// 4 bytes.
void put32(std::vector<uint8_t>& v, size_t at, int32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(uint32_t(x) >> (8 * i));
}

// Loads from an exactly sized heap copy, so that any read past the end is caught by
// AddressSanitizer on the host.
int loadExact(aBitmap& b, const std::vector<uint8_t>& bytes) {
  // An empty input still gets a one-byte block, so the pointer is valid, but size 0 is passed on.
  uint8_t* copy = static_cast<uint8_t*>(malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
  int st = b.loadMemory(copy, bytes.size());
  free(copy);
  return st;
}

// Fills every byte, alpha included, from a multiply-add sequence on seed. The same seed and size
// always give the same pixels, which lets a test build an untouched twin to compare against.
aBitmap patterned(int w, int h, unsigned seed) {
  aBitmap b(w, h);
  for (size_t i = 0; i < b.byteSize(); ++i) {
    seed = seed * 1103515245u + 12345u;
    b.pixels()[i] = uint8_t(seed >> 16);
  }
  return b;
}

// Copies encode's buffer into a vector and frees it. A failing encode is recorded as a test
// failure, not an abort.
std::vector<uint8_t> encoded(const aBitmap& b, int compression) {
  uint8_t* data = nullptr;
  size_t size = 0;
  EXPECT_EQ(b.encode(compression, &data, &size), ABM_OK);
  std::vector<uint8_t> v(data, data + size);
  free(data);
  return v;
}

// Keeps only the header of file and appends body, so width, height and compression still describe
// the new stream.
std::vector<uint8_t> withBody(std::vector<uint8_t> file, const std::vector<uint8_t>& body) {
  file.resize(kAbmHeaderSize);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Level-9 zlib stream of n equal bytes. With n = 16383 it is one byte short of the 64 x 64 x 4 =
// 16384 bytes the glyph header asks for.
std::vector<uint8_t> zlibOf(size_t n, uint8_t value) {
  std::vector<uint8_t> raw(n, value), out(compressBound(uLong(n)));
  uLongf len = uLongf(out.size());
  EXPECT_EQ(compress2(out.data(), &len, raw.data(), uLong(n), 9), Z_OK);
  out.resize(len);
  return out;
}

// A real shipped glyph (64 x 64, compressed), the base of the damaged samples.
class DamagedImages : public ::testing::Test {
 protected:
  // Proving that the undamaged glyph loads at 64 wide makes each refusal below come from its
  // damage alone.
  void SetUp() override {
    glyph_ = readFile(kResources + "/images/glyph1_00.abm");
    ASSERT_GT(glyph_.size(), size_t(kAbmHeaderSize) + 10) << "committed glyph missing";
    aBitmap probe;
    ASSERT_EQ(loadExact(probe, glyph_), ABM_OK);
    ASSERT_EQ(probe.width(), 64);
    probe.release();
  }
  std::vector<uint8_t> glyph_;
};

TEST_F(DamagedImages, AreRefusedWithTheirStatusAndLeaveTheImageUntouched) {
  std::vector<uint8_t> body(glyph_.begin() + kAbmHeaderSize, glyph_.end());
  // A raw, compression 0, 64 x 64 file for the uncompressed truncation cases.
  std::vector<uint8_t> raw = encoded(patterned(64, 64, 7), 0);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, ABM_ERR_SHORT});
  cases.push_back({"one byte", {glyph_.begin(), glyph_.begin() + 1}, ABM_ERR_SHORT});
  cases.push_back({"header cut at 31", {glyph_.begin(), glyph_.begin() + 31}, ABM_ERR_SHORT});
  {
    auto v = glyph_;
    v[0] = 'A';
    cases.push_back({"wrong first letter", v, ABM_ERR_MAGIC});
  }
  {
    auto v = glyph_;
    v[7] = 'X';  // "aBitmapX": the terminating zero is part of the magic
    cases.push_back({"magic without its zero", v, ABM_ERR_MAGIC});
  }
  // Only 0 and 1 are accepted at offset 16; 2, 255 and -1 are refused.
  for (int32_t c : {2, 255, -1}) {
    auto v = glyph_;
    put32(v, 16, c);
    cases.push_back({"compression out of range", v, ABM_ERR_COMPRESSION});
  }
  cases.push_back({"stream cut in half", {glyph_.begin(), glyph_.begin() + kAbmHeaderSize + long(body.size() / 2)},
                   ABM_ERR_CORRUPT});
  cases.push_back({"header only, compressed", {glyph_.begin(), glyph_.begin() + kAbmHeaderSize}, ABM_ERR_CORRUPT});
  {
    auto v = glyph_;
    // Flips every seventh byte but spares the first four stream bytes and the last eight.
    for (size_t i = kAbmHeaderSize + 4; i < v.size() - 8; i += 7) v[i] ^= 0x5A;
    cases.push_back({"stream bytes flipped", v, ABM_ERR_CORRUPT});
  }
  {
    auto v = glyph_;
    v[kAbmHeaderSize] = 0x00;  // not a zlib header
    cases.push_back({"zlib header damaged", v, ABM_ERR_CORRUPT});
  }
  {
    auto v = glyph_;
    v[v.size() - 1] ^= 0xFF;  // Adler-32 checksum
    cases.push_back({"checksum wrong", v, ABM_ERR_CORRUPT});
  }
  {
    auto v = glyph_;
    // Height 65 asks for 64 x 65 x 4 = 16640 bytes, but the stream holds only 16384.
    put32(v, 12, 65);  // stream inflates to 64 x 64 only
    cases.push_back({"stream inflates short", v, ABM_ERR_SIZE});
  }
  cases.push_back({"16383 bytes for 64 x 64", withBody(glyph_, zlibOf(16383, 9)), ABM_ERR_SIZE});
  {
    auto v = glyph_;
    // Height 63 needs 16128 bytes, so the image is full while stream data remains.
    put32(v, 12, 63);  // more data than the image holds
    cases.push_back({"stream inflates long", v, ABM_ERR_SHORT});
  }
  // Uncompressed data must hold every pixel byte. One byte fewer, or none, is short.
  cases.push_back({"raw data one byte short", {raw.begin(), raw.end() - 1}, ABM_ERR_SHORT});
  cases.push_back({"raw, header only", {raw.begin(), raw.begin() + kAbmHeaderSize}, ABM_ERR_SHORT});
  // Zero or negative sides, 16385 alone, 16384 x 16384 and INT32_MAX squared are all refused as
  // arguments.
  for (auto wh : {std::make_pair(0, 64), std::make_pair(64, 0), std::make_pair(-64, 64), std::make_pair(64, -1),
                  std::make_pair(16385, 1), std::make_pair(16384, 16384), std::make_pair(INT32_MAX, INT32_MAX)}) {
    auto v = glyph_;
    put32(v, 8, wh.first);
    put32(v, 12, wh.second);
    cases.push_back({"size out of range", v, ABM_ERR_ARGUMENT});
  }

  // Each load targets an 8 x 4 image beside a twin from the same seed. A refusal must keep the
  // size, the very same buffer pointer and every byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    aBitmap b = patterned(8, 4, 99);
    aBitmap before = patterned(8, 4, 99);
    uint8_t* buffer = b.pixels();
    EXPECT_EQ(loadExact(b, c.bytes), c.status);
    EXPECT_EQ(b.width(), 8);
    EXPECT_EQ(b.height(), 4);
    EXPECT_EQ(b.pixels(), buffer);
    EXPECT_EQ(memcmp(b.pixels(), before.pixels(), before.byteSize()), 0);
    b.release();
    before.release();
  }
}

// Offsets 20, 24 and 28 are loaded as reserved(1) to reserved(3) whatever they hold. The third has
// its top bit set, so it is compared after the unsigned cast.
TEST_F(DamagedImages, ReservedWordsAreCopiedAndNeverChecked) {
  auto v = glyph_;
  put32(v, 20, 11);
  put32(v, 24, -22);
  put32(v, 28, int32_t(0xDEADBEEF));
  aBitmap b;
  ASSERT_EQ(loadExact(b, v), ABM_OK);
  EXPECT_EQ(b.reserved(1), 11);
  EXPECT_EQ(b.reserved(2), -22);
  EXPECT_EQ(uint32_t(b.reserved(3)), 0xDEADBEEFu);
  // ... and written back as they are.
  auto again = encoded(b, 1);
  // Compression 1 is also the glyph's own, so the rest of the header matches too.
  EXPECT_EQ(memcmp(again.data(), v.data(), kAbmHeaderSize), 0);
  b.release();
}

// A load of the same size must write into the existing buffer. A 4 x 4 raw file then changes size
// and compression.
TEST(aBitmapLoad, SameSizeReusesTheBufferAndOtherSizesReallocate) {
  aBitmap a = patterned(64, 64, 1), small = patterned(4, 4, 2);
  auto fileA = encoded(a, 1), fileSmall = encoded(small, 0);
  aBitmap b(64, 64);
  uint8_t* buffer = b.pixels();
  ASSERT_EQ(loadExact(b, fileA), ABM_OK);
  EXPECT_EQ(b.pixels(), buffer);
  EXPECT_EQ(b.compression(), 1);
  EXPECT_EQ(memcmp(b.pixels(), a.pixels(), a.byteSize()), 0);
  ASSERT_EQ(loadExact(b, fileSmall), ABM_OK);
  EXPECT_EQ(b.width(), 4);
  EXPECT_EQ(b.height(), 4);
  EXPECT_EQ(b.compression(), 0);
  EXPECT_EQ(memcmp(b.pixels(), small.pixels(), small.byteSize()), 0);
  // Trailing bytes after the raw pixels are ignored.
  fileSmall.push_back(1);
  EXPECT_EQ(loadExact(b, fileSmall), ABM_OK);
  a.release();
  small.release();
  b.release();
}

// Both compressions go through a temp file and back with size, compression and every byte intact.
TEST(aBitmapFile, RoundTripsRawAndCompressedAndReportsFileErrors) {
  std::string path = ::testing::TempDir() + "abitmap_roundtrip.abm";
  aBitmap img = patterned(13, 7, 5);
  for (int compression : {0, 1}) {
    ASSERT_EQ(img.saveFile(path.c_str(), compression), ABM_OK);
    aBitmap back;
    ASSERT_EQ(back.loadFile(path.c_str()), ABM_OK);
    EXPECT_EQ(back.width(), 13);
    EXPECT_EQ(back.height(), 7);
    EXPECT_EQ(back.compression(), compression);
    EXPECT_EQ(memcmp(back.pixels(), img.pixels(), img.byteSize()), 0);
    back.release();
  }
  // A truncated file on disk is refused like a truncated resource.
  auto bytes = readFile(path);
  if (FILE* f = fopen(path.c_str(), "wb")) {
    // 20 bytes stop inside the header, so the load reports ABM_ERR_SHORT.
    fwrite(bytes.data(), 1, 20, f);
    fclose(f);
  }
  aBitmap back;
  EXPECT_EQ(back.loadFile(path.c_str()), ABM_ERR_SHORT);
  remove(path.c_str());
  // Once the file is removed, opening it fails. A directory that doesn't exist fails the save the
  // same way.
  EXPECT_EQ(back.loadFile(path.c_str()), ABM_ERR_FILE);
  EXPECT_EQ(img.saveFile((::testing::TempDir() + "no/such/dir/x.abm").c_str(), 1), ABM_ERR_FILE);
  uint8_t* out = nullptr;
  size_t size = 0;
  // Compression 2, and an image without pixels, are refused by encode.
  EXPECT_EQ(img.encode(2, &out, &size), ABM_ERR_ARGUMENT);
  EXPECT_EQ(aBitmap().encode(1, &out, &size), ABM_ERR_ARGUMENT);
  img.release();
}

TEST(aBitmapConstruct, SizedImagesAreZeroedAndBadSizesHaveNoPixels) {
  aBitmap b(3, 2);
  ASSERT_NE(b.pixels(), nullptr);
  for (size_t i = 0; i < b.byteSize(); ++i) EXPECT_EQ(b.pixels()[i], 0);
  b.release();
  EXPECT_EQ(b.pixels(), nullptr);
  b.release();  // twice is harmless
  // A zero, negative or over-kAbmMaxSide side gives no pixels and width 0.
  for (auto wh : {std::make_pair(0, 5), std::make_pair(-1, 5), std::make_pair(kAbmMaxSide + 1, 1)}) {
    aBitmap bad(wh.first, wh.second);
    EXPECT_EQ(bad.pixels(), nullptr);
    EXPECT_EQ(bad.width(), 0);
  }
}

// The literal definition: every (2r+1)^2 sample, outside ones white with zero alpha.
aBitmap naiveBlur(const aBitmap& src, int r) {
  aBitmap out(src.width(), src.height());
  // For r = 1 the area is 9. A lone opaque white pixel keeps colour 255, since outside samples are
  // white, but its alpha becomes 255 / 9 = 28.
  int area = (2 * r + 1) * (2 * r + 1);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int j = -r; j <= r; ++j)
          for (int i = -r; i <= r; ++i) {
            int sx = x + i, sy = y + j;
            bool in = sx >= 0 && sy >= 0 && sx < src.width() && sy < src.height();
            sum += in ? src.pixel(sx, sy)[c] : (c < 3 ? 255 : 0);
          }
        // Integer division truncates. boxBlur must match it exactly, since the result is compared
        // with memcmp.
        out.pixel(x, y)[c] = uint8_t(sum / area);
      }
  return out;
}

TEST(aBitmapBoxBlur, MatchesTheSquareAverageIncludingOutsideSamples) {
  aBitmap one(1, 1);
  memset(one.pixels(), 255, 4);
  ASSERT_EQ(one.boxBlur(1), ABM_OK);
  EXPECT_EQ(one.pixels()[0], 255);
  EXPECT_EQ(one.pixels()[3], 28);  // 255 / 9
  one.release();

  struct {
    int w, h, r;
  } cases[] = {{17, 11, 1}, {17, 11, 2}, {9, 30, 5}, {5, 5, 8}, {64, 64, 3}};
  for (const auto& c : cases) {
    aBitmap img = patterned(c.w, c.h, unsigned(c.w * 31 + c.r));
    aBitmap want = naiveBlur(img, c.r);
    ASSERT_EQ(img.boxBlur(c.r), ABM_OK);
    EXPECT_EQ(memcmp(img.pixels(), want.pixels(), want.byteSize()), 0) << c.w << "x" << c.h << " r" << c.r;
    img.release();
    want.release();
  }
  aBitmap img = patterned(4, 4, 3), copy = patterned(4, 4, 3);
  // Radius 0 or below is refused, and the pixels must stay as they were.
  EXPECT_EQ(img.boxBlur(0), ABM_ERR_ARGUMENT);
  EXPECT_EQ(img.boxBlur(-2), ABM_ERR_ARGUMENT);
  EXPECT_EQ(memcmp(img.pixels(), copy.pixels(), copy.byteSize()), 0);
  img.release();
  copy.release();
}

TEST(aBitmapScaleChannels, MultipliesTruncatesAndClamps) {
  aBitmap b(2, 1);
  // Every byte, alpha included, is multiplied, truncated and clamped: 200 x 2 = 400 clamps to 255,
  // then 255 x 0.5 = 127.5 truncates to 127, and 0 stays 0 even under INFINITY.
  const uint8_t px[8] = {100, 200, 0, 255, 1, 3, 127, 128};
  memcpy(b.pixels(), px, 8);
  ASSERT_EQ(b.scaleChannels(2.0f), ABM_OK);
  const uint8_t twice[8] = {200, 255, 0, 255, 2, 6, 254, 255};
  EXPECT_EQ(memcmp(b.pixels(), twice, 8), 0);
  ASSERT_EQ(b.scaleChannels(0.5f), ABM_OK);
  const uint8_t half[8] = {100, 127, 0, 127, 1, 3, 127, 127};
  EXPECT_EQ(memcmp(b.pixels(), half, 8), 0);
  ASSERT_EQ(b.scaleChannels(INFINITY), ABM_OK);
  const uint8_t sat[8] = {255, 255, 0, 255, 255, 255, 255, 255};
  EXPECT_EQ(memcmp(b.pixels(), sat, 8), 0);
  // Zero, negative and NaN factors are refused without touching the pixels.
  for (float bad : {0.0f, -1.0f, NAN}) EXPECT_EQ(b.scaleChannels(bad), ABM_ERR_ARGUMENT);
  EXPECT_EQ(memcmp(b.pixels(), sat, 8), 0);
  b.release();
}

TEST(aBitmapPad, GrowsTheCanvasAroundTheImage) {
  aBitmap b = patterned(64, 64, 4), orig = patterned(64, 64, 4);
  ASSERT_EQ(b.pad(32, 32, 32, 32, 0), ABM_OK);
  ASSERT_EQ(b.width(), 128);
  ASSERT_EQ(b.height(), 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      bool inside = x >= 32 && x < 96 && y >= 32 && y < 96;
      const uint8_t* want = inside ? orig.pixel(x - 32, y - 32) : nullptr;
      const uint8_t zero[4] = {0, 0, 0, 0};
      ASSERT_EQ(memcmp(b.pixel(x, y), want ? want : zero, 4), 0) << x << "," << y;
    }
  b.release();
  orig.release();

  aBitmap c = patterned(2, 1, 8);
  // The first and third amounts add to the width and the other two to the height: 1 + 2 + 2 = 5
  // and 0 + 1 + 1 = 2.
  ASSERT_EQ(c.pad(1, 0, 2, 1, 0x44332211u), ABM_OK);
  ASSERT_EQ(c.width(), 5);
  ASSERT_EQ(c.height(), 2);
  // The fill colour is laid out low byte first, so 0x44332211 gives bytes 11 22 33 44.
  const uint8_t fill[4] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(memcmp(c.pixel(0, 0), fill, 4), 0);
  EXPECT_EQ(memcmp(c.pixel(4, 1), fill, 4), 0);
  EXPECT_EQ(c.pad(-1, 0, 0, 0, 0), ABM_ERR_ARGUMENT);
  // A pad that pushes a side past kAbmMaxSide is refused, and the size stays as it was.
  EXPECT_EQ(c.pad(0, 0, kAbmMaxSide, 0, 0), ABM_ERR_ARGUMENT);
  EXPECT_EQ(c.width(), 5);
  c.release();
}

TEST(aBitmapTexture, SidesArePowersOfTwoFromFourTo2048) {
  // Sides round up to a power of two, at least 4 and at most 2048, so 5000 is capped at 2048.
  const int table[][2] = {{1, 4},     {4, 4},     {5, 8},      {8, 8},      {9, 16},    {40, 64},
                          {64, 64},   {65, 128},  {500, 512},  {513, 1024}, {1024, 1024}, {1025, 2048},
                          {2048, 2048}, {5000, 2048}};
  for (const auto& t : table) EXPECT_EQ(abmTextureSide(t[0]), t[1]) << t[0];
}

TEST(aBitmapTexture, ImageSitsInTheTopLeftCornerOfAZeroedTexture) {
  aBitmap strip = patterned(500, 40, 6);
  int tw = abmTextureSide(500), th = abmTextureSide(40);
  ASSERT_EQ(tw, 512);
  ASSERT_EQ(th, 64);
  // The 0xCC fill shows whether the texels outside the image are really written as zero.
  std::vector<uint8_t> tex(size_t(tw) * th * 4, 0xCC);
  abmTextureImage(strip, tex.data(), tw, th);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      const uint8_t* t = &tex[(size_t(y) * tw + x) * 4];
      if (x < 500 && y < 40)
        ASSERT_EQ(memcmp(t, strip.pixel(x, y), 4), 0) << x << "," << y;
      else
        ASSERT_EQ(t[0] | t[1] | t[2] | t[3], 0) << x << "," << y;
    }
  strip.release();
  // Too wide for the largest texture: cropped, never written past the buffer.
  aBitmap wide = patterned(2100, 2, 1);
  // Four rows of 2048 texels. Of the 2100-wide image, only the first 2048 texels of row 0 are
  // compared.
  std::vector<uint8_t> big(size_t(2048) * 4 * 4);
  abmTextureImage(wide, big.data(), 2048, 4);
  EXPECT_EQ(memcmp(&big[0], wide.pixel(0, 0), 2048 * 4), 0);
  wide.release();
}

TEST(aBitmapDib, RowsAreBottomUpWithByteZeroInTheLowByte) {
  aBitmap b(2, 2);
  const uint8_t px[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  memcpy(b.pixels(), px, 16);
  uint32_t out[4];
  abmDibPixels(b, out);
  // Bytes 0, 1 and 2 become the low, middle and high bytes of each word, and the top byte is zero:
  // pixel (0, 1) holds 9, 10, 11, 12 and gives 0x0B0A09.
  EXPECT_EQ(out[0], 0x0B0A09u);  // bottom row first: pixel (0, 1)
  EXPECT_EQ(out[1], 0x0F0E0Du);
  EXPECT_EQ(out[2], 0x030201u);
  EXPECT_EQ(out[3], 0x070605u);
  b.release();
}

TEST(aBitmapMip, LevelsAndHalvingOfTheAlphaPlane) {
  // One level per halving of the larger side, plus the full size: 64 gives 64, 32, 16, 8, 4, 2, 1,
  // which is 7 levels, and 512 gives 10.
  EXPECT_EQ(abmMipLevels(64, 64), 7);
  EXPECT_EQ(abmMipLevels(512, 64), 10);
  EXPECT_EQ(abmMipLevels(4, 4), 3);
  EXPECT_EQ(abmMipLevels(1, 1), 1);
  aBitmap b(4, 2);
  const uint8_t alpha[8] = {0, 255, 10, 20, 255, 255, 30, 41};
  for (int i = 0; i < 8; ++i) b.pixels()[i * 4 + 3] = alpha[i];
  uint8_t plane[8];
  abmAlphaPlane(b, plane);
  EXPECT_EQ(memcmp(plane, alpha, 8), 0);
  uint8_t half[2], quarter[1], last[1];
  // Each output averages a 2 x 2 block with truncation. A side of 1 is not halved, so 2 x 1
  // averages a pair and 1 x 1 copies its one value.
  abmMipDown(plane, 4, 2, half);
  EXPECT_EQ(half[0], 191);  // (0 + 255 + 255 + 255) / 4 = 191.25
  EXPECT_EQ(half[1], 25);   // (10 + 20 + 30 + 41) / 4 = 25.25
  abmMipDown(half, 2, 1, quarter);
  EXPECT_EQ(quarter[0], 108);  // (191 + 25) / 2
  abmMipDown(quarter, 1, 1, last);
  EXPECT_EQ(last[0], 108);
  b.release();
}

}  // namespace
