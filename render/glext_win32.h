// The extension table on a real context (Windows only).
#pragma once
#include "render/glext.h"

// Loads `table` from the current context (glGetString and wglGetProcAddress).
bool loadExtensionsFromContext(ExtensionTable& table);
// The current context's entry point of that name (wglGetProcAddress), or null.
GlProc lookupGlProc(const char* name);

// The stub every unfetched slot holds: shows the "Oskel Engine" box and ends the process
// with exit code 1.
GlProc unavailableEntryPointStub();
