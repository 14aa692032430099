// One frame of the saver: time in engine units, the catch-up of long stalls, the jump-in
// start, the frame-rate window, the mouse-move allowance, the per-frame figures and pacing.
// The work itself (engine, effects, drawing, presenting) goes through FrameWork, so the
// loop's own arithmetic and order can be checked and timed without a window.
#pragma once
#include <cstdint>

// Frame time split into engine calls: `quickSlices` whole 1,000-unit slices without
// composition, then one full slice of `lastSlice` units; the picture is drawn with `drawUnits`.
struct FrameUnits {
  uint32_t drawUnits;
  uint32_t quickSlices;
  uint32_t lastSlice;
};

// A stall longer than this many whole slices is caught up as this many; by then the code
// rain is long in its steady state and a longer catch-up would only freeze the screen.
constexpr uint32_t kMaxQuickSlices = 3600;

FrameUnits computeFrameUnits(uint32_t lastFrameMs, float speed);

class FrameWork {
 public:
  virtual ~FrameWork() = default;
  virtual uint32_t tick() = 0;                       // milliseconds, wrapping at 2^32
  virtual void clearBuffers() = 0;                   // every Buffer to zero
  virtual void clearScreen() = 0;                    // colour buffer
  virtual void evaluate(int units, bool quick) = 0;  // EvaluateStep
  virtual void stepEffects(int units) = 0;
  virtual void draw(int units) = 0;                  // all buffers and the full-screen passes
  virtual int tracersInUse() = 0;
  virtual uint32_t layersInUse() = 0;
  // The counters line (only called when it is to be shown).
  virtual void drawCounters(int fps, int mouse, int tracers, uint32_t layers) = 0;
  virtual void present() = 0;                        // flush and swap
  virtual void sleep(uint32_t ms) = 0;
};

// Figures handed to the usage statistics after every frame.
struct FrameFigures {
  double fps = 0;
  uint32_t peakThreads = 0;
  uint32_t peakTextures = 0;
};

struct FrameSettings {
  float speed = 20.0f;
  int rows = 42;
  bool jumpinStart = false;
  bool reduceHwUsage = true;
  bool showCounters = false;
};

// Mouse movement allowance: nothing counts in the first 3 s; more than 8 counted moves
// end the saver; every 33 frames 4 moves are forgiven.
class MouseRule {
 public:
  // Returns true when this move should close the saver.
  bool onMove(uint32_t now, uint32_t startTick, bool allowMouse);
  void onFrame();
  int count() const { return count_; }

 private:
  int count_ = 0;
  int frames_ = 0;
};

class FrameLoop {
 public:
  static constexpr int kWindow = 2048;  // frame times kept; one second never holds more

  explicit FrameLoop(FrameWork& work) : work_(work) {}

  // One frame. `fixedFrameMs` > 0 replaces the measured frame time (deterministic runs).
  void step(const FrameSettings& s, FrameFigures& figures, uint32_t fixedFrameMs = 0);

  MouseRule& mouse() { return mouse_; }
  int frameRate() const { return count_; }
  uint32_t lastFrameMs() const { return lastFrameMs_; }
  bool firstFrame() const { return firstFrame_; }
  uint64_t frames() const { return frames_; }
  // What the last frame did, for the test log.
  const FrameUnits& lastUnits() const { return lastUnits_; }
  int lastTracers() const { return lastTracers_; }
  uint32_t lastLayers() const { return lastLayers_; }

 private:
  void noteFrame(uint32_t now);

  FrameWork& work_;
  MouseRule mouse_;
  uint32_t times_[kWindow] = {};
  int head_ = 0;   // index of the oldest kept time
  int count_ = 0;  // frame times kept (the frame rate)
  uint32_t lastFrameMs_ = 0;
  uint32_t frameStart_ = 0;  // tick at which the last step began
  bool firstFrame_ = true;
  uint64_t frames_ = 0;
  FrameUnits lastUnits_ = {};
  int lastTracers_ = 0;
  uint32_t lastLayers_ = 0;
};
