// The parts of the program that plug into the saver shell: renderer, effect scheduler,
// sound, preset import, setup window and the statistics store. Each is a plain pointer the
// program entry fills (installParts in main_win32.cpp); a part that is not there yet has a
// stated, honest fallback instead of a pretend implementation.
#pragma once
#include <cstdint>

struct UsageStatistics;

// Keeps the usage figures between runs.
class StatisticsStore {
 public:
  virtual ~StatisticsStore() = default;
  virtual void load(UsageStatistics& s) = 0;
  virtual void save(const UsageStatistics& s) = 0;
};

struct SaverParts {
  // Missing: the window still needs a rendering context and shows black frames.
  bool (*initRenderer)(void* window, bool lowTextures) = nullptr;
  // Draws every Buffer and the full-screen passes. Missing: nothing is drawn.
  void (*renderFrame)(int units) = nullptr;

  // Effect registry and the seven module initialisers in their fixed order (Deja Vu,
  // bursts, small bursts, drops, lightning, crash, superman). Missing: no effect is
  // registered, so every start request is ignored, just as for an unregistered number.
  void (*resetEffects)() = nullptr;
  int (*moduleInit[7])() = {};
  void (*startEffect)(int index) = nullptr;
  void (*stepEffects)(int units) = nullptr;

  // Missing: silence.
  void (*startSound)(void* window) = nullptr;
  void (*stopSound)() = nullptr;

  // Imports a preset file; non-zero when done. Missing: the import mode says so and fails.
  int (*importPresetFile)(void* owner, const char* path) = nullptr;

  // The setup window's procedure. Missing: setup mode shows a window that says setup is
  // not part of this build and closes on any key or click.
  intptr_t (*setupWindowProc)(void* window, unsigned message, uintptr_t wParam, intptr_t lParam) = nullptr;

  // Missing: the figures are kept for this run only.
  StatisticsStore* statistics = nullptr;
};

extern SaverParts Parts;
