// The setup window's arithmetic for screens of more than 96 DPI, without a window: the
// table's places, fonts and hit areas are given at 96 DPI and multiplied by dpi / 96 here,
// and the window is fitted into the work area of the monitor it opens on.
#pragma once

namespace setupdpi {

constexpr int kBaseDpi = 96;

// A length at 96 DPI scaled to dpi, rounded to the nearest pixel (halves away from zero);
// exactly v at 96 DPI. A dpi below 1 counts as 96.
int scale(int v, int dpi);

// A place given as left, top, width, height.
struct Place {
  int x, y, w, h;
};
// Scales the edges rather than the size, so controls that touch at 96 DPI still touch and
// none overlaps its neighbour after rounding.
Place scalePlace(const Place& p, int dpi);

// The dpi the window is drawn at on a monitor of monitorDpi whose work area is
// workW x workH: monitorDpi when the scaled base size fits, else the largest dpi that still
// fits, but never below 96 (a screen too small even for the base size gets it unscaled).
int fittingDpi(int monitorDpi, int baseW, int baseH, int workW, int workH);

// Where a window of w x h goes: centred on the monitor's rectangle, then moved into the
// work area (its top left kept in view when it is larger). Rectangles are left, top, width,
// height in virtual-screen pixels.
Place placeWindow(const Place& monitor, const Place& work, int w, int h);

// The same window moved into the work area without centring it (after a drag to a monitor
// of another scaling, from where the system suggests).
Place keepInWork(const Place& window, const Place& work);

}  // namespace setupdpi
