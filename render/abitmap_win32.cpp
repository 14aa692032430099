// The Windows half of aBitmap: the program's own ABITMAP resources, the OpenGL upload
// and drawing into a device context.
#include <windows.h>
#include <GL/gl.h>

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

unsigned aBitmap::toTexture(unsigned name) const {
  GLuint tex = name;
  if (tex == 0) glGenTextures(1, &tex);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  const int tw = abmTextureSide(width_), th = abmTextureSide(height_);
  uint8_t* buf = static_cast<uint8_t*>(malloc(size_t(tw) * size_t(th) * 4));
  if (!buf) return tex;  // the name stays valid, just without an image
  abmTextureImage(*this, buf, tw, th);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, buf);
  free(buf);
  return tex;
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
