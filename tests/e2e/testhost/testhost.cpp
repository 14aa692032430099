// Test host for the end-to-end tests: plays the display control panel's part.
//   kp-testhost --preview SAVER LOG [WxH] [CLOSE_MS]
//       a host window with a preview area; starts "SAVER /p <area>"; after CLOSE_MS the
//       area is destroyed, as the control panel does when it closes.
//   kp-testhost --config SAVER LOG FORM
//       a host window with a child dialog; starts "SAVER FORM" with %u in FORM replaced by
//       the child's handle (e.g. /c:%u) and logs when the host gets disabled and enabled.
//   kp-testhost --steal-focus LOG DELAY_MS
//       after DELAY_MS brings a window of its own to the foreground, then waits 3 s.
//   kp-testhost --syscommand LOG TITLE CODE
//       sends WM_SYSCOMMAND with CODE (decimal) to the top-level window of that title.
//   kp-testhost --at-window LOG TITLE DELAY_MS steal-focus|syscommand CODE
//       waits (up to 30 s) until a top-level window of that title exists, shown or not,
//       then after DELAY_MS takes the foreground as --steal-focus does, or posts
//       WM_SYSCOMMAND with CODE to it; so the moment counts from the window's creation.
//   kp-testhost --window LOG TITLE MS
//       shows a plain window with that title for MS milliseconds.
//   kp-testhost --dismiss-box LOG TITLE TIMEOUT_MS
//       waits for a message box with that title, logs its texts and presses its OK button;
//       exits 0 when one was found and dismissed, 1 when none came.
//   kp-testhost --answer-box LOG TITLE TIMEOUT_MS BUTTON_ID [EDIT_TEXT]
//       like --dismiss-box for any dialog with that title: logs its texts and its edit
//       field (box-edit=), types EDIT_TEXT into the edit field when given, and presses the
//       button with that id (1 OK, 2 Cancel, 6 Yes, 7 No).
//   kp-testhost --answer-window LOG TITLE TIMEOUT_MS BUTTON_ID [EDIT_TEXT]
//       the same for a top-level window of that title of any class (an installer's wizard,
//       whose button 1 is Next; 0 presses nothing and only logs the texts).
//   kp-testhost --set-mode LOG WxH HOLD_MS
//       changes the primary display to WxH for this program's lifetime (as a game would),
//       waits HOLD_MS, and ends, which lets the system restore the mode; exits 1 when the
//       change was refused.
//   kp-testhost --display-change LOG TITLE
//       sends WM_DISPLAYCHANGE with the current mode to the window of that title, as the
//       system does after a change that leaves the desktop as it was.
// Every event is a line in LOG; the host exits with the saver's exit code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static FILE* logFile = nullptr;

static void say(const char* format, ...) {
  if (!logFile) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(logFile, format, ap);
  va_end(ap);
  fputc('\n', logFile);
  fflush(logFile);
}

static LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY && GetParent(w) == nullptr) PostQuitMessage(0);
  return DefWindowProcA(w, m, wp, lp);
}

static bool startSaver(const char* saver, const char* args, PROCESS_INFORMATION* pi) {
  static char cmd[2048];
  std::snprintf(cmd, sizeof cmd, "\"%s\" %s", saver, args);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  say("start %s", cmd);
  return CreateProcessA(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != 0;
}

// Pumps messages until the process ends or the time is up; calls tick every 20 ms.
template <typename Tick>
static DWORD pumpUntil(HANDLE process, DWORD limitMs, Tick tick) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    tick(GetTickCount() - start);
    if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return 0;
    if (GetTickCount() - start > limitMs) return 1;
    MsgWaitForMultipleObjects(process ? 1 : 0, &process, FALSE, 20, QS_ALLINPUT);
  }
}

static HWND makeWindow(const char* title, HWND parent, int x, int y, int w, int h) {
  DWORD style = (parent ? (WS_CHILD | WS_VISIBLE) : (WS_OVERLAPPEDWINDOW | WS_VISIBLE)) | WS_CLIPCHILDREN;
  return CreateWindowExA(0, "KpTestHost", title, style, x, y, w, h, parent, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

static int finish(PROCESS_INFORMATION& pi) {
  DWORD code = 0;
  WaitForSingleObject(pi.hProcess, 30000);
  GetExitCodeProcess(pi.hProcess, &code);
  say("saver-exit=%lu", code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return int(code);
}

// Brings a window of its own to the foreground, as another program popping up would, and
// keeps it there for 3 s.
static int stealFocus() {
  HWND w = makeWindow("KP Focus Thief", nullptr, 50, 50, 300, 200);
  SetForegroundWindow(w);
  SetActiveWindow(w);
  SetFocus(w);
  say("focus taken");
  pumpUntil(nullptr, 3000, [](DWORD) {});
  DestroyWindow(w);
  return 0;
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  if (__argc < 4) return 2;
  const char* mode = __argv[1];
  WNDCLASSA wc = {};
  wc.lpfnWndProc = hostProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = "KpTestHost";
  RegisterClassA(&wc);

  if (std::strcmp(mode, "--steal-focus") == 0) {
    logFile = std::fopen(__argv[2], "a");
    DWORD delay = DWORD(std::strtoul(__argv[3], nullptr, 10));
    Sleep(delay);
    return stealFocus();
  }

  if (std::strcmp(mode, "--at-window") == 0 && __argc > 5) {
    logFile = std::fopen(__argv[2], "a");
    HWND target = nullptr;
    for (DWORD start = GetTickCount(); !target && GetTickCount() - start < 30000;) {
      target = FindWindowA(nullptr, __argv[3]);
      if (!target) Sleep(1);
    }
    if (!target) {
      say("no window");
      return 1;
    }
    Sleep(DWORD(std::strtoul(__argv[4], nullptr, 10)));
    if (std::strcmp(__argv[5], "syscommand") == 0 && __argc > 6) {
      PostMessageA(target, WM_SYSCOMMAND, WPARAM(std::strtoul(__argv[6], nullptr, 10)), 0);
      say("sent");
      return 0;
    }
    return stealFocus();
  }

  if (std::strcmp(mode, "--syscommand") == 0 && __argc > 4) {
    logFile = std::fopen(__argv[2], "a");
    HWND target = FindWindowA(nullptr, __argv[3]);
    if (!target) {
      say("no window");
      return 1;
    }
    PostMessageA(target, WM_SYSCOMMAND, WPARAM(std::strtoul(__argv[4], nullptr, 10)), 0);
    say("sent");
    return 0;
  }

  if (std::strcmp(mode, "--set-mode") == 0 && __argc > 4) {
    logFile = std::fopen(__argv[2], "a");
    DEVMODEA dm = {};
    dm.dmSize = sizeof dm;
    dm.dmPelsWidth = DWORD(std::strtoul(__argv[3], nullptr, 10));
    const char* x = std::strchr(__argv[3], 'x');
    dm.dmPelsHeight = x ? DWORD(std::strtoul(x + 1, nullptr, 10)) : 0;
    dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG r = ChangeDisplaySettingsExA(nullptr, &dm, nullptr, CDS_FULLSCREEN, nullptr);
    say("set-mode %lux%lu result=%ld", dm.dmPelsWidth, dm.dmPelsHeight, long(r));
    if (r != DISP_CHANGE_SUCCESSFUL) return 1;
    pumpUntil(nullptr, DWORD(std::strtoul(__argv[4], nullptr, 10)), [](DWORD) {});
    ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr);
    say("mode restored");
    return 0;
  }

  if (std::strcmp(mode, "--display-change") == 0) {
    logFile = std::fopen(__argv[2], "a");
    HWND target = FindWindowA(nullptr, __argv[3]);
    if (!target) {
      say("no window");
      return 1;
    }
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    SendMessageTimeoutA(target, WM_DISPLAYCHANGE, 32, MAKELPARAM(w, h), SMTO_NORMAL, 5000, nullptr);
    say("sent");
    return 0;
  }

  if (std::strcmp(mode, "--window") == 0 && __argc > 4) {
    logFile = std::fopen(__argv[2], "a");
    HWND w = makeWindow(__argv[3], nullptr, 60, 60, 320, 200);
    say("window up");
    pumpUntil(nullptr, DWORD(std::strtoul(__argv[4], nullptr, 10)), [](DWORD) {});
    DestroyWindow(w);
    return 0;
  }

  const bool anyClass = std::strcmp(mode, "--answer-window") == 0;
  if ((anyClass || std::strcmp(mode, "--answer-box") == 0) && __argc > 5) {
    logFile = std::fopen(__argv[2], "a");
    const char* title = __argv[3];
    const DWORD limit = DWORD(std::strtoul(__argv[4], nullptr, 10));
    const int button = int(std::strtol(__argv[5], nullptr, 10));
    const char* typed = __argc > 6 ? __argv[6] : nullptr;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
      HWND box = FindWindowA(anyClass ? nullptr : "#32770", title);
      if (box) {
        for (int i = 0; i < 100 && !IsWindowVisible(box); ++i) Sleep(20);
        Sleep(200);
        say("box found");
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
          char cls[64] = {}, text[2048] = {};
          GetClassNameA(c, cls, sizeof cls);
          GetWindowTextA(c, text, sizeof text);
          if (_stricmp(cls, "Static") == 0 && text[0]) say("box-text=%s", text);
          if (_stricmp(cls, "Edit") == 0) {
            // Another process's edit control: only WM_GETTEXT reads what it holds.
            DWORD_PTR got = 0;
            text[0] = 0;
            SendMessageTimeoutA(c, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 2000, &got);
            say("box-edit=%s", text);
            if (typed) SetWindowTextA(c, typed);
          }
        }
        if (button) PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        say("box answered %d", button);
        return 0;
      }
      Sleep(50);
    }
    say("box none");
    return 1;
  }

  if (std::strcmp(mode, "--dismiss-box") == 0 && __argc > 4) {
    logFile = std::fopen(__argv[2], "a");
    const char* title = __argv[3];
    const DWORD limit = DWORD(std::strtoul(__argv[4], nullptr, 10));
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
      HWND box = FindWindowA(anyClass ? nullptr : "#32770", title);
      if (box) {
        // The box can be found while its controls are still being made: wait for it to show.
        for (int i = 0; i < 100 && !IsWindowVisible(box); ++i) Sleep(20);
        Sleep(100);
        say("box found");
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
          char cls[64] = {}, text[1024] = {};
          GetClassNameA(c, cls, sizeof cls);
          GetWindowTextA(c, text, sizeof text);
          if (_stricmp(cls, "Static") == 0 && text[0]) say("box-text=%s", text);
        }
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        say("box dismissed");
        return 0;
      }
      Sleep(50);
    }
    say("box none");
    return 1;
  }

  const char* saver = __argv[2];
  logFile = std::fopen(__argv[3], "a");
  PROCESS_INFORMATION pi = {};

  if (std::strcmp(mode, "--preview") == 0) {
    int w = 152, h = 112;
    if (__argc > 4) std::sscanf(__argv[4], "%dx%d", &w, &h);
    DWORD closeMs = __argc > 5 ? DWORD(std::strtoul(__argv[5], nullptr, 10)) : 4000;
    HWND host = makeWindow("KP Preview Host", nullptr, 100, 100, w + 80, h + 120);
    HWND area = makeWindow("KP Preview Area", host, 30, 30, w, h);
    say("host=%llu area=%llu", (unsigned long long)(uintptr_t)host, (unsigned long long)(uintptr_t)area);
    char args[64];
    std::snprintf(args, sizeof args, "/p %llu", (unsigned long long)(uintptr_t)area);
    if (!startSaver(saver, args, &pi)) return 3;
    bool seen = false;
    pumpUntil(pi.hProcess, closeMs, [&](DWORD) {
      HWND child = FindWindowExA(area, nullptr, "Preview", nullptr);
      if (child && !seen) {
        seen = true;
        RECT r;
        GetClientRect(child, &r);
        say("preview-child w=%ld h=%ld", r.right - r.left, r.bottom - r.top);
      }
    });
    if (!seen) say("preview-child none");
    DestroyWindow(area);
    say("area destroyed");
    int code = finish(pi);
    DestroyWindow(host);
    return code;
  }

  if (std::strcmp(mode, "--config") == 0 && __argc > 4) {
    HWND host = makeWindow("KP Config Host", nullptr, 100, 100, 400, 300);
    HWND dialog = makeWindow("KP Config Dialog", host, 10, 10, 200, 100);
    char args[128];
    std::snprintf(args, sizeof args, __argv[4], unsigned(uintptr_t(dialog)));
    say("host=%llu dialog=%llu", (unsigned long long)(uintptr_t)host, (unsigned long long)(uintptr_t)dialog);
    if (!startSaver(saver, args, &pi)) return 3;
    bool enabled = true;
    pumpUntil(pi.hProcess, 60000, [&](DWORD) {
      bool now = IsWindowEnabled(host) != 0;
      if (now != enabled) {
        enabled = now;
        say(now ? "host enabled" : "host disabled");
      }
    });
    int code = finish(pi);
    say("final-enabled=%d", IsWindowEnabled(host) ? 1 : 0);
    DestroyWindow(host);
    return code;
  }
  return 2;
}
