/*
 * Implements a text-file settings store that keeps every value as UTF-16 text in a map keyed by
 * "name" or "subkey\name". Each open reloads the map from the file, so a caller always works on
 * what is stored now. Reads and queries answer from the map, while writes and removals change it
 * and mark it dirty. Only closing a write open that changed something rewrites the file: the whole
 * map goes to a ".new" file, which is then renamed over the old one.
 */
#include "stats/statistics_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Bexlund {
namespace Settings {

namespace {

// Each UTF-16 unit is encoded alone in one to three bytes, e.g. U+00E9 gives 0xC3 0xA9.
std::string toUtf8(const char16_t* text) {
  std::string out;
  for (size_t i = 0; text && text[i]; ++i) {
    uint32_t c = text[i];
    // A value is one line: control characters (a GPU name with a newline) become spaces.
    if (c < 0x20 || c == 0x7F) c = ' ';
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Bytes that are not well-formed UTF-8 of the basic plane read as U+FFFD, never past the text.
std::u16string fromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) {
      out += char16_t(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0 && cont(1)) {
      out += char16_t((c & 0x1F) << 6 | (s[i + 1] & 0x3F));
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      out += char16_t((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
      i += 3;
    } else {
      out += char16_t(0xFFFD);
      i += 1;
    }
  }
  return out;
}

// A null or empty subkey gives the bare name; subkey "a" with name "b" gives "a\b".
std::string keyOf(wstr subkey, wstr name) {
  const std::string n = toUtf8(name);
  return subkey && subkey[0] ? toUtf8(subkey) + "\\" + n : n;
}

}  // namespace

KeyValueFile::KeyValueFile(SettingsGroup& group, std::string path)
    : Store(group), path_(std::move(path)) {}

bool KeyValueFile::load() {
  values_.clear();
  dirty_ = false;
  // An empty path makes both opens fail, but a missing file opens with no values.
  if (path_.empty()) return false;
  std::FILE* f = std::fopen(path_.c_str(), "rb");
  if (!f) return true;  // no file yet: no values
  std::string line;
  // Longer lines than any value the program writes are skipped whole.
  constexpr size_t kLongestLine = 4096;
  bool tooLong = false;
  // The file is read byte by byte; a line keeps its first 4096 bytes and is then dropped whole,
  // and "=value" with no name is skipped.
  for (int ch; (ch = std::fgetc(f)) != EOF;) {
    if (ch != '\n') {
      if (line.size() < kLongestLine) line += char(ch); else tooLong = true;
      continue;
    }
    const size_t eq = line.find('=');
    if (!tooLong && eq != std::string::npos && eq > 0) values_[line.substr(0, eq)] = fromUtf8(line.substr(eq + 1));
    line.clear();
    tooLong = false;
  }
  // The last line may lack a newline, so it is taken here.
  const size_t eq = line.find('=');
  if (!tooLong && eq != std::string::npos && eq > 0) values_[line.substr(0, eq)] = fromUtf8(line.substr(eq + 1));
  std::fclose(f);
  return true;
}

bool KeyValueFile::open_read() {
  writing_ = false;
  // load clears the map first, so values from an earlier open never linger.
  return load() || fail(ErrorNotFound);
}

bool KeyValueFile::open_write() {
  writing_ = true;
  return load() || fail(ErrorNotFound);
}

void KeyValueFile::close() {
  // Read opens, and write opens with no change, leave the file untouched.
  if (!writing_ || !dirty_) return;
  const std::string temp = path_ + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  bool ok = true;
  for (const auto& v : values_) {
    const std::string line = v.first + "=" + toUtf8(v.second.c_str()) + "\n";
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  // fclose runs even after a failed write, so the handle is always closed.
  ok = std::fclose(f) == 0 && ok;
  // std::filesystem's rename replaces the old file on every system; the C library's does not
  // on Windows, where the second save of a run would be lost.
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path_, ec);
  if (!ok || ec) std::remove(temp.c_str());
  dirty_ = false;
}

int KeyValueFile::query(wstr subkey, wstr name, uint32_t* size) {
  auto it = values_.find(keyOf(subkey, name));
  if (it == values_.end()) return KindNone;
  *size = uint32_t((it->second.size() + 1) * 2);
  return KindText;
}

bool KeyValueFile::remove(wstr subkey, wstr name) {
  if (values_.erase(keyOf(subkey, name)) == 0) return fail(ErrorNotFound);
  dirty_ = true;
  return true;
}

bool KeyValueFile::read(wstr subkey, wstr name, void* buffer, uint32_t* size) {
  auto it = values_.find(keyOf(subkey, name));
  if (it == values_.end()) return fail(ErrorNotFound);
  const uint32_t bytes = uint32_t((it->second.size() + 1) * 2);
  // A short buffer fails without copying and leaves *size unchanged.
  if (bytes > *size) return fail(ErrorTooLarge);
  std::memcpy(buffer, it->second.c_str(), bytes);
  *size = bytes;
  return true;
}

bool KeyValueFile::write_wtext(wstr subkey, wstr name, wstr text) {
  // The round trip stores the text as a reload would read it, with control characters already
  // turned into spaces.
  values_[keyOf(subkey, name)] = fromUtf8(toUtf8(text));
  dirty_ = true;
  return true;
}

}  // namespace Settings
}  // namespace Bexlund
