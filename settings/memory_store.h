// An in-memory ValueStore with registry semantics (key and value names compare without
// regard to case), for host tests of everything that loads or saves settings. It can also
// play a damaged registry: values of any type and length, keys that refuse to open,
// writes that fail.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "settings/value_store.h"

class MemoryStore : public ValueStore {
 public:
  static constexpr uint32_t kBinary = 3;  // REG_BINARY
  static constexpr uint32_t kString = 1;  // REG_SZ

  struct Value {
    uint32_t type = kBinary;
    std::vector<uint8_t> data;
    int writes = 0;  // how many times the program wrote it
    std::string name;  // as first created (the registry keeps that spelling)
  };

  ReadResult read(const char* subkey, const char* value, void* buffer, uint32_t size) override;
  bool write(const char* subkey, const char* value, const void* data, uint32_t size) override;
  bool list(const char* subkey, bool (*visit)(void* ctx, const char* name), void* ctx) override;
  bool remove(const char* subkey, const char* value) override;

  // Test set-up and inspection. put() does not count as a program write.
  void put(const char* subkey, const char* value, const void* data, uint32_t size,
           uint32_t type = kBinary);
  const Value* find(const char* subkey, const char* value) const;
  bool hasKey(const char* subkey) const;
  void refuseKey(const char* subkey) { refused_.push_back(fold(subkey)); }
  void failWrites(bool on) { fail_writes_ = on; }
  int removals() const { return removals_; }

 private:
  static std::string fold(const char* name);
  bool refused(const std::string& key) const;

  std::map<std::string, std::map<std::string, Value>> keys_;
  std::vector<std::string> refused_;
  bool fail_writes_ = false;
  int removals_ = 0;
};
