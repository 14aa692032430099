// The fade window: its class forwards to the procedure given at creation, which fades
// the window in on a 10 ms timer and ends the fade loop when it is opaque.
#include <windows.h>

#include "display/desktopfade_win32.h"

namespace {

const wchar_t kFadeClass[] = L"BLANK";
constexpr UINT_PTR kFadeTimer = 1;

LRESULT CALLBACK FadeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      SetLayeredWindowAttributes(w, 0, 0, LWA_ALPHA);
      if (!SetTimer(w, kFadeTimer, kFadeTimerMs, nullptr)) {
        // Without a timer the loop would wait for ever: cover the desktop at once.
        SetWindowLongPtrW(w, GWLP_USERDATA, 255);
        SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
        PostQuitMessage(0);
      }
      return 0;
    case WM_TIMER: {
      if (wp != kFadeTimer) break;
      int next = NextFadeOpacity(int(GetWindowLongPtrW(w, GWLP_USERDATA)));
      if (next < 0) {
        // Done: one quit ends the fade loop; further ticks would only post more.
        KillTimer(w, kFadeTimer);
        PostQuitMessage(0);
      } else {
        SetLayeredWindowAttributes(w, 0, BYTE(next), LWA_ALPHA);
        SetWindowLongPtrW(w, GWLP_USERDATA, next);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (dc) FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(w, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_DESTROY:
      KillTimer(w, kFadeTimer);
      return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// The class procedure hands the window to the procedure passed in the creation
// parameters, so one class serves any fade behaviour.
LRESULT CALLBACK BlankClassProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    if (cs && cs->lpCreateParams) {
      auto proc = reinterpret_cast<WNDPROC>(cs->lpCreateParams);
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
      return CallWindowProcW(proc, w, msg, wp, lp);
    }
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

bool RegisterFadeClass(HINSTANCE instance) {
  WNDCLASSEXW wc;
  ZeroMemory(&wc, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = BlankClassProc;
  wc.hInstance = instance;
  wc.lpszClassName = kFadeClass;
  if (RegisterClassExW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND RunDesktopFade(HINSTANCE instance, const RECT& rect) {
  HWND w = CreateWindowExW(
      WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
      kFadeClass, L"", WS_POPUP | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
      rect.bottom - rect.top, nullptr, nullptr, instance,
      reinterpret_cast<void*>(FadeProc));
  if (!w) return nullptr;
  MSG msg;
  BOOL r;
  while ((r = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (r == -1) {
      DestroyWindow(w);
      return nullptr;
    }
    DispatchMessageW(&msg);
  }
  if (msg.wParam != 0) {
    DestroyWindow(w);
    return nullptr;
  }
  return w;
}
