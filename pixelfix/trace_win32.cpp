/*
 * Sends trace lines to the debugger output or appends them to a file, as chosen by
 * Glimmora.traceTarget; the file is opened and closed for each line, so every line is on disk once
 * trace returns.
 */
#include <cstdio>
#include <cstring>

#include "pixelfix/saver_win32.h"

void setTraceTarget(const char* target) {
  std::snprintf(Glimmora.traceTarget, sizeof Glimmora.traceTarget, "%s", target ? target : "");
  Glimmora.tracing = Glimmora.traceTarget[0] != '\0';
}

void trace(const char* text) {
  if (!Glimmora.tracing || !text) return;
  if (std::strcmp(Glimmora.traceTarget, "OutputDebugString") == 0) {
    char line[1024];
    std::snprintf(line, sizeof line, "%s\n", text);
    OutputDebugStringA(line);
    return;
  }
  if (FILE* f = std::fopen(Glimmora.traceTarget, "a")) {
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}
