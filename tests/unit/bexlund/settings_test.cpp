// The settings library over in-memory stores: reading each stored kind into each value
// type, damaged values, store priority and passes, and the write chain down to text.
#include "bexlund/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/unit/bexlund/memory_store.h"

using namespace Bexlund;
using namespace Bexlund::Settings;

// Accepted hex prefixes are 0x, 0X, #, $, &H, &h, &#x and 0h; surrounding spaces are allowed; "%A"
// reads as 10.
TEST(BexlundParse, IntegerTextWithAndWithoutBasePrefix) {
  struct Case {
    const char16_t* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {u"42", true, 42},          {u"0x1F", true, 31},       {u"#10", true, 16},
      {u"$ff", true, 255},        {u"%A", true, 10},         {u"&Hff", true, 255},
      {u"&hff", true, 255},       {u"&#x10", true, 16},      {u"0h20", true, 32},
      {u"0X20", true, 32},        {u" 7 ", true, 7},         {u"4294967295", true, 4294967295u},
      {u"0xFFFFFFFF", true, 0xFFFFFFFFu},
      {u"4294967296", false, 0},  // does not fit
      {u"-5", false, 0},          // a count is never negative
      {u"", false, 0},            {u"0x", false, 0},         {u"12abc", false, 0},
      {u"abc", false, 0},         {u"123456789012", false, 0},  // longer than 11 characters
      {u"1\x0663", false, 0},     // a digit outside ASCII
  };
  // The sentinel 12345 shows that a failed parse leaves the output untouched.
  for (const Case& c : cases) {
    uint32_t v = 12345;
    // Each char16_t is narrowed to a char for the failure message, so only ASCII prints as
    // written.
    EXPECT_EQ(parse_uint(c.text, &v), c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (c.ok) EXPECT_EQ(v, c.value);
    else EXPECT_EQ(v, 12345u);
  }
}

TEST(BexlundParse, FloatingPointText) {
  double v = 0;
  EXPECT_TRUE(parse_double(u"90.5", &v));
  EXPECT_EQ(v, 90.5);
  EXPECT_TRUE(parse_double(u"1e-3", &v));
  EXPECT_EQ(v, 1e-3);
  // Trailing characters, empty text and the long digit string are all rejected, and v keeps 7 each
  // time.
  for (const char16_t* bad : {u"", u"abc", u"1.5x", u"0.12345678901234567890123456789012"}) {
    v = 7;
    EXPECT_FALSE(parse_double(bad, &v));
    EXPECT_EQ(v, 7);
  }
}

class BexlundStore : public ::testing::Test {
 protected:
  SettingsGroup group;
  MemoryBexStore store{group};

  // Stores the first size bytes of v, on a little-endian machine the low ones: putInt(name, 3, 4)
  // stores {3,0,0,0}.
  void putInt(const char16_t* name, uint64_t v, size_t size) { store.put(name, KindInteger, &v, size); }
};

TEST_F(BexlundStore, ValuesSurviveASaveAndLoad) {
  // Values with long or inexact decimal forms; each must come back bit-exact from its text.
  const double doubles[] = {0.1 + 0.2, 0.1, 1.0 / 3.0, 90.5, 1e-300, 123456789.123456789, 0};
  for (double d : doubles) {
    Setting<uint32_t> u(group, u"u", 4000000000u);
    Setting<double> f(group, u"f", d);
    Setting<std::string> s(group, u"s", "GeForce \xE9 1");
    ASSERT_TRUE(group.save_all());
    // u32 goes in as an integer, f64 as text.
    EXPECT_EQ(store.get(u"u")->kind, KindInteger);
    EXPECT_EQ(store.get(u"f")->kind, KindText);
    u.value = 0;
    f.value = -1;
    s.value.clear();
    ASSERT_TRUE(group.load_all());
    EXPECT_EQ(u.value, 4000000000u);
    EXPECT_EQ(f.value, d);
    EXPECT_EQ(s.value, "GeForce \xE9 1");
  }
}

// Worked rows: {7,0,0,0,1,0,0,0} is 2^32 + 7 and does not fit; "longer binary" uses only its first
// four bytes, giving 2; ten nines exceed 4294967295.
TEST_F(BexlundStore, UnsignedFromEveryStoredKind) {
  struct Case {
    const char* what;
    int kind;
    std::vector<unsigned char> bytes;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"dword", KindInteger, {42, 0, 0, 0}, true, 42},
      {"qword that fits", KindInteger, {7, 0, 0, 0, 0, 0, 0, 0}, true, 7},
      {"qword too large", KindInteger, {7, 0, 0, 0, 1, 0, 0, 0}, false, 0},
      {"short integer", KindInteger, {7, 0}, false, 0},
      {"empty integer", KindInteger, {}, false, 0},
      {"binary of 4", KindBytes, {1, 1, 0, 0}, true, 257},
      {"longer binary", KindBytes, {2, 0, 0, 0, 9, 9}, true, 2},
      {"short binary", KindBytes, {1, 1}, false, 0},
      {"hex text", KindText, {'0', 0, 'x', 0, '1', 0, 'F', 0, 0, 0}, true, 31},
      {"text without NUL", KindText, {'4', 0, '2', 0}, true, 42},
      {"odd-sized text", KindText, {'4', 0, '2', 0, '9'}, true, 42},
      {"negative text", KindText, {'-', 0, '1', 0, 0, 0}, false, 0},
      {"huge text", KindText, {'9', 0, '9', 0, '9', 0, '9', 0, '9', 0, '9', 0, '9', 0, '9', 0, '9', 0, '9', 0, 0, 0}, false, 0},
      {"words", KindText, {'o', 0, 'n', 0, 0, 0}, false, 0},
      {"empty text", KindText, {}, false, 0},
  };
  for (const Case& c : cases) {
    Setting<uint32_t> u(group, u"u", 99);
    store.values.clear();
    // Clearing first leaves only this case's value for the load to find.
    store.values[MemoryBexStore::key(nullptr, u"u")] = {c.kind, c.bytes};
    EXPECT_EQ(group.load_all(), c.ok) << c.what;
    EXPECT_EQ(u.value, c.ok ? c.value : 99u) << c.what;
  }
}

// A qword stored as the bit pattern of 2.5 loads as 2.5, and so do eight raw bytes; a dword, seven
// bytes or non-numeric text all fail and keep the value.
TEST_F(BexlundStore, DoubleFromEveryStoredKind) {
  Setting<double> f(group, u"f", 5);
  double d = 2.5;
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  putInt(u"f", bits, 8);  // a qword loads as the bit pattern
  EXPECT_TRUE(group.load_all());
  EXPECT_EQ(f.value, 2.5);

  f.value = 5;
  putInt(u"f", 3, 4);  // a dword does not fit a double
  EXPECT_FALSE(group.load_all());
  EXPECT_EQ(f.value, 5);

  store.put(u"f", KindBytes, &d, 8);
  EXPECT_TRUE(group.load_all());
  EXPECT_EQ(f.value, 2.5);

  f.value = 5;
  store.put(u"f", KindBytes, &d, 7);
  EXPECT_FALSE(group.load_all());
  store.putText(u"f", u"nonsense");
  EXPECT_FALSE(group.load_all());
  EXPECT_EQ(f.value, 5);
}

// Integers and raw bytes are refused even when the bytes spell "abc" with its NUL; only text
// loads.
TEST_F(BexlundStore, StringsComeOnlyFromText) {
  Setting<std::string> s(group, u"s", "initial");
  putInt(u"s", 42, 4);
  EXPECT_FALSE(group.load_all());
  store.put(u"s", KindBytes, "abc", 4);
  EXPECT_FALSE(group.load_all());
  EXPECT_EQ(s.value, "initial");
  store.putText(u"s", u"Mesa DRI");
  EXPECT_TRUE(group.load_all());
  EXPECT_EQ(s.value, "Mesa DRI");
}

// The setting writes into the caller's 6-byte buffer, terminating it at construction; longer text
// is cut to 5 characters plus NUL, an integer is converted to its digits, and 2 raw bytes fail.
TEST_F(BexlundStore, CallersBufferStaysTerminatedWithinItsCapacity) {
  char buf[6];
  std::memset(buf, 'z', sizeof buf);
  Setting<TextBuffer> b(group, u"b", buf, sizeof buf);
  EXPECT_EQ(buf[5], 0);

  store.putText(u"b", u"much longer than six");
  EXPECT_TRUE(group.load_all());
  EXPECT_STREQ(buf, "much ");

  putInt(u"b", 1234, 4);
  EXPECT_TRUE(group.load_all());
  EXPECT_STREQ(buf, "1234");

  store.put(u"b", KindBytes, "abcdefgh", 8);  // a raw read fills the buffer, the end is NUL
  EXPECT_TRUE(group.load_all());
  EXPECT_STREQ(buf, "abcde");

  store.put(u"b", KindBytes, "ab", 2);
  EXPECT_FALSE(group.load_all());
}

// The store that cannot open is tried once and never closed; the second is opened and closed once
// for the whole pass, and current() is null once the pass ends.
TEST(BexlundPasses, FirstStoreThatOpensWinsAndIsOpenedOncePerPass) {
  SettingsGroup group;
  MemoryBexStore first(group), second(group);
  first.canOpen = false;
  // These settings have no initial value given.
  Setting<uint32_t> a(group, u"a"), b(group, u"b");
  uint32_t one = 1, two = 2;
  second.put(u"a", KindInteger, &one, 4);
  second.put(u"b", KindInteger, &two, 4);
  EXPECT_TRUE(group.load_all());
  EXPECT_EQ(a.value, 1u);
  EXPECT_EQ(b.value, 2u);
  EXPECT_EQ(first.opens, 1);
  EXPECT_EQ(second.opens, 1);
  EXPECT_EQ(second.closes, 1);
  EXPECT_EQ(first.closes, 0);  // never opened, so never closed
  EXPECT_EQ(group.current(), nullptr);

  // Once the first store opens again, saving goes there and nowhere else.
  first.canOpen = true;
  a.value = 10;
  EXPECT_TRUE(group.save_all());
  EXPECT_NE(first.get(u"a"), nullptr);
  // The second store still holds the earlier 1, so the save went to the first store only.
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(second.get(u"a")->bytes.data()), 1u);
  EXPECT_EQ(first.opens, 2);
}

// One missing value makes load_all return false, but the pass goes on loading the others.
TEST(BexlundPasses, MissingValueKeepsItsInitialValueAndTheRestStillLoads) {
  SettingsGroup group;
  MemoryBexStore store(group);
  Setting<uint32_t> missing(group, u"missing", 77), present(group, u"present");
  uint32_t v = 5;
  store.put(u"present", KindInteger, &v, 4);
  EXPECT_FALSE(group.load_all());
  EXPECT_EQ(missing.value, 77u);
  EXPECT_EQ(present.value, 5u);
}

// gone is destroyed before the save and never written; a.save runs its own pass of one open and
// one close, and a second erase fails because the value is already gone.
TEST(BexlundPasses, SingleSettingRunsItsOwnPassAndDestroyedSettingsLeaveTheGroup) {
  SettingsGroup group;
  MemoryBexStore store(group);
  Setting<uint32_t> a(group, u"a", 3);
  {
    Setting<uint32_t> gone(group, u"gone", 9);
  }
  EXPECT_TRUE(a.save());
  EXPECT_EQ(store.opens, 1);
  EXPECT_EQ(store.closes, 1);
  EXPECT_TRUE(group.save_all());
  EXPECT_EQ(store.get(u"gone"), nullptr);
  a.value = 0;
  EXPECT_TRUE(a.load());
  EXPECT_EQ(a.value, 3u);
  EXPECT_TRUE(a.erase());
  EXPECT_EQ(store.get(u"a"), nullptr);
  EXPECT_FALSE(a.erase());
}

// The same name at the top and under Sub is two keys, and erase_all removes both.
TEST(BexlundPasses, SubkeysKeepValuesApart) {
  SettingsGroup group;
  MemoryBexStore store(group);
  Setting<uint32_t> top(group, u"v", 1), below(group, u"v", 2, u"Sub");
  EXPECT_TRUE(group.save_all());
  top.value = below.value = 0;
  EXPECT_TRUE(group.load_all());
  EXPECT_EQ(top.value, 1u);
  EXPECT_EQ(below.value, 2u);
  EXPECT_TRUE(group.erase_all());
  EXPECT_TRUE(store.values.empty());
}

// The text-only store gets decimal text for integers, the shortest round-trip text for floating
// point, "1" for true and two uppercase hex digits per byte, and the values load back from that
// text.
TEST(BexlundChain, TextOnlyStoreGetsEveryValueAsText) {
  SettingsGroup group;
  MemoryBexStore store(group, /*textOnly=*/true);
  Setting<uint32_t> u(group, u"u", 4294967295u);
  Setting<double> f(group, u"f", 0.1);
  ASSERT_TRUE(group.save_all());
  EXPECT_EQ(store.text(u"u"), u"4294967295");
  EXPECT_EQ(store.text(u"f"), u"0.1");
  ASSERT_TRUE(store.open_write());
  EXPECT_TRUE(store.write_bool(nullptr, u"b", true));
  EXPECT_EQ(store.text(u"b"), u"1");
  EXPECT_TRUE(store.write_long(nullptr, u"l", -5));
  EXPECT_EQ(store.text(u"l"), u"-5");
  EXPECT_TRUE(store.write_int64(nullptr, u"q", INT64_MIN));
  EXPECT_EQ(store.text(u"q"), u"-9223372036854775808");
  EXPECT_TRUE(store.write_float(nullptr, u"g", 0.5f));
  EXPECT_EQ(store.text(u"g"), u"0.5");
  const unsigned char bytes[] = {0x0A, 0xFF, 0x00};
  EXPECT_TRUE(store.write_bytes(nullptr, u"x", bytes, 3));
  EXPECT_EQ(store.text(u"x"), u"0AFF00");
  u.value = f.value = 0;
  EXPECT_TRUE(group.load_all());
  EXPECT_EQ(u.value, 4294967295u);
  EXPECT_EQ(f.value, 0.1);
}

// Only write_bytes is overridden, so text arrives as UTF-16 with its NUL, e.g. "ab" as 6 bytes,
// and an unsigned 12 is turned into the text "12" before reaching it.
TEST(BexlundChain, ByteStoreKeepsTextAsItsCharactersWithTheirNul) {
  struct BytesOnly : Store {
    using Store::Store;
    std::vector<unsigned char> got;
    bool write_bytes(wstr, wstr, const void* d, uint32_t size) override {
      got.assign(static_cast<const unsigned char*>(d), static_cast<const unsigned char*>(d) + size);
      return true;
    }
    bool stores_bytes() const override { return true; }
  };
  SettingsGroup group;
  BytesOnly store(group);
  EXPECT_TRUE(store.write_text(nullptr, u"t", "ab"));
  EXPECT_EQ(store.got, (std::vector<unsigned char>{'a', 0, 'b', 0, 0, 0}));
  EXPECT_TRUE(store.write_uint(nullptr, u"u", 12));
  EXPECT_EQ(store.got, (std::vector<unsigned char>{'1', 0, '2', 0, 0, 0}));
}

// A Store with no back-end fails to open with ErrorNotImplemented, each default writer returns
// false, and a load or save pass fails with the value left alone.
TEST(BexlundChain, StoreWithoutBackEndFailsInsteadOfLooping) {
  SettingsGroup group;
  Store bare(group);
  EXPECT_FALSE(bare.open_read());
  EXPECT_EQ(bare.last_error(), ErrorNotImplemented);
  EXPECT_FALSE(bare.write_double(nullptr, u"d", 1.5));
  EXPECT_FALSE(bare.write_bytes(nullptr, u"b", "x", 1));
  EXPECT_FALSE(bare.write_bool(nullptr, u"b", true));
  Setting<uint32_t> u(group, u"u", 4);
  EXPECT_FALSE(group.load_all());
  EXPECT_FALSE(group.save_all());
  EXPECT_EQ(u.value, 4u);
}
