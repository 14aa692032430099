// The picture button (three bitmaps) and the framed text button.
#include "setup/controls_win32.h"
#include "setup/ctrlcommon_win32.h"
#include "setup/dpiscale.h"
#include "setup/setupdpi_win32.h"

namespace ctl {
namespace {

// ---- "BitmapButtonClass" -------------------------------------------------------------

enum class PictureState { kNormal, kHover, kPressed };

struct PictureButton {
  uint32_t colour = kWhite;
  HBITMAP bitmaps[3] = {};  // normal, hover, pressed
  PictureState state = PictureState::kNormal;
  bool entered = false;
};

bool insideClient(HWND w, LPARAM lParam) {
  RECT rc;
  GetClientRect(w, &rc);
  const POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
  return PtInRect(&rc, p) != 0;
}

// Back to normal, announcing the leave once.
void leavePicture(HWND w, PictureButton* s) {
  s->state = PictureState::kNormal;
  if (s->entered) {
    s->entered = false;
    notifyParent(w, bitmapbutton::kMouseLeft);
  }
  InvalidateRect(w, nullptr, FALSE);
}

void paintPicture(HWND w, PictureButton* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  int which = 0;
  if (s->state == PictureState::kPressed) {
    which = 2;
  } else if (s->state == PictureState::kHover || GetFocus() == w) {
    which = 1;
  }
  HBITMAP bmp = s->bitmaps[which] ? s->bitmaps[which] : s->bitmaps[0];
  if (bmp) {
    HDC src = CreateCompatibleDC(b.dc);
    HGDIOBJ old = SelectObject(src, bmp);
    BITMAP info = {};
    GetObjectW(bmp, sizeof info, &info);
    if (info.bmWidth > 0 && info.bmHeight > 0 && (info.bmWidth != b.width || info.bmHeight != b.height)) {
      // A larger button on a screen of more dpi: whole pixels grow, nothing blurs.
      SetStretchBltMode(b.dc, COLORONCOLOR);
      StretchBlt(b.dc, 0, 0, b.width, b.height, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    } else {
      BitBlt(b.dc, 0, 0, b.width, b.height, src, 0, 0, SRCCOPY);
    }
    SelectObject(src, old);
    DeleteDC(src);
  } else {
    // No pictures given: a frame, brighter under the mouse, so the button is still usable.
    const uint32_t c = which ? brighten(s->colour, 64) : scaleColour(s->colour, 0.7);
    outlineBox(b.dc, {0, 0, b.width, b.height}, c);
  }
  endPaint(b);
}

// The mouse over the button: inside, it holds the capture and the hover; outside, it lets
// both go.
void movePicture(HWND w, PictureButton* s, LPARAM lp) {
  if (insideClient(w, lp)) {
    if (GetCapture() != w) SetCapture(w);
    if (!s->entered) {
      s->entered = true;
      notifyParent(w, bitmapbutton::kMouseEntered);
      s->state = PictureState::kHover;  // a press begun elsewhere does not click here
      InvalidateRect(w, nullptr, FALSE);
    }
  } else {
    leavePicture(w, s);
    if (GetCapture() == w) ReleaseCapture();
  }
}

bool pictureMessage(HWND w, PictureButton* s, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
  switch (m) {
    case bitmapbutton::kSetColour:
      setColour(w, s->colour, wp);
      return true;
    case bitmapbutton::kSetNormalBitmap:
    case bitmapbutton::kSetHoverBitmap:
    case bitmapbutton::kSetPressedBitmap:
      s->bitmaps[m - bitmapbutton::kSetNormalBitmap] = reinterpret_cast<HBITMAP>(wp);
      InvalidateRect(w, nullptr, FALSE);
      return true;
    case WM_MOUSEMOVE:
      movePicture(w, s, lp);
      return true;
    case WM_LBUTTONDOWN:
      if (GetCapture() != w) SetCapture(w);
      s->state = PictureState::kPressed;
      InvalidateRect(w, nullptr, FALSE);
      return true;
    case WM_LBUTTONUP:
      if (s->state == PictureState::kPressed) {
        s->state = PictureState::kHover;
        InvalidateRect(w, nullptr, FALSE);
        notifyParent(w, bitmapbutton::kClicked);
      }
      return true;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != w) leavePicture(w, s);
      return true;
    case WM_SHOWWINDOW:
      // Hidden under the mouse: no leave would come, and it would show up hovered later.
      if (!wp) {
        leavePicture(w, s);
        if (GetCapture() == w) ReleaseCapture();
      }
      return true;
    case WM_KEYDOWN:
      if ((wp == VK_RETURN || wp == VK_SPACE) && firstPress(lp)) notifyParent(w, bitmapbutton::kClicked);
      return true;
  }
  return false;
}

const ControlDef<PictureButton> kPicture = {paintPicture, pictureMessage, nullptr, nullptr, nullptr,
                                            {0, 0, false, true, true, DLGC_BUTTON}};

// ---- "aCCtrlButtonClass" -------------------------------------------------------------

constexpr UINT_PTR kClickTimer = 3;

struct TextButton {
  uint32_t colour = kWhite;
  HFONT font = nullptr;
  ButtonState look;
};

void startClick(HWND w, TextButton* s) {
  if (IsWindowVisible(w)) startTimedAnimation(w, s->look.click, kClickTimer, kButtonTickMs, nullptr, 0);
}

HoverParts textButtonHover(TextButton* s) { return {&s->look.hot, &s->look.hoverIn, &s->look.hoverOut}; }

constexpr ControlTraits kTextButtonTraits = {kButtonTickMs, kButtonStep, true, true, true, DLGC_BUTTON};

void hoverOut(HWND w, TextButton* s) {
  if (s->look.hot) endHover(w, textButtonHover(s), kTextButtonTraits);
}

void paintTextButton(HWND w, TextButton* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  ButtonState look = s->look;
  look.focused = GetFocus() == w;
  const ButtonPicture p = buttonPicture(b.width, b.height, look, s->colour);
  outlineBox(b.dc, p.outer, p.outerColour);
  if (p.hasInner) outlineBox(b.dc, p.inner, p.innerColour);
  for (int i = 0; i < p.bracketCount; ++i) drawBracket(b.dc, p.brackets[i]);

  wchar_t text[256];
  const int n = GetWindowTextW(w, text, 256);
  HGDIOBJ oldFont = SelectObject(b.dc, fontOrDefault(s->font));
  SetTextColor(b.dc, p.textColour);
  RECT r = {0, b.height / 2 - setupdpi::scale(7, controlDpi(w)), b.width, b.height};
  DrawTextW(b.dc, text, n, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(b.dc, oldFont);
  endPaint(b);
}

// The release ends a press: a click when it comes inside, the end of the hover otherwise.
void releaseTextButton(HWND w, TextButton* s, LPARAM lp) {
  if (!s->look.pressed) return;
  s->look.pressed = false;
  RECT rc;
  GetClientRect(w, &rc);
  const POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
  const bool inside = PtInRect(&rc, p) != 0;
  ReleaseCapture();
  InvalidateRect(w, nullptr, FALSE);
  if (inside) {
    trackLeave(w);  // a leave during the capture may have been swallowed
    notifyParent(w, button::kClicked);
  } else {
    hoverOut(w, s);
  }
}

bool textButtonMessage(HWND w, TextButton* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (m) {
    case WM_MOUSELEAVE:
      // While the button is held the capture keeps the hover; the release ends it.
      if (!s->look.pressed) hoverOut(w, s);
      return true;
    case WM_LBUTTONDOWN:
      SetFocus(w);
      SetCapture(w);
      s->look.pressed = true;
      startClick(w, s);
      return true;
    case WM_LBUTTONUP:
      releaseTextButton(w, s, lp);
      return true;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != w && s->look.pressed) {
        s->look.pressed = false;
        hoverOut(w, s);
      }
      return true;
    case WM_SHOWWINDOW:
      // Hidden (a page switch) under the mouse: shown again later, it starts at rest.
      if (!wp) {
        s->look.pressed = false;
        stopTimedAnimation(w, s->look.click, kClickTimer);
        if (GetCapture() == w) ReleaseCapture();
      }
      return true;
    case WM_KEYDOWN:
      if ((wp == VK_RETURN || wp == VK_SPACE) && firstPress(lp)) {
        startClick(w, s);
        notifyParent(w, button::kClicked);
      }
      return true;
    case WM_TIMER:
      if (wp == kClickTimer) stepTimedAnimation(w, s->look.click, wp, kButtonStep);
      return true;
  }
  if (m != button::kSetColour) return captionMessage(w, s->font, button::kSetFont, false, m, wp, lp, result);
  setColour(w, s->colour, wp);
  return true;
}

const ControlDef<TextButton> kTextButton = {paintTextButton, textButtonMessage, nullptr, nullptr,
                                            textButtonHover, kTextButtonTraits};

}  // namespace

LRESULT CALLBACK pictureButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return runControl(kPicture, w, m, wp, lp);
}
LRESULT CALLBACK textButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return runControl(kTextButton, w, m, wp, lp);
}

}  // namespace ctl
