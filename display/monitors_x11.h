// The X11 side of the display records: the monitors XRandR reports, each with the EDID
// block of its output (the output property "EDID"), through the same records and grid
// sizing as on Windows.
#pragma once
// Our headers first: Xlib defines macros (Status, None, Bool) that would rename their names.
#include "display/monitors.h"

#include <X11/Xlib.h>

// Builds the table from the screen's RandR outputs that drive a CRTC (at most 64), the
// primary first. Without RandR, or when it reports nothing usable, the layout is one
// monitor over the whole root window (not multi-display aware), as on Windows when the
// enumeration fails.
void BuildMonitorTableX11(Display* display, MonitorTable& t);

// Monitors RandR reports (at most 64); 1 when it reports none.
int CountMonitorsX11(Display* display);
