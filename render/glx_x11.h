// The OpenGL context of an X window through GLX: made for the window's own visual (a window
// a framework hands us, or the root window, comes with the visual it has), made current,
// swapped, and the extension entry points looked up by name.
#pragma once
#include <GL/glx.h>
#include <X11/Xlib.h>

#include "render/glhelper.h"

struct GlxHelperThread;

struct GlxSurface {
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  bool doubleBuffered = false;
  GlxHelperThread* helper = nullptr;
};

// A double-buffered RGBA visual for a window of our own; null when the server has none.
// The caller frees it with XFree.
XVisualInfo* chooseGlxVisual(Display* display, int screen);

// Makes a context for `window` (with its visual) and makes it current. False when the
// visual takes no OpenGL or the server refuses a context.
bool createGlxSurface(Display* display, Window window, GlxSurface& out);

// Shows the frame: a swap when the visual is double-buffered, else a finish.
void presentGlxSurface(const GlxSurface& s);

// Starts the helper thread the renderer hands the composed picture's copies to (see
// GlHelper): a second context sharing the surface's objects, current on that thread with
// the same window. Null run when it cannot be had. The display must be open for threads
// (XInitThreads before it was opened). destroyGlxSurface stops it.
GlHelper startGlxHelper(GlxSurface& s);
void stopGlxHelper(GlxSurface& s);

void destroyGlxSurface(GlxSurface& s);

// Display lists 0..255 of a fixed-width X font of about 14 pixels (the counters line); 0
// when the server has no such font or no lists are left.
unsigned glxFontLists(Display* display);

// glXGetProcAddress, in the form the extension loader takes.
using GlxProc = void (*)();
GlxProc glxProcAddress(const char* name);
