// A thread of the platform's with a second context, current on it, that shares the window
// context's objects and draws into the same window. On a software rasteriser both copies of
// the composed picture (into its texture, then over the window) are plain copies of memory,
// most of what the window thread would otherwise spend on a frame; they are made there.
#pragma once

struct GlHelper {
  // Runs job(arg) on the thread and returns once the job and its GL commands have finished;
  // false when there is no such thread (the caller then does the job itself).
  bool (*run)(void* self, void (*job)(void* arg), void* arg) = nullptr;
  void* self = nullptr;
};
