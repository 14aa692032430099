// The Windows half of aBitmap: the program's own ABITMAP resources and drawing into a
// device context.
#include <windows.h>

#include <cstdlib>

#include "render/abitmap.h"

int aBitmap::loadResource(int id) {
  if (id < 0 || id > 0xFFFF) return ABM_ERR_ARGUMENT;
  HMODULE self = GetModuleHandleA(nullptr);
  // Type names are matched without regard to case; the .rc files say ABITMAP.
  HRSRC info = FindResourceA(self, MAKEINTRESOURCEA(id), "aBitmap");
  if (!info) return ABM_ERR_ARGUMENT;
  DWORD size = SizeofResource(self, info);
  HGLOBAL handle = LoadResource(self, info);
  const void* data = handle ? LockResource(handle) : nullptr;
  if (!data) return ABM_ERR_ARGUMENT;
  return loadMemory(data, size);
}

int aBitmap::drawTo(void* hdc, int x, int y) const {
  if (!pixels_ || width_ <= 0 || height_ <= 0) return ABM_ERR_ARGUMENT;
  uint32_t* bits = static_cast<uint32_t*>(calloc(size_t(width_) * size_t(height_), 4));
  if (!bits) return ABM_ERR_MEMORY;
  abmDibPixels(*this, bits);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width_;
  bi.bmiHeader.biHeight = height_;  // positive: bottom-up rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  int lines = SetDIBitsToDevice(static_cast<HDC>(hdc), x, y, DWORD(width_), DWORD(height_), 0, 0,
                                0, UINT(height_), bits, &bi, DIB_RGB_COLORS);
  free(bits);
  return lines > 0 ? ABM_OK : ABM_ERR_ARGUMENT;
}
