/*
 * Keeps binary values, addressed by a backslash-separated subkey and a value name, as files under
 * a settings folder; each file is a preset header followed by the value's bytes. folderOf and
 * pathOf turn a subkey and value name into a path. The main key maps to the folder, one subkey
 * level below it maps to a subfolder, and named values become escaped file names ending in the
 * suffix, written by encodeValueName and recognised by decodeValueName. read checks the header and
 * moves damaged files aside, noting each in problems_. write replaces a file through a temporary
 * and a rename, list reports the default value and then the sorted named values, and remove
 * deletes one file.
 */
#include "settings/file_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "settings/config.h"
#include "settings/presets.h"

namespace fs = std::filesystem;

namespace {

// The longest file name the store creates; names that would pass it with the suffix are refused
// rather than shortened.
constexpr size_t kMaxFileName = 255;
constexpr const char kSuffix[] = ".kvp";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

// Compares n bytes, folding only ASCII capitals. A shared terminator before n ends the comparison
// as equal.
bool equalsFolded(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
  return true;
}

// The bytes kept unescaped in file names. The c != 0 test is needed because strchr finds its own
// terminator when asked for 0.
bool plainNameByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr(" _-.,()+!&'", c) != nullptr && c != 0;
}

// Accepts only uppercase hex digits, the only ones encodeValueName writes, so "%2f" is rejected
// and each name has exactly one spelling.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Little-endian, whatever the host's byte order.
uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What a stored file holds: its body length, or why it is not a stored value.
struct FileCheck {
  bool ok = false;
  uint32_t bodyLength = 0;
  const char* why = nullptr;
};

// Checks in order: the file holds a whole header, the header reads fully, the magic matches, the
// declared body is within kMaxPresetBody, and the size is exactly header plus body. A fileSize of
// -1 from a failed seek fails the first check. On success the file stays positioned just after the
// header.
FileCheck checkHeader(std::FILE* f, long fileSize) {
  FileCheck c;
  uint8_t header[kPresetHeaderSize];
  if (fileSize < long(kPresetHeaderSize) ||
      std::fread(header, 1, sizeof header, f) != sizeof header) {
    c.why = "shorter than the 54-byte header";
    return c;
  }
  if (std::memcmp(header, kPresetFileMagic, kPresetMagicSize) != 0) {
    c.why = "not in the preset-file format";
    return c;
  }
  c.bodyLength = getU32(header + 42);
  if (c.bodyLength > kMaxPresetBody) {
    c.why = "declares a body over 32768 bytes";
    return c;
  }
  // Done in 64 bits, so the sum cannot overflow. Trailing bytes are refused as firmly as missing
  // ones.
  if (uint64_t(fileSize) != kPresetHeaderSize + uint64_t(c.bodyLength)) {
    c.why = "its length does not match its header";
    return c;
  }
  c.ok = true;
  return c;
}

}  // namespace

// "a/b" becomes "a%2Fb", and ".x" becomes "%2Ex" while "x.y" keeps its dot. A null name gives an
// empty string.
std::string encodeValueName(const char* name) {
  std::string out;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; name && name[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // A leading dot would hide the file and "." or ".." name no file at all.
    if (plainNameByte(c) && !(i == 0 && c == '.')) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Rejects anything encodeValueName could not have written. That covers lowercase or incomplete
// escapes, escaped plain bytes, an escaped NUL, an unescaped leading dot and an empty result. A
// leading "%2E" is accepted, and name is written only on success.
bool decodeValueName(const std::string& file, std::string* name) {
  std::string out;
  for (size_t i = 0; i < file.size(); ++i) {
    const char c = file[i];
    if (c != '%') {
      if (!plainNameByte(static_cast<unsigned char>(c)) || (i == 0 && c == '.')) return false;
      out += c;
      continue;
    }
    // Two characters must follow the percent sign, so "ab%4" fails here.
    if (i + 2 >= file.size()) return false;
    const int hi = hexValue(file[i + 1]), lo = hexValue(file[i + 2]);
    if (hi < 0 || lo < 0) return false;
    const char decoded = char(hi << 4 | lo);
    // Only bytes the encoder escapes may come escaped: one name, one file.
    if (decoded == 0 || (plainNameByte(static_cast<unsigned char>(decoded)) && !(out.empty() && decoded == '.')))
      return false;
    out += decoded;
    i += 2;
  }
  if (out.empty()) return false;
  *name = out;
  return true;
}

// Uses only absolute paths: XDG_CONFIG_HOME first, then HOME with .config added. When neither is
// absolute the result is empty, and folderOf then refuses every key.
std::string configFolder(const char* (*lookup)(const char* name)) {
  const char* xdg = lookup("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/korvexpellory";
  const char* home = lookup("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/korvexpellory";
  return std::string();
}

FileStore::FileStore(std::string folder) : folder_(std::move(folder)) {}

// Serves only subkeys beginning with kMainKey, compared case-insensitively. kMainKey alone gives
// the folder, or its presets subfolder for named values, and kMainKey plus "\Abc" gives
// folder/abc. A deeper level, a trailing backslash, a name that would need escapes, an over-long
// name, and "presets" or "settings" all give an empty string.
std::string FileStore::folderOf(const char* subkey, bool named) const {
  if (!subkey || folder_.empty()) return std::string();
  const size_t mainLength = std::strlen(kMainKey);
  if (std::strlen(subkey) < mainLength || !equalsFolded(subkey, kMainKey, mainLength))
    return std::string();
  const char* rest = subkey + mainLength;
  if (!*rest) return named ? folder_ + "/presets" : folder_;
  if (*rest != '\\' || !rest[1]) return std::string();
  std::string sub;
  for (const char* p = rest + 1; *p; ++p) {
    char c = *p;
    if (c == '\\') return std::string();  // only one level below the main key
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    sub += c;
  }
  const std::string encoded = encodeValueName(sub.c_str());
  if (encoded != sub || sub == "presets" || sub == "settings" || sub.size() + kSuffixLength > kMaxFileName)
    return std::string();
  return folder_ + "/" + sub;
}

// A value counts as named only when it is non-empty. The main key's default value is settings.kvp,
// and a subkey's default is its folder name plus the suffix.
std::string FileStore::pathOf(const char* subkey, const char* value) const {
  const bool named = value && value[0];
  const std::string dir = folderOf(subkey, named);
  if (dir.empty()) return dir;
  if (!named) {
    if (dir == folder_) return folder_ + "/settings.kvp";
    // <folder>/<sub> holds the subkey's named values; its default value sits beside it.
    return dir + kSuffix;
  }
  const std::string file = encodeValueName(value);
  if (file.size() + kSuffixLength > kMaxFileName) return std::string();
  return dir + "/" + file + kSuffix;
}

// Renames instead of deleting so the damaged data survives, and notes the outcome in problems_
// either way. Once the rename has worked, a later read reports no value.
void FileStore::setAside(const std::string& path, const char* why) {
  const std::string aside = path + ".damaged";
  std::error_code ec;
  fs::rename(path, aside, ec);
  problems_.push_back(path + ": " + why + (ec ? " (it could not be moved aside)" : "; kept as " + aside));
}

// Returns kNoKey for an unusable key, kNoValue for a missing file, and kFailed for other open
// errors or a damaged file. A body larger than size gives kTooLarge with the needed length;
// otherwise the result is kOk with the length.
ReadResult FileStore::read(const char* subkey, const char* value, void* buffer, uint32_t size) {
  const std::string path = pathOf(subkey, value);
  if (path.empty()) return {ReadStatus::kNoKey, 0};
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    setAside(path, "a folder, not a file");
    return {ReadStatus::kFailed, 0};
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {errno == ENOENT ? ReadStatus::kNoValue : ReadStatus::kFailed, 0};
  // If seeking fails, fileSize stays -1, so checkHeader calls the file too short and it is set
  // aside.
  long fileSize = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  const FileCheck check = checkHeader(f, fileSize);
  if (!check.ok) {
    std::fclose(f);
    setAside(path, check.why);
    return {ReadStatus::kFailed, 0};
  }
  if (check.bodyLength > size) {
    std::fclose(f);
    return {ReadStatus::kTooLarge, check.bodyLength};
  }
  // Read into a copy first: the buffer stays untouched unless the whole body arrived.
  std::vector<uint8_t> body(check.bodyLength);
  const bool whole = std::fread(body.data(), 1, body.size(), f) == body.size();
  std::fclose(f);
  if (!whole) return {ReadStatus::kFailed, 0};
  if (!body.empty()) std::memcpy(buffer, body.data(), body.size());
  return {ReadStatus::kOk, check.bodyLength};
}

bool FileStore::write(const char* subkey, const char* value, const void* data, uint32_t size) {
  const std::string path = pathOf(subkey, value);
  // Bodies over kMaxPresetBody are refused, since read would reject them. Folder creation errors
  // surface as a failed fopen below.
  if (path.empty() || size > kMaxPresetBody || (size && !data)) return false;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Written beside the file and renamed over it, so a full disk or a crash never leaves a
  // half-written record where a whole one was. The temporary name is short (a long value
  // name already fills the file name) and hidden (never listed as a value).
  const fs::path target(path);
  // The temporary name hashes the full path, so writes to different values in one folder use
  // different temporaries. The leading dot and the ".new" ending keep it out of list, which only
  // takes names ending in the suffix.
  const std::string temp =
      (target.parent_path() / ("." + std::to_string(std::hash<std::string>{}(path)) + ".new")).string();
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  uint8_t header[kPresetHeaderSize];
  makePresetHeader(size, header);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            (size == 0 || std::fwrite(data, 1, size, f) == size);
  // fclose always runs, and its failure counts because it flushes buffered data. On any failure
  // the temporary is removed and the old file stays.
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    fs::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

// Returns false when the key has no path or the main folder is missing. Otherwise visit receives
// "" first if a default value exists, then the names in byte order. It stops as soon as visit
// returns false, and the result is still true.
bool FileStore::list(const char* subkey, bool (*visit)(void* ctx, const char* name), void* ctx) {
  const std::string dir = folderOf(subkey, true);
  if (dir.empty()) return false;
  std::vector<std::string> names;
  const std::string defaultPath = pathOf(subkey, nullptr);
  std::error_code ec;
  const bool hasDefault = fs::is_regular_file(defaultPath, ec);
  // Iteration stops at the first error, and a missing subfolder is such an error, so a key without
  // named values lists only its default.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.size() <= kSuffixLength || file.compare(file.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
      continue;
    std::string name;
    if (!decodeValueName(file.substr(0, file.size() - kSuffixLength), &name)) continue;
    if (name.size() > kMaxValueName) continue;
    names.push_back(name);
  }
  // The folder stands for the key: without it there is nothing to open.
  if (!fs::is_directory(folder_, ec)) return false;
  std::sort(names.begin(), names.end());
  if (hasDefault && !visit(ctx, "")) return true;
  for (const std::string& n : names)
    if (!visit(ctx, n.c_str())) break;
  return true;
}

// Follows the same path rules as read and write. It returns true only when a file was deleted.
bool FileStore::remove(const char* subkey, const char* value) {
  const std::string path = pathOf(subkey, value);
  if (path.empty()) return false;
  return std::remove(path.c_str()) == 0;
}
