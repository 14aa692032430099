// The renderer's test switches (off unless the environment sets them, see sys/testlog.h):
// KP_GL_CHECK reads glGetError after every pass of a frame and writes any error with the
// pass's name, per-monitor batch figures, fragments per pass and a summary line every 10
// frames; it stays off by default because glGetError and the queries stall a pipelined
// driver. KP_GL_SHOT writes the picture
// of one frame, or of each frame of a span, as the renderer left it in the back buffer: for
// windows a screen grab cannot see (the preview is a GL child window, which Wine draws off
// screen) and for an effect a known number of frames after it started.
#pragma once

namespace glcheck {

// Opens the check file and reads the shot switches, once.
void init();
bool on();
// Reads and writes the errors left since the last pass.
void pass(const char* name);
void line(const char* text);
// Brackets one frame: its render time and the summary lines. On the summary frames an
// occlusion query counts the fragments each pass drew (between one pass() and the next)
// and the time it took, and the frame's total over its w x h pixels.
void frameStart();
void frameDone(int w, int h);
// The quads each monitor batched this frame, on the frames that write a summary.
void batchCounts(int monitors);
// Writes the back buffer of w x h pixels when this is the frame asked for.
void shot(int w, int h);

}  // namespace glcheck
