// Look-ups in the resource tables compiled into the native Linux saver.
#include "resources/embedded.h"

#include <strings.h>

// Scans the table in order and stops at the first entry whose id matches and whose type equals
// `type` ignoring case; *data and *size are left untouched on a miss.
bool findEmbeddedFile(const char* type, int id, const uint8_t** data, size_t* size) {
  if (!type) return false;
  for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
    const EmbeddedFile& f = kEmbeddedFiles[i];
    if (f.id == id && strcasecmp(f.type, type) == 0) {
      *data = f.begin;
      *size = size_t(f.end - f.begin);
      return true;
    }
  }
  return false;
}

const char* findEmbeddedString(unsigned id) {
  for (size_t i = 0; i < kEmbeddedStringCount; ++i)
    if (kEmbeddedStrings[i].id == id) return kEmbeddedStrings[i].text;
  return nullptr;
}
