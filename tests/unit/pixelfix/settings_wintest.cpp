/*
 * Tests the Windows registry settings readers. readHundredHz and writeHundredHz work on a per-user
 * value named kName, and the tests clear it through kKey. readMouseThreshold reads the system
 * screen saver key. setValue writes raw values, some of them wrongly typed or sized, and each read
 * must return the stored value only for well-formed data and its default otherwise. Keys are
 * deleted, and the system value is restored, so that runs don't see each other's state.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "pixelfix/saver_win32.h"

namespace {

const char kName[] = "GlimmoraUnitTest";
const char kKey[] = "Software\\Zozazaz\\GlimmoraUnitTest";
const char kSystemKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";

// Creates the key if needed. A failing ASSERT_EQ only returns from this helper, not from the
// calling test. RegSetValueExA's result is unchecked, so a failed write shows up as a wrong read.
void setValue(const char* keyPath, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

TEST(HundredHz, DefaultsToOnAndRoundTrips) {
  // With no key, the first read sees no value and must give the default, on.
  RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
  EXPECT_TRUE(readHundredHz(kName));
  ASSERT_TRUE(writeHundredHz(kName, false));
  EXPECT_FALSE(readHundredHz(kName));
  ASSERT_TRUE(writeHundredHz(kName, true));
  EXPECT_TRUE(readHundredHz(kName));
  RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

TEST(HundredHz, DamagedValuesGiveTheDefault) {
  struct Damaged {
    DWORD type;
    const char* bytes;
    DWORD size;
    bool expected;
  };
  // Only a 4-byte REG_DWORD is read as a number, and any non-zero value in it reads as true. Wrong
  // types or sizes fall back to the default, true.
  const Damaged cases[] = {
      {REG_SZ, "0", 2, true},                 // text instead of a number
      {REG_BINARY, "\0\0", 2, true},          // too short
      {REG_BINARY, "\0\0\0\0\0\0\0\0", 8, true},  // too long
      {REG_DWORD, "\0\0\0\0", 4, false},      // the real thing, off
      {REG_DWORD, "\x07\0\0\0", 4, true},     // any non-zero is on
  };
  for (const Damaged& d : cases) {
    SCOPED_TRACE(d.type);
    setValue(kKey, kName, d.type, d.bytes, d.size);
    EXPECT_EQ(readHundredHz(kName), d.expected);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

// Keeps the system's screensaver value as it was.
class MouseThresholdTest : public ::testing::Test {
 protected:
  // Saves up to 256 bytes of the current value, so TearDown can put it back, or delete it if there
  // was none.
  void SetUp() override {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSystemKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      had_ = RegQueryValueExA(key, "Mouse Threshold", nullptr, &type_, saved_, &size_) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  void TearDown() override {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSystemKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      if (had_) RegSetValueExA(key, "Mouse Threshold", 0, type_, saved_, size_);
      else RegDeleteValueA(key, "Mouse Threshold");
      RegCloseKey(key);
    }
  }
  bool had_ = false;
  DWORD type_ = 0, size_ = sizeof saved_;
  BYTE saved_[256] = {};
};

TEST_F(MouseThresholdTest, ReadsTheSystemValueOrFallsBackTo50) {
  int32_t ten = 10, negative = -3;
  struct Value {
    DWORD type;
    const void* data;
    DWORD size;
    int expected;
  };
  // Exactly 4 bytes of REG_DWORD or REG_BINARY give the number. Text, 2 bytes or a negative number
  // fall back to 50.
  const Value cases[] = {
      {REG_DWORD, &ten, 4, 10},
      {REG_BINARY, &ten, 4, 10},
      {REG_SZ, "12", 3, 50},
      {REG_BINARY, &ten, 2, 50},
      {REG_DWORD, &negative, 4, 50},
  };
  for (const Value& v : cases) {
    SCOPED_TRACE(v.expected);
    setValue(kSystemKey, "Mouse Threshold", v.type, v.data, v.size);
    EXPECT_EQ(readMouseThreshold(), v.expected);
  }
  // Removing the value altogether must also give 50.
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSystemKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  RegDeleteValueA(key, "Mouse Threshold");
  RegCloseKey(key);
  EXPECT_EQ(readMouseThreshold(), 50);
}

}  // namespace
