// The monitor table: one display record per attached display, the virtual desktop that
// covers them all, and the code-grid size of each output. The portable half holds the
// records and the arithmetic; monitors_win32.cpp fills the records from the system.
#pragma once
#include <cstdint>

#include "display/edid.h"

constexpr int kMaxMonitors = 64;

// Tracers keep per-row state for 4 x the configured rows, so no grid may be taller; the
// same bound on columns keeps one secondary from dwarfing the primary's cell budget.
constexpr int kGridScaleLimit = 4;
// The smallest grid the settings allow.
constexpr int kMinGridColumns = 8;
constexpr int kMinGridRows = 6;

// Adapter and monitor device state flags.
constexpr uint32_t kDisplayAttachedToDesktop = 1;
constexpr uint32_t kDisplayMultiDriver = 2;
constexpr uint32_t kDisplayPrimary = 4;

// The one rectangle type of the program: monitors, the virtual desktop, the renderer's
// drawing areas. Pixels of the virtual screen; right and bottom are exclusive.
struct KpRect {
  int32_t left, top, right, bottom;
};

struct GridSize {
  int32_t columns, rows;
};

struct DisplayRecord {
  void* monitor;           // HMONITOR of the adapter output, null if none matched
  int32_t device_number;
  uint32_t state_flags;    // adapter flags or-ed with its monitor device's
  wchar_t device_name[32];
  wchar_t device_string[128];
  wchar_t monitor_string[128];
  wchar_t monitor_name[edid::kTextChars];
  wchar_t monitor_serial[edid::kTextChars];
  uint16_t manufacturer_id;
  wchar_t manufacturer[4];
  uint16_t product_code;
  uint32_t serial_number;
  int32_t diagonal_tenths;
  int32_t width_mm, height_mm;
  int32_t width_px, height_px;
  int32_t density;
  KpRect work_rect;
  KpRect monitor_rect;
  int32_t effective_dpi;
  int32_t native_width, native_height;
  int32_t native_density;
  uint8_t edid[edid::kBlockSize];
};

// Copies the decoded EDID fields into a record whose width_px/height_px are set, and
// derives the densities. A block that did not decode leaves the EDID fields zero and the
// densities at 96. native_width/height stay 0 when the block has no usable timing (the
// Windows half then takes the largest mode).
void ApplyEdid(DisplayRecord& r, const uint8_t* data, unsigned size);

// Recomputes density and native_density from the record's sizes (after the native size
// was filled in from the mode list).
void UpdateDensities(DisplayRecord& r);

// Virtual desktop: starts inverted so the first rectangle sets it.
KpRect EmptyDesktopRect();
void WidenRect(KpRect& desktop, const KpRect& r);
bool RectIsEmpty(const KpRect& r);

// Grid of a secondary display from the configured N x M on the primary: columns keep the
// primary's glyph width in millimetres, rows keep its cell aspect (single precision,
// nearest = + 0.5 and truncate). Unusable sizes or densities never divide by zero: a
// density <= 0 counts as 96, and a display without a pixel size gets N x M. The result
// is kept within kMinGridColumns x kMinGridRows and kGridScaleLimit x (N, M).
GridSize SecondaryGridSize(int n, int m, int primary_w, int primary_h, int primary_density,
                           int w, int h, int density);

// Largest grid any buffer may get for a configured N x M.
GridSize MaxGridSize(int n, int m);

// The monitor model shared by the shell, the engine's grids and the renderer. Built once
// at start (buildMonitorTable, or SingleMonitorTable for the preview) and then only read:
// the grids are made from `sizes` and the renderer draws `rects`.
struct MonitorTable {
  int32_t count;                     // 1..64 once built
  int32_t primary;                   // index of the primary display
  bool multi_display;                // layout built from the monitor enumeration
  KpRect virtual_desktop;
  KpRect rects[kMaxMonitors];        // MonitorRects
  DisplayRecord records[kMaxMonitors];
  GridSize sizes[kMaxMonitors];      // BufferSizes
  int32_t max_columns, max_rows;     // MaxBufferColumns / MaxBufferRows
};

// Empties the table: no records, inverted desktop, primary 0.
void ResetMonitorTable(MonitorTable& t);

// A table of one monitor over `area`, which is also the virtual desktop (the preview, or a
// layout the monitor enumeration could not give); not multi-display aware.
void SingleMonitorTable(MonitorTable& t, const KpRect& area);

// Keeps a filled record when it is an output of the desktop: attached or multi-driver,
// with a monitor matched. Returns its index, or -1 when it is not kept or the table is
// full (64 records).
int AddDisplay(MonitorTable& t, const DisplayRecord& r);

// Sizes every output's grid: the primary gets N x M, the others SecondaryGridSize; with
// a layout that is not multi-display aware, one N x M grid. Sets max_columns/max_rows.
void SizeGrids(MonitorTable& t, int n, int m);

