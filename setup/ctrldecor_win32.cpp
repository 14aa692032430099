// The glowing divider and the glowing title.
#include <vector>

#include "setup/controls_win32.h"
#include "setup/ctrlcommon_win32.h"
#include "setup/ctrlglow.h"

namespace ctl {
namespace {

// ---- "ZorDividerClass" ---------------------------------------------------------------

struct Divider {
  // A COLORREF, turned into a pixel value at each paint.
  uint32_t colour = kWhite;
};

void paintDivider(HWND w, Divider* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  // Flushes beginPaint's pending black fill before dividerPixels writes the pixels directly.
  GdiFlush();
  dividerPixels(b.pixels, b.width, b.height, pixelFromColour(s->colour));
  endPaint(b);
}

bool dividerMessage(HWND w, Divider* s, UINT m, WPARAM wp, LPARAM, LRESULT*) {
  // Any other message, text and fonts included, goes on to the shared answers.
  if (m != divider::kSetColour) return false;
  setColour(w, s->colour, wp);
  return true;
}

// Lines and titles only show: no hover, no focus, no keys.
constexpr ControlTraits kDecorTraits = {0, 0, false, false, false, 0};
const ControlDef<Divider> kDivider = {paintDivider, dividerMessage, nullptr, nullptr, nullptr,
                                      kDecorTraits};

// ---- "ZorTitleClass" -----------------------------------------------------------------

struct Title {
  uint32_t colour = kWhite;
  HFONT font = nullptr;
};

void paintTitle(HWND w, Title* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  wchar_t text[256];
  // The 256-wide buffer cuts off longer text at 255 characters.
  const int n = GetWindowTextW(w, text, 256);
  HGDIOBJ oldFont = SelectObject(b.dc, fontOrDefault(s->font));
  SetTextColor(b.dc, s->colour);
  RECT r = {0, 0, b.width, b.height};
  DrawTextW(b.dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(b.dc, oldFont);
  // The text must be in the pixels before they are copied out.
  GdiFlush();
  const size_t count = size_t(b.width) * size_t(b.height);
  // titleGlow needs drawn and out apart, so the rendered text is copied and the glow written back
  // over the buffer.
  std::vector<uint32_t> drawn(b.pixels, b.pixels + count);
  titleGlow(drawn.data(), b.pixels, b.width, b.height, pixelFromColour(s->colour));
  endPaint(b);
}

bool titleMessage(HWND w, Title* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  // True: title::kSetFont carries the font in lParam, while WM_SETFONT keeps it in wParam.
  if (m != title::kSetColour) return captionMessage(w, s->font, title::kSetFont, true, m, wp, lp, result);
  setColour(w, s->colour, wp);
  return true;
}

const ControlDef<Title> kTitle = {paintTitle, titleMessage, nullptr, nullptr, nullptr, kDecorTraits};

// ---- "ZorProgressClass" --------------------------------------------------------------

constexpr UINT_PTR kProgressTimer = 1;

struct Progress {
  uint32_t colour = kWhite;
  // The block's place, from 0 to kProgressSteps - 1, one more per tick.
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
  // Drawn last, so the full-colour block covers any trail block it overlaps.
  fillBox(b.dc, progressBlock(b.width, b.height, s->step), s->colour);
  endPaint(b);
}

bool progressMessage(HWND w, Progress* s, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
  switch (m) {
    case progress::kSetColour:
      setColour(w, s->colour, wp);
      return true;
    case progress::kStart:
      s->step = 0;
      // running only records whether SetTimer succeeded; the bar is shown either way.
      s->running = SetTimer(w, kProgressTimer, progress::kTickMs, nullptr) != 0;
      // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
      ShowWindow(w, SW_SHOWNA);
      InvalidateRect(w, nullptr, FALSE);
      return true;
    case progress::kStop:
      KillTimer(w, kProgressTimer);
      s->running = false;
      ShowWindow(w, SW_HIDE);
      return true;
    case progress::kIsRunning:
      *result = s->running ? 1 : 0;
      return true;
    case WM_TIMER:
      if (wp == kProgressTimer) {
        // Wraps back to 0 after kProgressSteps - 1.
        s->step = (s->step + 1) % kProgressSteps;
        InvalidateRect(w, nullptr, FALSE);
      }
      return true;
  }
  return false;
}

// A window destroyed without kStop would otherwise leave its timer set.
void destroyProgress(HWND w, Progress*) { KillTimer(w, kProgressTimer); }

const ControlDef<Progress> kProgress = {paintProgress, progressMessage, nullptr, destroyProgress,
                                        nullptr, kDecorTraits};

}  // namespace

LRESULT CALLBACK dividerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return runControl(kDivider, w, m, wp, lp); }
LRESULT CALLBACK titleProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return runControl(kTitle, w, m, wp, lp); }
LRESULT CALLBACK progressProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return runControl(kProgress, w, m, wp, lp);
}

}  // namespace ctl
