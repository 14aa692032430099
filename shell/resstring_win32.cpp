#include "shell/resstring.h"

#include <windows.h>

#include <cstdlib>

#include "shell/acache.h"

namespace {
// Texts are asked for from every window procedure and the fatal box, which carry no
// context of ours: the one cache lives as long as the process.
aCache& stringCache() {
  static aCache cache;
  return cache;
}
}  // namespace

const char* loadResString(unsigned id) {
  aCache& c = stringCache();
  if (void* p = c.get(id, 0)) return static_cast<const char*>(p);
  char* block = static_cast<char*>(std::calloc(256, 1));
  if (!block) return "";
  LoadStringA(GetModuleHandleW(nullptr), id, block, 256);
  c.insert(id);
  c.set(id, 0, block);
  return block;
}
