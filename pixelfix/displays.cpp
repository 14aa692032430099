/*
 * Builds the full-screen rectangles: the display at the origin goes first, the others follow; also
 * builds three fixed test rectangles.
 */
#include "pixelfix/displays.h"

int addDisplayRect(DisplayRect* rects, int count, int maxRects, const DisplayRect& r) {
  if (count < 0 || count >= maxRects) return count;
  if (r.left == 0 && r.top == 0) {
    // Moving from the end keeps the rest in order; rects[count] is in range because count is below
    // maxRects.
    for (int i = count; i > 0; --i) rects[i] = rects[i - 1];
    rects[0] = r;
  } else {
    rects[count] = r;
  }
  return count + 1;
}

void multiTestRects(int w, DisplayRect out[3]) {
  out[0] = {w / 4, w / 4, 2 * w / 3, 2 * w / 3};
  out[1] = {0, w / 4, w / 4, w / 2};
  out[2] = {2 * w / 3, 4 * w / 3 - w, w, 2 * w / 3};
}
