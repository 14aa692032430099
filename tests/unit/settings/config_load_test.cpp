// Loading, validating and saving the records against an in-memory registry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "settings/config.h"
#include "settings/memory_store.h"

namespace {

// Copies n bytes from p, so records and stored values can be compared as byte vectors.
std::vector<uint8_t> bytes_of(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

// A stored Config that differs from the defaults in many places but is valid.
ConfigRecord user_config() {
  // Every change stays inside the validation limits tested below, so loading this record must keep
  // it unchanged.
  ConfigRecord c = kDefaultConfig;
  c.speed = 33.4f;
  c.columns = 200;
  c.rows = 70;
  c.halo = 5;
  std::strcpy(c.text_line3, "WAKE UP");
  c.crash_superman = 1;
  c.color_variance = 0.25f;
  return c;
}

LocalConfigRecord user_local_config() {
  // The local counterpart: valid values that differ from the defaults.
  LocalConfigRecord l = kDefaultLocalConfig;
  l.show_fps = 1;
  l.volume = 40;
  l.texture_filter = 1;
  l.screen_width = 1920;
  l.screen_height = 1080;
  l.send_statistics = 1;
  return l;
}

class ConfigLoad : public ::testing::Test {
 protected:
  // load_config and save_config work on the global Config and LocalConfig, so each case puts the
  // defaults back for the tests that follow.
  void TearDown() override {
    fillDefaultConfig(Config);
    fillDefaultLocalConfig(LocalConfig);
  }
  // A null name looks up the key's unnamed value; preset_value reads the value named
  // kDefaultPresetName under the same key.
  const MemoryStore::Value* main_value() const { return store.find(kMainKey, nullptr); }
  const MemoryStore::Value* global_value() const { return store.find(kGlobalKey, nullptr); }
  const MemoryStore::Value* preset_value() const { return store.find(kMainKey, kDefaultPresetName); }

  MemoryStore store;
};

TEST_F(ConfigLoad, FirstRunWritesAllThreeValuesWithTheDefaults) {
  // On an empty store, load returns 0 and writes the main record, the preset and the local record,
  // all holding the defaults, and the global Config ends up equal to them.
  EXPECT_EQ(0, load_config(store));
  const auto defaults = bytes_of(&kDefaultConfig, kConfigSize);
  ASSERT_NE(nullptr, main_value());
  ASSERT_NE(nullptr, preset_value());
  ASSERT_NE(nullptr, global_value());
  EXPECT_EQ(defaults, main_value()->data);
  EXPECT_EQ(defaults, preset_value()->data);
  EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize), global_value()->data);
  EXPECT_EQ(defaults, bytes_of(&Config, kConfigSize));
}

TEST_F(ConfigLoad, StoredRecordsAreTakenAsTheyAre) {
  ConfigRecord c = user_config();
  LocalConfigRecord l = user_local_config();
  store.put(kMainKey, nullptr, &c, kConfigSize);
  store.put(kGlobalKey, nullptr, &l, kLocalConfigSize);
  load_config(store);
  EXPECT_EQ(bytes_of(&c, kConfigSize), bytes_of(&Config, kConfigSize));
  EXPECT_EQ(bytes_of(&l, kLocalConfigSize), bytes_of(&LocalConfig, kLocalConfigSize));
  // writes counts only writes made by the code under test, not the put calls above. 0 shows that a
  // valid stored record is not rewritten.
  EXPECT_EQ(0, main_value()->writes);
  EXPECT_EQ(0, global_value()->writes);
}

// An older, shorter layout overrides only its leading fields and is left as it is stored.
TEST_F(ConfigLoad, ShortRecordKeepsTrailingDefaultsAndIsNotWrittenBack) {
  ConfigRecord c = user_config();
  c.crash_superman = 1;        // byte 715: beyond the stored 600 bytes, so not taken
  c.dejavu_bars = 7;           // bytes 602..605: beyond too
  // Only the first 600 bytes are stored, as an older, shorter layout would be.
  store.put(kMainKey, nullptr, &c, 600);
  load_config(store);
  const auto got = bytes_of(&Config, kConfigSize);
  const auto stored = bytes_of(&c, kConfigSize);
  const auto defaults = bytes_of(&kDefaultConfig, kConfigSize);
  // The first 600 bytes come from the stored value and the rest from the defaults, so both changes
  // placed past byte 600 are dropped.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 600, stored.begin()));
  EXPECT_TRUE(std::equal(got.begin() + 600, got.end(), defaults.begin() + 600));
  EXPECT_EQ(0, main_value()->writes);
  // The stored value keeps its 600 bytes; loading does not extend it.
  EXPECT_EQ(600u, main_value()->data.size());
}

TEST_F(ConfigLoad, EmptyValueMeansAllDefaults) {
  // A zero-length value acts as a short record with no fields, so every field keeps its default
  // and nothing is written.
  store.put(kMainKey, nullptr, "", 0);
  load_config(store);
  EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), bytes_of(&Config, kConfigSize));
  EXPECT_EQ(0, main_value()->writes);
}

// One validation case: damage breaks the stored records, and the two flags say which record
// loading must reset to the defaults.
struct ValidationCase {
  const char* name;
  std::function<void(ConfigRecord&, LocalConfigRecord&)> damage;
  bool config_reset;
  bool local_reset;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The table pins each limit from both sides. rows needs at least 6 and columns at least 8. speed
// must be finite and positive, so zero, negative zero, NaN, infinity and negatives are reset.
// texture_filter accepts 0 to 3, volume up to 256, screen sizes up to 65535 and screen_bits up to
// 64. A negative volume and an all-ones screen_width are kept.
const ValidationCase kValidation[] = {
    {"rows 5", [](ConfigRecord& c, LocalConfigRecord&) { c.rows = 5; }, true, false},
    {"rows 6", [](ConfigRecord& c, LocalConfigRecord&) { c.rows = 6; }, false, false},
    {"rows negative", [](ConfigRecord& c, LocalConfigRecord&) { c.rows = -40; }, true, false},
    {"columns 7", [](ConfigRecord& c, LocalConfigRecord&) { c.columns = 7; }, true, false},
    {"columns 8", [](ConfigRecord& c, LocalConfigRecord&) { c.columns = 8; }, false, false},
    {"speed 0", [](ConfigRecord& c, LocalConfigRecord&) { c.speed = 0.0f; }, true, false},
    {"speed -0", [](ConfigRecord& c, LocalConfigRecord&) { c.speed = -0.0f; }, true, false},
    {"speed NaN", [](ConfigRecord& c, LocalConfigRecord&) { c.speed = kNaN; }, true, false},
    {"speed inf", [](ConfigRecord& c, LocalConfigRecord&) { c.speed = kInf; }, true, false},
    {"speed negative", [](ConfigRecord& c, LocalConfigRecord&) { c.speed = -20.0f; }, true, false},
    {"speed tiny", [](ConfigRecord& c, LocalConfigRecord&) { c.speed = 0.01f; }, false, false},
    {"texture_filter 4", [](ConfigRecord&, LocalConfigRecord& l) { l.texture_filter = 4; }, false, true},
    {"texture_filter 3", [](ConfigRecord&, LocalConfigRecord& l) { l.texture_filter = 3; }, false, false},
    {"texture_filter -1", [](ConfigRecord&, LocalConfigRecord& l) { l.texture_filter = -1; }, false, true},
    {"volume 257", [](ConfigRecord&, LocalConfigRecord& l) { l.volume = 257; }, false, true},
    {"volume 256", [](ConfigRecord&, LocalConfigRecord& l) { l.volume = 256; }, false, false},
    {"volume negative", [](ConfigRecord&, LocalConfigRecord& l) { l.volume = -5; }, false, false},
    {"screen_width 65536", [](ConfigRecord&, LocalConfigRecord& l) { l.screen_width = 65536; }, false, true},
    {"screen_width 65535", [](ConfigRecord&, LocalConfigRecord& l) { l.screen_width = 65535; }, false, false},
    {"screen_width 'negative'", [](ConfigRecord&, LocalConfigRecord& l) { l.screen_width = 0xFFFFFFFFu; }, false, false},
    {"screen_height 65536", [](ConfigRecord&, LocalConfigRecord& l) { l.screen_height = 65536; }, false, true},
    {"screen_height 65535", [](ConfigRecord&, LocalConfigRecord& l) { l.screen_height = 65535; }, false, false},
    {"screen_bits 65", [](ConfigRecord&, LocalConfigRecord& l) { l.screen_bits = 65; }, false, true},
    {"screen_bits 64", [](ConfigRecord&, LocalConfigRecord& l) { l.screen_bits = 64; }, false, false},
    {"both damaged", [](ConfigRecord& c, LocalConfigRecord& l) { c.columns = 0; l.volume = 999; }, true, true},
};

// A damaged record is replaced by the defaults and written back; the other record and the
// fields no rule covers are left alone.
TEST_F(ConfigLoad, ValidationResetsOnlyTheDamagedRecord) {
  for (const ValidationCase& tc : kValidation) {
    SCOPED_TRACE(tc.name);
    // A fresh store per case, so write counts start at zero and no case sees another case's
    // values.
    MemoryStore s;
    ConfigRecord c = user_config();
    LocalConfigRecord l = user_local_config();
    tc.damage(c, l);
    s.put(kMainKey, nullptr, &c, kConfigSize);
    s.put(kGlobalKey, nullptr, &l, kLocalConfigSize);
    load_config(s);

    // The expected record is the defaults when it is reset, otherwise the damaged record exactly
    // as stored.
    const ConfigRecord& want_c = tc.config_reset ? kDefaultConfig : c;
    const LocalConfigRecord& want_l = tc.local_reset ? kDefaultLocalConfig : l;
    EXPECT_EQ(bytes_of(&want_c, kConfigSize), bytes_of(&Config, kConfigSize));
    EXPECT_EQ(bytes_of(&want_l, kLocalConfigSize), bytes_of(&LocalConfig, kLocalConfigSize));
    EXPECT_EQ(bytes_of(&want_c, kConfigSize), s.find(kMainKey, nullptr)->data);
    EXPECT_EQ(bytes_of(&want_l, kLocalConfigSize), s.find(kGlobalKey, nullptr)->data);
    // A reset record is written back exactly once; an intact record is not written.
    EXPECT_EQ(tc.config_reset ? 1 : 0, s.find(kMainKey, nullptr)->writes);
    EXPECT_EQ(tc.local_reset ? 1 : 0, s.find(kGlobalKey, nullptr)->writes);
  }
}

// Values the program cannot use whole (longer than the record, or not binary at all) are
// refused: nothing of them reaches the record, which starts over from the defaults.
TEST_F(ConfigLoad, UnusableValuesAreRefusedAndReplaced) {
  struct Case {
    const char* name;
    // config_size and local_size are the stored lengths; type is the kind of value stored.
    uint32_t config_size, local_size, type;
  } cases[] = {
      {"one byte too long", kConfigSize + 1, kLocalConfigSize + 1, MemoryStore::kBinary},
      {"far too long", 65536, 65536, MemoryStore::kBinary},
      {"text instead of binary", 20, 20, MemoryStore::kString},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    MemoryStore s;
    // Filled with 0x41 bytes, so any of it reaching a record would show in the comparison.
    std::vector<uint8_t> big_c(tc.config_size, 0x41), big_l(tc.local_size, 0x41);
    s.put(kMainKey, nullptr, big_c.data(), tc.config_size, tc.type);
    s.put(kGlobalKey, nullptr, big_l.data(), tc.local_size, tc.type);
    Config.rows = 1234;  // must not survive either
    load_config(s);
    EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), bytes_of(&Config, kConfigSize));
    EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize),
              bytes_of(&LocalConfig, kLocalConfigSize));
    // Both refused values are overwritten with the default records.
    EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), s.find(kMainKey, nullptr)->data);
    EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize), s.find(kGlobalKey, nullptr)->data);
  }
}

TEST_F(ConfigLoad, KeyThatCannotBeOpenedKeepsDefaultsWithoutWriting) {
  LocalConfigRecord l = user_local_config();
  store.put(kGlobalKey, nullptr, &l, kLocalConfigSize);
  // The main key cannot be opened, while the global key holds a valid local record.
  store.refuseKey(kMainKey);
  load_config(store);
  EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), bytes_of(&Config, kConfigSize));
  // Nothing is written under the refused key, neither the main value nor the preset, and the local
  // record still loads.
  EXPECT_EQ(nullptr, main_value());
  EXPECT_EQ(nullptr, preset_value());
  EXPECT_EQ(bytes_of(&l, kLocalConfigSize), bytes_of(&LocalConfig, kLocalConfigSize));
}

// A stale "Default preset" (older defaults, or edited by hand) is replaced on every start.
TEST_F(ConfigLoad, DefaultPresetIsRewrittenEveryStart) {
  ConfigRecord stale = user_config();
  // A stale record under the preset name, beside a user record in the main value.
  store.put(kMainKey, kDefaultPresetName, &stale, kConfigSize);
  ConfigRecord c = user_config();
  store.put(kMainKey, nullptr, &c, kConfigSize);
  load_config(store);
  EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), preset_value()->data);
  load_config(store);
  // Each load writes the preset once, even when it already holds the defaults, so two loads make
  // two writes.
  EXPECT_EQ(2, preset_value()->writes);
  // Rewriting the preset leaves the loaded user record alone.
  EXPECT_EQ(bytes_of(&c, kConfigSize), bytes_of(&Config, kConfigSize));
}

// A stored text line without its NUL must not lead string readers past the field; the
// terminator is forced in memory only, the stored value stays as it was.
TEST_F(ConfigLoad, TextLinesAreAlwaysTerminated) {
  ConfigRecord c = user_config();
  // Each line is filled to its full size with no NUL.
  std::memset(c.text_line1, 'A', sizeof c.text_line1);
  std::memset(c.text_line2, 'B', sizeof c.text_line2);
  std::memset(c.text_line3, 'C', sizeof c.text_line3);
  store.put(kMainKey, nullptr, &c, kConfigSize);
  load_config(store);
  // 127 characters remain, so the last byte of each field has become the terminator.
  EXPECT_EQ(127u, std::strlen(Config.text_line1));
  EXPECT_EQ(127u, std::strlen(Config.text_line2));
  EXPECT_EQ(127u, std::strlen(Config.text_line3));
  // The terminator is forced in memory only; the stored value is not rewritten.
  EXPECT_EQ(0, main_value()->writes);
}

TEST_F(ConfigLoad, SaveWritesBothRecordsEachOnItsOwn) {
  Config.rows = 77;
  LocalConfig.show_fps = 1;
  // Writes the current globals, including the changed rows and show_fps, each under its own key.
  save_config(store);
  EXPECT_EQ(bytes_of(&Config, kConfigSize), main_value()->data);
  EXPECT_EQ(bytes_of(&LocalConfig, kLocalConfigSize), global_value()->data);

  MemoryStore half;
  // With the main key refused, the save still writes the local record.
  half.refuseKey(kMainKey);
  save_config(half);
  EXPECT_EQ(nullptr, half.find(kMainKey, nullptr));
  ASSERT_NE(nullptr, half.find(kGlobalKey, nullptr));
  EXPECT_EQ(bytes_of(&LocalConfig, kLocalConfigSize), half.find(kGlobalKey, nullptr)->data);
}

// Preset activation leans on this: a short value fills its length only, and a value that
// cannot be read whole leaves the buffer exactly as it was.
TEST(ReadBinaryValue, FillsOnlyWhatWasReadAndReportsFailures) {
  MemoryStore s;
  const uint8_t shortv[3] = {1, 2, 3};
  // A 40-byte value, larger than the 8-byte buffer used below.
  std::vector<uint8_t> longv(40, 9);
  s.put(kMainKey, "short", shortv, 3);
  s.put(kMainKey, "long", longv.data(), 40);
  // Stored as a string value of 4 bytes, counting the NUL.
  s.put(kMainKey, "text", "abc", 4, MemoryStore::kString);
  MemoryStore refusing;
  refusing.refuseKey(kMainKey);

  // Each case names the store, the value to read, the expected return and the buffer contents
  // afterwards.
  struct Case {
    const char* name;
    MemoryStore* store;
    const char* value;
    int result;
    std::vector<uint8_t> buffer;
  } cases[] = {
      {"short", &s, "short", 0, {1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"name case ignored", &s, "SHORT", 0, {1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"larger than offered", &s, "long", 40, std::vector<uint8_t>(8, 0xEE)},
      {"missing value", &s, "nothing", -1, std::vector<uint8_t>(8, 0xEE)},
      {"not binary", &s, "text", -1, std::vector<uint8_t>(8, 0xEE)},
      {"key cannot be opened", &refusing, "short", -1, std::vector<uint8_t>(8, 0xEE)},
  };
  // The buffer starts as eight 0xEE bytes each time. A short value returns 0 and overwrites only
  // its 3 bytes. A value larger than the buffer returns its size, 40, and leaves the buffer
  // untouched. A missing, non-binary or unopenable value returns -1.
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<uint8_t> buf(8, 0xEE);
    // Arguments are the store, the value name, the key, the buffer and the buffer size.
    EXPECT_EQ(tc.result, read_binary_value(*tc.store, tc.value, kMainKey, buf.data(), 8));
    EXPECT_EQ(tc.buffer, buf);
  }
}

}  // namespace
