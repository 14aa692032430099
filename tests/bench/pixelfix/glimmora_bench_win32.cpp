// Times Glimmora's step and paint on one window the size of the primary screen:
//   glimmora_bench [steps] [seconds]
// Prints the mean step and paint times of `steps` back-to-back refreshes, then runs the
// window on its 16 ms timer for `seconds` and prints the refresh rate and CPU use.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "pixelfix/exerciser_win32.h"
#include "pixelfix/saver_win32.h"

namespace {

// The saver window's own procedure, kept so countingProc can pass every message on to it.
WNDPROC g_scr_proc = nullptr;
// Only the timer run counts here: the procedure is swapped in after the back-to-back pass.
long g_timer_steps = 0;

// Counts each WM_TIMER before the saver handles it, so the rate printed is what the window's timer
// delivered.
LRESULT CALLBACK countingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) ++g_timer_steps;
  return CallWindowProcA(g_scr_proc, hwnd, msg, wp, lp);
}

double seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b, const LARGE_INTEGER& f) {
  return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

// Kernel plus user time of the whole process; FILETIME counts 100 ns units, hence the division by
// 1e7.
double cpuSeconds() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  ULARGE_INTEGER kk{{k.dwLowDateTime, k.dwHighDateTime}}, uu{{u.dwLowDateTime, u.dwHighDateTime}};
  return static_cast<double>(kk.QuadPart + uu.QuadPart) / 1e7;
}

// Dispatches whatever is queued without waiting, so the timer-run loop keeps control.
void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  int steps = argc > 1 ? std::atoi(argv[1]) : 300;
  int run_seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  lstrcpyA(Glimmora.saverName, "Glimmora");
  Glimmora.mode = kModeOptions;  // no ending rules: the bench ends itself
  registerSaverClasses(GetModuleHandleA(nullptr));
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HWND hwnd = CreateWindowExA(0, kScrClass, "Glimmora bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                              GetModuleHandleA(nullptr), reinterpret_cast<LPVOID>(static_cast<intptr_t>(0)));
  // Creating the window is expected to add exactly one exerciser; anything else ends the bench.
  if (!hwnd || Glimmora.exerciserCount != 1) {
    std::printf("could not create the window\n");
    return 1;
  }
  PixelExerciser* e = Glimmora.exercisers[0];
  pump();

  LARGE_INTEGER f, t0, t1, t2;
  QueryPerformanceFrequency(&f);
  double step_total = 0, paint_total = 0, step_max = 0, paint_max = 0;
  double cpu0 = cpuSeconds();
  LARGE_INTEGER begin;
  QueryPerformanceCounter(&begin);
  for (int i = 0; i < steps; ++i) {
    QueryPerformanceCounter(&t0);
    e->step();
    // GdiFlush makes batched drawing finish before the counter is read, so each phase is charged
    // for its own GDI work.
    GdiFlush();
    QueryPerformanceCounter(&t1);
    // UpdateWindow paints at once if the step left part of the window invalid.
    UpdateWindow(hwnd);
    GdiFlush();
    QueryPerformanceCounter(&t2);
    double s = seconds(t0, t1, f), p = seconds(t1, t2, f);
    step_total += s;
    paint_total += p;
    if (s > step_max) step_max = s;
    if (p > paint_max) paint_max = p;
  }
  LARGE_INTEGER end;
  QueryPerformanceCounter(&end);
  double wall = seconds(begin, end, f);
  std::printf("window %dx%d, %d back-to-back refreshes\n", w, h, steps);
  std::printf("step  mean %.3f ms  max %.3f ms\n", 1e3 * step_total / steps, 1e3 * step_max);
  std::printf("paint mean %.3f ms  max %.3f ms\n", 1e3 * paint_total / steps, 1e3 * paint_max);
  // Process CPU time over wall time can pass 100% when more than one thread works during the pass.
  std::printf("refresh mean %.3f ms, CPU %.0f%% of one core\n", 1e3 * wall / steps,
              100.0 * (cpuSeconds() - cpu0) / wall);

  g_scr_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingProc)));
  double cpu1 = cpuSeconds();
  DWORD start = GetTickCount();
  // Unsigned subtraction keeps the deadline right across a wrap of the tick count.
  while (GetTickCount() - start < static_cast<DWORD>(run_seconds) * 1000) {
    // Wakes on any message or after at most 50 ms, so the deadline is checked at least that often.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    pump();
  }
  double run_wall = (GetTickCount() - start) / 1000.0;
  // A run with no timer steps divides by one for the spacing, so no division by zero occurs.
  std::printf("timer run %.1f s: %ld steps (%.1f per second, %.1f ms apart), CPU %.0f%% of one core\n", run_wall,
              g_timer_steps, g_timer_steps / run_wall, 1e3 * run_wall / (g_timer_steps ? g_timer_steps : 1),
              100.0 * (cpuSeconds() - cpu1) / run_wall);
  DestroyWindow(hwnd);
  return 0;
}
