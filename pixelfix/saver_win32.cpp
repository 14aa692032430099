// The saver windows: one per display (or three test windows), or one preview inside a
// host window, with the rules that end a full-screen run.
#include "pixelfix/saver_win32.h"

#include <cstdint>

#include "pixelfix/displays.h"
#include "pixelfix/exerciser_win32.h"

char SaverName[261] = "";
SaverModeKind SaverMode = kModeNothing;
bool MultiTest = false;
RECT DisplayRects[kMaxDisplays];
int DisplayRectCount = 0;
POINT MouseStart = {};
DWORD StartTime = 0;
PixelExerciser* Exercisers[kMaxExercisers];
int ExerciserCount = 0;

const char kScrClass[] = "ScrClass";
const char kScrMonitorClass[] = "ScrMonitor";

LRESULT CALLBACK ScrMonitorProc(HWND, UINT, WPARAM, LPARAM);  // options_win32.cpp

namespace {

// Window extra bytes of "ScrClass": the display index at offset 0 (-1 for a preview).
constexpr int kIndexOffset = 0;
constexpr int kWindowExtra = 8;

HWND g_first_window = nullptr;

bool fullScreen() { return SaverMode == kModeSaver; }

void addExerciser(PixelExerciser* e) {
  if (ExerciserCount < kMaxExercisers) Exercisers[ExerciserCount++] = e;
}

void removeExerciser(PixelExerciser* e) {
  for (int i = 0; i < ExerciserCount; ++i) {
    if (Exercisers[i] == e) {
      Exercisers[i] = Exercisers[--ExerciserCount];
      return;
    }
  }
}

PixelExerciser* exerciserOf(HWND hwnd) {
  return reinterpret_cast<PixelExerciser*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// Every ending input goes to the first window: the others ignore a close, so a click on
// a second monitor would otherwise leave the saver running.
void postCloseToFirst(HWND hwnd) { PostMessageA(g_first_window ? g_first_window : hwnd, WM_CLOSE, 0, 0); }

LRESULT CALLBACK ScrClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const bool f = fullScreen();
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      LONG index = static_cast<LONG>(reinterpret_cast<intptr_t>(cs->lpCreateParams));
      SetWindowLongA(hwnd, kIndexOffset, index);
      PixelExerciser* e = PixelExerciser::create(hwnd, index);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(e));
      addExerciser(e);
      return 0;
    }
    case WM_TIMER:
      if (wp == kExerciserTimer) {
        if (PixelExerciser* e = exerciserOf(hwnd)) e->step();
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      if (PixelExerciser* e = exerciserOf(hwnd)) e->paint(dc, client);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_SYSCOMMAND:
      if (f) {
        if ((wp & 0xfff0) == SC_SCREENSAVE) {
          Trace("WM_SYSCOMMAND: gobbling up a SC_SCREENSAVE to stop a new saver from running.");
          return 0;
        }
        if ((wp & 0xfff0) == SC_CLOSE && !Tracing) {
          Trace("WM_SYSCOMMAND: gobbling up a SC_CLOSE");
          return 0;
        }
      }
      break;
    case WM_MOUSEMOVE:
      if (f && !Tracing) {
        POINT pt;
        GetCursorPos(&pt);
        int dx = pt.x - MouseStart.x, dy = pt.y - MouseStart.y;
        if (dx > MouseThreshold || dx < -MouseThreshold || dy > MouseThreshold || dy < -MouseThreshold) {
          Trace("WM_MOUSEMOVE: gone beyond threshold, sending close");
          postCloseToFirst(hwnd);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
      if (f) {
        Trace("WM_BUTTONDOWN: sending close");
        postCloseToFirst(hwnd);
      }
      return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (f && !Tracing && LOWORD(wp) == 0) {
        HWND other = msg == WM_ACTIVATE ? reinterpret_cast<HWND>(lp) : nullptr;
        char cls[64] = "";
        if (other) GetClassNameA(other, cls, sizeof cls);
        if (lstrcmpiA(cls, kScrClass) != 0) {
          Trace("WM_ACTIVATE: about to inactive window, so sending close");
          postCloseToFirst(hwnd);
        }
      }
      break;
    case WM_CLOSE: {
      LONG index = GetWindowLongA(hwnd, kIndexOffset);
      if (f && hwnd == g_first_window) {
        Trace("WM_CLOSE: doing a DestroyWindow");
        DestroyWindow(hwnd);
      } else if (index < 0) {
        DestroyWindow(hwnd);
      }
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(f && !Tracing ? nullptr : LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    case WM_DESTROY: {
      Trace("WM_DESTROY.");
      LONG index = GetWindowLongA(hwnd, kIndexOffset);
      PixelExerciser* e = exerciserOf(hwnd);
      SetWindowLongA(hwnd, kIndexOffset, 0);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      if (e) {
        removeExerciser(e);
        delete e;  // stops timer 1 and frees the bitmap
      }
      // A preview inside the options page must not end the sheet's own loop.
      if ((f && hwnd == g_first_window) || (index < 0 && SaverMode == kModePreview)) {
        if (hwnd == g_first_window) g_first_window = nullptr;
        PostQuitMessage(0);
      }
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

struct MonitorList {
  DisplayRect rects[kMaxDisplays];
  int max;
  int count;
};

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rc, LPARAM data) {
  auto* list = reinterpret_cast<MonitorList*>(data);
  list->count = addDisplayRect(list->rects, list->count, list->max, {rc->left, rc->top, rc->right, rc->bottom});
  return list->count < list->max;
}

}  // namespace

bool registerSaverClasses(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ScrClassProc;
  wc.cbWndExtra = kWindowExtra;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kScrClass;
  bool ok = RegisterClassA(&wc) != 0;

  WNDCLASSA mc = {};
  mc.lpfnWndProc = ScrMonitorProc;
  mc.cbWndExtra = sizeof(LONG_PTR);
  mc.hInstance = instance;
  mc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  mc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  mc.lpszClassName = kScrMonitorClass;
  ok = RegisterClassA(&mc) != 0 && ok;
  return ok;
}

int buildDisplayRects(bool multi_test, RECT* rects, int max_rects) {
  if (max_rects < 3) return 0;
  MonitorList list = {};
  list.max = max_rects < kMaxDisplays ? max_rects : kMaxDisplays;
  if (multi_test) {
    multiTestRects(GetSystemMetrics(SM_CXSCREEN), list.rects);
    list.count = 3;
  } else if (GetSystemMetrics(SM_CMONITORS) > 1) {
    using EnumFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    if (HMODULE user32 = GetModuleHandleA("user32.dll")) {
      auto enumMonitors = reinterpret_cast<EnumFn>(
          reinterpret_cast<void*>(GetProcAddress(user32, "EnumDisplayMonitors")));
      if (enumMonitors) enumMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    }
  }
  if (list.count == 0) {
    list.rects[0] = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    list.count = 1;
  }
  for (int i = 0; i < list.count; ++i)
    rects[i] = {list.rects[i].left, list.rects[i].top, list.rects[i].right, list.rects[i].bottom};
  return list.count;
}

HWND findScrprevHost() {
  HWND tool = FindWindowA("Scrprev", nullptr);
  if (!tool) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    char command[] = "Scrprev";
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &si, &pi)) {
      Trace("Error creating scrprev process");
      return nullptr;
    }
    DWORD idle = WaitForInputIdle(pi.hProcess, 2000);
    if (idle == WAIT_TIMEOUT) Trace("Scrprev never becomes idle");
    else if (idle != 0) Trace("ScrPrev, misc error after ScrPrev execution");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    tool = FindWindowA("Scrprev", nullptr);
    if (!tool) {
      Trace("Unable to find Scrprev window");
      return nullptr;
    }
  }
  SetForegroundWindow(tool);
  HWND child = GetWindow(tool, GW_CHILD);
  if (!child) Trace("Couldn't find Scrprev child");
  return child;
}

HWND createPreviewWindow(HWND host) {
  if (!host || !IsWindow(host)) return nullptr;
  RECT rc;
  GetWindowRect(host, &rc);
  return CreateWindowExA(0, kScrClass, SaverName, WS_CHILD | WS_VISIBLE, 0, 0, rc.right - rc.left,
                         rc.bottom - rc.top, host, nullptr, GetModuleHandleA(nullptr),
                         reinterpret_cast<LPVOID>(static_cast<intptr_t>(-1)));
}

void runSaverWindows(const SaverCommand& command) {
  HWND any = nullptr;
  if (SaverMode == kModePreview) {
    HWND host = nullptr;
    if (command.window_ref == kWindowScrprev) host = findScrprevHost();
    else if (command.window_ref == kWindowHandle) host = reinterpret_cast<HWND>(static_cast<uintptr_t>(command.window));
    any = createPreviewWindow(host);
  } else {
    DisplayRectCount = buildDisplayRects(MultiTest, DisplayRects, kMaxDisplays);
    GetCursorPos(&MouseStart);
    StartTime = GetTickCount();
    for (int i = 0; i < DisplayRectCount; ++i) {
      const RECT& r = DisplayRects[i];
      HWND w = CreateWindowExA(Tracing ? 0 : WS_EX_TOPMOST, kScrClass, SaverName, WS_POPUP | WS_VISIBLE, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, g_first_window, nullptr,
                               GetModuleHandleA(nullptr), reinterpret_cast<LPVOID>(static_cast<intptr_t>(i)));
      if (w && !g_first_window) g_first_window = w;
    }
    any = g_first_window;
  }
  if (any) {
    if (SaverMode == kModeSaver) SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 1, nullptr, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (SaverMode == kModeSaver) SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, nullptr, 0);
  }
  while (ExerciserCount > 0) delete Exercisers[--ExerciserCount];
}
