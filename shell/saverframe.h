// One frame of the saver, the same on every platform: the frame loop stepped with the
// settings of the moment, the run's figures kept in the statistics, and the frame's trace
// line the tests read.
#pragma once

class FrameLoop;

// `countersFont`: the platform has a font to draw the counters with.
void stepSaverFrame(FrameLoop& loop, bool countersFont);
void traceSaverFrame(FrameLoop& loop);
