// The program's statistics store on the real registry (Wine's under test): the values'
// types, damaged values and the merge with what another run stored.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stats/statistics.h"

namespace {

// The store's key path is held as 16-bit characters; wchar_t has the same width on Windows, so the
// cast lets the wide Win32 calls read it unchanged.
const wchar_t* Key() { return reinterpret_cast<const wchar_t*>(kStatisticsKey); }

// Reads only the value's type, passing no data buffer, and reports REG_NONE both when the key
// cannot be opened and when the value is absent.
DWORD type_of(const wchar_t* name) {
  DWORD type = REG_NONE;
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Key(), 0, KEY_READ, &k) != ERROR_SUCCESS) return type;
  if (RegQueryValueExW(k, name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) type = REG_NONE;
  RegCloseKey(k);
  return type;
}

// Writes raw bytes under any type, so a test can plant a value whose size does not match its type,
// such as a two-byte REG_DWORD; the key is created if it is missing.
void plant(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Key(), 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &k, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(k);
}

void plant_text(const wchar_t* name, const wchar_t* t) {
  // The size counts the terminating null, at two bytes per wchar_t.
  plant(name, REG_SZ, t, DWORD((wcslen(t) + 1) * 2));
}

class StatisticsRegistry : public ::testing::Test {
 protected:
  // Deleting the whole key before and after each test means every test starts with no record and
  // leaves none behind.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key()); }
};

}  // namespace

TEST_F(StatisticsRegistry, RecordIsStoredWithTheTypesOtherToolsRead) {
  StatisticsStore* store = registryStatistics();
  UsageStatistics s;
  store->load(s);
  EXPECT_EQ(s.starts, 0u);
  s.starts += 1;
  s.hash = 0x00BEEF;
  s.run_time = 12.25;
  std::strcpy(s.gpu, "llvmpipe");
  store->save(s);
  // Counts and the hash are checked as REG_DWORD, times and text as REG_SZ; peak textures is
  // expected even though this test never set it.
  EXPECT_EQ(type_of(L"starts"), DWORD(REG_DWORD));
  EXPECT_EQ(type_of(L"hash"), DWORD(REG_DWORD));
  EXPECT_EQ(type_of(L"run time"), DWORD(REG_SZ));
  EXPECT_EQ(type_of(L"GPU"), DWORD(REG_SZ));
  EXPECT_EQ(type_of(L"peak textures"), DWORD(REG_DWORD));

  UsageStatistics again;
  store->load(again);
  EXPECT_EQ(again.starts, 1u);
  EXPECT_EQ(again.hash, 0x00BEEFu);
  EXPECT_EQ(again.run_time, 12.25);
  EXPECT_STREQ(again.gpu, "llvmpipe");
}

TEST_F(StatisticsRegistry, DamagedValuesLoadAsZeroAndAreRepairedOnSave) {
  plant_text(L"starts", L"many");
  const uint8_t two[] = {1, 2};
  // Each planted value is damaged in its own way: a text count, a two-byte DWORD, a negative
  // count, a QWORD beyond 32 bits, negative and NaN times, a number where text belongs and a
  // binary fps.
  plant(L"starts setup", REG_DWORD, two, 2);
  plant_text(L"starts preview", L"-4");
  const uint64_t huge = 0xFFFFFFFFFFull;
  plant(L"last nx", REG_QWORD, &huge, 8);
  plant_text(L"run time", L"-1");
  plant_text(L"cpu time", L"nan");
  const DWORD dw = 7;
  plant(L"GPU", REG_DWORD, &dw, 4);
  plant(L"fps", REG_BINARY, two, 2);
  StatisticsStore* store = registryStatistics();
  UsageStatistics s;
  store->load(s);
  EXPECT_EQ(s.starts, 0u);
  EXPECT_EQ(s.starts_setup, 0u);
  EXPECT_EQ(s.starts_preview, 0u);
  EXPECT_EQ(s.last_nx, 0u);
  EXPECT_EQ(s.run_time, 0);
  EXPECT_EQ(s.cpu_time, 0);
  EXPECT_EQ(s.fps, 0);
  EXPECT_STREQ(s.gpu, "");
  // The save must write every value back with its proper type, not only the one count this run
  // changed.
  s.starts_setup += 1;
  store->save(s);
  EXPECT_EQ(type_of(L"starts"), DWORD(REG_DWORD));
  EXPECT_EQ(type_of(L"GPU"), DWORD(REG_SZ));
  UsageStatistics again;
  store->load(again);
  EXPECT_EQ(again.starts_setup, 1u);
}

TEST_F(StatisticsRegistry, CountsOfARunThatSavedMeanwhileAreKept) {
  StatisticsStore* store = registryStatistics();
  UsageStatistics s;
  store->load(s);
  // Another instance finishes in between and stores its own counts.
  const DWORD five = 5;
  // Planted between load and save, this stands for another instance's save; the save adds this
  // run's one start and keeps the other run's 5.
  plant(L"starts setup", REG_DWORD, &five, 4);
  s.starts += 1;
  store->save(s);
  UsageStatistics again;
  store->load(again);
  EXPECT_EQ(again.starts, 1u);
  EXPECT_EQ(again.starts_setup, 5u);
}

TEST_F(StatisticsRegistry, AKeyDeletedDuringARunStartsAgainFromThatRun) {
  const DWORD fifty = 50, peak = 999999;
  plant(L"starts", REG_DWORD, &fifty, 4);
  plant(L"peak textures", REG_DWORD, &peak, 4);
  plant_text(L"run time", L"100000");
  StatisticsStore* store = registryStatistics();
  UsageStatistics s;
  store->load(s);
  s.starts += 1;
  s.run_time += 5;
  recordPeaks(s, 12, 300);
  // With the key gone, the save writes only what this run did: 1 start, 5 seconds rather than
  // 100005, and a peak of 300 rather than 999999.
  RegDeleteTreeW(HKEY_CURRENT_USER, Key());  // the user resets the figures
  store->save(s);
  UsageStatistics again;
  store->load(again);
  EXPECT_EQ(again.starts, 1u);
  EXPECT_EQ(again.run_time, 5);
  EXPECT_EQ(again.peak_textures, 300u);
  EXPECT_EQ(type_of(L"starts"), DWORD(REG_DWORD));
}
