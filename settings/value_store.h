// The narrow door between the settings code and where values live. On Windows it is the
// registry of the current user (registry_store_win32.cpp); host tests use MemoryStore.
// Everything above this interface (load, validate, save, presets) is portable.
#pragma once
#include <cstdint>

enum class ReadStatus : uint8_t {
  Ok,         // the value was read; size = its length (<= the offered size)
  NoKey,      // the key could not be opened or created
  NoValue,    // the key exists but the value does not
  TooLarge,   // the value is longer than offered; size = its stored length
  WrongType,  // the value exists but is not binary data
  Failed,     // any other read error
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
};
