/*
 * Scales 96 DPI lengths and places to a target DPI with rounding to nearest, picks the largest DPI
 * up to the monitor's at which the base size fits the work area, and centres or clamps a window
 * into a work area.
 */
#include "setup/dpiscale.h"

namespace setupdpi {

int scale(int v, int dpi) {
  if (dpi < 1) dpi = kBaseDpi;
  const long long n = static_cast<long long>(v) * dpi;
  // 7 at 120 DPI: 840 + 48 = 888, / 96 = 9; -7 gives -9.
  const long long r = n >= 0 ? (n + kBaseDpi / 2) / kBaseDpi : -((-n + kBaseDpi / 2) / kBaseDpi);
  return static_cast<int>(r);
}

Place scalePlace(const Place& p, int dpi) {
  const int left = scale(p.x, dpi), top = scale(p.y, dpi);
  // x 10, w 5 at 144 DPI: left 15, right 23, so width 8.
  return {left, top, scale(p.x + p.w, dpi) - left, scale(p.y + p.h, dpi) - top};
}

int fittingDpi(int monitorDpi, int baseW, int baseH, int workW, int workH) {
  int dpi = monitorDpi < kBaseDpi ? kBaseDpi : monitorDpi;
  while (dpi > kBaseDpi && (scale(baseW, dpi) > workW || scale(baseH, dpi) > workH)) --dpi;
  return dpi;
}

namespace {
// One axis: into [start, start + size), the start kept when it cannot fit.
int clampAxis(int pos, int len, int start, int size) {
  // Right edge first, then left, so the start wins when len exceeds size.
  if (pos + len > start + size) pos = start + size - len;
  if (pos < start) pos = start;
  return pos;
}
}  // namespace

Place placeWindow(const Place& monitor, const Place& work, int w, int h) {
  const Place centred = {monitor.x + monitor.w / 2 - w / 2, monitor.y + monitor.h / 2 - h / 2, w, h};
  return keepInWork(centred, work);
}

Place keepInWork(const Place& window, const Place& work) {
  return {clampAxis(window.x, window.w, work.x, work.w), clampAxis(window.y, window.h, work.y, work.h),
          window.w, window.h};
}

}  // namespace setupdpi
