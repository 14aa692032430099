/*
 * Fills display records from decoded EDID and derives their densities, grows the virtual desktop
 * rectangle, and sizes each output's code grid. A table is reset or made single, receives records
 * through AddDisplay, and then SizeGrids sets every grid from the primary's record, keeping
 * secondaries within the bounds MaxGridSize gives.
 */
#include "display/monitors.h"

#include <cmath>
#include <cstdint>
#include <cstring>

void ApplyEdid(DisplayRecord& r, const uint8_t* data, unsigned size) {
  edid::Info e = edid::Decode(data, size);
  // Only a decoded block overwrites the record's EDID fields; otherwise they keep what the record
  // held. Densities are recomputed either way.
  if (e.status == edid::Status::Ok) {
    std::memcpy(r.edid, data, edid::kBlockSize);
    r.manufacturer_id = e.manufacturer_id;
    std::memcpy(r.manufacturer, e.manufacturer, sizeof r.manufacturer);
    r.product_code = e.product_code;
    r.serial_number = e.serial_number;
    std::memcpy(r.monitor_name, e.monitor_name, sizeof r.monitor_name);
    std::memcpy(r.monitor_serial, e.monitor_serial, sizeof r.monitor_serial);
    r.width_mm = e.width_mm;
    r.height_mm = e.height_mm;
    r.diagonal_tenths = e.diagonal_tenths;
    r.native_width = e.native_width;
    r.native_height = e.native_height;
  }
  UpdateDensities(r);
}

void UpdateDensities(DisplayRecord& r) {
  r.density = edid::Density(r.width_px, r.height_px, r.width_mm, r.height_mm);
  r.native_density = edid::Density(r.native_width, r.native_height, r.width_mm, r.height_mm);
}

// Inverted extremes make the first WidenRect take all four edges from its rectangle; RectIsEmpty
// reports it empty until then.
KpRect EmptyDesktopRect() { return KpRect{2000000000, 2000000000, -2000000000, -2000000000}; }

void WidenRect(KpRect& d, const KpRect& r) {
  if (r.left < d.left) d.left = r.left;
  if (r.top < d.top) d.top = r.top;
  if (r.right > d.right) d.right = r.right;
  if (r.bottom > d.bottom) d.bottom = r.bottom;
}

bool RectIsEmpty(const KpRect& r) { return r.right <= r.left || r.bottom <= r.top; }

namespace {

// n x the scale limit, saturated: a damaged record may store any int as the grid.
int32_t Scaled(int n, int least) {
  // Example: n = 80 gives 320; n = 1 gives 4, raised to the least, 8; n <= 0 gives the least.
  if (n <= 0) return least;
  const int64_t v = int64_t(n) * kGridScaleLimit;
  if (v > INT32_MAX) return INT32_MAX;
  return v < least ? least : int32_t(v);
}

}  // namespace

GridSize MaxGridSize(int n, int m) {
  return GridSize{Scaled(n, kMinGridColumns), Scaled(m, kMinGridRows)};
}

namespace {

int ClampTo(float v, int lo, int hi) {
  // NaN and infinities land on a bound instead of an undefined conversion.
  // Compared in double: float(hi) rounds up past a large hi, and converting that is undefined.
  if (!(v >= float(lo))) return lo;
  if (!(double(v) < double(hi))) return hi;
  int i = static_cast<int>(v);
  return i < lo ? lo : (i > hi ? hi : i);
}

}  // namespace

GridSize SecondaryGridSize(int n, int m, int wp, int hp, int dp, int wi, int hi, int di) {
  GridSize max = MaxGridSize(n, m);
  GridSize g{n, m};
  if (dp <= 0) dp = edid::kDefaultDensity;
  if (di <= 0) di = edid::kDefaultDensity;
  if (n > 0 && m > 0 && wp > 0 && hp > 0 && wi > 0 && hi > 0) {
    float N = float(n), M = float(m);
    // Example: a primary of 1920x1080, N x M = 80 x 25, and a secondary of 1280x1024, both at 96
    // dpi, give cols = 53.33 and rows = 53.33 / (1.8 x 1.25) = 23.70, rounded to 53 x 24, so cells
    // stay 24 x 43.2 px as on the primary. Doubling the secondary's density halves the columns.
    float cols = N * float(wi) / float(wp) * float(dp) / float(di);
    float rows = cols / ((N / (M * float(wp) / float(hp))) * (float(wi) / float(hi)));
    g.columns = ClampTo(cols + 0.5f, kMinGridColumns, max.columns);
    g.rows = ClampTo(rows + 0.5f, kMinGridRows, max.rows);
    return g;
  }
  // Without usable sizes, N x M is only clamped into the allowed range.
  g.columns = g.columns < kMinGridColumns ? kMinGridColumns
                                          : (g.columns > max.columns ? max.columns : g.columns);
  g.rows = g.rows < kMinGridRows ? kMinGridRows : (g.rows > max.rows ? max.rows : g.rows);
  return g;
}

void ResetMonitorTable(MonitorTable& t) {
  std::memset(&t, 0, sizeof t);
  t.virtual_desktop = EmptyDesktopRect();
}

void SingleMonitorTable(MonitorTable& t, const KpRect& area) {
  ResetMonitorTable(t);
  t.count = 1;
  t.rects[0] = area;
  t.virtual_desktop = area;
}

int AddDisplay(MonitorTable& t, const DisplayRecord& r) {
  if (t.count >= kMaxMonitors) return -1;
  if ((r.state_flags & (kDisplayAttachedToDesktop | kDisplayMultiDriver)) == 0) return -1;
  // An output without a monitor on the desktop has no rectangle to draw into.
  if (r.monitor == nullptr || RectIsEmpty(r.monitor_rect)) return -1;
  int k = t.count++;
  t.records[k] = r;
  t.rects[k] = r.monitor_rect;
  // With several records flagged primary, the last one added becomes primary.
  if (r.state_flags & kDisplayPrimary) t.primary = k;
  return k;
}

void SizeGrids(MonitorTable& t, int n, int m) {
  t.max_columns = 0;
  t.max_rows = 0;
  // Without the monitor enumeration there is one window-sized grid.
  if (!t.multi_display || t.count < 1) t.count = 1;
  // An out-of-range primary falls back to 0, so records[primary] is always inside the table.
  if (t.primary < 0 || t.primary >= t.count) t.primary = 0;
  const DisplayRecord& p = t.records[t.primary];
  for (int i = 0; i < t.count; ++i) {
    // Each grid starts as N x M; only secondaries in a multi-display layout are recomputed, so the
    // primary and every output of a layout that is not multi-display keep the configured size
    // unclamped.
    GridSize g{n, m};
    if (t.multi_display && i != t.primary) {
      const DisplayRecord& r = t.records[i];
      g = SecondaryGridSize(n, m, p.width_px, p.height_px, p.density, r.width_px, r.height_px,
                            r.density);
    }
    t.sizes[i] = g;
    // max_columns and max_rows may come from different outputs.
    if (g.columns > t.max_columns) t.max_columns = g.columns;
    if (g.rows > t.max_rows) t.max_rows = g.rows;
  }
}
