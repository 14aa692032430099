// The fade window: its class forwards to the procedure given at creation, which fades
// the window in on a 10 ms timer and ends the fade loop when it is opaque.
//
// While it covers the desktop the fade window is what the user touches: it takes the
// activation, so keys reach it, and passes keys and mouse input on to the saver's own
// window (still hidden), so an Esc or a click as the saver starts ends it like any other,
// and a click is not handed to the program underneath.
#include <windows.h>

#include "display/desktopfade_win32.h"

namespace {

const wchar_t kFadeClass[] = L"BLANK";
const wchar_t kInputTarget[] = L"KpFadeInputTarget";
const wchar_t kFadeDone[] = L"KpFadeDone";
constexpr UINT_PTR kFadeTimer = 1;

bool isInput(UINT msg) {
  return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// The loop below stops on this mark rather than on a quit message: a quit belongs to the
// program (its window was closed during the fade) and is handed on.
void markDone(HWND w) {
  KillTimer(w, kFadeTimer);
  SetPropW(w, kFadeDone, reinterpret_cast<HANDLE>(1));
}

LRESULT CALLBACK FadeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (isInput(msg)) {
    HWND target = static_cast<HWND>(GetPropW(w, kInputTarget));
    if (target && IsWindow(target)) return SendMessageW(target, msg, wp, lp);
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      SetLayeredWindowAttributes(w, 0, 0, LWA_ALPHA);
      if (!SetTimer(w, kFadeTimer, kFadeTimerMs, nullptr)) {
        // Without a timer the loop would wait for ever: cover the desktop at once.
        SetWindowLongPtrW(w, GWLP_USERDATA, 255);
        SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
        markDone(w);
      }
      return 0;
    case WM_TIMER: {
      if (wp != kFadeTimer) break;
      int next = NextFadeOpacity(int(GetWindowLongPtrW(w, GWLP_USERDATA)));
      if (next < 0) {
        markDone(w);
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
      RemovePropW(w, kInputTarget);
      RemovePropW(w, kFadeDone);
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

HWND RunDesktopFade(HINSTANCE instance, const RECT& rect, HWND inputTarget) {
  HWND w = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, kFadeClass, L"",
                           WS_POPUP, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, instance,
                           reinterpret_cast<void*>(FadeProc));
  if (!w) return nullptr;
  SetPropW(w, kInputTarget, inputTarget);
  ShowWindow(w, SW_SHOW);
  SetForegroundWindow(w);
  SetFocus(w);
  MSG msg;
  while (!GetPropW(w, kFadeDone)) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == -1) {
      DestroyWindow(w);
      return nullptr;
    }
    if (r == 0) {
      // The program was told to end while the desktop faded: the caller's loop ends on it.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return w;
}
