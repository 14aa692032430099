#include "shell/resstring.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "shell/acache.h"
#include "shell/saver_win32.h"

namespace {
aCache& stringCache() {
  static aCache cache;
  return cache;
}
}  // namespace

const char* LoadResString(unsigned id) {
  aCache& c = stringCache();
  if (void* p = c.get(id, 0)) return static_cast<const char*>(p);
  char* block = static_cast<char*>(std::calloc(256, 1));
  if (!block) return "";
  HINSTANCE inst = InstanceHandle ? InstanceHandle : GetModuleHandleW(nullptr);
  LoadStringA(inst, id, block, 256);
  c.insert(id);
  c.set(id, 0, block);
  return block;
}

void ReportFatalError(unsigned descriptionId, const char* sourceFile, int line, const char* function) {
  // Every caller reports a failed allocation; one that left no error number must still
  // end with a failure code, never with 0.
  DWORD error = GetLastError();
  if (error == 0) error = ERROR_NOT_ENOUGH_MEMORY;
  static char description[2048];
  static char text[2048];
  std::snprintf(description, sizeof description, "%s", LoadResString(descriptionId));
  const char* format = LoadResString(9100);
  if (!format[0]) format = "Error: %d\n\nWhere:\n\t%s\n\t%d\n\t%s\n\nDescription:\n\n\t%s";
  std::snprintf(text, sizeof text, format, int(error), sourceFile ? sourceFile : "",
                line, function ? function : "", description);
  MessageBoxA(MainWindow, text, "The Korvex Pellory Screensaver", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
  ExitProcess(UINT(error));
}
