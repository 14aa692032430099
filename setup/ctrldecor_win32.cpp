// The glowing divider and the glowing title.
#include <vector>

#include "setup/controls_win32.h"
#include "setup/ctrlcommon_win32.h"
#include "setup/ctrlglow.h"

namespace ctl {
namespace {

// ---- "ZorDividerClass" ---------------------------------------------------------------

struct Divider {
  uint32_t colour = kWhite;
};

LRESULT CALLBACK dividerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (plainLifecycle<Divider>(w, m)) return 0;
  Divider* s = stateOf<Divider>(w);
  if (!s) return DefWindowProcW(w, m, wp, lp);
  switch (m) {
    case divider::SetColour:
      s->colour = uint32_t(wp);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PaintBuffer b;
      if (beginPaint(w, b)) {
        GdiFlush();
        dividerPixels(b.pixels, b.width, b.height, pixelFromColour(s->colour));
        endPaint(b);
      }
      return 0;
    }
  }
  return DefWindowProcW(w, m, wp, lp);
}

// ---- "ZorTitleClass" -----------------------------------------------------------------

struct Title {
  uint32_t colour = kWhite;
  HFONT font = nullptr;
};

void paintTitle(HWND w, Title* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  wchar_t text[256];
  const int n = GetWindowTextW(w, text, 256);
  HGDIOBJ oldFont = SelectObject(b.dc, fontOrDefault(s->font));
  SetTextColor(b.dc, s->colour);
  RECT r = {0, 0, b.width, b.height};
  DrawTextW(b.dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(b.dc, oldFont);
  GdiFlush();
  const size_t count = size_t(b.width) * size_t(b.height);
  std::vector<uint32_t> drawn(b.pixels, b.pixels + count);
  titleGlow(drawn.data(), b.pixels, b.width, b.height, pixelFromColour(s->colour));
  endPaint(b);
}

LRESULT CALLBACK titleProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (plainLifecycle<Title>(w, m)) return 0;
  Title* s = stateOf<Title>(w);
  if (!s) return DefWindowProcW(w, m, wp, lp);
  switch (m) {
    case title::SetColour:
      s->colour = uint32_t(wp);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case title::SetFont:
      s->font = reinterpret_cast<HFONT>(lp);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wp);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcW(w, m, wp, lp);
      InvalidateRect(w, nullptr, FALSE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintTitle(w, s);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

volatile LONG dividerRegistered = 0;
volatile LONG titleRegistered = 0;

}  // namespace
}  // namespace ctl

bool RegisterDividerClass(HINSTANCE instance) {
  return ctl::registerControl(instance, ctl::kDividerClass, ctl::dividerProc, 0, &ctl::dividerRegistered);
}

bool RegisterTitleClass(HINSTANCE instance) {
  return ctl::registerControl(instance, ctl::kTitleClass, ctl::titleProc, 0, &ctl::titleRegistered);
}
