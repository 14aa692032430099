// The Easy setup page's version check: the "Check now" button, the progress strip that
// stands in its place while a check runs, the outcome; and the About page's author mails.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "resources/resource.h"
#include "setup/controls_win32.h"
#include "setup/setupstate_win32.h"
#include "setup/setupwindow_win32.h"
#include "setup/textformat.h"
#include "shell/resstring.h"
#include "sys/testlog.h"

namespace {

// The button and the latest-version line as the outcome leaves them; only page 0 shows
// either.
void showOutcome(const SetupState& s, const VersionReport& r, HWND button, HWND latest) {
  const bool onPage = s.page == 0;
  switch (r.outcome) {
    case VersionOutcome::Newer: {
      char caption[256];
      const FormatArg v = argReal(double(r.version));
      formatText(caption, sizeof caption, loadResString(IDS_VERSION_NEWER), &v, 1);
      if (button) SetWindowTextA(button, caption);
      if (button && onPage) ShowWindow(button, SW_SHOWNA);
      if (latest) ShowWindow(latest, SW_HIDE);
      break;
    }
    case VersionOutcome::Latest:
      if (button) ShowWindow(button, SW_HIDE);
      if (latest && onPage) ShowWindow(latest, SW_SHOWNA);
      break;
    case VersionOutcome::Failed:
      if (button) SetWindowTextA(button, loadResString(IDS_VERSION_FAILED));
      if (button && onPage) ShowWindow(button, SW_SHOWNA);
      if (latest) ShowWindow(latest, SW_HIDE);
      break;
    default:
      if (button && onPage) ShowWindow(button, SW_SHOWNA);
      break;
  }
  if (button) InvalidateRect(button, nullptr, FALSE);
}

}  // namespace

// Starts a check: while it runs, the progress strip stands in the button's place.
void beginCheck(SetupState& s) {
  if (!start_version_check(s.window)) return;
  s.checking = true;
  HWND button = controlWith(s, CtlAction::kCheckNow);
  if (button) ShowWindow(button, SW_HIDE);
  if (s.progress) {
    SendMessageW(s.progress, ctl::progress::kStart, 0, 0);
    if (s.page != 0) ShowWindow(s.progress, SW_HIDE);
  }
  if (testlog::enabled()) {
    traceWindow(s, "progress", s.progress);
    traceWindow(s, "button", button);
  }
}

void checkNow(SetupState& s) {
  if (s.newerKnown && s.version.address[0]) {
    const INT_PTR r = reinterpret_cast<INT_PTR>(
        ShellExecuteA(s.window, "open", s.version.address, nullptr, nullptr, SW_SHOWNORMAL));
    if (r > 32) {
      // The installer replaces this program: close setup and the panel that asked for it.
      HWND owner = GetWindow(s.window, GW_OWNER);
      s.closeReason = "installer";
      PostMessageW(s.window, WM_CLOSE, 0, 0);
      if (owner) PostMessageW(owner, WM_CLOSE, 0, 0);
    }
    return;
  }
  playSetupSound(IDR_SOUND_CLICK);
  beginCheck(s);
}

void versionOutcome(SetupState& s, WPARAM outcome) {
  HWND button = controlWith(s, CtlAction::kCheckNow);
  HWND latest = controlWith(s, CtlAction::kVersionLatest);
  VersionReport r = {};
  if (!version_check_report(&r)) r.outcome = VersionOutcome(outcome);
  r.address[sizeof r.address - 1] = 0;
  s.checking = false;
  if (s.progress) SendMessageW(s.progress, ctl::progress::kStop, 0, 0);
  s.version = r;
  s.newerKnown = r.outcome == VersionOutcome::Newer && r.address[0];
  showOutcome(s, r, button, latest);
  traceVersionOutcome(s, int(r.outcome), r.address, latest, button);
}

void mailAuthor(const SetupState& s, int k) {
  char address[256];
  std::snprintf(address, sizeof address, "mailto:%s?subject=The%%20Korvex%%20Pellory%%20Screensaver",
                kAuthorAddresses[k & 1]);
  openAddress(s, address);
}
