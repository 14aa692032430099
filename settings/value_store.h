// The narrow door between the settings code and where values live. On Windows it is the
// registry of the current user (registry_store_win32.cpp); host tests use MemoryStore.
// Everything above this interface (load, validate, save, presets) is portable.
#pragma once
#include <cstdint>

enum class ReadStatus : uint8_t {
  kOk,         // the value was read; size = its length (<= the offered size)
  kNoKey,      // the key could not be opened or created
  kNoValue,    // the key exists but the value does not
  kTooLarge,   // the value is longer than offered; size = its stored length
  kWrongType,  // the value exists but is not binary data
  kFailed,     // any other read error
};

struct ReadResult {
  ReadStatus status;
  uint32_t size;
};

class ValueStore {
 public:
  virtual ~ValueStore() = default;
  // Reads subkey\value (value nullptr or "" = the key's default value) into buffer,
  // offering size bytes. A missing key is created, as opening for writing would.
  // Contract: never writes past size, and leaves buffer untouched unless the result is Ok,
  // in which case exactly result.size bytes at the front are replaced.
  virtual ReadResult read(const char* subkey, const char* value, void* buffer,
                          uint32_t size) = 0;
  // Stores data as a binary value, creating the key when needed. Returns false on failure.
  virtual bool write(const char* subkey, const char* value, const void* data,
                     uint32_t size) = 0;
  // Calls visit(ctx, name) for every value of subkey, the default value included (with the
  // name ""), in the store's own order, until visit returns false. Names longer than
  // kMaxValueName characters are skipped. Does not create the key; returns false when it
  // cannot be opened.
  static constexpr uint32_t kMaxValueName = 2047;
  virtual bool list(const char* subkey, bool (*visit)(void* ctx, const char* name),
                    void* ctx) = 0;
  // Deletes subkey\value. Returns false when the key or the value is missing or the
  // value cannot be deleted.
  virtual bool remove(const char* subkey, const char* value) = 0;
};

// The ValueStore over the registry of the current user (Windows builds only:
// registry_store_win32.cpp). Keys are opened with RegCreateKeyExA (a missing key is
// created), for KEY_QUERY_VALUE to read and KEY_WRITE to write, and closed again after the
// one read or write.
ValueStore& registryStore();
