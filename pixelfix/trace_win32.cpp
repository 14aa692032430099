#include <cstdio>
#include <cstring>

#include "pixelfix/saver_win32.h"

namespace {
char g_trace_target[MAX_PATH] = "OutputDebugString";
}

bool Tracing = true;

void setTraceTarget(const char* target) {
  std::snprintf(g_trace_target, sizeof g_trace_target, "%s", target ? target : "");
  Tracing = g_trace_target[0] != '\0';
}

void Trace(const char* text) {
  if (!Tracing || !text) return;
  if (std::strcmp(g_trace_target, "OutputDebugString") == 0) {
    char line[1024];
    std::snprintf(line, sizeof line, "%s\n", text);
    OutputDebugStringA(line);
    return;
  }
  if (FILE* f = std::fopen(g_trace_target, "a")) {
    std::fprintf(f, "%s\n", text);
    std::fclose(f);
  }
}
