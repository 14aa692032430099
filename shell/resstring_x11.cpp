// Texts of the native Linux saver: the English string table compiled into the program.
#include "shell/resstring.h"

#include "resources/embedded.h"

const char* loadResString(unsigned id) {
  const char* text = findEmbeddedString(id);
  return text ? text : "";
}
