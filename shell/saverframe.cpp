/*
 * Reads the settings of the moment from Config and LocalConfig each frame, steps the loop with
 * them, and writes its frame rate and peaks back into Statistics. traceSaverFrame only reads what
 * that step left in the loop, so it belongs after stepSaverFrame.
 */
#include "shell/saverframe.h"

#include "settings/config.h"
#include "shell/frameloop.h"
#include "stats/statistics.h"
#include "sys/testlog.h"

void stepSaverFrame(FrameLoop& loop, bool countersFont) {
  FrameSettings s;
  s.speed = Config.speed;
  s.rows = Config.rows;
  s.jumpinStart = Config.jumpin_start != 0;
  s.reduceHwUsage = LocalConfig.reduce_hw_usage != 0;
  s.showCounters = countersFont && LocalConfig.show_fps;
  // Peaks start from the run's figures so the step can carry them forward; recordPeaks stores what
  // it leaves.
  FrameFigures f;
  f.peakThreads = Statistics.run_peak_threads;
  f.peakTextures = Statistics.run_peak_textures;
  // A fixedFrameMs of 0 (switch unset) leaves the loop on measured time.
  loop.step(s, f, testlog::fixedFrameMs());
  Statistics.fps = f.fps;
  recordPeaks(Statistics, f.peakThreads, f.peakTextures);
}

void traceSaverFrame(FrameLoop& loop) {
  if (!testlog::enabled()) return;
  const FrameUnits& u = loop.lastUnits();
  testlog::line("frame n=%llu units=%u quick=%u tracers=%d layers=%u fps=%d mouse=%d frame_ms=%u",
                static_cast<unsigned long long>(loop.frames()), u.drawUnits, u.quickSlices,
                loop.lastTracers(), loop.lastLayers(), loop.frameRate(), loop.mouse().count(),
                loop.lastFrameMs());
}
