#include "pixelfix/exerciser_win32.h"

#include "pixelfix/pattern.h"
#include "pixelfix/saver_win32.h"

namespace {

// Draws into the exerciser's memory device context. GDI clips both calls to the bitmap,
// and BitBlt within one surface copies overlapping blocks correctly.
class GdiCanvas : public Canvas {
 public:
  explicit GdiCanvas(HDC dc) : dc_(dc) {}
  void setPixel(int x, int y, uint32_t colour) override { SetPixelV(dc_, x, y, colour); }
  void copy(int srcX, int srcY, int w, int h, int dstX, int dstY) override {
    BitBlt(dc_, dstX, dstY, w, h, dc_, srcX, srcY, SRCCOPY);
  }

 private:
  HDC dc_;
};

}  // namespace

PixelExerciser* PixelExerciser::create(HWND window, int displayIndex) {
  PixelExerciser* e = new PixelExerciser;
  e->window = window;
  e->displayIndex = displayIndex;
  loadSaverSettings();
  SetTimer(window, kExerciserTimer, kStepPeriodMs, nullptr);

  RECT client = {};
  GetClientRect(window, &client);
  e->width = client.right;
  e->height = client.bottom;

  RECT source = {};
  if (displayIndex < 0) {
    source.right = GetSystemMetrics(SM_CXSCREEN);
    source.bottom = GetSystemMetrics(SM_CYSCREEN);
  } else {
    GetWindowRect(window, &source);
  }

  // Start with the desktop that was under the window, so the first frame does not flash.
  HDC screen = GetDC(nullptr);
  if (e->width > 0 && e->height > 0) e->bitmap = CreateCompatibleBitmap(screen, e->width, e->height);
  if (e->bitmap) {
    e->memory_dc_ = CreateCompatibleDC(screen);
    if (e->memory_dc_) {
      e->old_bitmap_ = SelectObject(e->memory_dc_, e->bitmap);
      SetStretchBltMode(e->memory_dc_, HALFTONE);
      SetBrushOrgEx(e->memory_dc_, 0, 0, nullptr);
      StretchBlt(e->memory_dc_, 0, 0, e->width, e->height, screen, source.left, source.top,
                 source.right - source.left, source.bottom - source.top, SRCCOPY);
    }
  }
  ReleaseDC(nullptr, screen);
  return e;
}

PixelExerciser::~PixelExerciser() {
  if (window) KillTimer(window, kExerciserTimer);
  if (memory_dc_) {
    SelectObject(memory_dc_, old_bitmap_);
    DeleteDC(memory_dc_);
  }
  if (bitmap) DeleteObject(bitmap);
}

void PixelExerciser::step() {
  // A window of no size has no picture; it still draws, so every window of the process
  // stays on the same sequence of patterns.
  if (memory_dc_) {
    GdiCanvas canvas(memory_dc_);
    stepPattern(processRandom(), canvas, width, height);
  } else {
    struct NullCanvas : Canvas {
      void setPixel(int, int, uint32_t) override {}
      void copy(int, int, int, int, int, int) override {}
    } canvas;
    stepPattern(processRandom(), canvas, width, height);
  }
  InvalidateRect(window, nullptr, TRUE);
}

void PixelExerciser::paint(HDC dc, const RECT& client) {
  if (!memory_dc_) return;
  BitBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, memory_dc_, 0, 0, SRCCOPY);
}
