// Bexlund settings library: named, typed values in memory bound to one or more storage
// back-ends, loaded or saved in one pass. Stores are tried in the order they were made;
// the first one that takes a value wins. Names are UTF-16 text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Bexlund {
namespace Settings {

using wstr = const char16_t*;

class Base;
class Store;

// One per user object: the lists of its settings and its stores (owned by the user).
class SettingsGroup {
 public:
  SettingsGroup() = default;
  SettingsGroup(const SettingsGroup&) = delete;
  SettingsGroup& operator=(const SettingsGroup&) = delete;

  bool load_all();   // true only if every setting was loaded from some store
  bool save_all();   // true only if every setting was written to some store
  bool erase_all();  // true only if every setting was removed from some store

  Store* current() const { return current_; }

 private:
  friend class Base;
  friend class Store;
  enum class Pass { Load, Save, Erase };
  bool run(Pass pass, Base* only);
  bool one(Pass pass, Base& s);
  void link(Base* s);
  void unlink(Base* s);
  void link(Store* s);
  void unlink(Store* s);

  Base* first_setting_ = nullptr;
  Base* last_setting_ = nullptr;
  Store* first_store_ = nullptr;
  Store* last_store_ = nullptr;
  Store* current_ = nullptr;
};

// Kinds of stored values a store reports.
enum Kind : int { KindNone = 0, KindBytes = 1, KindText = 2, KindInteger = 3 };

// Error codes a store keeps for its last failure.
constexpr uint32_t ErrorNotImplemented = 120;
constexpr uint32_t ErrorTooLarge = 223;
constexpr uint32_t ErrorNoMemory = 8;
constexpr uint32_t ErrorBadData = 13;
constexpr uint32_t ErrorNotFound = 2;
// A size the store reports when it cannot tell (the text is read with this many characters).
constexpr uint32_t UnknownSize = 0xFFFFFFFFu;

// A storage back-end. Write operations form a chain ending in text, so a back-end only
// implements what it stores natively.
class Store {
 public:
  explicit Store(SettingsGroup& group);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  virtual ~Store();

  virtual bool open_read();
  virtual bool open_write();
  virtual void close();
  // Kind of the stored value; size gets its size in bytes (UnknownSize if not known).
  virtual int query(wstr subkey, wstr name, uint32_t* size);
  virtual bool remove(wstr subkey, wstr name);
  // Raw read of size bytes; size is updated to the bytes actually read.
  virtual bool read(wstr subkey, wstr name, void* buffer, uint32_t* size);

  virtual bool write_bool(wstr subkey, wstr name, bool v);
  virtual bool write_long(wstr subkey, wstr name, int32_t v);
  virtual bool write_int(wstr subkey, wstr name, int32_t v);
  virtual bool write_int64(wstr subkey, wstr name, int64_t v);
  virtual bool write_ulong(wstr subkey, wstr name, uint32_t v);
  virtual bool write_uint(wstr subkey, wstr name, uint32_t v);
  virtual bool write_uint64(wstr subkey, wstr name, uint64_t v);
  virtual bool write_float(wstr subkey, wstr name, float v);
  virtual bool write_double(wstr subkey, wstr name, double v);
  virtual bool write_long_double(wstr subkey, wstr name, long double v);
  virtual bool write_text(wstr subkey, wstr name, const char* text);
  virtual bool write_wtext(wstr subkey, wstr name, wstr text);
  virtual bool write_bytes(wstr subkey, wstr name, const void* data, uint32_t size);

  uint32_t last_error() const { return error_; }
  SettingsGroup& group() const { return group_; }

 protected:
  // A back-end that overrides write_bytes says so here; text then goes in as raw bytes.
  virtual bool stores_bytes() const { return false; }
  bool fail(uint32_t error) {
    error_ = error;
    return false;
  }

 private:
  friend class SettingsGroup;
  SettingsGroup& group_;
  Store* next_ = nullptr;
  bool attempted_ = false;
  bool opened_ = false;
  uint32_t error_ = 0;
};

// A setting: its value name and optional subkey (registry) or section (ini).
class Base {
 public:
  Base(SettingsGroup& group, wstr name, wstr subkey = nullptr);
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;
  virtual ~Base();

  // Inside a pass these act on the group's current store; outside a pass each runs a pass
  // of its own for this setting alone.
  bool load();
  bool save();
  bool erase();

  wstr name() const { return name_; }
  wstr subkey() const { return subkey_; }

 protected:
  virtual bool erase_from(Store& store);
  virtual bool load_from(Store& store) = 0;
  virtual bool save_to(Store& store) = 0;
  virtual void loaded() {}
  virtual void saving() {}

 private:
  friend class SettingsGroup;
  SettingsGroup& group_;
  Base* next_ = nullptr;
  wstr name_;
  wstr subkey_;
};

// Reading helpers shared by the typed settings (exposed for tests).
// Integer text: optional base-16 prefix (#, $, %, &H, &#x, 0x, 0h), at most 11 characters.
// Fails on empty text, a sign, a value above 32 bits or anything after the digits.
bool parse_uint(const char16_t* text, uint32_t* out);
// Floating-point text of at most 31 characters; fails unless the whole text is a number.
bool parse_double(const char16_t* text, double* out);
// Reads a text value whole; out gets the characters up to the first NUL.
bool read_text(Store& store, wstr subkey, wstr name, uint32_t size, std::u16string* out);

// Conversion between the 8-bit (ANSI) code page and UTF-16. The portable default treats
// 8-bit text as Latin-1; the Windows back-ends install the system's conversion.
struct CodePage {
  void (*to_wide)(const char* text, std::u16string* out);
  void (*to_narrow)(const char16_t* text, std::string* out);
};
extern CodePage code_page;

}  // namespace Settings

template <typename T>
class Setting;

// An unsigned 32-bit value; stored as a registry integer.
template <>
class Setting<uint32_t> : public Settings::Base {
 public:
  Setting(Settings::SettingsGroup& g, Settings::wstr name, uint32_t initial = 0,
          Settings::wstr subkey = nullptr)
      : Base(g, name, subkey), value(initial) {}
  uint32_t value;

 protected:
  bool load_from(Settings::Store& store) override;
  bool save_to(Settings::Store& store) override;
};

// A double; stored as text with 16 significant digits.
template <>
class Setting<double> : public Settings::Base {
 public:
  Setting(Settings::SettingsGroup& g, Settings::wstr name, double initial = 0,
          Settings::wstr subkey = nullptr)
      : Base(g, name, subkey), value(initial) {}
  double value;

 protected:
  bool load_from(Settings::Store& store) override;
  bool save_to(Settings::Store& store) override;
};

// An 8-bit string; stored as text.
template <>
class Setting<std::string> : public Settings::Base {
 public:
  Setting(Settings::SettingsGroup& g, Settings::wstr name, const char* initial = "",
          Settings::wstr subkey = nullptr)
      : Base(g, name, subkey), value(initial) {}
  std::string value;

 protected:
  bool load_from(Settings::Store& store) override;
  bool save_to(Settings::Store& store) override;
};

// The caller's 8-bit buffer of a fixed capacity; the last character is always NUL.
struct TextBuffer {
  char* data;
  size_t capacity;
};

template <>
class Setting<TextBuffer> : public Settings::Base {
 public:
  Setting(Settings::SettingsGroup& g, Settings::wstr name, char* buffer, size_t capacity,
          Settings::wstr subkey = nullptr);
  TextBuffer value;

 protected:
  bool load_from(Settings::Store& store) override;
  bool save_to(Settings::Store& store) override;
};

}  // namespace Bexlund
