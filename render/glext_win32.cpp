/*
 * Fills the extension table from the current Windows GL context: its extension string, entry
 * points fetched through wglGetProcAddress, and every unfetched slot left on a stub that stops the
 * program with a fatal error.
 */
#include "render/glext_win32.h"

#include <windows.h>
#include <GL/gl.h>

#include "sys/fatal.h"

namespace {

// Every slot of an extension the driver lacks points here.
[[noreturn]] void unavailableEntryPoint() { sys::fatal(sys::FatalSite::kGlExtensionMissing); }

}  // namespace

GlProc lookupGlProc(const char* name) {
  return reinterpret_cast<GlProc>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

GlProc unavailableEntryPointStub() { return reinterpret_cast<GlProc>(&unavailableEntryPoint); }

bool loadExtensionsFromContext(ExtensionTable& table) {
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return table.load(ext, lookupGlProc, unavailableEntryPointStub());
}
