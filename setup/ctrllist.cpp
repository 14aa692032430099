/*
 * Keeps the list's rows, selection and first visible row in a ListModel and works out each move as
 * plain arithmetic. The key, wheel and mouse helpers only compute a row, clamped by clampRow.
 * selectListRow stores that row and calls keepListInView, which moves first so the selection shows
 * and, through keepFirstInRange, leaves no space below the last row. Rows are capped at ItemBytes
 * - 1 bytes, which copyListItem relies on.
 */
#include "setup/ctrllist.h"

#include <cstdint>
#include <cstring>

#include "setup/controls.h"
#include "setup/ctrlpaint.h"

namespace ctl {
namespace {

const std::string kEmpty;

// Clamps into 0..rows-1; an empty list gives -1, which callers read as no row.
int clampRow(const ListModel& m, int row) {
  const int last = int(m.rows.size()) - 1;
  if (last < 0) return -1;
  return row < 0 ? 0 : row > last ? last : row;
}

// With 20 rows and a page of 10, first is held to 0..10; a list shorter than a page gives a
// negative bound and first falls back to 0.
void keepFirstInRange(ListModel& m, int page) {
  const int maxFirst = int(m.rows.size()) - page;
  if (m.first > maxFirst) m.first = maxFirst;
  if (m.first < 0) m.first = 0;
}

}  // namespace

bool setListItem(ListModel& m, int index, const char* text) {
  if (index < 0 || index >= list::kMaxRows) return false;
  if (index >= int(m.rows.size())) m.rows.resize(size_t(index) + 1);
  if (!text) {
    m.rows[size_t(index)].clear();
    return true;
  }
  m.rows[size_t(index)].assign(text, strnlen(text, list::kItemBytes - 1));
  return true;
}

const std::string& listItem(const ListModel& m, int index) {
  if (index < 0 || index >= int(m.rows.size())) return kEmpty;
  return m.rows[size_t(index)];
}

void copyListItem(const ListModel& m, int index, char* out) {
  const std::string& s = listItem(m, index);
  memcpy(out, s.c_str(), s.size() + 1);  // rows never exceed ItemBytes - 1 bytes
}

void clearList(ListModel& m) {
  m.rows.clear();
  m.selection = -1;
  m.first = 0;
}

bool setListLastRow(ListModel& m, int last) {
  if (last < 1 || last >= list::kMaxRows) return false;
  // Only shrinks; a shorter list keeps its length.
  if (int(m.rows.size()) > last + 1) m.rows.resize(size_t(last) + 1);
  if (m.selection > last) m.selection = last;
  if (m.first > last) m.first = last;
  return true;
}

int listRowForKey(const ListModel& m, int k, int page) {
  if (page < 1) page = 1;
  const int sel = m.selection;
  int row;
  // With no selection each relative key lands on row 0, while Home and End ignore the selection;
  // other keys return -2 without clamping.
  switch (k) {
    case key::kUp: row = sel < 0 ? 0 : sel - 1; break;
    case key::kDown: row = sel < 0 ? 0 : sel + 1; break;
    case key::kPrior: row = sel < 0 ? 0 : sel - page; break;
    case key::kNext: row = sel < 0 ? 0 : sel + page; break;
    case key::kHome: row = 0; break;
    case key::kEnd: row = int(m.rows.size()) - 1; break;
    default: return -2;
  }
  return clampRow(m, row);
}

int listRowForWheel(const ListModel& m, int delta) {
  if (delta == 0) return m.selection;
  if (m.selection < 0) return clampRow(m, 0);
  return clampRow(m, delta > 0 ? m.selection - 1 : m.selection + 1);
}

int listRowAt(const ListModel& m, int y) {
  if (y < 0) return -1;
  // rowHeight 18, first 5, y 40: 40 / 18 = 2, so row 7.
  const int row = y / (m.rowHeight > 0 ? m.rowHeight : 1) + m.first;
  return row < int(m.rows.size()) ? row : -1;
}

bool selectListRow(ListModel& m, int row, int page) {
  row = clampRow(m, row);
  const bool changed = row != m.selection;
  m.selection = row;
  keepListInView(m, page);
  return changed;
}

void keepListInView(ListModel& m, int page) {
  if (page < 1) page = 1;
  const int row = m.selection;
  if (row >= 0) {
    if (row < m.first) m.first = row;
    // Page 10, selection 25, first 0: first becomes 16, making row 25 the bottom visible one.
    if (row >= m.first + page) m.first = row - page + 1;
  }
  keepFirstInRange(m, page);
}

int listPageRows(int clientHeight, int rowHeight) {
  const int n = clientHeight / (rowHeight > 0 ? rowHeight : 1);
  return n > 0 ? n : 1;
}

int scaleForDpi(int pixels, int dpi) {
  if (dpi <= 96) return pixels;
  // Rounds to nearest with halves up: 18 px at 120 DPI is (2160 + 48) / 96 = 23.
  return int((int64_t(pixels) * dpi + 48) / 96);
}

}  // namespace ctl
