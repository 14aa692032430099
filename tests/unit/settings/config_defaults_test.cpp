// The default records are compared byte for byte with an image built independently from
// the documented layout (offset, type, value), so a moved field or a wrong default shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "settings/config.h"

namespace {

// The field types of the record image; each is written as it lies in memory, in host byte order.
enum class T { U8, I32, U32, F32, Text };
// One documented field: number holds the value for the numeric types, and text holds the
// characters for Text.
struct Field {
  int offset;
  T type;
  double number;
  const char* text;
};

// Writes one field into the image. Text copies only the characters, not the NUL; the terminator
// and the rest of the field come from the zero-filled image.
void put(std::vector<uint8_t>& img, const Field& f) {
  switch (f.type) {
    case T::U8: img[f.offset] = static_cast<uint8_t>(f.number); break;
    case T::I32: {
      int32_t v = static_cast<int32_t>(f.number);
      std::memcpy(&img[f.offset], &v, 4);
      break;
    }
    case T::U32: {
      uint32_t v = static_cast<uint32_t>(f.number);
      std::memcpy(&img[f.offset], &v, 4);
      break;
    }
    case T::F32: {
      float v = static_cast<float>(f.number);
      std::memcpy(&img[f.offset], &v, 4);
      break;
    }
    case T::Text: std::memcpy(&img[f.offset], f.text, std::strlen(f.text)); break;
  }
}

// Only non-zero defaults are listed; everything else, reserved bytes included, is 0.
const Field kConfigDefaults[] = {
    {0, T::F32, 20.0, nullptr},      {5, T::I32, 120, nullptr},      {9, T::I32, 42, nullptr},
    {21, T::F32, 1.0, nullptr},      {25, T::I32, 2, nullptr},       {29, T::I32, 90, nullptr},
    {33, T::I32, 8, nullptr},        {37, T::F32, 0.298, nullptr},   {41, T::F32, 0.6468, nullptr},
    {45, T::F32, 0.306, nullptr},    {49, T::I32, 10, nullptr},      {55, T::I32, 1, nullptr},
    {59, T::I32, 2, nullptr},        {63, T::I32, 1, nullptr},       {67, T::I32, 4, nullptr},
    {71, T::U32, 10, nullptr},       {75, T::I32, 3, nullptr},       {92, T::F32, 0.5, nullptr},
    {96, T::U8, 72, nullptr},        {98, T::U8, 1, nullptr},        {99, T::U8, 1, nullptr},
    {100, T::U8, 1, nullptr},        {101, T::U8, 1, nullptr},       {103, T::I32, 15, nullptr},
    {107, T::Text, 0, "THE KORVEX PELLORY"},                          {235, T::Text, 0, "SCREENSAVER "},
    {497, T::U8, 1, nullptr},        {498, T::U8, 1, nullptr},       {499, T::I32, 60, nullptr},
    {503, T::U8, 1, nullptr},        {504, T::I32, 4000, nullptr},   {577, T::U8, 1, nullptr},
    {578, T::U8, 1, nullptr},        {579, T::U8, 1, nullptr},       {580, T::U8, 1, nullptr},
    {582, T::I32, 8, nullptr},       {586, T::I32, 12000, nullptr},  {590, T::I32, 30, nullptr},
    {594, T::I32, 50, nullptr},      {598, T::I32, 70, nullptr},     {602, T::I32, 96, nullptr},
    {606, T::U8, 1, nullptr},        {607, T::F32, 0.7, nullptr},    {611, T::F32, 0.9, nullptr},
    {615, T::F32, 1.0, nullptr},     {619, T::U8, 1, nullptr},       {620, T::U8, 1, nullptr},
    {623, T::U8, 1, nullptr},        {624, T::U8, 1, nullptr},       {625, T::U8, 1, nullptr},
    {626, T::I32, 8, nullptr},       {630, T::I32, 40, nullptr},     {634, T::I32, 9200, nullptr},
    {638, T::U32, 32, nullptr},      {642, T::F32, 3.0, nullptr},    {646, T::U8, 1, nullptr},
    {651, T::U8, 1, nullptr},        {652, T::F32, 0.3, nullptr},    {659, T::U8, 1, nullptr},
    {660, T::U8, 1, nullptr},        {661, T::I32, 80, nullptr},     {665, T::I32, 24, nullptr},
    {669, T::U8, 1, nullptr},        {670, T::U8, 1, nullptr},       {671, T::I32, 60, nullptr},
    {675, T::I32, 1000, nullptr},    {680, T::U8, 1, nullptr},       {681, T::U8, 1, nullptr},
    {684, T::I32, 120, nullptr},     {688, T::I32, 24, nullptr},     {692, T::U8, 1, nullptr},
    {693, T::U8, 1, nullptr},        {694, T::U8, 1, nullptr},       {695, T::U8, 1, nullptr},
    {696, T::U8, 1, nullptr},        {700, T::U8, 1, nullptr},       {701, T::F32, 0.97, nullptr},
    {705, T::U8, 1, nullptr},        {706, T::U8, 1, nullptr},       {707, T::I32, 80, nullptr},
    {711, T::I32, 1500, nullptr},    {716, T::F32, 0.1, nullptr},
};

// The same scheme for the local record: only non-zero defaults are listed, at their byte offsets.
const Field kLocalDefaults[] = {
    {0, T::U8, 1, nullptr},          {3, T::I32, 128, nullptr},      {11, T::U32, 0x004E964C, nullptr},
    {75, T::I32, 3, nullptr},        {79, T::U8, 1, nullptr},        {88, T::U32, 32, nullptr},
    {92, T::U32, 60, nullptr},       {96, T::U8, 1, nullptr},        {100, T::U8, 1, nullptr},
    {101, T::U8, 1, nullptr},
};

// Builds the expected image: size zero bytes, then each listed field written at its offset. A
// later entry would overwrite an earlier one where the two overlap.
template <size_t N>
std::vector<uint8_t> image(size_t size, const Field (&fields)[N]) {
  std::vector<uint8_t> img(size, 0);
  for (const Field& f : fields) put(img, f);
  return img;
}

// Compares want.size() bytes of got one by one, so a failure names each differing byte offset; got
// must hold at least that many bytes.
void expect_same_bytes(const std::vector<uint8_t>& want, const void* got) {
  const uint8_t* g = static_cast<const uint8_t*>(got);
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(int(want[i]), int(g[i])) << "byte " << i;
}

TEST(ConfigDefaults, ConfigMatchesTheDocumentedImage) {
  std::vector<uint8_t> want = image(kConfigSize, kConfigDefaults);
  ConfigRecord c;
  // Pre-filling with 0xAB makes any byte the fill leaves untouched, reserved ones included, show
  // up as 0xAB instead of passing as 0.
  std::memset(&c, 0xAB, sizeof c);
  fillDefaultConfig(c);
  expect_same_bytes(want, &c);
  // The constant must match the same image, so the filled record and kDefaultConfig cannot drift
  // apart.
  expect_same_bytes(want, &kDefaultConfig);
}

TEST(ConfigDefaults, LocalConfigMatchesTheDocumentedImage) {
  std::vector<uint8_t> want = image(kLocalConfigSize, kLocalDefaults);
  LocalConfigRecord l;
  std::memset(&l, 0xAB, sizeof l);
  fillDefaultLocalConfig(l);
  expect_same_bytes(want, &l);
  expect_same_bytes(want, &kDefaultLocalConfig);
}

// Readers may run before any load (tests, the engine benchmark): the instances start out
// holding the defaults.
TEST(ConfigDefaults, InstancesStartWithTheDefaults) {
  // Compares the live instances with the constants. Any test in the same binary that changes them
  // has to restore them, as ConfigLoad's TearDown does.
  EXPECT_EQ(0, std::memcmp(&Config, &kDefaultConfig, kConfigSize));
  EXPECT_EQ(0, std::memcmp(&LocalConfig, &kDefaultLocalConfig, kLocalConfigSize));
}

}  // namespace

namespace {

// Fields sit at odd addresses; using them the ordinary ways (including the reference
// bindings inside std::max and the test macros) must be well-defined, which the sanitizer
// build checks.
TEST(ConfigFields, UnalignedFieldsBehaveLikeTheirValues) {
  // The expectations below show the defaults: speed 20.0, rows 42, columns 120, dejavu_length 4000
  // and splash_every 10.
  ConfigRecord c = kDefaultConfig;
  c.speed += 0.5f;
  c.rows++;
  ++c.columns;
  c.dejavu_length -= 1000;
  c.splash_every *= 3u;
  EXPECT_EQ(20.5f, c.speed);
  EXPECT_EQ(43, c.rows);
  EXPECT_EQ(121, c.columns);
  EXPECT_EQ(3000, c.dejavu_length);
  EXPECT_EQ(30u, c.splash_every);
  // Of 43 and 121, columns is the larger.
  EXPECT_EQ(121, std::max(c.rows, c.columns));
  // rows, now 43, is below 50, so the literal wins.
  EXPECT_EQ(50, std::max<int>(c.rows, 50));
  const int half = c.rows / 2;
  // Integer division: 43 / 2 is 21.
  EXPECT_EQ(21, half);
  EXPECT_TRUE(c.rows > 5 && c.speed != 0.0f);
  // 43 times 100000000 is 4300000000, beyond the 32-bit range, so the field is widened before the
  // multiply.
  int64_t wide = static_cast<int64_t>(c.rows) * 100000000;
  EXPECT_EQ(4300000000LL, wide);
  uint8_t bytes[4];
  // Reads the field's raw bytes at its offset, bypassing member access.
  std::memcpy(bytes, reinterpret_cast<const uint8_t*>(&c) + offsetof(ConfigRecord, rows), 4);
  EXPECT_EQ(43, bytes[0]);  // little-endian, in place
  EXPECT_EQ(0, bytes[1] | bytes[2] | bytes[3]);
}

}  // namespace
