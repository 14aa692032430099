#include "pixelfix/cmdline.h"

#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The window number after any blanks and colons. Anything that is not a plain decimal
// number that fits in 32 bits is refused rather than cut down to some other window.
WindowRefKind parseWindowNumber(const char* p, uint32_t* window, bool allowScrprev) {
  while (isBlank(*p) || *p == ':') ++p;
  if (*p == '\0') return kWindowNone;
  if (allowScrprev) {
    static const char kWord[] = "scrprev";
    size_t i = 0;
    while (kWord[i] && (p[i] | 0x20) == kWord[i]) ++i;
    if (kWord[i] == '\0' && (p[i] == '\0' || isBlank(p[i]))) return kWindowScrprev;
  }
  if (*p < '0' || *p > '9') return kWindowInvalid;
  uint64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > 0xffffffffull) return kWindowInvalid;
    ++p;
  }
  if (*p != '\0' && !isBlank(*p)) return kWindowInvalid;
  if (value == 0) return kWindowInvalid;
  *window = static_cast<uint32_t>(value);
  return kWindowHandle;
}

}  // namespace

bool isInstallerPath(const char* modulePath) {
  return modulePath && (std::strstr(modulePath, ".exe") || std::strstr(modulePath, ".EXE"));
}

SaverCommand parseSaverCommand(const char* commandLine, bool installer) {
  SaverCommand cmd;
  const char* p = commandLine ? commandLine : "";
  while (isBlank(*p)) ++p;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && !isBlank(*p)) ++p;
  }
  while (isBlank(*p)) ++p;

  if (*p == '\0') {
    cmd.mode = installer ? kModeInstall : kModeOptions;
    return cmd;
  }
  if (*p == '-' || *p == '/') ++p;
  char letter = *p;
  if (letter) ++p;
  switch (letter | 0x20) {
    case 'u':
      cmd.mode = kModeUninstall;
      break;
    case 'c':
      cmd.mode = kModeOptions;
      cmd.windowRef = parseWindowNumber(p, &cmd.window, false);
      // No number means the window that asked is in front; a bad number gets no owner.
      if (cmd.windowRef == kWindowNone) cmd.windowRef = kWindowForeground;
      break;
    case 'p':
    case 'l':
      cmd.mode = kModePreview;
      cmd.windowRef = parseWindowNumber(p, &cmd.window, true);
      if (cmd.windowRef == kWindowNone) cmd.windowRef = kWindowInvalid;
      break;
    case 's':
      cmd.mode = kModeSaver;
      cmd.multiTest = (*p | 0x20) == 'm';
      break;
    default:
      cmd.mode = kModeNothing;
      break;
  }
  return cmd;
}
