// The rectangles of the full-screen windows: the displays with the primary one first, or
// the three fixed test windows.
#pragma once

struct DisplayRect {
  int left, top, right, bottom;
};

// Adds a display to the list: the one at (0, 0) goes to the front, the others to the back.
// Returns the new count (unchanged when the list is full).
int addDisplayRect(DisplayRect* rects, int count, int maxRects, const DisplayRect& r);

// The three test windows for a primary screen `screenWidth` pixels wide.
void multiTestRects(int screenWidth, DisplayRect out[3]);
