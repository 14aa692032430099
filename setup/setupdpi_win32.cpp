/*
 * Works out the dpi the setup window draws at and where it opens. System entry points are looked
 * up by name at run time, and each dpi reader falls back to the system dpi when they are absent or
 * fail. fittedDpi gives setupdpi::fittingDpi a monitor's work area, and setupWindowRect scales the
 * layout to the result before placing it. setSetupControlsDpi stores the controls' dpi as a
 * property of the top-level window, and controlDpi reads it from any child.
 */
#include "setup/setupdpi_win32.h"

#include "setup/dpiscale.h"
#include "setup/pagelayout.h"
#include "sys/testlog.h"

namespace {

const wchar_t kDpiProperty[] = L"KpSetupDpi";

template <class F>
F proc(const char* module, const char* name) {
  HMODULE m = GetModuleHandleA(module);
  if (!m) m = LoadLibraryA(module);
  return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// Turns edges into origin and size: {10, 20, 110, 70} gives {10, 20, 100, 50}.
setupdpi::Place place(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The monitor's rectangle and work area, or the primary screen's when it cannot be read.
void monitorAreas(HMONITOR monitor, setupdpi::Place* area, setupdpi::Place* work) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  // A null monitor or a failed query falls through to the primary screen's size, and the work area
  // is then the whole screen.
  if (monitor && GetMonitorInfoW(monitor, &mi)) {
    *area = place(mi.rcMonitor);
    *work = place(mi.rcWork);
    return;
  }
  *area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  *work = *area;
}

int fittedDpi(HMONITOR monitor, setupdpi::Place* area, setupdpi::Place* work) {
  monitorAreas(monitor, area, work);
  return setupdpi::fittingDpi(monitorDpi(monitor), kSetupWidth, kSetupHeight, work->w, work->h);
}

}  // namespace

void enableSetupDpiAwareness() {
  using ContextCall = BOOL(WINAPI*)(HANDLE);
  using ShcoreCall = HRESULT(WINAPI*)(int);
  using VistaCall = BOOL(WINAPI*)();
  // Already aware (by the manifest): nothing to do, and the calls below would fail anyway.
  // The trace says which way it went.
  using GetContext = HANDLE(WINAPI*)();
  using AwarenessOf = int(WINAPI*)(HANDLE);
  const auto getContext = proc<GetContext>("user32.dll", "GetThreadDpiAwarenessContext");
  const auto awarenessOf = proc<AwarenessOf>("user32.dll", "GetAwarenessFromDpiAwarenessContext");
  const char* how = "none";
  // Only the awareness value 2 counts as already set; any other value goes on to the setters
  // below.
  if (getContext && awarenessOf && awarenessOf(getContext()) == 2) {
    how = "given";  // by the manifest (Wine gives it to every program)
  } else if (const auto set = proc<ContextCall>("user32.dll", "SetProcessDpiAwarenessContext");
             set && (set(reinterpret_cast<HANDLE>(-4)) || set(reinterpret_cast<HANDLE>(-3)))) {
    how = "context";
  } else if (const auto set2 = proc<ShcoreCall>("shcore.dll", "SetProcessDpiAwareness");
             set2 && SUCCEEDED(set2(2))) {
    how = "shcore";
  } else if (const auto set3 = proc<VistaCall>("user32.dll", "SetProcessDPIAware"); set3 && set3()) {
    how = "system";
  }
  // "none" means no setter existed or every one failed.
  testlog::line("setup dpi awareness=%s", how);
}

int systemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : setupdpi::kBaseDpi;
  if (screen) ReleaseDC(nullptr, screen);
  // A null screen DC or a non-positive reading gives the base dpi.
  return dpi > 0 ? dpi : setupdpi::kBaseDpi;
}

int monitorDpi(HMONITOR monitor) {
  using Call = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up once per process, on the first call.
  static const auto get = proc<Call>("shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  // A reading of 0 counts as a failure, like a failed call.
  if (get && monitor && SUCCEEDED(get(monitor, 0 /* effective */, &x, &y)) && y > 0) return int(y);
  return systemDpi();
}

RECT setupWindowRect(HWND owner, int* dpi) {
  const HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                                 : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  setupdpi::Place area, work;
  const int d = fittedDpi(monitor, &area, &work);
  if (dpi) *dpi = d;
  const setupdpi::Place p = setupdpi::placeWindow(area, work, setupdpi::scale(kSetupWidth, d),
                                                  setupdpi::scale(kSetupHeight, d));
  return RECT{p.x, p.y, p.x + p.w, p.y + p.h};
}

int setupDpiForWindow(HWND window) {
  setupdpi::Place area, work;
  // Nearest, so a window that lies off every monitor still gets one.
  return fittedDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &area, &work);
}

int controlDpi(HWND control) {
  HWND top = control ? GetAncestor(control, GA_ROOT) : nullptr;
  // The dpi is stored as the property's handle value; a missing property reads as 0 and falls back
  // to the system's.
  const INT_PTR dpi = top ? reinterpret_cast<INT_PTR>(GetPropW(top, kDpiProperty)) : 0;
  return dpi > 0 ? int(dpi) : systemDpi();
}

void setSetupControlsDpi(HWND top, int dpi) {
  // Zero or a negative dpi removes the property rather than storing a value controlDpi would
  // reject.
  if (dpi > 0)
    SetPropW(top, kDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
  else
    RemovePropW(top, kDpiProperty);
}
