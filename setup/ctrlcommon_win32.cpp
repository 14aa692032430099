/*
 * Implements what every setup control's window procedure shares: class registration, the two
 * shared message passes that runControl calls before and after a class's own handler, the caption
 * and colour messages, parent notification, the double-buffered paint, mouse-leave tracking,
 * animation timers and the GDI drawing helpers. sharedFirst sees a message before the class does
 * and claims it only when it is a Tab passed to the parent; sharedAnswer answers what the class
 * left. The hover glow is two animations, in and out, on timers kHoverInTimer and kHoverOutTimer,
 * and starting either stops the other. Each successful beginPaint must be paired with endPaint,
 * which copies the memory bitmap to the window and frees it.
 */
#include "setup/ctrlcommon_win32.h"

#include "setup/controls.h"


namespace ctl {

bool registerControl(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT extraStyle) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | extraStyle;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = name;
  // RegisterClassExW returns 0 on failure, but a class registered by an earlier call also counts
  // as success, so registering twice does not fail.
  return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void startHover(HWND w, const HoverParts& h, const ControlTraits& t) {
  startTimedAnimation(w, *h.in, kHoverInTimer, t.hoverTickMs, h.out, kHoverOutTimer);
}

void endHover(HWND w, const HoverParts& h, const ControlTraits& t) {
  *h.hot = false;
  startTimedAnimation(w, *h.out, kHoverOutTimer, t.hoverTickMs, h.in, kHoverInTimer);
}

bool sharedFirst(HWND w, UINT m, WPARAM wp, LPARAM lp, const ControlTraits& t, const HoverParts* h) {
  switch (m) {
    case WM_MOUSEMOVE:
      // trackHover is true only on the first move after hot was false, so the glow starts once per
      // entry rather than on every move; returning false still hands the move to the class.
      if (h && t.hoverFollowsMouse && trackHover(w, *h->hot)) startHover(w, *h, t);
      return false;
    case WM_SHOWWINDOW:
      if (h && !wp) {  // hidden under the mouse: shown again later, it starts at rest
        *h->hot = false;
        // Both timers go, so a half-run glow does not resume when the control is shown again.
        stopTimedAnimation(w, *h->in, kHoverInTimer);
        stopTimedAnimation(w, *h->out, kHoverOutTimer);
      }
      return false;
    case WM_TIMER:
      // Each timer id advances only its own animation; returning false still lets the class see
      // WM_TIMER for its own timer numbers.
      if (h && wp == kHoverInTimer) stepTimedAnimation(w, *h->in, wp, t.hoverStep);
      if (h && wp == kHoverOutTimer) stepTimedAnimation(w, *h->out, wp, t.hoverStep);
      return false;
    case WM_KEYDOWN:
      // Only a Tab passed on returns true and ends the message; every other key goes on to the
      // class.
      return t.passesTab && passTabToParent(w, wp, lp);
  }
  return false;
}

bool sharedAnswer(HWND w, UINT m, const ControlTraits& t, const HoverParts* h,
                  LRESULT* result) {
  *result = 0;
  switch (m) {
    case WM_MOUSEMOVE:
    case WM_SHOWWINDOW:
    case WM_TIMER:
      // sharedFirst already did the work; with a hover glow these are answered with 0, otherwise
      // they fall to DefWindowProcW.
      return h != nullptr;
    case WM_MOUSELEAVE:
      // A class whose glow does not follow the mouse gets no shared end here and must end the glow
      // itself.
      if (!h || !t.hoverFollowsMouse) return false;
      endHover(w, *h, t);
      return true;
    case WM_KEYDOWN:
      // A non-Tab key arrives here only after the class declined it; with passesTab it is
      // swallowed with 0.
      return t.passesTab;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (!t.focusRepaints) return false;
      InvalidateRect(w, nullptr, FALSE);
      return true;
    case WM_ENABLE:
      InvalidateRect(w, nullptr, FALSE);
      return true;
    case WM_GETDLGCODE:
      *result = LRESULT(t.dialogCode);
      // A zero code returns false, so WM_GETDLGCODE falls to DefWindowProcW.
      return t.dialogCode != 0;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
  }
  return false;
}

bool captionMessage(HWND w, HFONT& font, UINT setFont, bool fontInLParam, UINT m, WPARAM wp,
                    LPARAM lp, LRESULT* result) {
  if (m == WM_SETFONT || m == setFont) {
    // Example: the title passes fontInLParam true, so its own font message reads the font from
    // lParam while WM_SETFONT still reads wParam.
    font = reinterpret_cast<HFONT>(m == setFont && fontInLParam ? WPARAM(lp) : wp);
  } else if (m == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(font);
    return true;
  } else if (m == WM_SETTEXT) {
    *result = DefWindowProcW(w, m, wp, lp);
  } else {
    return false;
  }
  InvalidateRect(w, nullptr, FALSE);
  return true;
}

bool twoColourMessage(HWND w, uint32_t& colour, uint32_t& focusColour, UINT m, WPARAM wp) {
  // One function serves both classes only because their message numbers match; the build fails if
  // they diverge.
  static_assert(unsigned(check::kSetColours) == unsigned(tick::kSetColours) &&
                    unsigned(check::kSetFocusColour) == unsigned(tick::kSetFocusColour),
                "the box and the slider take their colours alike");
  // kSetColours overwrites both, so a kSetFocusColour must come after it to make the focus colour
  // differ.
  if (m == check::kSetColours) colour = focusColour = uint32_t(wp);
  else if (m == check::kSetFocusColour) focusColour = uint32_t(wp);
  else return false;
  InvalidateRect(w, nullptr, FALSE);
  return true;
}

void notifyParent(HWND w, unsigned code) {
  const int id = GetDlgCtrlID(w);
  // Posted, not sent, so the parent handles the notification after this control's current message
  // returns.
  PostMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(w));
}

bool passTabToParent(HWND w, WPARAM key, LPARAM lParam) {
  if (key != VK_TAB) return false;
  if (HWND parent = GetParent(w)) SendMessageW(parent, WM_KEYDOWN, key, lParam);
  // True for Tab even without a parent, so the key is consumed either way.
  return true;
}

bool beginPaint(HWND w, PaintBuffer& b) {
  // Clearing b leaves every handle null before anything is created.
  b = {};
  b.window = w;
  HDC target = BeginPaint(w, &b.ps);
  if (!target) return false;
  RECT rc;
  GetClientRect(w, &rc);
  // A zero or negative client size still gets a 1x1 bitmap, so the section never has a zero
  // dimension.
  b.width = rc.right > 0 ? rc.right : 1;
  b.height = rc.bottom > 0 ? rc.bottom : 1;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = b.width;
  // With row 0 at the top, pixels[y * width + x] is point (x, y), the layout dividerPixels and
  // titleGlow assume.
  bi.bmiHeader.biHeight = -b.height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  b.dc = CreateCompatibleDC(target);
  b.bitmap = CreateDIBSection(target, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!b.dc || !b.bitmap) {
    if (b.bitmap) DeleteObject(b.bitmap);
    if (b.dc) DeleteDC(b.dc);
    // The paint is ended here on failure, so the caller returns without calling endPaint.
    EndPaint(w, &b.ps);
    return false;
  }
  b.pixels = static_cast<uint32_t*>(bits);
  b.oldBitmap = static_cast<HBITMAP>(SelectObject(b.dc, b.bitmap));
  // Black, whatever GDI starts a new section with.
  PatBlt(b.dc, 0, 0, b.width, b.height, BLACKNESS);
  // Transparent mode keeps DrawTextW from filling behind the glyphs, leaving the black or the glow
  // around them.
  SetBkMode(b.dc, TRANSPARENT);
  return true;
}

void endPaint(PaintBuffer& b) {
  // Pending GDI drawing must land in the section's memory before the pixels are read or rewritten
  // directly.
  GdiFlush();
  if (!IsWindowEnabled(b.window)) {
    // The count is formed in size_t so width times height cannot overflow int.
    const size_t n = size_t(b.width) * size_t(b.height);
    for (size_t i = 0; i < n; ++i) b.pixels[i] = halfIntensity(b.pixels[i]);
  }
  BitBlt(b.ps.hdc, 0, 0, b.width, b.height, b.dc, 0, 0, SRCCOPY);
  // The original bitmap goes back in before the section is deleted, since a bitmap still selected
  // into a DC cannot be deleted.
  SelectObject(b.dc, b.oldBitmap);
  DeleteObject(b.bitmap);
  DeleteDC(b.dc);
  EndPaint(b.window, &b.ps);
}

void trackLeave(HWND w) {
  TRACKMOUSEEVENT t = {};
  t.cbSize = sizeof t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = w;
  // A leave request lasts for one WM_MOUSELEAVE only, so it is asked again on each entry.
  TrackMouseEvent(&t);
}

bool trackHover(HWND w, bool& hot) {
  if (hot) return false;
  hot = true;
  trackLeave(w);
  return true;
}

void startTimedAnimation(HWND w, Animation& a, UINT_PTR timer, int ms, Animation* opposite,
                         UINT_PTR oppositeTimer) {
  if (opposite && opposite->running) {
    // Only running is cleared; the opposite animation's other fields stay as they were.
    opposite->running = false;
    KillTimer(w, oppositeTimer);
  }
  startAnimation(a);
  // SetTimer with an id already running on this window replaces that timer, so a restart never
  // adds a second one.
  SetTimer(w, timer, UINT(ms), nullptr);
  InvalidateRect(w, nullptr, FALSE);
}

void stopTimedAnimation(HWND w, Animation& a, UINT_PTR timer) {
  a.running = false;
  KillTimer(w, timer);
}

void stepTimedAnimation(HWND w, Animation& a, UINT_PTR timer, double step) {
  // The repaint still follows the last step, so the final frame is drawn.
  if (!stepAnimation(a, step)) KillTimer(w, timer);
  InvalidateRect(w, nullptr, FALSE);
}

double hoverGlow(const Animation& in, const Animation& out, bool hot) {
  if (in.running) return in.progress;
  // Example: the out animation running at progress 0.25 gives 0.75, the glow fading from full.
  if (out.running) return 1 - out.progress;
  return hot ? 1 : 0;
}

void outlineBox(HDC dc, const Box& b, uint32_t colour) {
  if (b.right <= b.left || b.bottom <= b.top) return;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The null brush leaves the inside unfilled, so only the one-pixel outline in the pen's colour
  // is drawn.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, b.left, b.top, b.right, b.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void fillBox(HDC dc, const Box& b, uint32_t colour) {
  if (b.right <= b.left || b.bottom <= b.top) return;
  const RECT r = {b.left, b.top, b.right, b.bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  // FillRect covers the left and top edges but stops short of right and bottom.
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void drawBracket(HDC dc, const Bracket& b) {
  if (!b.colour) return;  // black on black
  HPEN pen = CreatePen(PS_SOLID, 1, b.colour);
  HGDIOBJ old = SelectObject(dc, pen);
  // Draws an L from the arm's end (x + armX, y) to the corner (x, y), then to (x, y + armY);
  // negative arms point left or up.
  MoveToEx(dc, b.x + b.armX, b.y, nullptr);
  LineTo(dc, b.x, b.y);
  LineTo(dc, b.x, b.y + b.armY);
  SelectObject(dc, old);
  DeleteObject(pen);
}

HFONT fontOrDefault(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace ctl
