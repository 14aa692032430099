// What the setup controls share on the Windows side: their state blocks, registration,
// notifications, the double-buffered paint, hover tracking, animation timers and drawing.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/ctrlpaint.h"

namespace ctl {

// The state block lives in the window's user data from WM_CREATE to WM_DESTROY.
template <class T>
T* stateOf(HWND w) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(w, GWLP_USERDATA));
}

// Registers one class (a class already registered counts as success): arrow cursor, black
// background, no icon, redrawn on resize, plus extraStyle.
bool registerControl(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT extraStyle);

// The procedures of the classes, registered from the one table in controls_win32.cpp.
LRESULT CALLBACK pictureButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK textButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK dividerProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK checkProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK sliderProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK indexProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK listProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK titleProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK editProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK progressProc(HWND w, UINT m, WPARAM wp, LPARAM lp);

// ---- the message-handling skeleton every class runs ----------------------------------
//
// A class gives its paint, the messages only it answers, and a few traits; the skeleton
// does the rest alike for all: the state block's birth and death, the hover glow (its
// start on a mouse move, its end on the leave, its reset when the control is hidden under
// the mouse, its timers), Tab to the parent, repaints on focus and enable, the dialog
// code, the erase that never happens and the paint.

// The hover animation's timers; a class's own timers take other numbers.
enum : UINT_PTR { kHoverInTimer = 1, kHoverOutTimer = 2 };

// Where a state keeps its hover glow: the mouse on the control, and the two animations.
struct HoverParts {
  bool* hot;
  Animation* in;
  Animation* out;
};

struct ControlTraits {
  int hoverTickMs;         // with a hover glow: its timers' interval
  double hoverStep;        // and its progress per tick
  bool hoverFollowsMouse;  // the skeleton starts and ends the glow on mouse move and leave
  bool passesTab;          // Tab and Shift+Tab go to the parent
  bool focusRepaints;      // gaining or losing the focus repaints
  UINT dialogCode;         // WM_GETDLGCODE's answer; 0 leaves it to the system
};

template <class State>
struct ControlDef {
  void (*paint)(HWND, State*);
  // The class's own messages, asked after the shared first steps and before the shared
  // answers; true when it answered (*result holds the answer).
  bool (*message)(HWND, State*, UINT, WPARAM, LPARAM, LRESULT* result);
  bool (*create)(HWND, State*, const CREATESTRUCTW*);  // null, or false to fail the creation
  void (*destroy)(HWND, State*);                       // null, or what else goes with it
  HoverParts (*hover)(State*);                         // null: no hover glow
  ControlTraits traits;
};

// The glow starts (the mouse came) or ends (it went), each stopping the other.
void startHover(HWND w, const HoverParts& h, const ControlTraits& t);
void endHover(HWND w, const HoverParts& h, const ControlTraits& t);
// The shared first steps, which leave the message to the class as well: the glow's start,
// reset and timers. True when the message was a Tab handed to the parent (then done).
bool sharedFirst(HWND w, UINT m, WPARAM wp, LPARAM lp, const ControlTraits& t, const HoverParts* h);
// The shared answers for what the class left: true with *result set when answered.
bool sharedAnswer(HWND w, UINT m, const ControlTraits& t, const HoverParts* h,
                  LRESULT* result);

template <class State>
LRESULT runControl(const ControlDef<State>& d, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  State* s = stateOf<State>(w);
  if (m == WM_CREATE) {
    s = new State();
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    return !d.create || d.create(w, s, reinterpret_cast<const CREATESTRUCTW*>(lp)) ? 0 : -1;
  }
  if (m == WM_DESTROY) {
    if (s && d.destroy) d.destroy(w, s);
    delete s;
    SetWindowLongPtrW(w, GWLP_USERDATA, 0);
    return 0;
  }
  if (!s) return DefWindowProcW(w, m, wp, lp);
  HoverParts parts = {};
  const HoverParts* hover = nullptr;
  if (d.hover) {
    parts = d.hover(s);
    hover = &parts;
  }
  if (sharedFirst(w, m, wp, lp, d.traits, hover)) return 0;
  LRESULT result = 0;
  if (d.message && d.message(w, s, m, wp, lp, &result)) return result;
  if (m == WM_PAINT) {
    d.paint(w, s);
    return 0;
  }
  if (sharedAnswer(w, m, d.traits, hover, &result)) return result;
  return DefWindowProcW(w, m, wp, lp);
}

// Font and caption of a control that draws its window text: WM_SETFONT and the class's own
// font message (the font in wParam, or with fontInLParam in lParam), WM_GETFONT and
// WM_SETTEXT, each repainting. True when m was one of them.
bool captionMessage(HWND w, HFONT& font, UINT setFont, bool fontInLParam, UINT m, WPARAM wp,
                    LPARAM lp, LRESULT* result);

// The check box's and the slider's two colours (the same messages for both): kSetColours
// sets the colour and the focus colour, kSetFocusColour the focus colour alone. True when
// m was one of them.
bool twoColourMessage(HWND w, uint32_t& colour, uint32_t& focusColour, UINT m, WPARAM wp);

// Every class's answer to its colour message: the colour, then a repaint.
inline void setColour(HWND w, uint32_t& field, WPARAM value) {
  field = uint32_t(value);
  InvalidateRect(w, nullptr, FALSE);
}

// Posts WM_COMMAND to the parent: id in the low word, code in the high word, window in lParam.
void notifyParent(HWND w, unsigned code);
// Tab and Shift+Tab go to the parent, which moves the focus; true when key was Tab.
bool passTabToParent(HWND w, WPARAM key, LPARAM lParam);
// Whether a WM_KEYDOWN is the first of its key (not an autorepeat).
inline bool firstPress(LPARAM lParam) { return (lParam & (1 << 30)) == 0; }

// A paint in a 32-bit top-down memory bitmap, copied to the window in one BitBlt at the end;
// a disabled window's picture is halved in intensity on the way.
struct PaintBuffer {
  HWND window;
  PAINTSTRUCT ps;
  HDC dc;       // the memory device context to draw into
  uint32_t* pixels;
  int width, height;
  HBITMAP bitmap, oldBitmap;
};
bool beginPaint(HWND w, PaintBuffer& b);
void endPaint(PaintBuffer& b);

// Hover: true when the mouse just entered (a leave is then reported as WM_MOUSELEAVE).
bool trackHover(HWND w, bool& hot);
// Asks again for WM_MOUSELEAVE (after a capture ends with the mouse still on the control).
void trackLeave(HWND w);

// Starts an animation and its timer and stops the opposite one (opposite may be null).
void startTimedAnimation(HWND w, Animation& a, UINT_PTR timer, int ms, Animation* opposite,
                         UINT_PTR oppositeTimer);
// Stops an animation where it is, with its timer.
void stopTimedAnimation(HWND w, Animation& a, UINT_PTR timer);
// One timer tick: advances and stops the timer when done.
void stepTimedAnimation(HWND w, Animation& a, UINT_PTR timer, double step);
// Hover glow 0..1 from the two hover animations and whether the mouse is on the control.
double hoverGlow(const Animation& in, const Animation& out, bool hot);

// Drawing in a COLORREF colour.
void outlineBox(HDC dc, const Box& b, uint32_t colour);
void fillBox(HDC dc, const Box& b, uint32_t colour);
void drawBracket(HDC dc, const Bracket& b);

// The font to draw with: the one set, or the default GUI font.
HFONT fontOrDefault(HFONT f);

}  // namespace ctl
