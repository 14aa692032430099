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
template <class T>
T* createState(HWND w) {
  T* s = new T();
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  return s;
}
template <class T>
void destroyState(HWND w) {
  delete stateOf<T>(w);
  SetWindowLongPtrW(w, GWLP_USERDATA, 0);
}
// For classes whose state needs nothing more at its birth and death: makes or frees the
// block on WM_CREATE and WM_DESTROY and says so (the message is then done, result 0).
template <class T>
bool plainLifecycle(HWND w, UINT m) {
  if (m == WM_CREATE) createState<T>(w);
  else if (m == WM_DESTROY) destroyState<T>(w);
  else return false;
  return true;
}

// Registers one class (once per process): arrow cursor, black background, no icon,
// redrawn on resize, plus extraStyle.
bool registerControl(HINSTANCE instance, const wchar_t* name, WNDPROC proc, UINT extraStyle,
                     volatile LONG* done);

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
