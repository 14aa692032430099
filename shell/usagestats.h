// The usage figures the saver keeps: run counts, times, peaks and the driver's strings.
#pragma once
#include <cstdint>

struct UsageStatistics {
  uint32_t hash = 0;          // anonymous installation identifier, 24 bits
  double fps = 0;
  double run_time = 0;        // seconds, all modes
  double cpu_time = 0;        // user seconds / processors
  double kernel_time = 0;     // kernel seconds / processors
  uint32_t memory_peak = 0;   // MiB of the last run
  uint32_t starts = 0;
  uint32_t starts_setup = 0;
  uint32_t starts_preview = 0;
  uint32_t last_nx = 0;
  uint32_t last_ny = 0;
  uint32_t peak_textures = 0;
  uint32_t peak_threads = 0;
  char gpu[256] = {};
  char opengl[256] = {};
};

extern UsageStatistics Statistics;
