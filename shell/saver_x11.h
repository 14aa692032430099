// The native Linux saver's run: its window (its own over every monitor, a window a
// framework hands it, the root window or an ordinary window), the input rules, the display
// changes that end it and the frame loop behind it. One struct holds the run's state.
#pragma once
#include <cstdint>

// Our headers first: Xlib defines macros (Status, None, Bool) that would rename their names.
#include "display/monitors.h"
#include "shell/frameloop.h"
#include "shell/keys.h"
#include "shell/xoptions.h"

#include "render/glx_x11.h"

struct GlRenderer;
class ExtensionTable;

struct X11Saver {
  Display* display = nullptr;
  int screen = 0;
  Window window = 0;
  bool ownWindow = false;        // made by us (full screen or -window), destroyed by us
  NativeMode mode = NativeMode::FullScreen;
  bool endsOnInput = false;      // the full-screen run ends on keys, buttons and moves
  GlxSurface gl;
  int width = 0, height = 0;     // the drawing area
  MonitorTable* monitors = nullptr;
  uint32_t startTick = 0;
  bool closing = false;
  bool randr = false;
  int randrEventBase = 0;
  Atom deleteWindow = None;      // WM_DELETE_WINDOW of an ordinary window
  uint32_t lastMiddleClick = 0;  // for the middle-button double-click
  bool presented = false;
  Cursor blankCursor = None;
  bool pointerGrabbed = false, keyboardGrabbed = false;
  // The frame loop and the work it does, made with the window (openSaverWindow).
  FrameWork* work = nullptr;
  FrameLoop* loop = nullptr;
  // Drawing, set by the wiring once the renderer is up: a black frame until then.
  void (*drawFrame)(X11Saver& s, int units) = nullptr;
  void (*drawCounters)(X11Saver& s, int fps, int mouse, int tracers, uint32_t layers) = nullptr;
  unsigned counterLists = 0;  // display lists of the counters line's font
  GlRenderer* renderer = nullptr;
  ExtensionTable* extensions = nullptr;
};

// Builds the monitor table for the mode: the RandR monitors over the whole screen (full
// screen, root, or a framework window as large as the screen), else one monitor over the
// window. Sizes the grids from Config.
void buildMonitors(X11Saver& s);

// Makes or adopts the window, its GL context and hides the cursor (full screen). False,
// with a line on stderr, when there is nothing to draw into.
bool openSaverWindow(X11Saver& s);

// Handles every waiting event; sets s.closing when the run is to end.
void handleEvents(X11Saver& s);

// One frame of engine, effects, drawing and pacing, with its trace line.
void frameStep(X11Saver& s);

// Ungrabs, shows the cursor again and destroys the window (when it is ours), the context
// and the frame loop.
void closeSaverWindow(X11Saver& s);
