/*
 * Formats a fatal error's text into the caller's buffer, cut to its size; null strings print as
 * empty.
 */
#include "shell/resstring.h"

#include <cstdio>

void FormatFatalText(char* out, size_t size, const char* format, int code, const char* file,
                     int line, const char* function, const char* description) {
  // A caller's format must take int, string, int, string, string in that order.
  if (!format || !format[0]) format = "Error: %d\n\nWhere:\n\t%s\n\t%d\n\t%s\n\nDescription:\n\n\t%s";
  std::snprintf(out, size, format, code, file ? file : "", line, function ? function : "",
                description ? description : "");
}
