// The list with its row-number column.
#include <cstdio>

#include "setup/controls_win32.h"
#include "setup/ctrlcommon_win32.h"
#include "setup/ctrllist.h"
#include "setup/setupdpi_win32.h"

namespace ctl {
namespace {

// ---- "ZorIndexClass" -----------------------------------------------------------------

struct IndexColumn {
  uint32_t colour = kWhite;
  uint32_t selectionColour = kWhite;
  // first and selected are row numbers as shown, counted from 1 by syncIndex; selected -1
  // highlights none.
  int first = 0;
  int selected = -1;
  // Zero-padded width of each number, kept within 1..255 by indexMessage so a number fits the
  // 300-byte buffer.
  int digits = 4;
  int rowHeight = list::kRowHeight;
  HFONT font = nullptr;
};

void paintIndex(HWND w, IndexColumn* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  char format[16];
  // digits 4 gives "%04d", so row 7 shows as 0007.
  snprintf(format, sizeof format, "%%0%dd", s->digits);
  char number[300];
  HGDIOBJ oldFont = SelectObject(b.dc, fontOrDefault(s->font));
  // Numbers are drawn for every row slot the column's height reaches, whether or not the list has
  // that many rows.
  for (int row = 0; row * s->rowHeight < b.height; ++row) {
    const int n = s->first + row;
    const int len = snprintf(number, sizeof number, format, n);
    SetTextColor(b.dc, n == s->selected ? s->selectionColour : s->colour);
    RECT r = {0, row * s->rowHeight, b.width, (row + 1) * s->rowHeight};
    // snprintf reports the untruncated length, so it is capped to what the buffer holds.
    DrawTextA(b.dc, number, len < int(sizeof number) ? len : int(sizeof number) - 1, &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(b.dc, oldFont);
  endPaint(b);
}

// A click on a row's number selects the row, as a click on its text does; the column sits
// at the list's left edge, so the point needs no translation.
void clickIndex(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  HWND owner = GetParent(w);
  wchar_t cls[32] = {};
  // Forwards only when the parent is of the list class, passing the coordinates and flags
  // unchanged.
  if (owner && GetClassNameW(owner, cls, 32) && lstrcmpW(cls, kListClass) == 0) {
    SendMessageW(owner, m, wp, lp);
  }
}

// Every setter repaints the column; a click is forwarded without repainting, and other messages
// return false.
bool indexMessage(HWND w, IndexColumn* s, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
  switch (m) {
    case index::kSetColour: s->colour = uint32_t(wp); break;
    case index::kSetFirstNumber: s->first = int(wp); break;
    case index::kSetSelectedNumber: s->selected = int(wp); break;
    case index::kSetDigits: s->digits = int(wp) < 1 ? 1 : int(wp) > 255 ? 255 : int(wp); break;
    case index::kSetFont:
    case WM_SETFONT: s->font = reinterpret_cast<HFONT>(wp); break;
    // Kept at 1 or more: a height of 0 would never end paintIndex's loop.
    case index::kSetRowHeight: s->rowHeight = int(wp) < 1 ? 1 : int(wp); break;
    case index::kSetSelectionColour: s->selectionColour = uint32_t(wp); break;
    case WM_LBUTTONDOWN: clickIndex(w, m, wp, lp); return true;
    default: return false;
  }
  InvalidateRect(w, nullptr, FALSE);
  return true;
}

const ControlDef<IndexColumn> kIndex = {paintIndex, indexMessage, nullptr, nullptr, nullptr,
                                        {0, 0, false, false, false, 0}};

// ---- "ZorListClass" ------------------------------------------------------------------

enum : UINT_PTR { kScrollUpTimer = 1, kScrollDownTimer = 2 };
// Each scroll timer tick, every 20 ms, moves the selection one row while the pointer is dragged
// above or below the list.
constexpr int kScrollMs = 20;
// Gap at 96 DPI between the number column and the text, and at the right edge; paintList scales
// it.
constexpr int kTextInset = 6;

// One list window's state: the model, the paint settings, the row-number child and whether a
// left-button drag holds the capture.
struct List {
  ListModel model;
  int indexWidth = list::kIndexWidth;
  uint32_t colour = kWhite;
  uint32_t focusColour = kWhite;
  HFONT font = nullptr;
  HWND index = nullptr;
  bool dragging = false;
};

// Whole rows that fit the client height, at least 1.
int pageRows(HWND w) {
  RECT rc;
  GetClientRect(w, &rc);
  return listPageRows(rc.bottom, stateOf<List>(w)->model.rowHeight);
}

// The row numbers follow the first visible row; the selection shows there only while the
// list has the focus.
void syncIndex(HWND w, List* s) {
  if (!s->index) return;
  const bool focused = GetFocus() == w;
  SendMessageW(s->index, index::kSetColour, s->colour, 0);
  SendMessageW(s->index, index::kSetSelectionColour, s->focusColour, 0);
  // Sent as 1-based numbers: the first visible row 0 shows as 1.
  SendMessageW(s->index, index::kSetFirstNumber, WPARAM(s->model.first + 1), 0);
  // Without the focus the column gets -1, so no number is highlighted.
  SendMessageW(s->index, index::kSetSelectedNumber,
               WPARAM(focused && s->model.selection >= 0 ? s->model.selection + 1 : -1), 0);
}

// Changes to the model go through here so the numbers and the list repaint together.
void changed(HWND w, List* s) {
  syncIndex(w, s);
  InvalidateRect(w, nullptr, FALSE);
}

// A move by the user: announced when the selection changes.
void selectByUser(HWND w, List* s, int row) {
  // Drops -1 (empty list, or a point below the rows) and -2 (a key that does not move).
  if (row < 0) return;
  if (selectListRow(s->model, row, pageRows(w))) {
    changed(w, s);
    // The parent hears only of real changes; a click on the already selected row sends nothing.
    notifyParent(w, list::kSelectionChanged);
  }
}

void stopAutoScroll(HWND w) {
  KillTimer(w, kScrollUpTimer);
  KillTimer(w, kScrollDownTimer);
}

void dragTo(HWND w, List* s, int y) {
  RECT rc;
  GetClientRect(w, &rc);
  // Above the client area scrolls up on a timer and below it scrolls down, each killing the
  // other's timer first; back inside, the row under the pointer is selected directly.
  if (y < 0) {
    KillTimer(w, kScrollDownTimer);
    SetTimer(w, kScrollUpTimer, kScrollMs, nullptr);
  } else if (y >= rc.bottom) {
    KillTimer(w, kScrollUpTimer);
    SetTimer(w, kScrollDownTimer, kScrollMs, nullptr);
  } else {
    stopAutoScroll(w);
    selectByUser(w, s, listRowAt(s->model, y));
  }
}

void paintList(HWND w, List* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  const bool focused = GetFocus() == w;
  // The outline takes the focus colour while focused, else the plain colour at 60%.
  const uint32_t frame = focused ? s->focusColour : scaleColour(s->colour, 0.6);
  HGDIOBJ oldFont = SelectObject(b.dc, fontOrDefault(s->font));
  const int rows = int(s->model.rows.size());
  const int rowH = s->model.rowHeight;
  for (int i = 0; i * rowH < b.height; ++i) {
    const int row = s->model.first + i;
    // Drawing stops after the last row, so the slots below it get no text.
    if (row >= rows) break;
    // For example 6 px at 144 DPI gives 9.
    const int inset = scaleForDpi(kTextInset, controlDpi(w));
    RECT r = {s->indexWidth + inset, i * rowH, b.width - inset, (i + 1) * rowH};
    uint32_t text = s->colour;
    if (row == s->model.selection) {
      const uint32_t band = focused ? s->focusColour : s->colour;
      // The band spans the text column 2 px in from its edges and 1 px inside the row, at a
      // quarter of the colour's brightness.
      fillBox(b.dc, {s->indexWidth + 2, r.top + 1, b.width - 2, r.bottom - 1}, scaleColour(band, 0.25));
      // Selected text is brightened by 48 per channel only while the list has the focus.
      text = focused ? brighten(s->focusColour, 48) : s->colour;
    }
    SetTextColor(b.dc, text);
    const std::string& t = s->model.rows[size_t(row)];
    DrawTextA(b.dc, t.c_str(), int(t.size()), &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(b.dc, oldFont);
  // The outline starts at indexWidth, leaving the number column outside it.
  outlineBox(b.dc, {s->indexWidth, 0, b.width, b.height}, frame);
  endPaint(b);
}

// Rows and the number column grow with the window's dpi, as the fonts in them do.
void scaleListRows(HWND w, List* s) {
  const int dpi = controlDpi(w);
  // Scaled from the 96 DPI constants each time, so repeated calls do not compound.
  s->model.rowHeight = scaleForDpi(list::kRowHeight, dpi);
  s->indexWidth = scaleForDpi(list::kIndexWidth, dpi);
  if (s->index) SendMessageW(s->index, index::kSetRowHeight, WPARAM(s->model.rowHeight), 0);
}

bool createList(HWND w, List* s, const CREATESTRUCTW* cs) {
  // The row numbers are a child; the list's own paint must not cover them.
  SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) | WS_CLIPCHILDREN);
  scaleListRows(w, s);
  // The column sits at the left edge, as wide as the scaled index width and as high as the list.
  s->index = CreateWindowExW(0, kIndexClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, s->indexWidth,
                             cs->cy, w, nullptr, cs->hInstance, nullptr);
  // Sent here because scaleListRows ran before the child existed.
  if (s->index) SendMessageW(s->index, index::kSetRowHeight, WPARAM(s->model.rowHeight), 0);
  syncIndex(w, s);
  return true;
}

void setListFont(HWND w, List* s, HFONT font) {
  s->font = font;
  if (s->index) SendMessageW(s->index, index::kSetFont, reinterpret_cast<WPARAM>(font), 0);
  InvalidateRect(w, nullptr, FALSE);
}

LRESULT selectionPoint(HWND w, List* s) {
  // Counted from the first visible row; with no selection the first visible row's top is used.
  const int row = s->model.selection >= 0 ? s->model.selection - s->model.first : 0;
  // The top left of the row's text area, mapped to the parent's coordinates and packed as signed
  // 16-bit values.
  POINT p = {s->indexWidth, row * s->model.rowHeight};
  MapWindowPoints(w, GetParent(w), &p, 1);
  return MAKELONG(short(p.x), short(p.y));
}

// The messages that set or read the rows, the colours and the font.
bool listDataMessage(HWND w, List* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (m) {
    case list::kSetColour: s->colour = uint32_t(lp); break;
    case list::kSetItem:
      *result = setListItem(s->model, int(wp), reinterpret_cast<const char*>(lp));
      if (!*result) return true;
      break;
    case list::kGetItem:
      // A null buffer leaves result untouched; otherwise the text is copied with its NUL, so the
      // buffer must hold ItemBytes bytes, and result is the length without the NUL.
      if (lp) {
        copyListItem(s->model, int(wp), reinterpret_cast<char*>(lp));
        *result = LRESULT(listItem(s->model, int(wp)).size());
      }
      return true;
    case list::kClear: clearList(s->model); break;
    case list::kSetFont: setListFont(w, s, reinterpret_cast<HFONT>(lp)); return true;
    case WM_SETFONT: setListFont(w, s, reinterpret_cast<HFONT>(wp)); return true;
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(s->font); return true;
    case list::kSetFocusColour: s->focusColour = uint32_t(lp); break;
    case list::kSetLastRow:
      *result = setListLastRow(s->model, int(wp));
      if (!*result) return true;
      // Shrinking may leave first past the new end, so the view is pulled back.
      keepListInView(s->model, pageRows(w));
      break;
    case list::kGetSelection: *result = s->model.selection; return true;
    case list::kGetSelectionPoint: *result = selectionPoint(w, s); return true;
    default: return false;
  }
  // Each case that breaks here changed something the numbers or the painting show.
  changed(w, s);
  return true;
}

// The mouse, the wheel and the drag's scrolling.
bool listMouseMessage(HWND w, List* s, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_LBUTTONDOWN:
      // The focus makes the selection paint highlighted; the capture lets moves above or below the
      // window still reach dragTo.
      SetFocus(w);
      SetCapture(w);
      s->dragging = true;
      // HIWORD cast to short keeps a y above the window negative.
      selectByUser(w, s, listRowAt(s->model, short(HIWORD(lp))));
      return true;
    case WM_MOUSEMOVE:
      if (s->dragging) dragTo(w, s, short(HIWORD(lp)));
      return true;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        stopAutoScroll(w);
        ReleaseCapture();
      }
      return true;
    case WM_CAPTURECHANGED:
      // Losing the capture any other way also ends the drag and its scrolling.
      s->dragging = false;
      stopAutoScroll(w);
      return true;
    case WM_LBUTTONDBLCLK: {
      const int row = listRowAt(s->model, short(HIWORD(lp)));
      // A double click below the last row neither selects nor activates.
      if (row >= 0) {
        selectByUser(w, s, row);
        notifyParent(w, list::kActivated);
      }
      return true;
    }
    case WM_MOUSEWHEEL:
      // Any positive delta moves up one row and any negative one down one, whatever its size.
      selectByUser(w, s, listRowForWheel(s->model, GET_WHEEL_DELTA_WPARAM(wp)));
      return true;
    case WM_TIMER:
      if (wp == kScrollUpTimer) selectByUser(w, s, s->model.selection - 1);
      if (wp == kScrollDownTimer) selectByUser(w, s, s->model.selection + 1);
      return true;
  }
  return false;
}

bool listMessage(HWND w, List* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (listDataMessage(w, s, m, wp, lp, result) || listMouseMessage(w, s, m, wp, lp)) return true;
  switch (m) {
    case WM_KEYDOWN:
      if (wp == VK_RETURN) {
        // Enter never moves the selection; it activates only with a row selected and only when
        // firstPress(lp) holds.
        if (firstPress(lp) && s->model.selection >= 0) notifyParent(w, list::kActivated);
        return true;
      }
      // listRowForKey gives -2 for other keys, which selectByUser ignores, yet the message still
      // counts as handled.
      selectByUser(w, s, listRowForKey(s->model, int(wp), pageRows(w)));
      return true;
    case WM_SIZE:
      // Resized for another dpi (moved to a monitor of other scaling): rows follow.
      scaleListRows(w, s);
      // HIWORD(lp) is the new client height, which the number column takes.
      if (s->index) MoveWindow(s->index, 0, 0, s->indexWidth, short(HIWORD(lp)), TRUE);
      keepListInView(s->model, pageRows(w));
      changed(w, s);
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus changes the frame colour and whether the numbers highlight the selection.
      changed(w, s);
      return true;
    case WM_ENABLE:
      // The number column is enabled and disabled together with the list.
      if (s->index) EnableWindow(s->index, BOOL(wp));
      InvalidateRect(w, nullptr, FALSE);
      return true;
  }
  return false;
}

const ControlDef<List> kList = {paintList, listMessage, createList, nullptr, nullptr,
                                {0, 0, false, true, false, DLGC_WANTARROWS}};

}  // namespace

// Both window procedures pass each message to runControl with their class's table.
LRESULT CALLBACK indexProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return runControl(kIndex, w, m, wp, lp); }
LRESULT CALLBACK listProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return runControl(kList, w, m, wp, lp); }

}  // namespace ctl
