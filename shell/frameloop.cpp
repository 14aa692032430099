#include "shell/frameloop.h"

FrameUnits computeFrameUnits(uint32_t lastFrameMs, float speed) {
  // Milliseconds times 1,000 as a float, times the speed. Done in 64 bits: a stall of
  // 43 s at the top speed already passes the 32-bit range.
  float scaled = float(uint64_t(lastFrameMs) * 1000u) * speed;
  uint64_t e = 0;
  if (scaled > 0.0f) e = scaled >= 1.8e19f ? UINT64_MAX : uint64_t(scaled);
  uint64_t f = e / 1000;
  FrameUnits u{};
  if (f == 0) {
    u.drawUnits = 1;
    u.lastSlice = 1;
    return u;
  }
  // Whole seconds of units go to quick slices, the rest to the last slice, which composes
  // the picture. A whole multiple of 1000 keeps its last 1000 for the last slice: left at 0
  // it would drop the frame's time and step the release clock a second time.
  uint64_t quick = f / 1000;
  uint64_t last = f % 1000;
  if (last == 0) {
    last = 1000;
    --quick;
  }
  if (quick > kMaxQuickSlices) quick = kMaxQuickSlices;
  u.quickSlices = uint32_t(quick);
  u.lastSlice = uint32_t(last);
  u.drawUnits = f > UINT32_MAX ? UINT32_MAX : uint32_t(f);
  return u;
}

bool MouseRule::onMove(uint32_t now, uint32_t startTick, bool allowMouse) {
  if (uint32_t(now - startTick) > 3000u) ++count_;
  return !allowMouse && count_ > 8;
}

void MouseRule::onFrame() {
  if (++frames_ > 32) {
    frames_ = 0;
    count_ = count_ > 4 ? count_ - 4 : 0;
  }
}

void FrameLoop::noteFrame(uint32_t now) {
  // Drop the times older than a second (wrap-safe), keep the order, append now.
  while (count_ > 0 && uint32_t(now - times_[head_]) > 1000u) {
    head_ = (head_ + 1) % kWindow;
    --count_;
  }
  if (count_ == kWindow) {  // cannot happen at 1 ms ticks, but never overrun
    head_ = (head_ + 1) % kWindow;
    --count_;
  }
  times_[(head_ + count_) % kWindow] = now;
  ++count_;
}

void FrameLoop::step(const FrameSettings& s, FrameFigures& figures, uint32_t fixedFrameMs) {
  const uint32_t now = work_.tick();
  // The next frame moves the rain by the whole time since this frame began, not only by
  // the step's own duration: time spent between steps (messages, tracing, a coarse tick
  // that moved in the gap) would otherwise be lost and the rain would run slow.
  if (!firstFrame_) lastFrameMs_ = now - frameStart_;
  frameStart_ = now;
  noteFrame(now);
  mouse_.onFrame();
  work_.clearBuffers();
  work_.clearScreen();

  if (firstFrame_ && s.jumpinStart && s.rows > 0) {
    // Start as if the rain had been falling for 6 x rows simulated seconds.
    for (int i = 0; i < 6 * s.rows; ++i) work_.evaluate(1000, true);
  }

  const uint32_t frameMs = fixedFrameMs ? (firstFrame_ ? 0 : fixedFrameMs) : lastFrameMs_;
  const FrameUnits u = computeFrameUnits(frameMs, s.speed);
  for (uint32_t i = 0; i < u.quickSlices; ++i) {
    work_.evaluate(1000, true);
    work_.stepEffects(1000);
  }
  // Catch-up slices compose no code, but a running effect draws into the buffers in each
  // of them; only the last slice's picture is shown, so start it from clean buffers.
  if (u.quickSlices > 0) work_.clearBuffers();
  work_.evaluate(int(u.lastSlice), false);
  work_.stepEffects(int(u.lastSlice));
  work_.draw(int(u.drawUnits > 0x7FFFFFFFu ? 0x7FFFFFFFu : u.drawUnits));

  const int tracers = work_.tracersInUse();
  const uint32_t layers = work_.layersInUse();
  figures.fps = double(count_);
  if (tracers > 0 && uint32_t(tracers) > figures.peakThreads) figures.peakThreads = uint32_t(tracers);
  if (layers > figures.peakTextures) figures.peakTextures = layers;

  if (s.showCounters) work_.drawCounters(count_, mouse_.count(), tracers, layers);
  work_.present();

  uint32_t t = work_.tick() - now;
  if (s.reduceHwUsage && t <= 49) {
    work_.sleep(51 - t);
  } else {
    work_.sleep(1);
  }
  firstFrame_ = false;
  lastFrameMs_ = work_.tick() - now;
  lastUnits_ = u;
  lastTracers_ = tracers;
  lastLayers_ = layers;
  ++frames_;
}
