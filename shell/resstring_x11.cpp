// Texts of the native Linux saver: the English string table compiled into the program,
// and the fatal error on stderr (there is no message box to show it in).
#include "shell/resstring.h"

#include <unistd.h>

#include <cstdio>

#include "resources/embedded.h"
#include "resources/resource.h"

const char* LoadResString(unsigned id) {
  const char* text = findEmbeddedString(id);
  return text ? text : "";
}

void ShowFatalError(int code, int descriptionId, const char* file, int line, const char* function) {
  char text[2048];  // on the stack: no allocation on the way out of a failed one
  FormatFatalText(text, sizeof text, LoadResString(IDS_FATAL_FORMAT), code, file, line, function,
                  LoadResString(unsigned(descriptionId)));
  std::fprintf(stderr, "korvexpellory: %s\n", text);
  std::fflush(stderr);
  _exit(code);
}
