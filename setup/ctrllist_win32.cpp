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
  int first = 0;
  int selected = -1;
  int digits = 4;
  int rowHeight = list::RowHeight;
  HFONT font = nullptr;
};

void paintIndex(HWND w, IndexColumn* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  char format[16];
  snprintf(format, sizeof format, "%%0%dd", s->digits);
  char number[300];
  HGDIOBJ oldFont = SelectObject(b.dc, fontOrDefault(s->font));
  for (int row = 0; row * s->rowHeight < b.height; ++row) {
    const int n = s->first + row;
    const int len = snprintf(number, sizeof number, format, n);
    SetTextColor(b.dc, n == s->selected ? s->selectionColour : s->colour);
    RECT r = {0, row * s->rowHeight, b.width, (row + 1) * s->rowHeight};
    DrawTextA(b.dc, number, len < int(sizeof number) ? len : int(sizeof number) - 1, &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(b.dc, oldFont);
  endPaint(b);
}

LRESULT CALLBACK indexProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (plainLifecycle<IndexColumn>(w, m)) return 0;
  IndexColumn* s = stateOf<IndexColumn>(w);
  if (!s) return DefWindowProcW(w, m, wp, lp);
  switch (m) {
    case index::SetColour: s->colour = uint32_t(wp); break;
    case index::SetFirstNumber: s->first = int(wp); break;
    case index::SetSelectedNumber: s->selected = int(wp); break;
    case index::SetDigits: s->digits = int(wp) < 1 ? 1 : int(wp) > 255 ? 255 : int(wp); break;
    case index::SetFont:
    case WM_SETFONT: s->font = reinterpret_cast<HFONT>(wp); break;
    case index::SetRowHeight: s->rowHeight = int(wp) < 1 ? 1 : int(wp); break;
    case index::SetSelectionColour: s->selectionColour = uint32_t(wp); break;
    case WM_LBUTTONDOWN: {
      // A click on a row's number selects the row, as a click on its text does; the column
      // sits at the list's left edge, so the point needs no translation.
      HWND owner = GetParent(w);
      wchar_t cls[32] = {};
      if (owner && GetClassNameW(owner, cls, 32) && lstrcmpW(cls, kListClass) == 0) {
        SendMessageW(owner, m, wp, lp);
      }
      return 0;
    }
    case WM_ENABLE: break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintIndex(w, s); return 0;
    default: return DefWindowProcW(w, m, wp, lp);
  }
  InvalidateRect(w, nullptr, FALSE);
  return 0;
}

// ---- "ZorListClass" ------------------------------------------------------------------

enum : UINT_PTR { kScrollUpTimer = 1, kScrollDownTimer = 2 };
constexpr int kScrollMs = 20;
constexpr int kTextInset = 6;

struct List {
  ListModel model;
  int indexWidth = list::IndexWidth;
  uint32_t colour = kWhite;
  uint32_t focusColour = kWhite;
  HFONT font = nullptr;
  HWND index = nullptr;
  bool dragging = false;
};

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
  SendMessageW(s->index, index::SetColour, s->colour, 0);
  SendMessageW(s->index, index::SetSelectionColour, s->focusColour, 0);
  SendMessageW(s->index, index::SetFirstNumber, WPARAM(s->model.first + 1), 0);
  SendMessageW(s->index, index::SetSelectedNumber,
               WPARAM(focused && s->model.selection >= 0 ? s->model.selection + 1 : -1), 0);
}

void changed(HWND w, List* s) {
  syncIndex(w, s);
  InvalidateRect(w, nullptr, FALSE);
}

// A move by the user: announced when the selection changes.
void selectByUser(HWND w, List* s, int row) {
  if (row < 0) return;
  if (selectListRow(s->model, row, pageRows(w))) {
    changed(w, s);
    notifyParent(w, list::SelectionChanged);
  }
}

void stopAutoScroll(HWND w) {
  KillTimer(w, kScrollUpTimer);
  KillTimer(w, kScrollDownTimer);
}

void dragTo(HWND w, List* s, int y) {
  RECT rc;
  GetClientRect(w, &rc);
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
  const uint32_t frame = focused ? s->focusColour : scaleColour(s->colour, 0.6);
  HGDIOBJ oldFont = SelectObject(b.dc, fontOrDefault(s->font));
  const int rows = int(s->model.rows.size());
  const int rowH = s->model.rowHeight;
  for (int i = 0; i * rowH < b.height; ++i) {
    const int row = s->model.first + i;
    if (row >= rows) break;
    const int inset = scaleForDpi(kTextInset, controlDpi(w));
    RECT r = {s->indexWidth + inset, i * rowH, b.width - inset, (i + 1) * rowH};
    uint32_t text = s->colour;
    if (row == s->model.selection) {
      const uint32_t band = focused ? s->focusColour : s->colour;
      fillBox(b.dc, {s->indexWidth + 2, r.top + 1, b.width - 2, r.bottom - 1}, scaleColour(band, 0.25));
      text = focused ? brighten(s->focusColour, 48) : s->colour;
    }
    SetTextColor(b.dc, text);
    const std::string& t = s->model.rows[size_t(row)];
    DrawTextA(b.dc, t.c_str(), int(t.size()), &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(b.dc, oldFont);
  outlineBox(b.dc, {s->indexWidth, 0, b.width, b.height}, frame);
  endPaint(b);
}

LRESULT CALLBACK listProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  List* s = stateOf<List>(w);
  if (m == WM_CREATE) {
    s = createState<List>(w);
    // The row numbers are a child; the list's own paint must not cover them.
    SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) | WS_CLIPCHILDREN);
    // Rows and the number column grow with the window's dpi, as the fonts in them do.
    const int dpi = controlDpi(w);
    s->model.rowHeight = scaleForDpi(list::RowHeight, dpi);
    s->indexWidth = scaleForDpi(list::IndexWidth, dpi);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    s->index = CreateWindowExW(0, kIndexClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, s->indexWidth,
                               cs->cy, w, nullptr, cs->hInstance, nullptr);
    if (s->index) SendMessageW(s->index, index::SetRowHeight, WPARAM(s->model.rowHeight), 0);
    syncIndex(w, s);
    return 0;
  }
  if (m == WM_DESTROY) {
    destroyState<List>(w);
    return 0;
  }
  if (!s) return DefWindowProcW(w, m, wp, lp);
  switch (m) {
    case list::SetColour:
      s->colour = uint32_t(lp);
      changed(w, s);
      return 0;
    case list::SetItem: {
      const bool ok = setListItem(s->model, int(wp), reinterpret_cast<const char*>(lp));
      if (ok) changed(w, s);
      return ok;
    }
    case list::GetItem:
      if (!lp) return 0;
      copyListItem(s->model, int(wp), reinterpret_cast<char*>(lp));
      return LRESULT(listItem(s->model, int(wp)).size());
    case list::Clear:
      clearList(s->model);
      changed(w, s);
      return 0;
    case list::SetFont:
      s->font = reinterpret_cast<HFONT>(lp);
      if (s->index) SendMessageW(s->index, index::SetFont, WPARAM(lp), 0);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wp);
      if (s->index) SendMessageW(s->index, index::SetFont, wp, 0);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case list::SetFocusColour:
      s->focusColour = uint32_t(lp);
      changed(w, s);
      return 0;
    case list::SetLastRow: {
      const bool ok = setListLastRow(s->model, int(wp));
      if (ok) {
        keepListInView(s->model, pageRows(w));
        changed(w, s);
      }
      return ok;
    }
    case list::GetSelection:
      return s->model.selection;
    case list::GetSelectionPoint: {
      const int row = s->model.selection >= 0 ? s->model.selection - s->model.first : 0;
      POINT p = {s->indexWidth, row * s->model.rowHeight};
      MapWindowPoints(w, GetParent(w), &p, 1);
      return MAKELONG(short(p.x), short(p.y));
    }
    case WM_LBUTTONDOWN:
      SetFocus(w);
      SetCapture(w);
      s->dragging = true;
      selectByUser(w, s, listRowAt(s->model, short(HIWORD(lp))));
      return 0;
    case WM_MOUSEMOVE:
      if (s->dragging) dragTo(w, s, short(HIWORD(lp)));
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        stopAutoScroll(w);
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      s->dragging = false;
      stopAutoScroll(w);
      return 0;
    case WM_LBUTTONDBLCLK: {
      const int row = listRowAt(s->model, short(HIWORD(lp)));
      if (row >= 0) {
        selectByUser(w, s, row);
        notifyParent(w, list::Activated);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      selectByUser(w, s, listRowForWheel(s->model, GET_WHEEL_DELTA_WPARAM(wp)));
      return 0;
    case WM_TIMER:
      if (wp == kScrollUpTimer) selectByUser(w, s, s->model.selection - 1);
      if (wp == kScrollDownTimer) selectByUser(w, s, s->model.selection + 1);
      return 0;
    case WM_KEYDOWN:
      if (passTabToParent(w, wp, lp)) return 0;
      if (wp == VK_RETURN) {
        if (firstPress(lp) && s->model.selection >= 0) notifyParent(w, list::Activated);
        return 0;
      }
      selectByUser(w, s, listRowForKey(s->model, int(wp), pageRows(w)));
      return 0;
    case WM_SIZE: {
      // Resized for another dpi (moved to a monitor of other scaling): rows follow.
      const int dpi = controlDpi(w);
      s->model.rowHeight = scaleForDpi(list::RowHeight, dpi);
      s->indexWidth = scaleForDpi(list::IndexWidth, dpi);
      if (s->index) SendMessageW(s->index, index::SetRowHeight, WPARAM(s->model.rowHeight), 0);
      if (s->index) MoveWindow(s->index, 0, 0, s->indexWidth, short(HIWORD(lp)), TRUE);
      keepListInView(s->model, pageRows(w));
      changed(w, s);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      changed(w, s);
      return 0;
    case WM_ENABLE:
      if (s->index) EnableWindow(s->index, BOOL(wp));
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintList(w, s);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

volatile LONG indexRegistered = 0;
volatile LONG listRegistered = 0;

}  // namespace
}  // namespace ctl

bool RegisterIndexClass(HINSTANCE instance) {
  return ctl::registerControl(instance, ctl::kIndexClass, ctl::indexProc, 0, &ctl::indexRegistered);
}

bool RegisterListClass(HINSTANCE instance) {
  return RegisterIndexClass(instance) &&
         ctl::registerControl(instance, ctl::kListClass, ctl::listProc, CS_DBLCLKS, &ctl::listRegistered);
}
