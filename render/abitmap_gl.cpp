// aBitmap's OpenGL upload: the image as an RGBA texture of power-of-two sides.
#include <GL/gl.h>

#include <cstdlib>

#include "render/abitmap.h"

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
