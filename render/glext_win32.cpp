#include "render/glext_win32.h"

#include <windows.h>
#include <GL/gl.h>

namespace {

// Every slot of an extension the driver lacks points here.
[[noreturn]] void unavailableEntryPoint() {
  MessageBoxA(nullptr,
              "Major application error: Unavailable OpenGL extension function called directly.\n"
              "This may mean that your OpenGL extensions does not meet this application's "
              "requirements.\n\nUnable to continue...",
              "Oskel Engine", MB_OK | MB_ICONERROR);
  ExitProcess(1);
}

}  // namespace

GlProc lookupGlProc(const char* name) {
  return reinterpret_cast<GlProc>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

GlProc unavailableEntryPointStub() { return reinterpret_cast<GlProc>(&unavailableEntryPoint); }

bool loadExtensionsFromContext(ExtensionTable& table) {
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return table.load(ext, lookupGlProc, unavailableEntryPointStub());
}
