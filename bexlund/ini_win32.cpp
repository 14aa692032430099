/*
 * Implements the ini back-end on top of the Windows private-profile functions, which take the file
 * path on every call. The constructor fixes the file name and default section. open_read or
 * open_write resolves the name to one path and sets open_, and query, read, remove and write_wtext
 * each check that flag and pass the path straight to the profile API. close flushes the profile
 * cache and clears the flag.
 */
#include "bexlund/ini.h"

#include <windows.h>
#include <shlobj.h>

#include "bexlund/registry.h"

namespace Bexlund {
namespace Settings {

namespace {

// char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so these casts hand u16string data
// straight to the W functions.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
wchar_t* W(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }

// Value returned for a missing key: a non-character no file holds.
const char16_t kMissing[] = {0xFDD0, 0};

bool exists(const std::u16string& p) {
  const DWORD a = GetFileAttributesW(W(p.c_str()));
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A leading backslash covers UNC and root-relative paths; otherwise a drive letter, a colon and a
// slash are needed, with | 0x20 folding ASCII capitals to lower case. "C:\a.ini" is a path, while
// "C:a.ini" and "app" are bare names.
bool is_path(const std::u16string& f) {
  if (!f.empty() && f[0] == u'\\') return true;
  return f.size() >= 3 && ((f[0] | 0x20) >= u'a' && (f[0] | 0x20) <= u'z') && f[1] == u':' &&
         (f[2] == u'\\' || f[2] == u'/');
}

}  // namespace

// Example: "C:\cfg\my.app.ini" gives "my.app", while ".ini" stays whole because a dot at position
// 0 is not cut.
std::u16string ini_section_name(const std::u16string& file) {
  size_t start = file.find_last_of(u"\\/");
  start = start == std::u16string::npos ? 0 : start + 1;
  std::u16string base = file.substr(start);
  const size_t dot = base.find_last_of(u'.');
  if (dot != std::u16string::npos && dot > 0) base.resize(dot);
  return base;
}

Ini::Ini(SettingsGroup& group, wstr file, int create)
    : Store(group), file_(file ? file : u""), given_path_(is_path(file_)), create_(create) {
  section_ = ini_section_name(file_);
  use_system_code_page();
}

// A given path is taken without an existence check, which open_read and open_write make instead. A
// bare name gets ".ini" and is searched for; the first existing candidate fills resolved_, and if
// none exists the call fails, so a bare name never creates a file.
bool Ini::resolve() {
  resolved_.clear();
  if (file_.empty()) return false;
  if (given_path_) {
    resolved_ = file_;
    return true;
  }
  const std::u16string name = file_ + u".ini";
  auto found = [this](const std::u16string& p) {
    if (!exists(p)) return false;
    resolved_ = p;
    return true;
  };
  // 1. The current directory.
  char16_t buf[MAX_PATH * 2] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, W(buf));
  // GetCurrentDirectoryW returns the needed size rather than the length when the buffer is too
  // small, so n must be below the buffer size.
  if (n && n < MAX_PATH * 2) {
    std::u16string p(buf, n);
    if (p.back() != u'\\') p += u'\\';
    if (found(p + name)) return true;
  }
  // 2. The program's directory; 3. the program's own name with .ini.
  n = GetModuleFileNameW(nullptr, W(buf), MAX_PATH * 2);
  if (n && n < MAX_PATH * 2) {
    const std::u16string module(buf, n);
    const size_t slash = module.find_last_of(u"\\/");
    if (slash != std::u16string::npos) {
      const std::u16string p = module.substr(0, slash + 1) + name;
      if (found(p)) return true;
    }
    // Step 3 ignores file_: "C:\bin\Tool.EXE" becomes "C:\bin\Tool.ini", with the extension
    // matched in any case.
    std::u16string own = module;
    if (own.size() >= 4) {
      std::u16string ext = own.substr(own.size() - 4);
      for (auto& c : ext) c = char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c);
      if (ext == u".exe") own.resize(own.size() - 4);
    }
    own += u".ini";
    if (found(own)) return true;
  }
  // 4. The user's application-data folder, in a directory of the same name.
  wchar_t appdata[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appdata))) {
    std::u16string dir(reinterpret_cast<const char16_t*>(appdata));
    dir += u'\\';
    dir += file_;
    // The directory is made on every lookup, on read passes too; the result is not checked, so an
    // existing directory changes nothing.
    CreateDirectoryW(W(dir.c_str()), nullptr);
    const std::u16string p = dir + u'\\' + name;
    if (found(p)) return true;
  }
  return fail(ERROR_FILE_NOT_FOUND);
}

bool Ini::open_read() {
  open_ = false;
  if (!resolve()) return false;
  if (given_path_ && !exists(resolved_)) return fail(ERROR_FILE_NOT_FOUND);
  open_ = true;
  return true;
}

bool Ini::open_write() {
  open_ = false;
  if (!resolve()) return false;
  if (given_path_ && !exists(resolved_)) {
    if (create_ != 1) return fail(ERROR_FILE_NOT_FOUND);
    // Only a given path with create set to 1 gets a new file. It starts with a byte-order mark and
    // the section header in UTF-16, which keeps the profile functions writing the file in UTF-16.
    HANDLE h = CreateFileW(W(resolved_.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
    std::u16string head;
    head += char16_t(0xFEFF);
    head += u'[';
    head += section_;
    head += u"]\r\n";
    DWORD wrote = 0;
    const BOOL ok = WriteFile(h, head.data(), DWORD(head.size() * 2), &wrote, nullptr);
    CloseHandle(h);
    if (!ok) return fail(GetLastError());
  }
  open_ = true;
  return true;
}

void Ini::close() {
  // Flushes the profile cache so the file is complete once the pass ends.
  if (open_) WritePrivateProfileStringW(nullptr, nullptr, nullptr, W(resolved_.c_str()));
  open_ = false;
}

const char16_t* Ini::section_of(wstr section) const { return section ? section : section_.c_str(); }

int Ini::query(wstr section, wstr name, uint32_t* size) {
  if (size) *size = 0;
  if (!open_) return KindNone;
  // The profile API reports no length, so a four-character probe only shows whether the key
  // exists: an absent key yields the kMissing default. Every present key reports KindText with
  // UnknownSize, so numbers from this store are always parsed from text.
  char16_t probe[4] = {};
  GetPrivateProfileStringW(W(section_of(section)), W(name), W(kMissing), W(probe), 4,
                           W(resolved_.c_str()));
  if (probe[0] == kMissing[0] && probe[1] == 0) {
    fail(ERROR_FILE_NOT_FOUND);
    return KindNone;
  }
  if (size) *size = UnknownSize;
  return KindText;
}

bool Ini::remove(wstr section, wstr name) {
  if (!open_) return fail(ERROR_INVALID_HANDLE);
  // A null string makes WritePrivateProfileStringW delete the key.
  if (!WritePrivateProfileStringW(W(section_of(section)), W(name), nullptr, W(resolved_.c_str())))
    return fail(GetLastError());
  return true;
}

bool Ini::read(wstr section, wstr name, void* buffer, uint32_t* size) {
  if (!open_) return fail(ERROR_INVALID_HANDLE);
  // Bytes become characters; the API truncates the value to chars - 1 characters plus a NUL.
  const DWORD chars = *size / 2;
  if (!chars) return fail(ERROR_INSUFFICIENT_BUFFER);
  char16_t* out = static_cast<char16_t*>(buffer);
  const DWORD n = GetPrivateProfileStringW(W(section_of(section)), W(name), W(kMissing), W(out),
                                           chars, W(resolved_.c_str()));
  // The size includes the terminator: a five-character value gives (5 + 1) * 2 = 12 bytes.
  if (n == 1 && out[0] == kMissing[0]) return fail(ERROR_FILE_NOT_FOUND);
  *size = (n + 1) * 2;
  return true;
}

bool Ini::write_wtext(wstr section, wstr name, wstr text) {
  if (!open_) return fail(ERROR_INVALID_HANDLE);
  if (!WritePrivateProfileStringW(W(section_of(section)), W(name), W(text), W(resolved_.c_str())))
    return fail(GetLastError());
  return true;
}

}  // namespace Settings
}  // namespace Bexlund
