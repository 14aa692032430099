// The display object of one saver window: paints the pattern into an off-screen bitmap on
// every timer tick and copies it to the window on paint.
#pragma once
#include <windows.h>

class PixelExerciser {
 public:
  // Starts timer 1 of the window and takes a picture of what is under it. Never null.
  static PixelExerciser* create(HWND window, int displayIndex);
  ~PixelExerciser();
  PixelExerciser(const PixelExerciser&) = delete;
  PixelExerciser& operator=(const PixelExerciser&) = delete;

  void step();
  void paint(HDC dc, const RECT& client);

  HWND window = nullptr;
  int displayIndex = 0;
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;

 private:
  PixelExerciser() = default;
  HDC memory_dc_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
};

constexpr UINT_PTR kExerciserTimer = 1;
