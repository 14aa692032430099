// Where the native Linux saver's modules meet: the trace of effects and text, the sound
// module's resources, the grids, the engine and the renderer on the window's context.
#pragma once

#include "display/monitors.h"

struct X11Saver;

// Installs the hooks and observers: the portable wiring (shell/wiring.h) and the
// fatal-error reporter on stderr.
void installWiring();

// One grid per monitor of the table, sized by it.
void buildBuffers(const MonitorTable& t);

// The engine (seeded when the test switches say so) and the effect modules.
void initEngineAndEffects();

// The extension table and the renderer on the window's current context; false when the
// renderer cannot run there.
bool startRenderer(X11Saver& s);

// The renderer and the extension table go with the window's context.
void stopRenderer(X11Saver& s);

// Sound from the compiled-in samples (off unless the settings turn it on), with the
// engine's sound hooks while it plays.
void startSound();
void stopSound();
