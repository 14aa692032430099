// The program's images, sounds and English texts compiled into the native Linux saver
// (resources/embed.py writes the tables from the same .rc scripts the Windows program uses).
#pragma once
#include <cstddef>
#include <cstdint>

struct EmbeddedFile {
  const char* type;  // "ABITMAP", "WAV" or "WAVE", as in the .rc scripts
  int id;
  const uint8_t* begin;
  const uint8_t* end;
};

struct EmbeddedString {
  unsigned id;
  const char* text;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;
extern const EmbeddedString kEmbeddedStrings[];
extern const size_t kEmbeddedStringCount;

// The bytes of resource `id` of `type` (compared without regard to case, as the system
// does); false when there is none.
bool findEmbeddedFile(const char* type, int id, const uint8_t** data, size_t* size);

// The English text of string `id`, or null when the table has none.
const char* findEmbeddedString(unsigned id);
