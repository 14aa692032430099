#include "shell/resstring.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "resources/resource.h"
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

void ShowFatalError(int code, int descriptionId, const char* file, int line,
                    const char* function) {
  static char description[2048];
  static char text[2048];
  std::snprintf(description, sizeof description, "%s", LoadResString(unsigned(descriptionId)));
  FormatFatalText(text, sizeof text, LoadResString(IDS_FATAL_FORMAT), code, file, line, function,
                  description);
  MessageBoxA(MainWindow, text, "The Korvex Pellory Screensaver", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
  ExitProcess(UINT(code));
}
