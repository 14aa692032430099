// Where the saver's modules meet. Every hook, callback and observer one module offers
// another is installed here and removed here; the modules only export functions and
// declare the hooks they call. A program's own wiring file (wiring_win32.cpp, and one per
// further platform) calls these and adds what only its platform draws, plays and shows.
#pragma once

// The evaluator's automatic effect starts, the incoming text (its step, its shared state
// and its hold on the effects), the trace of effects, text and crash, the renderer's
// random numbers and the console start's two sounds. Once, at program start.
void wireModules();

struct NameTables;

// The renderer's texture names for the code rain and the text, once the renderer has made
// them; until then the engine uses the fixed names.
void wireRendererNames(const NameTables& names);

// The engine's sound hooks (a letter landing, the glowing heads' balance and level) while
// the sound runs, and back to nothing when it stops.
void wireSound();
void unwireSound();

// Every hook of wireModules, wireRendererNames and wireSound back to its default.
void unwireModules();
