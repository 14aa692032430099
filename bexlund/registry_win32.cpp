/*
 * Implements the registry back-end over the Win32 registry API. open_read or open_write opens the
 * key at path_ below root_, creating it if missing, and keeps it in key_ until close or
 * destruction. Each value call reaches its subkey through a short-lived SubKey and passes any
 * Win32 error code to fail. Integers, text and bytes each map to a native type, and query maps
 * native types back to the library's kinds.
 */
#include "bexlund/registry.h"

#include <windows.h>

namespace Bexlund {
namespace Settings {

namespace {

const wchar_t* W(wstr s) { return reinterpret_cast<const wchar_t*>(s); }

// Length -1 makes the API count the NUL, so "abc" gives n = 4; the string is sized to 4 for the
// call, then cut to 3. An n of 0 (failure) or 1 (empty text) leaves out empty.
void ansi_to_wide(const char* text, std::u16string* out) {
  out->clear();
  const int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
  if (n <= 1) return;
  out->resize(size_t(n));
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, reinterpret_cast<wchar_t*>(&(*out)[0]), n);
  out->resize(size_t(n - 1));
}

void wide_to_ansi(const char16_t* text, std::string* out) {
  out->clear();
  const int n = WideCharToMultiByte(CP_ACP, 0, W(text), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return;
  out->resize(size_t(n));
  WideCharToMultiByte(CP_ACP, 0, W(text), -1, &(*out)[0], n, nullptr, nullptr);
  out->resize(size_t(n - 1));
}

// Opens the subkey below key for one operation, or uses key itself.
struct SubKey {
  HKEY key = nullptr;
  bool own = false;
  LONG error = ERROR_SUCCESS;
  // Reads and removals only open an existing subkey, so a missing one reports an error instead of
  // being made; writes create it. A null subkey uses parent itself, and own stays false so the
  // destructor does not close it. A null parent means the store is not open.
  SubKey(HKEY parent, wstr subkey, REGSAM access, bool create) {
    if (!parent) {
      error = ERROR_INVALID_HANDLE;
      return;
    }
    if (!subkey) {
      key = parent;
      return;
    }
    error = create ? RegCreateKeyExW(parent, W(subkey), 0, nullptr, 0, access, nullptr, &key, nullptr)
                   : RegOpenKeyExW(parent, W(subkey), 0, access, &key);
    own = error == ERROR_SUCCESS;
    if (!own) key = nullptr;
  }
  ~SubKey() {
    if (own) RegCloseKey(key);
  }
};

}  // namespace

// Replaces the global code_page, so 8-bit conversion changes for every setting in the program, not
// only this store's.
void use_system_code_page() { code_page = {ansi_to_wide, wide_to_ansi}; }

Registry::Registry(SettingsGroup& group, void* root, wstr path)
    : Store(group), root_(root ? root : HKEY_CURRENT_USER), path_(path) {
  use_system_code_page();
}

Registry::~Registry() { close(); }

bool Registry::open(unsigned access) {
  // Closing first releases a key left from an earlier open.
  close();
  HKEY k = nullptr;
  // Even a read pass creates the key path when it is missing.
  const LONG e = RegCreateKeyExW(static_cast<HKEY>(root_), W(path_), 0, nullptr, 0, access,
                                 nullptr, &k, nullptr);
  if (e != ERROR_SUCCESS) return fail(uint32_t(e));
  key_ = k;
  return true;
}

bool Registry::open_read() { return open(KEY_READ); }
bool Registry::open_write() { return open(KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE); }

void Registry::close() {
  if (key_) RegCloseKey(static_cast<HKEY>(key_));
  key_ = nullptr;
}

int Registry::query(wstr subkey, wstr name, uint32_t* size) {
  if (size) *size = 0;
  SubKey k(static_cast<HKEY>(key_), subkey, KEY_READ, false);
  if (k.error != ERROR_SUCCESS) {
    fail(uint32_t(k.error));
    return KindNone;
  }
  DWORD type = 0, bytes = 0;
  const LONG e = RegQueryValueExW(k.key, W(name), nullptr, &type, nullptr, &bytes);
  if (e != ERROR_SUCCESS) {
    fail(uint32_t(e));
    return KindNone;
  }
  if (size) *size = bytes;
  // Any type other than the two text and two integer types, REG_BINARY or REG_MULTI_SZ for
  // example, counts as raw bytes. The size is the stored byte count, which for text includes its
  // NUL.
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return KindText;
    case REG_DWORD:
    case REG_QWORD: return KindInteger;
    default: return KindBytes;
  }
}

bool Registry::remove(wstr subkey, wstr name) {
  SubKey k(static_cast<HKEY>(key_), subkey, KEY_WRITE, false);
  if (k.error != ERROR_SUCCESS) return fail(uint32_t(k.error));
  const LONG e = RegDeleteValueW(k.key, W(name));
  return e == ERROR_SUCCESS ? true : fail(uint32_t(e));
}

bool Registry::read(wstr subkey, wstr name, void* buffer, uint32_t* size) {
  SubKey k(static_cast<HKEY>(key_), subkey, KEY_READ, false);
  if (k.error != ERROR_SUCCESS) return fail(uint32_t(k.error));
  DWORD bytes = *size;
  const LONG e = RegQueryValueExW(k.key, W(name), nullptr, nullptr, static_cast<BYTE*>(buffer), &bytes);
  if (e != ERROR_SUCCESS) return fail(uint32_t(e));
  *size = bytes;
  return true;
}

bool Registry::put(wstr subkey, wstr name, unsigned long type, const void* data, uint32_t size) {
  SubKey k(static_cast<HKEY>(key_), subkey, KEY_WRITE, true);
  if (k.error != ERROR_SUCCESS) return fail(uint32_t(k.error));
  const LONG e = RegSetValueExW(k.key, W(name), 0, type, static_cast<const BYTE*>(data), size);
  return e == ERROR_SUCCESS ? true : fail(uint32_t(e));
}

// Signed and unsigned values of one width share a native type and are stored as their raw bytes.
bool Registry::write_int(wstr k, wstr n, int32_t v) { return put(k, n, REG_DWORD, &v, 4); }
bool Registry::write_uint(wstr k, wstr n, uint32_t v) { return put(k, n, REG_DWORD, &v, 4); }
bool Registry::write_int64(wstr k, wstr n, int64_t v) { return put(k, n, REG_QWORD, &v, 8); }
bool Registry::write_uint64(wstr k, wstr n, uint64_t v) { return put(k, n, REG_QWORD, &v, 8); }

bool Registry::write_wtext(wstr k, wstr n, wstr text) {
  size_t len = 0;
  while (text[len]) ++len;
  // The limit keeps (len + 1) * 2 within uint32_t: 2147483647 * 2 = 4294967294.
  if (len > 2147483646u) return fail(ErrorTooLarge);
  return put(k, n, REG_SZ, text, uint32_t((len + 1) * 2));
}

bool Registry::write_bytes(wstr k, wstr n, const void* data, uint32_t size) {
  return put(k, n, REG_BINARY, data, size);
}

}  // namespace Settings
}  // namespace Bexlund
