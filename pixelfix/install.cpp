#include "pixelfix/install.h"

#include <cstdio>
#include <cstring>

namespace {

bool fits(int n, size_t size) { return n >= 0 && static_cast<size_t>(n) < size; }

// Drops the line end the system puts after its error texts, so the quotes close on the text.
void trimLineEnd(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
}

}  // namespace

bool buildInstallTarget(char* out, size_t size, const char* windows_dir, const char* saver_name) {
  return fits(std::snprintf(out, size, "%s\\%s.scr", windows_dir, saver_name), size);
}

bool buildInstallQuestion(char* out, size_t size, const char* saver_name, bool replacing) {
  return fits(std::snprintf(out, size, "Do you want to install '%s' ?%s", saver_name,
                            replacing ? "\r\n\r\n(This will replace the version that you have currently)" : ""),
              size);
}

bool buildInstallError(char* out, size_t size, const char* system_text) {
  char text[kInstallTextMax];
  std::snprintf(text, sizeof text, "%s", system_text ? system_text : "");
  trimLineEnd(text);
  return fits(std::snprintf(out, size, "There was an error installing the saver.\r\n\r\n\"%s\"", text), size);
}

bool buildUninstallKey(char* out, size_t size, const char* saver_name) {
  return fits(std::snprintf(out, size, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s", saver_name),
              size);
}

bool buildUninstallEntry(UninstallEntry* entry, const char* target, const char* saver_name,
                         const char* help_link) {
  static const char* const kNames[UninstallEntry::kCount] = {
      "DisplayName", "UninstallString", "UninstallPath", "ModifyPath", "DisplayIcon", "HelpLink"};
  for (int i = 0; i < UninstallEntry::kCount; ++i) entry->names[i] = kNames[i];
  const size_t n = kInstallTextMax;
  bool ok = fits(std::snprintf(entry->values[0], n, "%s saver", saver_name), n) &&
            fits(std::snprintf(entry->values[1], n, "\"%s\" /u", target), n) &&
            fits(std::snprintf(entry->values[2], n, "\"%s\" /u", target), n) &&
            fits(std::snprintf(entry->values[3], n, "\"%s\"", target), n) &&
            fits(std::snprintf(entry->values[4], n, "%s", target), n);
  entry->count = 5;
  if (ok && help_link && *help_link) {
    ok = fits(std::snprintf(entry->values[5], n, "%s", help_link), n);
    entry->count = 6;
  }
  return ok;
}

bool buildUninstallProblem(char* out, size_t size, const char* module_path) {
  return fits(std::snprintf(out, size,
                            "There was a problem uninstalling.\r\nTo complete the uninstall manually, you should go "
                            "into your Windows directory and delete the file '%s'",
                            module_path),
              size);
}
