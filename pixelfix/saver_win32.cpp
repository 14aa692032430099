// The saver windows: one per display (or three test windows), or one preview inside a
// host window, with the rules that end a full-screen run.
#include "pixelfix/saver_win32.h"

#include <cstdint>

#include "pixelfix/displays.h"
#include "pixelfix/exerciser_win32.h"

// This process-wide state is shared by the window procedures, the options page and the run loop.
GlimmoraApp Glimmora;

const char kScrClass[] = "ScrClass";
const char kScrMonitorClass[] = "ScrMonitor";

LRESULT CALLBACK scrMonitorProc(HWND, UINT, WPARAM, LPARAM);  // options_win32.cpp

namespace {

// Window extra bytes of "ScrClass": the display index at offset 0 (-1 for a preview).
constexpr int kIndexOffset = 0;
// Each window gets eight extra bytes, and only the LONG at kIndexOffset is read or written.
constexpr int kWindowExtra = 8;

// The rules that end a run on mouse, keys and deactivation apply only in saver mode. Preview and
// options windows ignore them.
bool fullScreen() { return Glimmora.mode == kModeSaver; }

void addExerciser(PixelExerciser* e) {
  // Only the first kMaxExercisers exercisers are kept in the list.
  if (Glimmora.exerciserCount < kMaxExercisers) Glimmora.exercisers[Glimmora.exerciserCount++] = e;
}

void removeExerciser(PixelExerciser* e) {
  for (int i = 0; i < Glimmora.exerciserCount; ++i) {
    if (Glimmora.exercisers[i] == e) {
      // Removal moves the last entry into the freed slot, so the order is not kept. An exerciser
      // that is not in the list leaves the list as it was.
      Glimmora.exercisers[i] = Glimmora.exercisers[--Glimmora.exerciserCount];
      return;
    }
  }
}

PixelExerciser* exerciserOf(HWND hwnd) {
  return reinterpret_cast<PixelExerciser*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// Every ending input goes to the first window: the others ignore a close, so a click on
// a second monitor would otherwise leave the saver running.
void postCloseToFirst(HWND hwnd) { PostMessageA(Glimmora.firstWindow ? Glimmora.firstWindow : hwnd, WM_CLOSE, 0, 0); }

void onCreate(HWND hwnd, LPARAM lp) {
  auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
  // The create parameter carries the display index, or -1 for a preview. It is kept in the extra
  // bytes, where onClose and onDestroy read it back.
  LONG index = static_cast<LONG>(reinterpret_cast<intptr_t>(cs->lpCreateParams));
  SetWindowLongA(hwnd, kIndexOffset, index);
  PixelExerciser* e = PixelExerciser::create(hwnd, index);
  // The exerciser pointer lives in GWLP_USERDATA, so every later message can find it through
  // exerciserOf.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(e));
  addExerciser(e);
}

void onPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // After WM_DESTROY has cleared the pointer, the window has no exerciser and nothing is drawn.
  if (PixelExerciser* e = exerciserOf(hwnd)) e->paint(dc, client);
  EndPaint(hwnd, &ps);
}

// True when a full-screen run swallows the command: a new saver would start over this one,
// and only a traced run may be closed from the system menu.
bool swallowSystemCommand(WPARAM wp) {
  // The system uses the low four bits of the command value, so they are masked off before the
  // comparison.
  if ((wp & 0xfff0) == SC_SCREENSAVE) {
    trace("WM_SYSCOMMAND: gobbling up a SC_SCREENSAVE to stop a new saver from running.");
    return true;
  }
  if ((wp & 0xfff0) == SC_CLOSE && !Glimmora.tracing) {
    trace("WM_SYSCOMMAND: gobbling up a SC_CLOSE");
    return true;
  }
  return false;
}

void onMouseMove(HWND hwnd) {
  POINT pt;
  GetCursorPos(&pt);
  // The cursor's offset from where it stood at the start of the run is tested on each axis. With a
  // threshold of 5, moving 6 pixels right ends the run, while moving 5 pixels does not.
  const int limit = Glimmora.mouseThreshold;
  int dx = pt.x - Glimmora.mouseStart.x, dy = pt.y - Glimmora.mouseStart.y;
  if (dx > limit || dx < -limit || dy > limit || dy < -limit) {
    trace("WM_MOUSEMOVE: gone beyond threshold, sending close");
    postCloseToFirst(hwnd);
  }
}

// Another program's window taking the activation ends the run; another saver window of
// ours (a second monitor) does not.
void onDeactivate(HWND hwnd, UINT msg, LPARAM lp) {
  // Only WM_ACTIVATE carries the other window in lp. For WM_ACTIVATEAPP and WM_NCACTIVATE, cls
  // stays empty, never matches the class name, and so the run is closed.
  HWND other = msg == WM_ACTIVATE ? reinterpret_cast<HWND>(lp) : nullptr;
  char cls[64] = "";
  if (other) GetClassNameA(other, cls, sizeof cls);
  if (lstrcmpiA(cls, kScrClass) != 0) {
    trace("WM_ACTIVATE: about to inactive window, so sending close");
    postCloseToFirst(hwnd);
  }
}

void onClose(HWND hwnd, bool fullScreenRun) {
  LONG index = GetWindowLongA(hwnd, kIndexOffset);
  // In a full-screen run, only the first window destroys itself, and that ends the message loop.
  // The other full-screen windows ignore the close, while a preview (negative index) always
  // destroys itself.
  if (fullScreenRun && hwnd == Glimmora.firstWindow) {
    trace("WM_CLOSE: doing a DestroyWindow");
    DestroyWindow(hwnd);
  } else if (index < 0) {
    DestroyWindow(hwnd);
  }
}

void onDestroy(HWND hwnd, bool fullScreenRun) {
  trace("WM_DESTROY.");
  LONG index = GetWindowLongA(hwnd, kIndexOffset);
  PixelExerciser* e = exerciserOf(hwnd);
  // The index and pointer are cleared before the delete, so later messages to the dying window
  // find no exerciser.
  SetWindowLongA(hwnd, kIndexOffset, 0);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  if (e) {
    removeExerciser(e);
    delete e;  // stops timer 1 and frees the bitmap
  }
  // A preview inside the options page must not end the sheet's own loop.
  if ((fullScreenRun && hwnd == Glimmora.firstWindow) || (index < 0 && Glimmora.mode == kModePreview)) {
    // Clearing firstWindow makes postCloseToFirst fall back to the sending window itself.
    if (hwnd == Glimmora.firstWindow) Glimmora.firstWindow = nullptr;
    PostQuitMessage(0);
  }
}

LRESULT CALLBACK scrClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const bool f = fullScreen();
  switch (msg) {
    case WM_CREATE:
      onCreate(hwnd, lp);
      return 0;
    case WM_TIMER:
      // Only the exerciser's own timer id advances the pattern.
      if (wp == kExerciserTimer) {
        if (PixelExerciser* e = exerciserOf(hwnd)) e->step();
      }
      return 0;
    case WM_PAINT:
      onPaint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_SYSCOMMAND:
      if (f && swallowSystemCommand(wp)) return 0;
      break;
    case WM_MOUSEMOVE:
      // While tracing, mouse movement never ends the run.
      if (f && !Glimmora.tracing) onMouseMove(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
      if (f) {
        trace("WM_BUTTONDOWN: sending close");
        postCloseToFirst(hwnd);
      }
      return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      // For all three messages, a LOWORD(wp) of 0 means the window is being deactivated. Tracing
      // turns this rule off, and the message still reaches DefWindowProcA.
      if (f && !Glimmora.tracing && LOWORD(wp) == 0) onDeactivate(hwnd, msg, lp);
      break;
    case WM_CLOSE:
      onClose(hwnd, f);
      return 0;
    case WM_SETCURSOR:
      // A null cursor hides the pointer in an untraced full-screen run. Previews and traced runs
      // show the arrow.
      SetCursor(f && !Glimmora.tracing ? nullptr : LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    case WM_DESTROY:
      onDestroy(hwnd, f);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

struct MonitorList {
  DisplayRect rects[kMaxDisplays];
  // max is the capacity handed to addDisplayRect, at most kMaxDisplays, and count is the number of
  // rectangles kept so far.
  int max;
  int count;
};

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rc, LPARAM data) {
  auto* list = reinterpret_cast<MonitorList*>(data);
  list->count = addDisplayRect(list->rects, list->count, list->max, {rc->left, rc->top, rc->right, rc->bottom});
  // Returning FALSE once count reaches max stops the enumeration.
  return list->count < list->max;
}

}  // namespace

bool registerSaverClasses(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = scrClassProc;
  wc.cbWndExtra = kWindowExtra;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kScrClass;
  bool ok = RegisterClassA(&wc) != 0;

  WNDCLASSA mc = {};
  mc.lpfnWndProc = scrMonitorProc;
  mc.cbWndExtra = sizeof(LONG_PTR);
  mc.hInstance = instance;
  mc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  mc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  mc.lpszClassName = kScrMonitorClass;
  // Both classes are registered even when the first fails. The result is true only when both
  // registrations succeeded.
  ok = RegisterClassA(&mc) != 0 && ok;
  return ok;
}

int buildDisplayRects(bool multiTest, RECT* rects, int maxRects) {
  // The caller must pass room for at least three rectangles, the number the multi-test layout
  // writes.
  if (maxRects < 3) return 0;
  MonitorList list = {};
  list.max = maxRects < kMaxDisplays ? maxRects : kMaxDisplays;
  if (multiTest) {
    // The test layout always makes three rectangles from the primary screen width.
    multiTestRects(GetSystemMetrics(SM_CXSCREEN), list.rects);
    list.count = 3;
  } else if (GetSystemMetrics(SM_CMONITORS) > 1) {
    using EnumFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    if (HMODULE user32 = GetModuleHandleA("user32.dll")) {
      auto enumMonitors = reinterpret_cast<EnumFn>(
          reinterpret_cast<void*>(GetProcAddress(user32, "EnumDisplayMonitors")));
      // EnumDisplayMonitors is looked up at run time. When it is absent, or finds nothing, the
      // code below falls back to one rectangle.
      if (enumMonitors) enumMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    }
  }
  // With one monitor, or none found, a single rectangle covers the primary screen.
  if (list.count == 0) {
    list.rects[0] = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    list.count = 1;
  }
  for (int i = 0; i < list.count; ++i)
    rects[i] = {list.rects[i].left, list.rects[i].top, list.rects[i].right, list.rects[i].bottom};
  return list.count;
}

HWND findScrprevHost() {
  // A tool window that is already open is reused. Otherwise the tool is started, given up to 2000
  // ms to become idle, and its window is looked up again.
  HWND tool = FindWindowA("Scrprev", nullptr);
  if (!tool) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    char command[] = "Scrprev";
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &si, &pi)) {
      trace("Error creating scrprev process");
      return nullptr;
    }
    DWORD idle = WaitForInputIdle(pi.hProcess, 2000);
    if (idle == WAIT_TIMEOUT) trace("Scrprev never becomes idle");
    else if (idle != 0) trace("ScrPrev, misc error after ScrPrev execution");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    tool = FindWindowA("Scrprev", nullptr);
    if (!tool) {
      trace("Unable to find Scrprev window");
      return nullptr;
    }
  }
  SetForegroundWindow(tool);
  // The preview goes into the tool's first child window.
  HWND child = GetWindow(tool, GW_CHILD);
  if (!child) trace("Couldn't find Scrprev child");
  return child;
}

HWND createPreviewWindow(HWND host) {
  if (!host || !IsWindow(host)) return nullptr;
  RECT rc;
  GetWindowRect(host, &rc);
  // The preview takes the host's window size and sits at the host's client origin. The create
  // parameter of -1 marks it as a preview.
  return CreateWindowExA(0, kScrClass, Glimmora.saverName, WS_CHILD | WS_VISIBLE, 0, 0, rc.right - rc.left,
                         rc.bottom - rc.top, host, nullptr, GetModuleHandleA(nullptr),
                         reinterpret_cast<LPVOID>(static_cast<intptr_t>(-1)));
}

void runSaverWindows(const SaverCommand& command) {
  HWND any = nullptr;
  if (Glimmora.mode == kModePreview) {
    HWND host = nullptr;
    if (command.windowRef == kWindowScrprev) host = findScrprevHost();
    else if (command.windowRef == kWindowHandle) host = reinterpret_cast<HWND>(static_cast<uintptr_t>(command.window));
    any = createPreviewWindow(host);
  } else {
    Glimmora.displayRectCount = buildDisplayRects(Glimmora.multiTest, Glimmora.displayRects, kMaxDisplays);
    // The starting cursor point and time are taken before any window exists, and mouse movement is
    // measured from this point.
    GetCursorPos(&Glimmora.mouseStart);
    Glimmora.startTime = GetTickCount();
    for (int i = 0; i < Glimmora.displayRectCount; ++i) {
      const RECT& r = Glimmora.displayRects[i];
      // Each window is a popup over its display rectangle. From the second window on, firstWindow
      // is the owner, so destroying the first window also destroys the others, and each one's
      // WM_DESTROY frees its exerciser.
      HWND w = CreateWindowExA(Glimmora.tracing ? 0 : WS_EX_TOPMOST, kScrClass, Glimmora.saverName, WS_POPUP | WS_VISIBLE, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, Glimmora.firstWindow, nullptr,
                               GetModuleHandleA(nullptr), reinterpret_cast<LPVOID>(static_cast<intptr_t>(i)));
      if (w && !Glimmora.firstWindow) Glimmora.firstWindow = w;
    }
    any = Glimmora.firstWindow;
  }
  if (any) {
    // The system is told that a saver is running only in saver mode, and only while the message
    // loop runs.
    if (Glimmora.mode == kModeSaver) SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 1, nullptr, 0);
    MSG msg;
    // GetMessageA returns 0 after PostQuitMessage and -1 on an error, and either value ends the
    // loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (Glimmora.mode == kModeSaver) SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, nullptr, 0);
  }
  while (Glimmora.exerciserCount > 0) delete Glimmora.exercisers[--Glimmora.exerciserCount];
}
