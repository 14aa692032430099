/*
 * Implements ValueStore on the current user's registry, opening the key anew for each call and
 * closing it before returning. Reads and writes go through openKey, which creates a missing key,
 * while listing and removal open only a key that already exists. Registry result codes are mapped
 * to ReadStatus values or booleans, and registryStore hands out one shared instance.
 */
#include "settings/value_store.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

// Kept from the first releases: the class string is stored with every key we create.
const char kKeyClass[] = "REG_DWORD";

// RegCreateKeyExA creates the key when it is missing, so even a read leaves the key behind; any
// failure gives nullptr.
HKEY openKey(const char* subkey, REGSAM access) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, const_cast<char*>(kKeyClass), 0, access, nullptr, &key,
                            nullptr);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

class RegistryStore : public ValueStore {
 public:
  ReadResult read(const char* subkey, const char* value, void* buffer, uint32_t size) override {
    HKEY key = openKey(subkey, KEY_QUERY_VALUE);
    if (!key) return {ReadStatus::kNoKey, 0};
    // The system leaves the buffer undefined when the value does not fit, so read into
    // scratch and hand over only a complete value.
    BYTE* scratch = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (!scratch) {
      RegCloseKey(key);
      return {ReadStatus::kFailed, 0};
    }
    DWORD type = REG_NONE;
    // got goes in as the offered size and comes back as the value's stored length, which decides
    // between Ok and TooLarge below.
    DWORD got = size;
    LONG rc = RegQueryValueExA(key, value, nullptr, &type, scratch, &got);
    RegCloseKey(key);
    ReadResult r{ReadStatus::kFailed, 0};
    // A non-binary value is reported with its length and never copied into buffer.
    if (rc == ERROR_SUCCESS && type != REG_BINARY) {
      r = {ReadStatus::kWrongType, got};
    } else if (rc == ERROR_SUCCESS && got <= size) {
      if (got) std::memcpy(buffer, scratch, got);
      r = {ReadStatus::kOk, got};
    } else if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && got > size)) {
      r = {ReadStatus::kTooLarge, got};
    } else if (rc == ERROR_FILE_NOT_FOUND) {
      r = {ReadStatus::kNoValue, 0};
    }
    std::free(scratch);
    return r;
  }

  bool write(const char* subkey, const char* value, const void* data, uint32_t size) override {
    HKEY key = openKey(subkey, KEY_WRITE);
    if (!key) return false;
    LONG rc = RegSetValueExA(key, value, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }

  bool list(const char* subkey, bool (*visit)(void* ctx, const char* name), void* ctx) override {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return false;
    // Room for kMaxValueName characters and the NUL; length is reset each round because
    // RegEnumValueA overwrites it.
    char name[kMaxValueName + 1];
    for (DWORD index = 0;; ++index) {
      DWORD length = sizeof name;
      LONG rc = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_MORE_DATA) continue;  // a name too long for us: not one of ours
      if (rc != ERROR_SUCCESS) break;
      // The clamp keeps the terminator inside the buffer whatever length came back.
      name[length < sizeof name ? length : sizeof name - 1] = 0;
      if (!visit(ctx, name)) break;
    }
    RegCloseKey(key);
    return true;
  }

  bool remove(const char* subkey, const char* value) override {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
      return false;
    LONG rc = RegDeleteValueA(key, value);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }
};

}  // namespace

ValueStore& registryStore() {
  // Constructed on the first call and shared by every later caller.
  static RegistryStore store;
  return store;
}
