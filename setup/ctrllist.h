// The setup list's rows, selection and scrolling, without a window: rows of text cut to
// 1023 characters, at most 65504 of them, and the moves of the keys, the wheel and the mouse.
#pragma once
#include <string>
#include <vector>

namespace ctl {

struct ListModel {
  std::vector<std::string> rows;  // the list's extent; rows never set read as empty
  int selection = -1;             // -1: nothing selected
  int first = 0;                  // first visible row
  int rowHeight = 18;             // pixels; more on a screen of more than 96 DPI
};

// Sets row `index` to `text` (null clears it), extending the list to reach it. Text is cut
// to 1023 bytes. Returns false, changing nothing, for an index outside 0..65503.
bool setListItem(ListModel& m, int index, const char* text);
// The row's text, or an empty text past the end.
const std::string& listItem(const ListModel& m, int index);
// Copies row `index` into out (ItemBytes bytes) with its terminating NUL.
void copyListItem(const ListModel& m, int index, char* out);
void clearList(ListModel& m);
// Ends the list at row `last` (1..65503), dropping rows past it; a list that ends earlier
// keeps its length (rows never set are not shown as blank ones). False for other values.
bool setListLastRow(ListModel& m, int last);

// The row the next key press selects (Up, Down, Page Up, Page Down, Home, End), given
// `page` visible rows; -1 when the list is empty, -2 when the key does not move.
int listRowForKey(const ListModel& m, int key, int page);
// The row a wheel turn selects: one row up for a positive delta, down for a negative one.
int listRowForWheel(const ListModel& m, int delta);
// The row under client y (rows of rowHeight pixels from the first visible one), or -1
// below the last row or above the list.
int listRowAt(const ListModel& m, int y);
// Selects `row` (clamped to the list) and scrolls so that it is among the `page` visible
// rows. Returns true when the selection changed.
bool selectListRow(ListModel& m, int row, int page);
// Scrolls so that the selection (if any) is visible and no space is left below the last
// row, without changing the selection.
void keepListInView(ListModel& m, int page);
// How many whole rows a client area of that height shows (at least one).
int listPageRows(int clientHeight, int rowHeight);
// Pixels scaled from 96 DPI to the screen's dpi.
int scaleForDpi(int pixels, int dpi);

}  // namespace ctl
