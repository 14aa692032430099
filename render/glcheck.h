// The renderer's test switches (off unless the environment sets them, see sys/testlog.h):
// KP_GL_CHECK reads glGetError after every pass of a frame and writes any error with the
// pass's name, per-monitor batch figures, fragments per pass and a summary line every 10
// frames; it stays off by default because glGetError and the queries stall a pipelined
// driver. KP_GL_SHOT writes the picture of one frame, or of each frame of a span, as the
// renderer left it in the back buffer: for windows a screen grab cannot see (the preview is
// a GL child window, which Wine draws off screen) and for an effect a known number of frames
// after it started.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "render/glext.h"

struct RenderState;

// One renderer's check: its file, counters and occlusion query. Zeroed, it is closed.
struct GlCheck {
  bool opened = false;     // init ran: the switches were read
  FILE* file = nullptr;    // null: checking is off
  uint32_t frames = 0;
  uint32_t errors = 0;
  // Milliseconds spent in the frame (wall clock, glFlush included) since the last summary.
  double frameMs = 0;
  std::chrono::steady_clock::time_point frameStart;
  // Fragments per pass on the summary frames, counted by an occlusion query that runs from
  // one pass's end to the next (GL 1.5 or ARB_occlusion_query; without them no counts).
  GlProc genQueries = nullptr, beginQuery = nullptr, endQuery = nullptr,
         getQueryObjectuiv = nullptr;
  unsigned query = 0;
  std::chrono::steady_clock::time_point countStart;  // when the running query began
  bool counting = false;       // a query runs
  bool countingFrame = false;  // this frame's passes are counted
  double frameFragments = 0;
  uint32_t shots = 0;          // frames offered to the shot switch
};

namespace glcheck {

// Opens the check file and reads the shot switches, once per check.
void init(GlCheck& check);
inline bool on(const GlCheck& check) { return check.file != nullptr; }
// Reads and writes the errors left since the last pass.
void pass(GlCheck& check, const char* name);
void line(GlCheck& check, const char* text);
// Brackets one frame: its render time and the summary lines. On the summary frames an
// occlusion query (looked up through `lookup`) counts the fragments each pass drew (between
// one pass() and the next) and the time it took, and the frame's total over its w x h pixels.
void frameStart(GlCheck& check, GlProcLookup lookup);
void frameDone(GlCheck& check, int w, int h);
// The quads each monitor batched this frame and the draw calls of its code (glyph names
// above lastDrawn are not drawn as quads, nor the atlas's quads when the frame was composed
// on the processor: `atlasDrawn` false), on the frames that write a summary.
void batchCounts(GlCheck& check, const RenderState& state, int monitors, int lastDrawn,
                 bool atlasDrawn = true);
// Writes the back buffer of w x h pixels when this is the frame asked for.
void shot(GlCheck& check, int w, int h);

}  // namespace glcheck
