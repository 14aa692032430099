#include "shell/cmdline.h"

#include <cstring>

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool endsWithExe(const char* path) {
  if (!path) return false;
  size_t n = std::strlen(path);
  if (n <= 3) return false;
  return upper(path[n - 3]) == 'E' && upper(path[n - 2]) == 'X' && upper(path[n - 1]) == 'E';
}

RunMode modeFor(char letter, bool prefixed) {
  switch (upper(letter)) {
    case 'S': return RunMode::Saver;
    case 'C': return RunMode::Setup;
    case 'P': return RunMode::Preview;
    case 'I': return RunMode::Import;
    case '\0': return prefixed ? RunMode::Invalid : RunMode::Setup;
    default: return RunMode::Invalid;
  }
}

}  // namespace

uint64_t parseHandle(const char* text) {
  uint64_t v = 0;
  if (!text) return 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    unsigned d = unsigned(*p - '0');
    if (v > (UINT64_MAX - d) / 10) return UINT64_MAX;
    v = v * 10 + d;
  }
  return v;
}

CommandLine parseCommandLine(const char* modulePath, int argc, const char* const* args) {
  CommandLine cl;
  if (argc <= 0 && endsWithExe(modulePath)) {
    cl.mode = RunMode::Saver;
    return cl;
  }
  const char* a = (argc > 0 && args[0]) ? args[0] : "";
  bool prefixed = a[0] == '-' || a[0] == '/';
  // Index of the letter that picks the mode.
  size_t letter = prefixed ? 1 : 0;
  cl.mode = modeFor(a[letter], prefixed);
  if (cl.mode == RunMode::Invalid) return cl;
  const char* next = (argc > 1) ? args[1] : nullptr;

  switch (cl.mode) {
    case RunMode::Setup:
      // c:1234 carries the handle after the letter, /c:1234 one character further on.
      // The second test must not look past the end of a bare "c".
      if (a[0] != '\0' && a[1] == ':') {
        cl.setupWindow = parseHandle(a + 2);
      } else if (a[0] != '\0' && a[1] != '\0' && a[2] == ':') {
        cl.setupWindow = parseHandle(a + 3);
      }
      break;
    case RunMode::Preview:
      cl.previewWindow = next ? parseHandle(next) : 0;
      break;
    case RunMode::Import:
      // "-i path" (how a file association passes the file) or "/i:path" in one word.
      if (a[letter + 1] == '\0') {
        cl.presetPath = next;
      } else {
        cl.presetPath = a + letter + 2;
      }
      break;
    default:
      break;
  }
  return cl;
}
