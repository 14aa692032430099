/*
 * Keeps each key as a map from case-folded key names to maps of case-folded value names, so every
 * method folds its arguments first and "Foo" and "foo" meet the same entry. The program goes
 * through read, write, list and remove, which honour refused keys and the write-failure switch.
 * put, find and hasKey let a test seed and inspect the maps without counting as program writes.
 */
#include "settings/memory_store.h"

#include <cctype>
#include <cstring>

// Each byte is cast to unsigned char before tolower so bytes above 127 are valid input; nullptr
// folds to the same key as "".
std::string MemoryStore::fold(const char* name) {
  std::string s = name ? name : "";
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool MemoryStore::refused(const std::string& key) const {
  for (const std::string& r : refused_)
    if (r == key) return true;
  return false;
}

ReadResult MemoryStore::read(const char* subkey, const char* value, void* buffer,
                             uint32_t size) {
  std::string key = fold(subkey);
  if (refused(key)) return {ReadStatus::kNoKey, 0};
  auto& values = keys_[key];  // opening creates the key, as the registry does
  auto it = values.find(fold(value));
  if (it == values.end()) return {ReadStatus::kNoValue, 0};
  const Value& v = it->second;
  // A value put with another type reports its stored length but leaves buffer untouched.
  if (v.type != kBinary) return {ReadStatus::kWrongType, static_cast<uint32_t>(v.data.size())};
  if (v.data.size() > size) return {ReadStatus::kTooLarge, static_cast<uint32_t>(v.data.size())};
  if (!v.data.empty()) std::memcpy(buffer, v.data.data(), v.data.size());
  return {ReadStatus::kOk, static_cast<uint32_t>(v.data.size())};
}

bool MemoryStore::write(const char* subkey, const char* value, const void* data,
                        uint32_t size) {
  std::string key = fold(subkey);
  if (refused(key) || fail_writes_) return false;
  Value& v = keys_[key][fold(value)];
  // Keeps the spelling of the first write, so writing "Foo" after "foo" updates that value and
  // list still shows "foo".
  if (v.name.empty() && value) v.name = value;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  v.type = kBinary;
  v.data.assign(p, p + size);
  ++v.writes;
  return true;
}

void MemoryStore::put(const char* subkey, const char* value, const void* data, uint32_t size,
                      uint32_t type) {
  Value& v = keys_[fold(subkey)][fold(value)];
  if (v.name.empty() && value) v.name = value;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  v.type = type;
  v.data.assign(p, p + size);
  v.writes = 0;
}

const MemoryStore::Value* MemoryStore::find(const char* subkey, const char* value) const {
  auto k = keys_.find(fold(subkey));
  if (k == keys_.end()) return nullptr;
  auto v = k->second.find(fold(value));
  return v == k->second.end() ? nullptr : &v->second;
}

bool MemoryStore::hasKey(const char* subkey) const { return keys_.count(fold(subkey)) != 0; }

bool MemoryStore::list(const char* subkey, bool (*visit)(void* ctx, const char* name),
                       void* ctx) {
  std::string key = fold(subkey);
  auto k = keys_.find(key);
  if (refused(key) || k == keys_.end()) return false;
  // Collect first: a visitor may change the store.
  std::vector<std::string> names;
  for (const auto& entry : k->second)
    if (entry.second.name.size() <= kMaxValueName) names.push_back(entry.second.name);
  for (const std::string& n : names)
    if (!visit(ctx, n.c_str())) break;
  return true;
}

bool MemoryStore::remove(const char* subkey, const char* value) {
  std::string key = fold(subkey);
  auto k = keys_.find(key);
  if (refused(key) || fail_writes_ || k == keys_.end()) return false;
  if (k->second.erase(fold(value)) == 0) return false;
  // Counted only when a value was really erased, so a test can tell a removal from a refused one.
  ++removals_;
  return true;
}
