/*
 * Implements the core of the settings library: the group's passes, the Store's write chain and the
 * typed settings. A pass walks the settings in order; for each it tries the stores in creation
 * order, opening each at most once per pass and stopping at the first that takes the value. The
 * store in use is kept in current_, so load, save or erase called from inside load_from or save_to
 * reach that same store. Writes fall from specific types to text, then to raw bytes when the store
 * keeps bytes natively. Reads ask query for the stored kind and pick a matching conversion.
 */
#include "bexlund/settings.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Bexlund {
namespace Settings {

namespace {

// Latin-1 maps each byte to the code point of the same value; narrowing turns anything above 255
// into '?'.
void latin1_to_wide(const char* text, std::u16string* out) {
  out->clear();
  for (const char* p = text; *p; ++p) out->push_back(char16_t(static_cast<unsigned char>(*p)));
}

void latin1_to_narrow(const char16_t* text, std::string* out) {
  out->clear();
  for (const char16_t* p = text; *p; ++p) out->push_back(*p < 256 ? char(*p) : '?');
}

std::u16string ascii(const char* s) {
  std::u16string w;
  for (; *s; ++s) w.push_back(char16_t(static_cast<unsigned char>(*s)));
  return w;
}

// Copies at most max characters of ASCII text into out; false on anything else.
bool narrow_ascii(const char16_t* text, size_t max, char* out, size_t out_size) {
  size_t n = 0;
  for (; text[n]; ++n) {
    // Text of max characters still passes; one more, text that won't fit with its NUL, or any
    // non-ASCII unit fails.
    if (n >= max || n + 1 >= out_size || text[n] > 0x7F) return false;
    out[n] = char(text[n]);
  }
  out[n] = 0;
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CodePage code_page = {latin1_to_wide, latin1_to_narrow};

// ---- group ----------------------------------------------------------------------------

void SettingsGroup::link(Base* s) {
  // Appending at the tail keeps construction order, which is the order stores are tried in.
  if (last_setting_) last_setting_->next_ = s;
  else first_setting_ = s;
  last_setting_ = s;
}

void SettingsGroup::unlink(Base* s) {
  Base* prev = nullptr;
  for (Base* p = first_setting_; p; prev = p, p = p->next_) {
    if (p != s) continue;
    if (prev) prev->next_ = p->next_;
    else first_setting_ = p->next_;
    if (last_setting_ == p) last_setting_ = prev;
    return;
  }
}

void SettingsGroup::link(Store* s) {
  if (last_store_) last_store_->next_ = s;
  else first_store_ = s;
  last_store_ = s;
}

void SettingsGroup::unlink(Store* s) {
  Store* prev = nullptr;
  for (Store* p = first_store_; p; prev = p, p = p->next_) {
    if (p != s) continue;
    if (prev) prev->next_ = p->next_;
    else first_store_ = p->next_;
    if (last_store_ == p) last_store_ = prev;
    break;
  }
  // A store destroyed during a pass must not stay current.
  if (current_ == s) current_ = nullptr;
}

bool SettingsGroup::one(Pass pass, Base& s) {
  if (pass == Pass::Save) s.saving();
  for (Store* st = first_store_; st; st = st->next_) {
    // A store is opened only when a setting reaches it, and a failed open is remembered so it is
    // not retried in the same pass.
    if (!st->attempted_) {
      st->attempted_ = true;
      st->opened_ = pass == Pass::Load ? st->open_read() : st->open_write();
    }
    if (!st->opened_) continue;
    current_ = st;
    bool ok = false;
    switch (pass) {
      case Pass::Load: ok = s.load_from(*st); break;
      case Pass::Save: ok = s.save_to(*st); break;
      case Pass::Erase: ok = s.erase_from(*st); break;
    }
    current_ = nullptr;
    if (ok) {
      // loaded() runs only after a successful load, and only for the store that took it.
      if (pass == Pass::Load) s.loaded();
      return true;
    }
  }
  return false;
}

bool SettingsGroup::run(Pass pass, Base* only) {
  bool all = true;
  if (only) {
    all = one(pass, *only);
  } else {
    // one is called before && so every setting is still processed after an earlier one fails.
    for (Base* s = first_setting_; s; s = s->next_) all = one(pass, *s) && all;
  }
  // Resetting every store lets the next pass reopen it with the open call that pass needs.
  for (Store* st = first_store_; st; st = st->next_) {
    if (st->opened_) st->close();
    st->attempted_ = false;
    st->opened_ = false;
  }
  return all;
}

bool SettingsGroup::load_all() { return run(Pass::Load, nullptr); }
bool SettingsGroup::save_all() { return run(Pass::Save, nullptr); }
bool SettingsGroup::erase_all() { return run(Pass::Erase, nullptr); }

// ---- store ----------------------------------------------------------------------------

Store::Store(SettingsGroup& group) : group_(group) { group_.link(this); }
Store::~Store() { group_.unlink(this); }

bool Store::open_read() { return fail(ErrorNotImplemented); }
bool Store::open_write() { return fail(ErrorNotImplemented); }
void Store::close() {}
int Store::query(wstr, wstr, uint32_t* size) {
  if (size) *size = 0;
  return KindNone;
}
bool Store::remove(wstr, wstr) { return fail(ErrorNotImplemented); }
bool Store::read(wstr, wstr, void*, uint32_t*) { return fail(ErrorNotImplemented); }

bool Store::write_bool(wstr k, wstr n, bool v) { return write_long(k, n, v ? 1 : 0); }
bool Store::write_long(wstr k, wstr n, int32_t v) { return write_int(k, n, v); }
bool Store::write_int(wstr k, wstr n, int32_t v) { return write_int64(k, n, v); }
bool Store::write_int64(wstr k, wstr n, int64_t v) {
  char t[32];
  // Every signed width ends here in the base chain as decimal text, for example -5 as "-5".
  std::snprintf(t, sizeof t, "%" PRId64, v);
  return write_wtext(k, n, ascii(t).c_str());
}
bool Store::write_ulong(wstr k, wstr n, uint32_t v) { return write_uint(k, n, v); }
bool Store::write_uint(wstr k, wstr n, uint32_t v) { return write_uint64(k, n, v); }
bool Store::write_uint64(wstr k, wstr n, uint64_t v) {
  char t[32];
  std::snprintf(t, sizeof t, "%" PRIu64, v);
  return write_wtext(k, n, ascii(t).c_str());
}
bool Store::write_float(wstr k, wstr n, float v) {
  char t[64];
  std::snprintf(t, sizeof t, "%.8g", double(v));
  return write_wtext(k, n, ascii(t).c_str());
}
bool Store::write_double(wstr k, wstr n, double v) {
  // 16 significant digits unless the value needs the 17th to read back the same.
  char t[64];
  std::snprintf(t, sizeof t, "%.16g", v);
  // 0.1 stays "0.1" at 16 digits, but 0.1 + 0.2 prints as "0.3", reads back different and is
  // rewritten as "0.30000000000000004". The isfinite test skips NaN, which never compares equal to
  // itself and would always be reformatted.
  if (std::isfinite(v) && std::strtod(t, nullptr) != v) std::snprintf(t, sizeof t, "%.17g", v);
  return write_wtext(k, n, ascii(t).c_str());
}
bool Store::write_long_double(wstr k, wstr n, long double v) {
  return write_double(k, n, double(v));
}
bool Store::write_text(wstr k, wstr n, const char* text) {
  std::u16string w;
  // Null text is written as an empty string.
  code_page.to_wide(text ? text : "", &w);
  return write_wtext(k, n, w.c_str());
}
bool Store::write_wtext(wstr k, wstr n, wstr text) {
  // Without a native byte store there is nowhere for the text to go: the hex form of
  // write_bytes ends here again, so the chain stops instead of going round.
  if (!stores_bytes()) return fail(ErrorNotImplemented);
  size_t len = 0;
  while (text[len]) ++len;
  // The limit keeps (len + 1) * 2 within uint32_t.
  if (len > 2147483646u) return fail(ErrorTooLarge);
  return write_bytes(k, n, text, uint32_t((len + 1) * sizeof(char16_t)));
}
bool Store::write_bytes(wstr k, wstr n, const void* data, uint32_t size) {
  if (stores_bytes()) return fail(ErrorNotImplemented);
  // This keeps the 2 * size hex characters within write_wtext's limit. Example: bytes {0x01, 0xFF}
  // become "01FF".
  if (size > 0x3FFFFFFEu) return fail(ErrorTooLarge);
  static const char hex[] = "0123456789ABCDEF";
  std::u16string w;
  w.reserve(size_t(size) * 2);
  const auto* b = static_cast<const unsigned char*>(data);
  for (uint32_t i = 0; i < size; ++i) {
    w.push_back(char16_t(hex[b[i] >> 4]));
    w.push_back(char16_t(hex[b[i] & 15]));
  }
  return write_wtext(k, n, w.c_str());
}

// ---- settings -------------------------------------------------------------------------

Base::Base(SettingsGroup& group, wstr name, wstr subkey)
    : group_(group), name_(name), subkey_(subkey && *subkey ? subkey : nullptr) {
  // An empty subkey has become nullptr by now, so such a setting uses the ini file's section or
  // the registry key itself.
  group_.link(this);
}
Base::~Base() { group_.unlink(this); }

// Outside a pass, a pass for this setting alone opens the stores it needs and closes them
// afterwards.
bool Base::load() {
  if (Store* s = group_.current()) {
    if (!load_from(*s)) return false;
    loaded();
    return true;
  }
  return group_.run(SettingsGroup::Pass::Load, this);
}

bool Base::save() {
  if (Store* s = group_.current()) {
    saving();
    return save_to(*s);
  }
  return group_.run(SettingsGroup::Pass::Save, this);
}

bool Base::erase() {
  if (Store* s = group_.current()) return erase_from(*s);
  return group_.run(SettingsGroup::Pass::Erase, this);
}

bool Base::erase_from(Store& store) { return store.remove(subkey_, name_); }

// ---- reading helpers ------------------------------------------------------------------

bool parse_uint(const char16_t* text, uint32_t* out) {
  char t[24];
  if (!text || !narrow_ascii(text, 11, t, sizeof t)) return false;
  const char* p = t;
  while (is_space(*p)) ++p;
  int base = 10;
  // Each prefix selects base 16: "#1F", "$1F", "%1F", "&H1F", "&#x1F", "0x1F" and "0h1F" all give
  // 31.
  if (*p == '#' || *p == '$' || *p == '%') {
    base = 16;
    p += 1;
  } else if (p[0] == '&' && (p[1] == 'h' || p[1] == 'H')) {
    base = 16;
    p += 2;
  } else if (p[0] == '&' && p[1] == '#' && (p[2] == 'x' || p[2] == 'X')) {
    base = 16;
    p += 3;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X' || p[1] == 'h' || p[1] == 'H')) {
    base = 16;
    p += 2;
  }
  uint64_t v = 0;
  int digits = 0;
  for (;; ++p) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else break;
    // v is 64-bit and checked after every digit, so it cannot wrap before the test: "4294967295"
    // passes, "4294967296" fails.
    v = v * uint64_t(base) + uint64_t(d);
    if (v > 0xFFFFFFFFull) return false;
    ++digits;
  }
  while (is_space(*p)) ++p;
  // Surrounding spaces are allowed but nothing else: " 42 " gives 42, while "42a", "" and "#"
  // fail.
  if (!digits || *p) return false;
  *out = uint32_t(v);
  return true;
}

bool parse_double(const char16_t* text, double* out) {
  char t[64];
  if (!text || !narrow_ascii(text, 31, t, sizeof t)) return false;
  const char* p = t;
  while (is_space(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  while (end && is_space(*end)) ++end;
  // strtod must consume at least one character, and only spaces may follow the number.
  if (!end || end == p || *end) return false;
  *out = v;
  return true;
}

bool read_text(Store& store, wstr subkey, wstr name, uint32_t size, std::u16string* out) {
  // An unknown size is taken as 65535 characters.
  if (size == UnknownSize) size = 65535u * 2u;
  // The limit keeps chars * 2 within uint32_t. Example: a 12-byte text gives chars 7, a zeroed
  // buffer of 8 units and got = 14.
  if (size > 0x7FFFFFFCu) return false;
  const size_t chars = size / 2 + 1;
  char16_t* buf = new (std::nothrow) char16_t[chars + 1];
  if (!buf) return false;
  std::memset(buf, 0, (chars + 1) * sizeof(char16_t));
  uint32_t got = uint32_t(chars * sizeof(char16_t));
  const bool ok = store.read(subkey, name, buf, &got);
  if (ok) {
    // Stored text need not end in NUL or have an even size; stop at what was read.
    size_t n = 0;
    // A reported 12 bytes gives limit 6, and n stops at the NUL after five characters; an odd 11
    // bytes gives limit 5.
    const size_t limit = got / 2 < chars ? got / 2 : chars;
    while (n < limit && buf[n]) ++n;
    out->assign(buf, n);
  }
  delete[] buf;
  return ok;
}

namespace {

// Reads an integer value: the stored bytes as they are when the sizes match; a small
// target takes the low-order bytes, but only when the stored number fits.
bool read_integer(Store& store, wstr subkey, wstr name, uint32_t stored, void* target,
                  uint32_t target_size) {
  if (stored == target_size) {
    uint32_t got = target_size;
    return store.read(subkey, name, target, &got) && got == target_size;
  }
  // Only a 4- to 8-byte stored integer narrows, and only into at most 4 bytes; nothing is widened.
  // A stored 8-byte 5 fits a uint32_t because bytes 4 to 7 are zero, while 0x100000000 fails.
  if (target_size > 4 || stored < 4 || stored > 8) return false;
  unsigned char raw[8] = {};
  uint32_t got = stored;
  if (!store.read(subkey, name, raw, &got) || got != stored) return false;
  for (uint32_t i = target_size; i < got; ++i)
    if (raw[i]) return false;
  std::memcpy(target, raw, target_size);
  return true;
}

bool read_raw(Store& store, wstr subkey, wstr name, uint32_t stored, void* target,
              uint32_t target_size) {
  // A longer value is accepted, and only its first target_size bytes are kept.
  if (stored == UnknownSize || stored < target_size) return false;
  unsigned char* tmp = new (std::nothrow) unsigned char[stored ? stored : 1];
  if (!tmp) return false;
  uint32_t got = stored;
  const bool ok = store.read(subkey, name, tmp, &got) && got >= target_size;
  if (ok) std::memcpy(target, tmp, target_size);
  delete[] tmp;
  return ok;
}

// A number stored as raw bytes, as text (read by `parse`) or as a registry integer.
template <typename T>
bool read_number(Store& store, wstr subkey, wstr name, bool (*parse)(const char16_t*, T*),
                 T* out) {
  uint32_t size = 0;
  // *out is set only on success, so a failed read leaves the setting's value as it was.
  T v = 0;
  switch (store.query(subkey, name, &size)) {
    case KindBytes:
      if (!read_raw(store, subkey, name, size, &v, sizeof v)) return false;
      break;
    case KindText: {
      std::u16string t;
      if (!read_text(store, subkey, name, size, &t) || !parse(t.c_str(), &v)) return false;
      break;
    }
    case KindInteger:
      if (!read_integer(store, subkey, name, size, &v, sizeof v)) return false;
      break;
    default:
      return false;
  }
  *out = v;
  return true;
}

}  // namespace
}  // namespace Settings

using namespace Settings;

bool Setting<uint32_t>::load_from(Store& store) {
  return read_number<uint32_t>(store, subkey(), name(), parse_uint, &value);
}

bool Setting<uint32_t>::save_to(Store& store) { return store.write_uint(subkey(), name(), value); }

bool Setting<double>::load_from(Store& store) {
  return read_number<double>(store, subkey(), name(), parse_double, &value);
}

bool Setting<double>::save_to(Store& store) { return store.write_double(subkey(), name(), value); }

bool Setting<std::string>::load_from(Store& store) {
  uint32_t size = 0;
  // Only text is accepted; raw bytes or an integer make the load fail.
  if (store.query(subkey(), name(), &size) != KindText) return false;
  std::u16string t;
  if (!read_text(store, subkey(), name(), size, &t)) return false;
  code_page.to_narrow(t.c_str(), &value);
  return true;
}

bool Setting<std::string>::save_to(Store& store) {
  return store.write_text(subkey(), name(), value.c_str());
}

Setting<TextBuffer>::Setting(SettingsGroup& g, wstr name, char* buffer, size_t capacity,
                             wstr subkey)
    : Base(g, name, subkey), value{buffer, capacity} {
  // The buffer is a valid string even before any load.
  if (buffer && capacity) buffer[capacity - 1] = 0;
}

bool Setting<TextBuffer>::load_from(Store& store) {
  if (!value.data || !value.capacity) return false;
  uint32_t size = 0;
  switch (store.query(subkey(), name(), &size)) {
    case KindBytes:
      // read_raw takes a uint32_t size; a bytes value must hold at least capacity bytes, and
      // exactly capacity are copied.
      if (value.capacity > 0xFFFFFFFFu ||
          !read_raw(store, subkey(), name(), size, value.data, uint32_t(value.capacity)))
        return false;
      break;
    case KindText: {
      std::u16string t;
      if (!read_text(store, subkey(), name(), size, &t)) return false;
      std::string n;
      code_page.to_narrow(t.c_str(), &n);
      // Text is cut to capacity - 1 characters: with capacity 4, "hello" gives "hel".
      const size_t len = n.size() < value.capacity - 1 ? n.size() : value.capacity - 1;
      std::memcpy(value.data, n.data(), len);
      value.data[len] = 0;
      break;
    }
    case KindInteger: {
      uint32_t v = 0;
      if (!read_integer(store, subkey(), name(), size, &v, 4)) return false;
      std::snprintf(value.data, value.capacity, "%u", unsigned(v));
      break;
    }
    default:
      return false;
  }
  // The raw-bytes branch can fill the whole buffer, so the terminator is restored here.
  value.data[value.capacity - 1] = 0;
  return true;
}

bool Setting<TextBuffer>::save_to(Store& store) {
  if (!value.data || !value.capacity) return false;
  // Re-terminates in case the caller wrote over the last character.
  value.data[value.capacity - 1] = 0;
  return store.write_text(subkey(), name(), value.data);
}

}  // namespace Bexlund
