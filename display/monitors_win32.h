// The system's side of the display records: adapters, monitors and their EDID blocks
// (Windows only; the portable rules are in monitors.h).
#pragma once

#include "display/monitors.h"

// Fills `record` for adapter `device_number` (adapter, its monitor, the monitor's EDID
// from the registry, densities, native mode, effective DPI). Returns false when there is
// no such adapter (the record is untouched); a null record only tests for the adapter.
bool fillDisplayRecord(int deviceNumber, DisplayRecord* record);

// Number of monitors on the desktop, at most 64; 1 when the enumeration fails.
int countMonitors();

// Builds the table from the adapters (at most 64 outputs of the desktop) and the virtual
// desktop from the monitors. When the monitor enumeration fails or finds nothing usable,
// the layout is not multi-display aware: count is 1, over the primary screen.
void buildMonitorTable(MonitorTable& t);

// The screen's logical pixels per inch (horizontal); 96 without a screen device context.
int screenDpi();
