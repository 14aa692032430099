// The settings library's registry and file back-ends on the real registry and file system
// (Wine's under test). Values are planted and checked with the plain system calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bexlund/ini.h"
#include "bexlund/registry.h"

using namespace Bexlund;
using namespace Bexlund::Settings;

namespace {

// The fixture deletes this whole tree under HKEY_CURRENT_USER before and after each test.
const wchar_t kKey[] = L"Software\\KpTests\\Bexlund";

// exists becomes true only when the second query has read the data; otherwise type stays REG_NONE
// and data stays empty.
struct Raw {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  bool exists = false;
};

// sub names a child of kKey; the first query passes no buffer to learn the size, the second reads
// into a buffer of that size, and a key that cannot be opened yields the default Raw.
Raw raw_get(const wchar_t* name, const wchar_t* sub = nullptr) {
  Raw r;
  std::wstring path = kKey;
  if (sub) path += std::wstring(L"\\") + sub;
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return r;
  DWORD size = 0;
  if (RegQueryValueExW(k, name, nullptr, &r.type, nullptr, &size) == ERROR_SUCCESS) {
    r.data.resize(size);
    r.exists = RegQueryValueExW(k, name, nullptr, &r.type, r.data.data(), &size) == ERROR_SUCCESS;
  }
  RegCloseKey(k);
  return r;
}

// ASSERT_EQ in a void helper returns from the helper only, so the calling test goes on; values are
// always written to kKey itself, which is created if missing.
void raw_set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &k, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(k);
}

void raw_text(const wchar_t* name, const wchar_t* text) {
  // Size in bytes includes the NUL, e.g. L"1e999" is 5 characters plus NUL, 12 bytes.
  raw_set(name, REG_SZ, text, DWORD((wcslen(text) + 1) * 2));
}

// Halving drops an odd trailing byte, and trailing NULs are stripped, so a value stored with or
// without its terminator compares equal.
std::wstring text_of(const Raw& r) {
  std::wstring t(r.data.size() / 2, 0);
  if (!t.empty()) std::memcpy(&t[0], r.data.data(), t.size() * 2);
  while (!t.empty() && t.back() == 0) t.pop_back();
  return t;
}

// wchar_t and char16_t are both 16-bit on Windows, so the library's char16_t parameters can be
// passed the wide literals directly.
const char16_t* U(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

class BexlundRegistry : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
  SettingsGroup group;
  // group is declared before store, so it is constructed first and is still alive when the store
  // is built against it.
  Registry store{group, nullptr, U(kKey)};
};

}  // namespace

// Also checks that a u32 lands as REG_DWORD while a double and a string land as REG_SZ text, and
// that a subkey keeps a second value of the same name apart.
TEST_F(BexlundRegistry, ValuesGoInWithTheirRegistryTypesAndComeBack) {
  Setting<uint32_t> u(group, u"count", 4000000000u);
  Setting<double> d(group, u"seconds", 0.1 + 0.2);
  Setting<std::string> s(group, u"GPU", "Mesa \xE9");
  Setting<uint32_t> below(group, u"count", 5, u"Below");
  ASSERT_TRUE(group.save_all());

  Raw r = raw_get(L"count");
  ASSERT_TRUE(r.exists);
  EXPECT_EQ(r.type, DWORD(REG_DWORD));
  r = raw_get(L"seconds");
  EXPECT_EQ(r.type, DWORD(REG_SZ));
  // 0.1 + 0.2 is written with enough digits to read back bit-exact, hence 17 significant digits.
  EXPECT_EQ(text_of(r), L"0.30000000000000004");
  r = raw_get(L"GPU");
  EXPECT_EQ(r.type, DWORD(REG_SZ));
  // "Mesa \xE9" is UTF-8 for six characters, the last a single UTF-16 unit; 7 units at 2 bytes
  // each give 14.
  EXPECT_EQ(r.data.size(), 14u);  // 6 characters and the NUL
  r = raw_get(L"count", L"Below");
  EXPECT_EQ(r.type, DWORD(REG_DWORD));

  // Zeroing every value first makes load_all prove it restored each one.
  u.value = below.value = 0;
  d.value = 0;
  s.value.clear();
  ASSERT_TRUE(group.load_all());
  EXPECT_EQ(u.value, 4000000000u);
  EXPECT_EQ(below.value, 5u);
  EXPECT_EQ(d.value, 0.1 + 0.2);
  EXPECT_EQ(s.value, "Mesa \xE9");

  // erase_all removes the value under the subkey as well as the one at the top.
  EXPECT_TRUE(group.erase_all());
  EXPECT_FALSE(raw_get(L"count").exists);
  EXPECT_FALSE(raw_get(L"count", L"Below").exists);
}

// The MULTI_SZ case {'1',0,0,0,...} loads as 0x31 from its first four bytes read little-endian;
// the BINARY case {4,1,0,0} gives 4 + 1*256 = 260.
TEST_F(BexlundRegistry, StoredValuesOfEveryTypeLoadOrKeepTheDefault) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<uint8_t> data;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"REG_SZ hex", REG_SZ, {'0', 0, 'x', 0, '1', 0, 'F', 0, 0, 0}, true, 31},
      {"REG_SZ number sign", REG_SZ, {'#', 0, '1', 0, '0', 0, 0, 0}, true, 16},
      {"REG_SZ decimal", REG_SZ, {'4', 0, '2', 0, 0, 0}, true, 42},
      {"REG_SZ without NUL", REG_SZ, {'4', 0, '2', 0}, true, 42},
      {"REG_EXPAND_SZ", REG_EXPAND_SZ, {'9', 0, 0, 0}, true, 9},
      {"REG_SZ negative", REG_SZ, {'-', 0, '1', 0, 0, 0}, false, 0},
      {"REG_SZ words", REG_SZ, {'y', 0, 'e', 0, 's', 0, 0, 0}, false, 0},
      {"REG_QWORD small", REG_QWORD, {3, 0, 0, 0, 0, 0, 0, 0}, true, 3},
      {"REG_QWORD huge", REG_QWORD, {3, 0, 0, 0, 0, 0, 0, 0x80}, false, 0},
      {"REG_DWORD short", REG_DWORD, {3, 0}, false, 0},
      {"REG_BINARY of 4", REG_BINARY, {4, 1, 0, 0}, true, 260},
      {"REG_BINARY short", REG_BINARY, {4}, false, 0},
      {"REG_MULTI_SZ", REG_MULTI_SZ, {'1', 0, 0, 0, 0, 0}, true, 0x0031},
  };
  // Each pass builds a new setting named v with default 77, so a failed load shows the default
  // left alone.
  for (const Case& c : cases) {
    Setting<uint32_t> u(group, u"v", 77);
    raw_set(L"v", c.type, c.data.data(), DWORD(c.data.size()));
    EXPECT_EQ(group.load_all(), c.ok) << c.what;
    EXPECT_EQ(u.value, c.ok ? c.value : 77u) << c.what;
  }
}

// A 4-byte REG_DWORD loads into neither a double nor a string, and both keep their initial values.
TEST_F(BexlundRegistry, DoubleAndTextFromDamagedValues) {
  Setting<double> d(group, u"d", 1.5);
  Setting<std::string> s(group, u"s", "keep");
  DWORD four = 4;
  raw_set(L"d", REG_DWORD, &four, 4);
  raw_set(L"s", REG_DWORD, &four, 4);
  EXPECT_FALSE(group.load_all());
  EXPECT_EQ(d.value, 1.5);
  EXPECT_EQ(s.value, "keep");
  raw_text(L"d", L"1e999");  // out of range reads as infinity: kept, callers check figures
  raw_text(L"s", L"");
  group.load_all();
  EXPECT_EQ(s.value, "");
  // Three bytes hold 'a', its zero byte, then half a unit; the half is dropped and the string
  // reads "a".
  const uint8_t odd[] = {'a', 0, 'b'};
  raw_set(L"s", REG_SZ, odd, 3);
  EXPECT_TRUE(s.load());
  EXPECT_EQ(s.value, "a");
}

// The broken store is registered first; load_all still succeeds through the second, and the broken
// one records a nonzero last_error.
TEST_F(BexlundRegistry, FirstStoreWinsAndAStoreThatCannotOpenIsSkipped) {
  // A key below a value-less root handle cannot be opened; the real store behind it can.
  SettingsGroup g;
  Registry broken(g, reinterpret_cast<void*>(uintptr_t(0x12345)), U(kKey));
  Registry real(g, nullptr, U(kKey));
  Setting<uint32_t> a(g, u"a", 0), b(g, u"b", 0);
  DWORD one = 1, two = 2;
  raw_set(L"a", REG_DWORD, &one, 4);
  raw_set(L"b", REG_DWORD, &two, 4);
  EXPECT_TRUE(g.load_all());
  EXPECT_EQ(a.value, 1u);
  EXPECT_EQ(b.value, 2u);
  EXPECT_NE(broken.last_error(), 0u);
}

namespace {

// Failure of CreateDirectoryW, e.g. when the directory already exists, is ignored.
std::wstring temp_dir() {
  wchar_t t[MAX_PATH];
  GetTempPathW(MAX_PATH, t);
  std::wstring d = std::wstring(t) + L"kp-bexlund-ini";
  CreateDirectoryW(d.c_str(), nullptr);
  return d;
}

// Returns an empty vector when the file cannot be opened; otherwise reads 4096-byte chunks until
// ReadFile returns no bytes.
std::vector<uint8_t> file_bytes(const std::wstring& path) {
  std::vector<uint8_t> out;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  uint8_t buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.insert(out.end(), buf, buf + got);
  CloseHandle(h);
  return out;
}

}  // namespace

// The third Ini argument is the creation mode: 0 leaves a missing file missing, 1 creates it; the
// section comes from the file name without path and extension.
TEST(BexlundIni, CreatesTheFileWithItsSectionAndKeepsValuesAsText) {
  const std::wstring path = temp_dir() + L"\\viewer.ini";
  DeleteFileW(path.c_str());
  {
    SettingsGroup g;
    Ini refuse(g, U(path.c_str()), 0);
    Setting<uint32_t> u(g, u"count", 7);
    EXPECT_FALSE(g.save_all());  // without creation mode a missing file stays missing
    EXPECT_TRUE(file_bytes(path).empty());
  }
  SettingsGroup g;
  Ini ini(g, U(path.c_str()), 1);
  EXPECT_EQ(ini.section(), u"viewer");
  Setting<uint32_t> u(g, u"count", 4000000000u);
  Setting<double> d(g, u"seconds", 90.5);
  Setting<std::string> s(g, u"name", "rain");
  Setting<uint32_t> other(g, u"count", 3, u"Other");
  ASSERT_TRUE(g.save_all());
  const std::vector<uint8_t> f = file_bytes(path);
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0], 0xFF);  // UTF-16 byte-order mark
  EXPECT_EQ(f[1], 0xFE);
  wchar_t got[64];
  GetPrivateProfileStringW(L"viewer", L"count", L"", got, 64, path.c_str());
  EXPECT_STREQ(got, L"4000000000");
  GetPrivateProfileStringW(L"viewer", L"seconds", L"", got, 64, path.c_str());
  EXPECT_STREQ(got, L"90.5");
  // A setting's subkey becomes its own section in the file.
  GetPrivateProfileStringW(L"Other", L"count", L"", got, 64, path.c_str());
  EXPECT_STREQ(got, L"3");

  u.value = other.value = 0;
  d.value = 0;
  s.value.clear();
  // Added after the save, so load_all returns false although every other value still loads.
  Setting<uint32_t> missing(g, u"missing", 11);
  EXPECT_FALSE(g.load_all());  // one value is not in the file
  EXPECT_EQ(u.value, 4000000000u);
  EXPECT_EQ(other.value, 3u);
  EXPECT_EQ(d.value, 90.5);
  EXPECT_EQ(s.value, "rain");
  EXPECT_EQ(missing.value, 11u);

  // "lots" is not a number, so the load fails and the value from the previous load stays.
  WritePrivateProfileStringW(L"viewer", L"count", L"lots", path.c_str());
  EXPECT_FALSE(u.load());
  EXPECT_EQ(u.value, 4000000000u);
  EXPECT_TRUE(u.erase());
  // After erase the key is gone, so the supplied default "gone" comes back.
  GetPrivateProfileStringW(L"viewer", L"count", L"gone", got, 64, path.c_str());
  EXPECT_STREQ(got, L"gone");
  DeleteFileW(path.c_str());
}

// A bare name with no path or extension is looked up as name.ini in the current directory, and the
// section is the bare name; the working directory is changed and restored at the end.
TEST(BexlundIni, BareNameIsFoundInTheCurrentDirectoryOrNotAtAll) {
  const std::wstring dir = temp_dir();
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  SetCurrentDirectoryW(dir.c_str());
  const std::wstring file = dir + L"\\kpbarename.ini";
  DeleteFileW(file.c_str());
  {
    SettingsGroup g;
    Ini ini(g, u"kpbarename");
    Setting<uint32_t> u(g, u"v", 5);
    EXPECT_FALSE(g.load_all());
    EXPECT_EQ(u.value, 5u);
  }
  // Hex text "0x10" loads as 16.
  WritePrivateProfileStringW(L"kpbarename", L"v", L"0x10", file.c_str());
  {
    SettingsGroup g;
    Ini ini(g, u"kpbarename");
    Setting<uint32_t> u(g, u"v", 5);
    EXPECT_TRUE(g.load_all());
    EXPECT_EQ(u.value, 16u);
    EXPECT_EQ(ini.section(), u"kpbarename");
  }
  DeleteFileW(file.c_str());
  SetCurrentDirectoryW(old);
}
