// What automated runs read about the setup window from the trace: where each control is,
// what the sliders and boxes show, labels cut short, the version check's windows and the
// window's dpi.
#include <windows.h>

#include <cstdio>
#include <string>

#include "setup/controls_win32.h"
#include "setup/setupdpi_win32.h"
#include "setup/setupstate_win32.h"
#include "sys/testlog.h"

namespace {

// Names of the actions in the trace, in the order of CtlAction.
const char* const kActionNames[] = {
    "none", "field", "text-line", "characters", "density", "low-quality", "boot-effect", "check-now",
    "version-latest", "base-swatch", "accent-swatch", "resolution", "depth", "rate",
    "preset-list", "save-preset", "delete-preset", "export-preset", "import-preset", "sub-page",
    "mail", "version"};
constexpr size_t kActionNameCount = sizeof kActionNames / sizeof *kActionNames;
static_assert(kActionNameCount == size_t(CtlAction::kVersion) + 1, "one name per action");

const char* nameOf(const ControlSpec& c) {
  if (c.action == CtlAction::kField) return c.field;
  return size_t(c.action) < kActionNameCount ? kActionNames[size_t(c.action)] : "?";
}

bool shownItself(HWND w) { return w && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE); }

// A child's rectangle in the setup window's client area.
RECT placeInWindow(const SetupState& s, HWND w) {
  RECT at = {};
  GetWindowRect(w, &at);
  MapWindowPoints(nullptr, s.window, reinterpret_cast<POINT*>(&at), 2);
  return at;
}

// For the trace: how long the program took to get its setup window ready.
uint64_t msSinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& f) { return uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime; };
  return ticks(now) > ticks(created) ? (ticks(now) - ticks(created)) / 10000 : 0;
}

}  // namespace

// Where each control is, so a test can click it.
void traceControls(const SetupState& s) {
  if (!testlog::enabled()) return;
  for (size_t i = 0; i < s.count; ++i) {
    const ControlSpec& c = s.specs[i];
    const setupdpi::Place r = placed(s, c);
    testlog::line("setup control id=%d page=%d sub=%d name=%s arg=%d rect=%d,%d,%d,%d",
                  kFirstControlId + int(i), c.page, c.sub, nameOf(c), c.arg, r.x, r.y, r.w, r.h);
  }
}

// The place or state every slider and box shows, read from the control itself.
void traceShown(const SetupState& s) {
  if (!testlog::enabled()) return;
  std::string line = "setup shows";
  char item[32];
  for (size_t i = 0; i < s.count; ++i) {
    const CtlKind k = s.specs[i].kind;
    if (!s.controls[i] || (k != CtlKind::kCheck && k != CtlKind::kSlider && k != CtlKind::kVSlider))
      continue;
    const UINT get = k == CtlKind::kCheck ? UINT(ctl::check::kGetState) : UINT(ctl::tick::kGetPosition);
    std::snprintf(item, sizeof item, " %d=%d", kFirstControlId + int(i),
                  int(SendMessageW(s.controls[i], get, 0, 0)));
    line += item;
  }
  testlog::line("%s", line.c_str());
}

// A one-line label whose text is wider than its place (it would end in "...").
void traceIfCut(const SetupState& s, size_t i) {
  const ControlSpec& c = s.specs[i];
  HWND w = s.controls[i];
  if (!testlog::enabled() || !w || (c.kind != CtlKind::kText && c.kind != CtlKind::kLink) || c.h > 20)
    return;
  char caption[512] = {};
  const int n = GetWindowTextA(w, caption, sizeof caption);
  if (n <= 0) return;
  HDC dc = GetDC(w);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32A(dc, caption, n, &size);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  RECT rc;
  GetClientRect(w, &rc);
  if (size.cx > rc.right)
    testlog::line("setup label-cut id=%d width=%d needs=%d text=%s", kFirstControlId + int(i),
                  int(rc.right), int(size.cx), caption);
}

// Whether a window is in view, and where in the setup window.
void traceWindow(const SetupState& s, const char* what, HWND w) {
  // Its own visibility: at the window's creation the window itself is not shown yet.
  const bool shown = shownItself(w);
  const RECT at = shown ? placeInWindow(s, w) : RECT{};
  testlog::line("setup version %s shown=%d rect=%d,%d,%d,%d", what, shown ? 1 : 0, int(at.left),
                int(at.top), int(at.right - at.left), int(at.bottom - at.top));
}

// What the user sees of a check's outcome: the text of whichever of the two is in view,
// and where it is.
void traceVersionOutcome(const SetupState& s, int outcome, const char* address, HWND latest,
                         HWND button) {
  if (!testlog::enabled()) return;
  char shown[256] = {};
  HWND inView = shownItself(latest) ? latest : shownItself(button) ? button : nullptr;
  RECT at = {};
  if (inView) {
    GetWindowTextA(inView, shown, sizeof shown);
    at = placeInWindow(s, inView);
  }
  testlog::line("setup version outcome=%d shown=%s address=%s", outcome, shown, address);
  testlog::line("setup version in-view=%s rect=%d,%d,%d,%d",
                !inView ? "none" : inView == latest ? "latest" : "button", int(at.left),
                int(at.top), int(at.right - at.left), int(at.bottom - at.top));
  traceWindow(s, "progress", s.progress);
}

// The window's dpi, its size and its text height, once it is made.
void traceCreated(const SetupState& s) {
  if (!testlog::enabled()) return;
  TEXTMETRICA tm = {};
  HDC dc = GetDC(s.window);
  HGDIOBJ old = SelectObject(dc, s.guiFont);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(s.window, dc);
  testlog::line("setup dpi=%d monitor-dpi=%d system-dpi=%d size=%dx%d text-height=%d", s.dpi,
                monitorDpi(MonitorFromWindow(s.window, MONITOR_DEFAULTTONEAREST)), systemDpi(),
                px(s, kSetupWidth), px(s, kSetupHeight), int(tm.tmHeight));
}

void traceReady() { testlog::line("setup ready ms=%u", unsigned(msSinceProcessStart())); }
