// An in-memory store for tests: values kept with the kind the registry would give them.
// With textOnly it takes nothing but text, like the file back-end.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bexlund/settings.h"

class MemoryBexStore : public Bexlund::Settings::Store {
 public:
  // Value pairs the kind that query reports with the raw payload; for text the payload is UTF-16
  // code units including the terminating NUL.
  struct Value {
    int kind;
    std::vector<unsigned char> bytes;
  };
  using Key = std::pair<std::u16string, std::u16string>;

  explicit MemoryBexStore(Bexlund::Settings::SettingsGroup& g, bool textOnly = false)
      : Store(g), textOnly_(textOnly) {}

  // canOpen decides what open_read and open_write return, while opens and closes only count calls,
  // so tests can check how often a pass opened and closed the store.
  bool canOpen = true;
  int opens = 0;
  int closes = 0;
  std::map<Key, Value> values;

  // A null subkey maps to the empty string, so values written without a subkey share a key with
  // lookups through get(name).
  static Key key(const char16_t* subkey, const char16_t* name) {
    return {subkey ? subkey : u"", name};
  }
  void put(const char16_t* name, int kind, const void* data, size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    values[key(nullptr, name)] = {kind, std::vector<unsigned char>(b, b + size)};
  }
  void putText(const char16_t* name, const std::u16string& t) {
    // The size is in bytes and counts the NUL, e.g. u"0.1" is 3 units plus NUL, 8 bytes.
    put(name, Bexlund::Settings::KindText, t.c_str(), (t.size() + 1) * 2);
  }
  const Value* get(const char16_t* name, const char16_t* subkey = nullptr) const {
    auto it = values.find(key(subkey, name));
    return it == values.end() ? nullptr : &it->second;
  }
  std::u16string text(const char16_t* name) const {
    const Value* v = get(name);
    if (!v || v->kind != Bexlund::Settings::KindText) return u"<none>";
    std::u16string t(v->bytes.size() / 2, 0);
    std::memcpy(&t[0], v->bytes.data(), t.size() * 2);
    while (!t.empty() && t.back() == 0) t.pop_back();
    return t;
  }

  bool open_read() override { return open(); }
  bool open_write() override { return open(); }
  void close() override { ++closes; }
  // On a missing value *size is left untouched and KindNone is returned.
  int query(const char16_t* subkey, const char16_t* name, uint32_t* size) override {
    auto it = values.find(key(subkey, name));
    if (it == values.end()) return Bexlund::Settings::KindNone;
    *size = uint32_t(it->second.bytes.size());
    return it->second.kind;
  }
  bool remove(const char16_t* subkey, const char16_t* name) override {
    return values.erase(key(subkey, name)) == 1;
  }
  // Nothing is copied when the stored value is larger than the caller's *size; on success *size
  // becomes the stored length.
  bool read(const char16_t* subkey, const char16_t* name, void* buffer, uint32_t* size) override {
    auto it = values.find(key(subkey, name));
    if (it == values.end() || it->second.bytes.size() > *size) return false;
    if (!it->second.bytes.empty()) std::memcpy(buffer, it->second.bytes.data(), it->second.bytes.size());
    *size = uint32_t(it->second.bytes.size());
    return true;
  }
  // With textOnly this and write_bytes defer to the base Store, whose results the text-only tests
  // find stored here as text, e.g. bytes {0x0A, 0xFF, 0x00} as "0AFF00".
  bool write_uint(const char16_t* k, const char16_t* n, uint32_t v) override {
    return textOnly_ ? Store::write_uint(k, n, v) : store(k, n, Bexlund::Settings::KindInteger, &v, 4);
  }
  // Counts units up to the first NUL, so t must point at a terminated string.
  bool write_wtext(const char16_t* k, const char16_t* n, const char16_t* t) override {
    size_t len = 0;
    while (t[len]) ++len;
    return store(k, n, Bexlund::Settings::KindText, t, (len + 1) * 2);
  }
  bool write_bytes(const char16_t* k, const char16_t* n, const void* d, uint32_t size) override {
    return textOnly_ ? Store::write_bytes(k, n, d, size) : store(k, n, Bexlund::Settings::KindBytes, d, size);
  }

 protected:
  bool stores_bytes() const override { return !textOnly_; }

 private:
  // Every attempt is counted, even one that fails because canOpen is false.
  bool open() {
    ++opens;
    return canOpen;
  }
  // Overwrites any earlier value under the same key and always reports success.
  bool store(const char16_t* k, const char16_t* n, int kind, const void* d, size_t size) {
    const auto* b = static_cast<const unsigned char*>(d);
    values[key(k, n)] = {kind, std::vector<unsigned char>(b, b + size)};
    return true;
  }
  bool textOnly_;
};
