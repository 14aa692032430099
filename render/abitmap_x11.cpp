// The native Linux saver's aBitmap resources: the images compiled into the program (the
// same files the Windows program carries as ABITMAP resources).
#include "render/abitmap.h"

#include "resources/embedded.h"

int aBitmap::loadResource(int id) {
  if (id < 0 || id > 0xFFFF) return ABM_ERR_ARGUMENT;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!findEmbeddedFile("ABITMAP", id, &data, &size)) return ABM_ERR_ARGUMENT;
  return loadMemory(data, size);
}
