// Presets on the real registry (Wine's under test): listing and deleting through the
// registry store, and a preset file exported from one name and imported under another.
// Values are planted and checked with the plain registry calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/presets.h"
#include "settings/value_store.h"

namespace {

// Plants a value directly under the main key, creating the key if needed; a null name sets the
// default value.
void reg_set(const char* name, const void* data, DWORD size, DWORD type = REG_BINARY) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kMainKey, 0, nullptr, 0,
                                           KEY_WRITE, nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(key);
}

// Returns the raw bytes of a value under the main key. A missing key, a missing value and a
// zero-length value all give an empty vector.
std::vector<uint8_t> reg_get(const char* name) {
  std::vector<uint8_t> out;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return out;
  DWORD size = 0, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    out.resize(size);
    RegQueryValueExA(key, name, nullptr, &type, out.data(), &size);
  }
  RegCloseKey(key);
  return out;
}

bool reg_has(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  // An existence check only: the null type, data and size pointers ask for nothing but the status.
  bool has = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return has;
}

// Collects the names list_presets reports through the registry store.
std::vector<std::string> listed() {
  std::vector<std::string> out;
  list_presets(registryStore(), [](void* c, const char* n) {
    static_cast<std::vector<std::string>*>(c)->push_back(n);
  }, &out);
  return out;
}

// Prompts that accept every question and name any import "Imported copy", recording each error id
// for the test to check.
struct Accepting : PresetPrompts {
  std::vector<unsigned> errors;
  void error(unsigned id) override { errors.push_back(id); }
  bool acceptVersion(float, float) override { return true; }
  bool acceptLongerBody(uint32_t) override { return true; }
  // name must hold at least 14 bytes, enough for "Imported copy" and its terminator.
  bool chooseName(const char*, char* name) override {
    std::strcpy(name, "Imported copy");
    return true;
  }
};

class PresetRegistry : public ::testing::Test {
 protected:
  // Deleting the main key at both ends keeps presets from leaking between tests.
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey); }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey); }
};

// With no key, list_presets gives nothing and must not create the key. With values present it
// lists only named ones in their own spelling, including the 600-byte one, and skips the default
// value and the 3000-character name.
TEST_F(PresetRegistry, ListsNamedValuesInTheirSpellingAndSkipsOverlongNames) {
  EXPECT_EQ(listed(), std::vector<std::string>{}) << "no key: nothing, and no key created";
  HKEY probe;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_READ, &probe));

  reg_set(nullptr, &kDefaultConfig, kConfigSize);
  reg_set("Night Rain", &kDefaultConfig, kConfigSize);
  reg_set("Dawn", &kDefaultConfig, 600);
  std::string overlong(3000, 'L');
  reg_set(overlong.c_str(), "x", 1);
  std::vector<std::string> got = listed();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Dawn", "Night Rain"}));
}

TEST_F(PresetRegistry, SaveDeleteAndActivate) {
  reg_set(nullptr, &kDefaultConfig, kConfigSize);
  reg_set(kDefaultPresetName, &kDefaultConfig, kConfigSize);
  ConfigRecord mine = kDefaultConfig;
  mine.columns = 150;
  ASSERT_TRUE(savePreset(registryStore(), "Mine", &mine, kConfigSize));
  EXPECT_EQ(reg_get("Mine").size(), kConfigSize);

  ConfigRecord config = kDefaultConfig;
  // "mine" finds the value that was saved as "Mine", so names match regardless of case on activate
  // and, below, on delete.
  EXPECT_EQ(activatePreset(registryStore(), "mine", config), ActivateResult::kActivated);
  EXPECT_EQ(int(config.columns), 150);

  EXPECT_TRUE(deletePreset(registryStore(), "MINE"));
  EXPECT_FALSE(reg_has("Mine"));
  EXPECT_FALSE(deletePreset(registryStore(), "Mine"));
  // Deleting one preset must leave the default value in place.
  EXPECT_TRUE(reg_has(nullptr)) << "the current settings went with the preset";
  EXPECT_EQ(activatePreset(registryStore(), "Mine", config), ActivateResult::kMissing);
  // Activating a deleted preset returns kMissing and leaves the config as it was.
  EXPECT_EQ(int(config.columns), 150) << "a preset that is gone leaves the settings";
}

// Export followed by import keeps the body's stored length: the 700-byte value comes back as 700
// bytes under the name chooseName gave, and import returns 1.
TEST_F(PresetRegistry, ExportedFileImportsUnderANewName) {
  ConfigRecord mine = kDefaultConfig;
  mine.rows = 66;
  reg_set("Source", &mine, 700);  // an older, shorter body keeps its length
  std::string file = ::testing::TempDir() + "kp_registry_roundtrip.kvp";
  ASSERT_EQ(exportPreset(registryStore(), "Source", file.c_str()), ExportResult::kWritten);
  Accepting prompts;
  EXPECT_EQ(import_preset_file(registryStore(), prompts, file.c_str()), 1);
  EXPECT_TRUE(prompts.errors.empty());
  // The temporary file is removed before the checks that follow, so a failing ASSERT_EQ cannot
  // leave it behind.
  std::remove(file.c_str());
  std::vector<uint8_t> got = reg_get("Imported copy");
  ASSERT_EQ(got.size(), 700u);
  EXPECT_EQ(0, std::memcmp(got.data(), &mine, 700));
}

}  // namespace
