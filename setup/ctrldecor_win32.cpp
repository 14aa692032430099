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

// ---- "ZorProgressClass" --------------------------------------------------------------

namespace ctl {
namespace {

constexpr UINT_PTR kProgressTimer = 1;

struct Progress {
  uint32_t colour = kWhite;
  unsigned step = 0;
  bool running = false;
};

void paintProgress(HWND w, Progress* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  outlineBox(b.dc, {0, 0, b.width, b.height}, s->colour);
  // The block with a fading trail of its last places, so the motion reads as a glow.
  for (unsigned k = 3; k >= 1; --k)
    fillBox(b.dc, progressBlock(b.width, b.height, s->step + kProgressSteps - 2 * k),
            scaleColour(s->colour, 0.15 * (4 - k)));
  fillBox(b.dc, progressBlock(b.width, b.height, s->step), s->colour);
  endPaint(b);
}

LRESULT CALLBACK progressProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) KillTimer(w, kProgressTimer);
  if (plainLifecycle<Progress>(w, m)) return 0;
  Progress* s = stateOf<Progress>(w);
  if (!s) return DefWindowProcW(w, m, wp, lp);
  switch (m) {
    case progress::SetColour:
      s->colour = uint32_t(wp);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case progress::Start:
      s->step = 0;
      s->running = SetTimer(w, kProgressTimer, progress::TickMs, nullptr) != 0;
      ShowWindow(w, SW_SHOWNA);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case progress::Stop:
      KillTimer(w, kProgressTimer);
      s->running = false;
      ShowWindow(w, SW_HIDE);
      return 0;
    case progress::IsRunning:
      return s->running ? 1 : 0;
    case WM_TIMER:
      if (wp == kProgressTimer) {
        s->step = (s->step + 1) % kProgressSteps;
        InvalidateRect(w, nullptr, FALSE);
      }
      return 0;
    case WM_ENABLE:
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintProgress(w, s);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

volatile LONG progressRegistered = 0;

}  // namespace
}  // namespace ctl

bool RegisterProgressClass(HINSTANCE instance) {
  return ctl::registerControl(instance, ctl::kProgressClass, ctl::progressProc, 0, &ctl::progressRegistered);
}
