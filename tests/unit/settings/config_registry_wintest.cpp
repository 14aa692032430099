// The settings records against the real registry (Wine's under test). Values are planted
// and read back with the plain registry calls, not through the program's own store.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings/config.h"

namespace {

// Snapshot of one registry value read straight from the registry; exists stays false when the key
// or value cannot be read, so a test can tell an absent value from an empty one.
struct RegValue {
  bool exists = false;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

// Reads a value under HKEY_CURRENT_USER in two calls: the first passes a null buffer and only asks
// for the size, and the second fills a buffer of that size. A null name reads the key's default
// value.
RegValue reg_get(const char* subkey, const char* name) {
  RegValue v;
  HKEY key;
  // A missing key returns the default RegValue (exists false, REG_NONE, no data) with no further
  // registry calls.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return v;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.data.resize(size);
    // exists is set only when the filling call succeeds; if the value grew between the two calls,
    // it stays false.
    if (RegQueryValueExA(key, name, nullptr, &v.type, v.data.data(), &size) == ERROR_SUCCESS)
      v.exists = true;
    // Trims the buffer to the byte count the second call reports, so data holds exactly the stored
    // bytes.
    v.data.resize(size);
  }
  // Only reached after a successful open, so the handle is valid here.
  RegCloseKey(key);
  return v;
}

// Writes a value and creates the key first if it is missing. A failed ASSERT_EQ returns from this
// helper only; the calling test records the failure and keeps running.
void reg_set(const char* subkey, const char* name, const void* data, DWORD size,
             DWORD type = REG_BINARY) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(key);
}

// Copies n raw bytes from p, padding included, so records can be compared byte for byte with
// EXPECT_EQ on vectors.
std::vector<uint8_t> bytes_of(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

class ConfigRegistry : public ::testing::Test {
 protected:
  // Deletes the whole main key before each test so every test starts as a first run; the result is
  // ignored because the key may not exist.
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey); }
  void TearDown() override {
    // Also restores the Config and LocalConfig globals, because load_config writes into them and
    // they outlive each test.
    RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
    fillDefaultConfig(Config);
    fillDefaultLocalConfig(LocalConfig);
  }

  // A local record that differs from the defaults in two fields, so a reset to defaults is
  // visible.
  static LocalConfigRecord user_local() {
    LocalConfigRecord l = kDefaultLocalConfig;
    l.show_fps = 1;
    l.volume = 50;
    return l;
  }
  // A config record that differs from the defaults in several fields, including a text line, so a
  // kept record and a reset one can be told apart.
  static ConfigRecord user_config() {
    ConfigRecord c = kDefaultConfig;
    c.speed = 12.5f;
    c.halo = 3;
    c.columns = 90;
    std::strcpy(c.text_line1, "HELLO");
    return c;
  }
};

// With no key, load_config returns 0 and writes three REG_BINARY values: the main key's default
// value and "Default preset" both hold the default config bytes, and the global key's default
// value holds the default local bytes.
TEST_F(ConfigRegistry, FirstRunCreatesAllThreeValues) {
  // Precondition: SetUp left no main key, so this run really is a first run.
  ASSERT_FALSE(reg_get(kMainKey, nullptr).exists);
  EXPECT_EQ(0, load_config());

  const auto defaults = bytes_of(&kDefaultConfig, kConfigSize);
  RegValue main = reg_get(kMainKey, nullptr);
  RegValue preset = reg_get(kMainKey, "Default preset");
  RegValue global = reg_get(kGlobalKey, nullptr);
  ASSERT_TRUE(main.exists);
  ASSERT_TRUE(preset.exists);
  ASSERT_TRUE(global.exists);
  EXPECT_EQ(DWORD(REG_BINARY), main.type);
  EXPECT_EQ(DWORD(REG_BINARY), preset.type);
  EXPECT_EQ(DWORD(REG_BINARY), global.type);
  EXPECT_EQ(defaults, main.data);
  EXPECT_EQ(defaults, preset.data);
  EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize), global.data);
}

// A 600-byte stored value fills only the first 600 bytes of Config. Bytes 600 onward keep the
// defaults, so the crash_superman change at byte 715 is dropped.
TEST_F(ConfigRegistry, ShortConfigKeepsTrailingDefaultsAndIsNotWrittenBack) {
  ConfigRecord c = user_config();
  c.crash_superman = 1;  // byte 715, past the stored 600
  reg_set(kMainKey, nullptr, &c, 600);
  load_config();
  const auto got = bytes_of(&Config, kConfigSize);
  const auto want_head = bytes_of(&c, 600);
  const auto defaults = bytes_of(&kDefaultConfig, kConfigSize);
  EXPECT_EQ(want_head, std::vector<uint8_t>(got.begin(), got.begin() + 600));
  EXPECT_EQ(std::vector<uint8_t>(defaults.begin() + 600, defaults.end()),
            std::vector<uint8_t>(got.begin() + 600, got.end()));
  // The stored value stays at 600 bytes, because load_config does not write the completed record
  // back.
  EXPECT_EQ(want_head, reg_get(kMainKey, nullptr).data);
}

// A rows value of 5 makes load_config replace the config with the defaults, both in memory and in
// the registry. The valid local record is still loaded and left as stored.
TEST_F(ConfigRegistry, RowsFiveResetsConfigOnly) {
  ConfigRecord c = user_config();
  c.rows = 5;
  LocalConfigRecord l = user_local();
  reg_set(kMainKey, nullptr, &c, kConfigSize);
  reg_set(kGlobalKey, nullptr, &l, kLocalConfigSize);
  load_config();
  EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), bytes_of(&Config, kConfigSize));
  EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), reg_get(kMainKey, nullptr).data);
  EXPECT_EQ(bytes_of(&l, kLocalConfigSize), bytes_of(&LocalConfig, kLocalConfigSize));
  EXPECT_EQ(bytes_of(&l, kLocalConfigSize), reg_get(kGlobalKey, nullptr).data);
}

// The mirror case: a texture_filter of 4 resets only the local record, in memory and in the
// registry, and the config loads unchanged.
TEST_F(ConfigRegistry, TextureFilterFourResetsLocalConfigOnly) {
  ConfigRecord c = user_config();
  LocalConfigRecord l = user_local();
  l.texture_filter = 4;
  reg_set(kMainKey, nullptr, &c, kConfigSize);
  reg_set(kGlobalKey, nullptr, &l, kLocalConfigSize);
  load_config();
  EXPECT_EQ(bytes_of(&c, kConfigSize), bytes_of(&Config, kConfigSize));
  EXPECT_EQ(bytes_of(&c, kConfigSize), reg_get(kMainKey, nullptr).data);
  EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize),
            bytes_of(&LocalConfig, kLocalConfigSize));
  EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize), reg_get(kGlobalKey, nullptr).data);
}

// A value longer than the record is refused: nothing of it reaches the record (the system
// leaves the read buffer undefined in that case), the defaults replace it.
TEST_F(ConfigRegistry, OversizeValuesAreRefusedSafely) {
  // Both planted values are meant to be longer than their records: 4000 bytes for the config and
  // 105 bytes for the local record.
  std::vector<uint8_t> big(4000, 0x5A);
  reg_set(kMainKey, nullptr, big.data(), DWORD(big.size()));
  reg_set(kGlobalKey, nullptr, big.data(), 105);
  // A stray value in memory shows that the defaults are copied in whole and not merged with what
  // Config held.
  Config.rows = 999;
  load_config();
  EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), bytes_of(&Config, kConfigSize));
  EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize),
            bytes_of(&LocalConfig, kLocalConfigSize));
  EXPECT_EQ(bytes_of(&kDefaultConfig, kConfigSize), reg_get(kMainKey, nullptr).data);
  EXPECT_EQ(bytes_of(&kDefaultLocalConfig, kLocalConfigSize), reg_get(kGlobalKey, nullptr).data);

  // The same through read_binary_value, as preset activation uses it.
  reg_set(kMainKey, "Big preset", big.data(), DWORD(big.size()));
  // The buffer is 16 bytes larger than the size offered and filled with 0xEE, so any write, even
  // one past kConfigSize, would show.
  std::vector<uint8_t> buf(kConfigSize + 16, 0xEE);
  // read_binary_value returns the stored size, 4000, when it exceeds the size offered, and it must
  // leave the buffer untouched.
  EXPECT_EQ(4000, read_binary_value("Big preset", kMainKey, buf.data(), kConfigSize));
  EXPECT_EQ(std::vector<uint8_t>(kConfigSize + 16, 0xEE), buf);
}

// read_binary_value returns 0 for a value that fits the buffer and copies only that value's own
// bytes. It returns -1 for a missing value and for a value that is not REG_BINARY, and in both
// cases it leaves the buffer as it was.
TEST_F(ConfigRegistry, ReadBinaryValueReadsShortValuesAndReportsMissingOnes) {
  const uint8_t head[4] = {1, 2, 3, 4};
  reg_set(kMainKey, "Tiny", head, 4);
  std::vector<uint8_t> buf(8, 0xEE);
  EXPECT_EQ(0, read_binary_value("Tiny", kMainKey, buf.data(), 8));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}), buf);
  EXPECT_EQ(-1, read_binary_value("Missing", kMainKey, buf.data(), 8));
  // A 4-byte REG_SZ value ("abc" and its terminator) fits the buffer, so only its type can get it
  // refused.
  reg_set(kMainKey, "Text", "abc", 4, REG_SZ);
  EXPECT_EQ(-1, read_binary_value("Text", kMainKey, buf.data(), 8));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}), buf);
}

// save_config writes both in-memory records, and the next load_config brings them back byte for
// byte.
TEST_F(ConfigRegistry, SavedRecordsComeBackOnTheNextLoad) {
  load_config();
  ConfigRecord c = user_config();
  std::memcpy(&Config, &c, kConfigSize);
  LocalConfig.volume = 200;
  LocalConfig.always_on_top = 1;
  // The snapshot is taken after the edits, because the expected local record is the one that was
  // saved.
  LocalConfigRecord l = LocalConfig;
  save_config();
  // Resetting the globals to defaults makes sure the later checks see loaded data and not
  // leftovers.
  fillDefaultConfig(Config);
  fillDefaultLocalConfig(LocalConfig);
  load_config();
  EXPECT_EQ(bytes_of(&c, kConfigSize), bytes_of(&Config, kConfigSize));
  EXPECT_EQ(bytes_of(&l, kLocalConfigSize), bytes_of(&LocalConfig, kLocalConfigSize));
}

}  // namespace
