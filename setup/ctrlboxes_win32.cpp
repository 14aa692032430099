// The check box, the slider and the framed edit field.
#include <cmath>

#include "setup/controls_win32.h"
#include "setup/ctrlcommon_win32.h"
#include "setup/dpiscale.h"
#include "setup/setupdpi_win32.h"

namespace ctl {
namespace {

// ---- "ZorCheckClass" -----------------------------------------------------------------

struct CheckBox {
  uint32_t colour = kWhite;
  uint32_t focusColour = kWhite;
  bool checked = false;
  bool hot = false;
  Animation hoverIn, hoverOut, click;
  // Cache for the glyph font that paints the tick: it is rebuilt only when the wanted height
  // changes, and tickFontIsWingdings decides between the glyph and the two-stroke tick drawn by
  // drawOwnTick.
  HFONT tickFont = nullptr;  // Wingdings at 130 % of the client height
  int tickFontHeight = 0;
  bool tickFontIsWingdings = false;
};

constexpr UINT_PTR kClickTimer = 3;

// Posts the click, then toggles: the parent handles the notification after the toggle.
void clickCheck(HWND w, CheckBox* s) {
  notifyParent(w, check::kClicked);
  s->checked = !s->checked;
  // Starts the click flash that paintCheck reads through s->click; WM_TIMER steps it with
  // kClickTimer as the timer id.
  startTimedAnimation(w, s->click, kClickTimer, kBoxTickMs, nullptr, 0);
}

void ensureTickFont(CheckBox* s, int height) {
  // A 20-pixel-high client asks for 26 on every paint, so the font is created once and then reused
  // until the height changes.
  if (s->tickFont && s->tickFontHeight == height) return;
  if (s->tickFont) DeleteObject(s->tickFont);
  s->tickFont = CreateFontW(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SYMBOL_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH, L"Wingdings");
  s->tickFontHeight = height;
  // Reset before the check so that a failed CreateFontW leaves the flag false and the drawn tick
  // is used; with tickFont null the next paint tries to create the font again.
  s->tickFontIsWingdings = false;
  if (s->tickFont) {
    // A system without the symbol font would substitute another one and draw a letter.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s->tickFont);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // GetTextFaceW reports the face the system actually picked for the request, so any other name
    // means a substitute.
    s->tickFontIsWingdings = lstrcmpiW(face, L"Wingdings") == 0;
  }
}

// A tick of two strokes, for systems without Wingdings.
void drawOwnTick(HDC dc, const Box& box, uint32_t colour) {
  const int side = box.right - box.left;
  // The pen width is an eighth of the side, at least 1: a side of 20 gives 2, and a side of 7
  // gives 7/8 = 0, which becomes 1.
  const int pen = side / 8 > 1 ? side / 8 : 1;
  HPEN p = CreatePen(PS_SOLID, pen, colour);
  HGDIOBJ old = SelectObject(dc, p);
  // The stroke points are fractions of the side. With a 20-pixel box at the origin they are
  // (4,10), (8,15) and (17,4): down to the bottom of the tick, then up to the top right.
  const POINT pts[3] = {{box.left + side * 2 / 10, box.top + side * 5 / 10},
                        {box.left + side * 4 / 10, box.top + side * 75 / 100},
                        {box.left + side * 85 / 100, box.top + side * 2 / 10}};
  Polyline(dc, pts, 3);
  SelectObject(dc, old);
  DeleteObject(p);
}

void paintCheck(HWND w, CheckBox* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  const bool focused = GetFocus() == w;
  const uint32_t base = focused ? s->focusColour : s->colour;
  // The box is a square as large as the shorter side, flush left and centred vertically. A 16x24
  // client gives side 16 and the box {0,4,16,20}.
  const int side = (b.width < b.height ? b.width : b.height);
  const Box box = {0, (b.height - side) / 2, side, (b.height - side) / 2 + side};
  // sin(pi * progress) rises from 0 to 1 at the halfway point and falls back to 0, so the outline
  // brightens by up to 64 and returns to its colour.
  const double flash = s->click.running ? std::sin(3.14159265 * s->click.progress) : 0;
  outlineBox(b.dc, box, brighten(base, int(64 * flash)));
  const double glow = hoverGlow(s->hoverIn, s->hoverOut, s->hot);
  if (glow > 0) {
    outlineBox(b.dc, {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, scaleColour(base, 0.7 * glow));
  }
  if (s->checked) {
    // The glyph is sized from the client height, not from the box, so it stands out past the box.
    ensureTickFont(s, b.height * 13 / 10);
    if (s->tickFontIsWingdings) {
      HGDIOBJ old = SelectObject(b.dc, s->tickFont);
      SetTextColor(b.dc, base);
      // The rectangle reaches one side-length past the box on each edge, and DT_NOCLIP is set, so
      // a glyph wider than the box stays centred on it rather than cut.
      RECT r = {box.left - side, 0, box.right + side, b.height};
      const wchar_t tick = 0xF0FC;  // character 252 of the symbol font
      DrawTextW(b.dc, &tick, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
      SelectObject(b.dc, old);
    } else {
      drawOwnTick(b.dc, box, base);
    }
  }
  endPaint(b);
}

bool checkMessage(HWND w, CheckBox* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  // Colour messages come first; the switch below only sees what twoColourMessage did not take.
  if (twoColourMessage(w, s->colour, s->focusColour, m, wp)) return true;
  switch (m) {
    case check::kSetState:
      // Any nonzero wParam checks the box. Unlike a click, this posts no notification and starts
      // no flash.
      s->checked = wp != 0;
      InvalidateRect(w, nullptr, FALSE);
      return true;
    case check::kGetState:
      *result = s->checked ? 1 : 0;
      return true;
    case check::kIdentify:
      *result = check::kIdentifyReply;
      return true;
    case WM_LBUTTONDOWN:
      SetFocus(w);
      clickCheck(w, s);
      return true;
    case WM_KEYDOWN:
      // Every WM_KEYDOWN is consumed. Only Enter or Space toggles, and only when firstPress
      // accepts the key data in lParam.
      if ((wp == VK_RETURN || wp == VK_SPACE) && firstPress(lp)) clickCheck(w, s);
      return true;
    case WM_TIMER:
      // Only the click timer is stepped here; a WM_TIMER with another id is still reported as
      // handled.
      if (wp == kClickTimer) stepTimedAnimation(w, s->click, wp, kBoxClickStep);
      return true;
  }
  return false;
}

void destroyCheck(HWND, CheckBox* s) {
  // The tick font is the only GDI object a check box owns.
  if (s->tickFont) DeleteObject(s->tickFont);
}

HoverParts checkHover(CheckBox* s) { return {&s->hot, &s->hoverIn, &s->hoverOut}; }

constexpr ControlTraits kBoxTraits = {kBoxTickMs, kBoxHoverStep, true, true, true, DLGC_BUTTON};
const ControlDef<CheckBox> kCheck = {paintCheck, checkMessage, nullptr, destroyCheck, checkHover,
                                     kBoxTraits};

// ---- "ZorTickClass" ------------------------------------------------------------------

struct Slider {
  uint32_t colour = kWhite;
  uint32_t focusColour = kWhite;
  // Kept in 0..255: kSetPosition refuses larger values, and user moves come from the two position
  // helpers.
  int position = 0;
  bool hot = false;
  // True from a button press until the button is released or the capture is lost; while it is set,
  // mouse moves reposition the slider.
  bool dragging = false;
  Animation hoverIn, hoverOut;
};

// A move by the user: announced when it changes the position.
void moveSlider(HWND w, Slider* s, int position) {
  // A negative position is ignored, and so is the current position. The parent therefore gets
  // kChanged only when the value really changes.
  if (position < 0 || position == s->position) return;
  s->position = position;
  InvalidateRect(w, nullptr, FALSE);
  notifyParent(w, tick::kChanged);
}

void dragSlider(HWND w, Slider* s, LPARAM lp) {
  RECT rc;
  GetClientRect(w, &rc);
  const bool vertical = (GetWindowLongW(w, GWL_STYLE) & tick::kStyleVertical) != 0;
  // Client coordinates are read as signed shorts. With the mouse captured they can fall left of or
  // above the client area, and the helper maps them to a position.
  moveSlider(w, s, sliderPositionFromMouse(vertical, short(LOWORD(lp)), short(HIWORD(lp)), rc.right, rc.bottom));
}

void paintSlider(HWND w, Slider* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  // Only the low word holds the control's own style bits (kStyleMarker and the others).
  const uint32_t style = uint32_t(GetWindowLongW(w, GWL_STYLE)) & 0xFFFF;
  const SliderMarker m = sliderMarker(style, s->position, b.width, b.height);
  const uint32_t base = GetFocus() == w ? s->focusColour : s->colour;
  const double glow = hoverGlow(s->hoverIn, s->hoverOut, s->hot);
  if (m.frame) outlineBox(b.dc, m.frameBox, scaleColour(base, 0.6 + 0.4 * glow));
  const uint32_t marker = brighten(base, int(48 * glow));
  if (m.striped) {
    // Striped markers fill every other row, starting at the bottom. For a marker from top 0 to
    // bottom 6 this gives rows 5, 3 and 1.
    for (int y = m.marker.bottom - 1; y >= m.marker.top; y -= 2) {
      fillBox(b.dc, {m.marker.left, y, m.marker.right, y + 1}, marker);
    }
  } else {
    fillBox(b.dc, m.marker, marker);
  }
  endPaint(b);
}

bool sliderMessage(HWND w, Slider* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (twoColourMessage(w, s->colour, s->focusColour, m, wp)) return true;
  switch (m) {
    case tick::kSetPosition:
      // wParam is unsigned, so this single test rejects every value above 255. A valid position
      // repaints but does not notify.
      if (wp <= 255) {
        s->position = int(wp);
        InvalidateRect(w, nullptr, FALSE);
      }
      return true;
    case tick::kGetPosition:
      *result = s->position;
      return true;
    case WM_MOUSEMOVE:
      if (s->dragging) dragSlider(w, s, lp);
      return true;
    case WM_LBUTTONDOWN:
      SetFocus(w);
      // Capture keeps mouse moves coming to the slider while the button is down, even when the
      // cursor leaves it.
      SetCapture(w);
      s->dragging = true;
      dragSlider(w, s, lp);
      return true;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        ReleaseCapture();
        if (s->hot) trackLeave(w);  // a leave during the drag may have been swallowed
      }
      return true;
    case WM_CAPTURECHANGED:
      // Losing capture for any reason, including the ReleaseCapture calls here, ends the drag, so
      // a later move without the button does not drag.
      s->dragging = false;
      return true;
    case WM_SHOWWINDOW:
      // Hiding the slider mid-drag releases the capture; the resulting WM_CAPTURECHANGED then
      // clears dragging.
      if (!wp && GetCapture() == w) ReleaseCapture();
      return true;
    case WM_KEYDOWN:
      moveSlider(w, s, sliderPositionFromKey(int(wp), s->position));
      return true;
  }
  return false;
}

HoverParts sliderHover(Slider* s) { return {&s->hot, &s->hoverIn, &s->hoverOut}; }

const ControlDef<Slider> kSlider = {
    paintSlider, sliderMessage, nullptr, nullptr, sliderHover,
    {kButtonTickMs, kButtonStep, true, true, true, DLGC_WANTARROWS}};

// ---- "ZorEditClass" ------------------------------------------------------------------

struct EditFrame {
  uint32_t colour = kWhite;
  uint32_t focusColour = kWhite;
  // The inner EDIT window is created in createEdit. While it is null, editMessage and
  // editFrameMessage handle nothing.
  HWND field = nullptr;
  // The EDIT's own window procedure, saved when fieldProc is installed. fieldProc forwards to it,
  // and destroyEdit puts it back.
  WNDPROC fieldProc = nullptr;
  // Null means the default font from fontOrDefault; WM_GETFONT returns this value as stored.
  HFONT font = nullptr;
  bool hot = false;
  Animation hoverIn, hoverOut;
  // Owned: it is the field's background brush, used in editColours and in paintDisabledField, and
  // it is deleted in destroyEdit.
  HBRUSH black = nullptr;
};

HoverParts editHoverParts(EditFrame* s) { return {&s->hot, &s->hoverIn, &s->hoverOut}; }

// The frame's hover glow is its own: the mouse on the field inside keeps it.
constexpr ControlTraits kEditTraits = {kBoxTickMs, kBoxHoverStep, false, false, false, 0};

constexpr int kFieldId = 1;

// Hover covers the frame and the field inside it: moves over either keep it, and it ends
// only when the mouse is outside both.
void editHover(HWND frame, EditFrame* s, HWND under) {
  TRACKMOUSEEVENT t = {};
  t.cbSize = sizeof t;
  t.dwFlags = TME_LEAVE;
  // TME_LEAVE tracks a single window. The tracking follows whichever of frame or field the mouse
  // is on, so moving between them gives a leave that editLeave then checks.
  t.hwndTrack = under;
  TrackMouseEvent(&t);
  if (s->hot) return;
  s->hot = true;
  startHover(frame, editHoverParts(s), kEditTraits);
}

void editLeave(HWND frame, EditFrame* s) {
  POINT p;
  GetCursorPos(&p);
  RECT r;
  GetWindowRect(frame, &r);
  // Both points are in screen coordinates. A leave that happens while the cursor is still inside
  // the frame's rectangle, for example on its way into the field, keeps the glow.
  if (!s->hot || PtInRect(&r, p)) return;
  endHover(frame, editHoverParts(s), kEditTraits);
}

// A disabled EDIT draws its text in the system's grey whatever colour its parent gives,
// so a disabled field is painted here: its text at half intensity, like every other
// disabled control.
void paintDisabledField(HWND f, EditFrame* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(f, &rc);
  FillRect(dc, &rc, s->black);
  wchar_t text[edit::kMaxChars + 1] = {};
  GetWindowTextW(f, text, edit::kMaxChars + 1);
  // The original EDIT procedure is asked directly for the margins, low word left and high word
  // right, so the text lines up with where the enabled field draws it.
  const DWORD margins = DWORD(CallWindowProcW(s->fieldProc, f, EM_GETMARGINS, 0, 0));
  rc.left += LOWORD(margins);
  rc.right -= HIWORD(margins);
  const LONG style = GetWindowLongW(f, GWL_STYLE);
  const UINT align = (style & ES_CENTER) ? DT_CENTER : (style & ES_RIGHT) ? DT_RIGHT : DT_LEFT;
  HGDIOBJ old = SelectObject(dc, fontOrDefault(s->font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, halfIntensity(s->colour));
  DrawTextW(dc, text, -1, &rc, align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  EndPaint(f, &ps);
}

// The inner field hands Tab to the setup window (its grandparent) instead of beeping.
LRESULT CALLBACK fieldProc(HWND f, UINT m, WPARAM wp, LPARAM lp) {
  HWND frame = GetParent(f);
  EditFrame* s = stateOf<EditFrame>(frame);
  // Without the frame's state or the saved procedure there is nothing to forward to, so default
  // handling applies.
  if (!s || !s->fieldProc) return DefWindowProcW(f, m, wp, lp);
  if (m == WM_PAINT && !IsWindowEnabled(f)) {
    paintDisabledField(f, s);
    return 0;
  }
  // Tab goes up through the frame rather than into the EDIT. The matching WM_CHAR is swallowed on
  // the next line.
  if (m == WM_KEYDOWN && passTabToParent(frame, wp, lp)) return 0;
  if (m == WM_CHAR && wp == '\t') return 0;
  if (m == WM_MOUSEMOVE) editHover(frame, s, f);
  if (m == WM_MOUSELEAVE) editLeave(frame, s);
  return CallWindowProcW(s->fieldProc, f, m, wp, lp);
}

void placeField(HWND w, EditFrame* s) {
  RECT rc;
  GetClientRect(w, &rc);
  const bool framed = (GetWindowLongW(w, GWL_STYLE) & edit::kStyleFrame) != 0;
  const int dpi = controlDpi(w);
  const int dx = framed ? setupdpi::scale(4, dpi) : 0, dy = framed ? setupdpi::scale(5, dpi) : 0;
  // The field fills the client area less the insets on every side. With insets of 4 and 5, a
  // 200x30 client gives a 192x20 field at (4,5).
  MoveWindow(s->field, dx, dy, rc.right - 2 * dx, rc.bottom - 2 * dy, TRUE);
}

void paintEditFrame(HWND w, EditFrame* s) {
  PaintBuffer b;
  if (!beginPaint(w, b)) return;
  if (GetWindowLongW(w, GWL_STYLE) & edit::kStyleFrame) {
    // The focus sits in the inner field, never in the frame, so the field is the window compared
    // here.
    const uint32_t base = GetFocus() == s->field ? s->focusColour : s->colour;
    const double glow = hoverGlow(s->hoverIn, s->hoverOut, s->hot);
    outlineBox(b.dc, {0, 0, b.width, b.height}, base);
    if (glow > 0) outlineBox(b.dc, {1, 1, b.width - 1, b.height - 1}, scaleColour(base, 0.7 * glow));
  }
  endPaint(b);
}

bool createEdit(HWND w, EditFrame* s, const CREATESTRUCTW* cs) {
  s->black = CreateSolidBrush(0);
  // Clip the field out of the frame's paint, so the frame's buffer never covers it.
  SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) | WS_CLIPCHILDREN);
  // The style is read again after the change so that it includes WS_CLIPCHILDREN.
  const DWORD style = DWORD(GetWindowLongW(w, GWL_STYLE));
  DWORD fieldStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
  if (style & edit::kStyleCentre) fieldStyle |= ES_CENTER;
  if (style & edit::kStyleRight) fieldStyle |= ES_RIGHT;
  // The frame's own style bits are turned into the matching EDIT styles, and the frame's creation
  // text becomes the field's initial text.
  if (style & edit::kStyleNumber) fieldStyle |= ES_NUMBER;
  s->field = CreateWindowExW(0, L"EDIT", cs->lpszName, fieldStyle, 0, 0, 0, 0, w,
                             reinterpret_cast<HMENU>(kFieldId), cs->hInstance, nullptr);
  if (!s->field) return false;
  // This limits what the user types. Text set by program is cut separately in setEditText.
  SendMessageW(s->field, EM_LIMITTEXT, edit::kMaxChars, 0);
  SendMessageW(s->field, WM_SETFONT, reinterpret_cast<WPARAM>(fontOrDefault(nullptr)), 0);
  s->fieldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(s->field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fieldProc)));
  // A frame created disabled gets no WM_ENABLE, so the field is disabled here to match.
  if (style & WS_DISABLED) EnableWindow(s->field, FALSE);
  placeField(w, s);
  return true;
}

void destroyEdit(HWND, EditFrame* s) {
  if (s->field && s->fieldProc) {
    // Putting the original procedure back means anything the field receives while it is torn down
    // no longer goes through fieldProc and the frame's state.
    SetWindowLongPtrW(s->field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->fieldProc));
  }
  if (s->black) DeleteObject(s->black);
}

// The field never holds more than its limit, whoever sets the text.
LRESULT setEditText(EditFrame* s, WPARAM wp, LPARAM lp) {
  const wchar_t* text = reinterpret_cast<const wchar_t*>(lp);
  if (text && lstrlenW(text) > edit::kMaxChars) {
    wchar_t cut[edit::kMaxChars + 1];
    // lstrcpynW copies at most kMaxChars characters plus the terminator. A 200-character text
    // arrives as its first 127.
    lstrcpynW(cut, text, edit::kMaxChars + 1);
    return SendMessageW(s->field, WM_SETTEXT, wp, reinterpret_cast<LPARAM>(cut));
  }
  return SendMessageW(s->field, WM_SETTEXT, wp, lp);
}

void repaintEdit(HWND w, EditFrame* s) {
  InvalidateRect(w, nullptr, FALSE);
  InvalidateRect(s->field, nullptr, TRUE);
}

// What the inner field tells its frame.
void editFieldNote(HWND w, EditFrame* s, WPARAM wp, LPARAM lp) {
  // Only notes from this frame's own field are acted on; any other WM_COMMAND is dropped.
  if (LOWORD(wp) != kFieldId || reinterpret_cast<HWND>(lp) != s->field) return;
  switch (HIWORD(wp)) {
    case EN_UPDATE:
      // EN_UPDATE arrives for every change to the text, whether typed or set by program, and each
      // one becomes kChanged for the parent.
      notifyParent(w, edit::kChanged);
      break;
    case EN_SETFOCUS:
    case EN_KILLFOCUS:
      // Focus entering or leaving the field changes the colour of both the frame outline and the
      // text, so both are repainted.
      repaintEdit(w, s);
      break;
  }
}

LRESULT editColours(HWND w, EditFrame* s, HDC dc) {
  uint32_t c = GetFocus() == s->field ? s->focusColour : s->colour;
  if (!IsWindowEnabled(w)) c = halfIntensity(c);
  SetTextColor(dc, c);
  SetBkColor(dc, 0);
  // The returned brush paints the field's background black behind text that is also drawn on
  // black.
  return reinterpret_cast<LRESULT>(s->black);
}

bool editMessage(HWND w, EditFrame* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (!s->field) return false;
  switch (m) {
    case edit::kSetTextColour:
      s->colour = uint32_t(wp);
      repaintEdit(w, s);
      return true;
    case edit::kSetFont:
    case WM_SETFONT:
      // WM_SETFONT carries the font in wParam, while the control's own kSetFont carries it in
      // lParam, as controls.h documents.
      s->font = reinterpret_cast<HFONT>(m == WM_SETFONT ? wp : WPARAM(lp));
      SendMessageW(s->field, WM_SETFONT, reinterpret_cast<WPARAM>(fontOrDefault(s->font)), TRUE);
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(s->font);
      return true;
    case edit::kSetFocusTextColour:
      s->focusColour = uint32_t(wp);
      repaintEdit(w, s);
      return true;
    case WM_SETTEXT:
      *result = setEditText(s, wp, lp);
      return true;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      *result = SendMessageW(s->field, m, wp, lp);
      return true;
  }
  return false;
}

// Focus, enabling, size, the field's notes and colours, and the mouse on the frame.
bool editFrameMessage(HWND w, EditFrame* s, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (editMessage(w, s, m, wp, lp, result)) return true;
  if (!s->field) return false;
  switch (m) {
    case WM_SETFOCUS:
      // The frame never keeps the focus; it hands it straight to the field.
      SetFocus(s->field);
      return true;
    case WM_ENABLE:
      EnableWindow(s->field, BOOL(wp));
      InvalidateRect(w, nullptr, FALSE);
      return true;
    case WM_SIZE:
      placeField(w, s);
      return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      *result = editColours(w, s, reinterpret_cast<HDC>(wp));
      return true;
    case WM_COMMAND:
      editFieldNote(w, s, wp, lp);
      return true;
    case WM_MOUSEMOVE:
      editHover(w, s, w);
      return true;
    case WM_MOUSELEAVE:
      editLeave(w, s);
      return true;
    case WM_LBUTTONDOWN:
      // A click on the frame's border area also puts the caret in the field.
      SetFocus(s->field);
      return true;
  }
  return false;
}

const ControlDef<EditFrame> kEdit = {paintEditFrame, editFrameMessage, createEdit, destroyEdit,
                                     editHoverParts, kEditTraits};

}  // namespace

// Each class procedure runs the shared runControl with its own definition table.
LRESULT CALLBACK checkProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return runControl(kCheck, w, m, wp, lp); }
LRESULT CALLBACK sliderProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return runControl(kSlider, w, m, wp, lp); }
LRESULT CALLBACK editProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return runControl(kEdit, w, m, wp, lp); }

}  // namespace ctl
