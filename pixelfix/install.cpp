/*
 * Builds the texts, target path and uninstall registry values that installing and uninstalling
 * need, each with snprintf into a buffer the caller supplies. The builders share no state, and
 * each returns through fits whether the whole text fit. The Win32 side builds a text, checks the
 * result and then shows or writes it.
 */
#include "pixelfix/install.h"

#include <cstdio>
#include <cstring>

namespace {

// snprintf returns the length it wanted, without the terminator, or a negative value on an
// encoding error. The text fit only when that length is below size: a length of 1023 fits a
// 1024-byte buffer, and 1024 does not.
bool fits(int n, size_t size) { return n >= 0 && static_cast<size_t>(n) < size; }

// Drops the line end the system puts after its error texts, so the quotes close on the text.
void trimLineEnd(char* text) {
  // Strips trailing CR, LF and space characters from the end. An empty string stays empty because
  // the loop stops at n == 0.
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
}

}  // namespace

bool buildInstallTarget(char* out, size_t size, const char* windowsDir, const char* saverName) {
  return fits(std::snprintf(out, size, "%s\\%s.scr", windowsDir, saverName), size);
}

bool buildInstallQuestion(char* out, size_t size, const char* saverName, bool replacing) {
  return fits(std::snprintf(out, size, "Do you want to install '%s' ?%s", saverName,
                            replacing ? "\r\n\r\n(This will replace the version that you have currently)" : ""),
              size);
}

bool buildInstallError(char* out, size_t size, const char* systemText) {
  char text[kInstallTextMax];
  // The system text goes through a local copy so it can be trimmed without touching the caller's
  // buffer. A null system text becomes empty.
  std::snprintf(text, sizeof text, "%s", systemText ? systemText : "");
  trimLineEnd(text);
  return fits(std::snprintf(out, size, "There was an error installing the saver.\r\n\r\n\"%s\"", text), size);
}

bool buildUninstallKey(char* out, size_t size, const char* saverName) {
  return fits(std::snprintf(out, size, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s", saverName),
              size);
}

bool buildUninstallEntry(UninstallEntry* entry, const char* target, const char* saverName,
                         const char* helpLink) {
  static const char* const kNames[UninstallEntry::kCount] = {
      "DisplayName", "UninstallString", "UninstallPath", "ModifyPath", "DisplayIcon", "HelpLink"};
  for (int i = 0; i < UninstallEntry::kCount; ++i) entry->names[i] = kNames[i];
  const size_t n = kInstallTextMax;
  // The && chain stops at the first value that does not fit. UninstallString and UninstallPath get
  // the same quoted command with /u.
  bool ok = fits(std::snprintf(entry->values[0], n, "%s saver", saverName), n) &&
            fits(std::snprintf(entry->values[1], n, "\"%s\" /u", target), n) &&
            fits(std::snprintf(entry->values[2], n, "\"%s\" /u", target), n) &&
            fits(std::snprintf(entry->values[3], n, "\"%s\"", target), n) &&
            fits(std::snprintf(entry->values[4], n, "%s", target), n);
  // count is 5 even when a value failed. HelpLink is added as the sixth value only when every
  // earlier value fit and the link is not empty.
  entry->count = 5;
  if (ok && helpLink && *helpLink) {
    ok = fits(std::snprintf(entry->values[5], n, "%s", helpLink), n);
    entry->count = 6;
  }
  return ok;
}

bool buildUninstallProblem(char* out, size_t size, const char* modulePath) {
  return fits(std::snprintf(out, size,
                            "There was a problem uninstalling.\r\nTo complete the uninstall manually, you should go "
                            "into your Windows directory and delete the file '%s'",
                            modulePath),
              size);
}
