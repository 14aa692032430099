// The extension table on a real context (Windows only).
#pragma once
#include "render/glext.h"

// Loads `table` from the current context (glGetString and wglGetProcAddress).
bool loadExtensionsFromContext(ExtensionTable& table);
// The current context's entry point of that name (wglGetProcAddress), or null.
GlProc lookupGlProc(const char* name);

// The stub every unfetched slot holds: a fatal stop (sys::FatalSite::kGlExtensionMissing,
// the "Oskel Engine" box, exit code 1).
GlProc unavailableEntryPointStub();
