// The setup window's controls and labels from the records, the greying, the page
// switching and what each control writes into the records.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "resources/resource.h"
#include "settings/config.h"
#include "settings/field_controls.h"
#include "setup/controls_win32.h"
#include "setup/easypage.h"
#include "setup/setupstate_win32.h"
#include "setup/setupwindow_win32.h"
#include "shell/resstring.h"
#include "sys/testlog.h"

namespace {

void setPosition(SetupState& s, size_t i, int p) {
  if (!s.controls[i] || s.positions[i] == p) return;
  s.positions[i] = p;
  const UINT message = s.specs[i].kind == CtlKind::kCheck ? UINT(ctl::check::kSetState)
                                                          : UINT(ctl::tick::kSetPosition);
  SendMessageW(s.controls[i], message, WPARAM(p), 0);
}

// The position or state the record gives a control, or -1 for controls without one.
int positionFromRecords(const ControlSpec& c) {
  switch (c.action) {
    case CtlAction::kField: {
      const FieldControl* fc = findFieldControl(c.field, c.variant);
      return fc ? positionOf(*fc) : -1;
    }
    case CtlAction::kCharacters: {
      const FieldControl* fc = findFieldControl("columns");
      return fc ? positionOf(*fc) : -1;
    }
    case CtlAction::kDensity: return densityPositionForLevel(densityLevelOf(Config));
    case CtlAction::kLowQuality: return showsLowQuality(Config) ? 1 : 0;
    case CtlAction::kBootEffect: return showsBootEffect(Config) ? 1 : 0;
    default: return -1;
  }
}

void refreshGreying(SetupState& s) {
  for (size_t i = 0; i < s.count; ++i) {
    const bool grey = !controlEnabled(s.specs[i], Config, LocalConfig);
    if (grey == s.greyed[i] || !s.controls[i]) continue;
    s.greyed[i] = grey;
    // Static texts stay enabled and are drawn at half intensity by WM_CTLCOLORSTATIC, so
    // the system's grey never replaces our colours.
    if (s.specs[i].kind != CtlKind::kText) EnableWindow(s.controls[i], !grey);
    InvalidateRect(s.controls[i], nullptr, TRUE);
  }
}

// The record's line may lack its NUL (a damaged record): the field shows at most 127
// characters.
void showTextLine(HWND w, int line) {
  const char* lines[3] = {Config.text_line1, Config.text_line2, Config.text_line3};
  char current[128] = {};
  GetWindowTextA(w, current, sizeof current);
  char text[128];
  std::memcpy(text, lines[line % 3], 127);
  text[127] = 0;
  if (std::strcmp(current, text) != 0) SetWindowTextA(w, text);
}

bool onScreen(const ControlSpec& c, int page, int sub) {
  return c.page == page && (c.sub < 0 || (page == kSpecialPage && c.sub == sub));
}

// Whether a control of the shown page stays hidden: the latest-version line until the
// check says so, the "Check now" button while the line or the progress strip stands in
// its place.
bool keptHidden(const SetupState& s, const ControlSpec& c) {
  if (c.action == CtlAction::kVersionLatest) return s.version.outcome != VersionOutcome::Latest;
  if (c.action == CtlAction::kCheckNow)
    return s.version.outcome == VersionOutcome::Latest || s.checking;
  return false;
}

double desktopAspect() {
  const uint32_t sw = LocalConfig.screen_width, sh = LocalConfig.screen_height;
  return charactersAspect(sw, sh, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace

// Re-formats the labels whose values changed since they were last shown.
void refresh_labels(SetupState& s) {
  char buffer[512];
  for (size_t i = 0; i < s.count; ++i) {
    if (!s.specs[i].formatted || !s.controls[i]) continue;
    LabelArgs a;
    if (!labelArguments(s.specs[i].text, Config, LocalConfig, loadResString, &a)) continue;
    if (sameLabelArguments(a, s.shown[i])) continue;
    s.shown[i] = a;
    formatLabelArguments(a, loadResString, buffer, sizeof buffer);
    SetWindowTextA(s.controls[i], buffer);
    testlog::line("setup label %u %s", s.specs[i].text, buffer);
    traceIfCut(s, i);
  }
  refreshGreying(s);
}

// Sets every control from the records; `skip` (the control being moved) keeps its place.
void refresh_controls(SetupState& s, HWND skip) {
  for (size_t i = 0; i < s.count; ++i) {
    if (s.controls[i] == skip) continue;
    const ControlSpec& c = s.specs[i];
    if (c.action == CtlAction::kTextLine) {
      showTextLine(s.controls[i], c.arg);
      continue;
    }
    const int p = positionFromRecords(c);
    if (p >= 0) setPosition(s, i, p);
  }
  s.densityLevel = densityLevelOf(Config);
}

// After any change: other controls showing the same fields follow, then the labels.
void afterChange(SetupState& s, HWND changed) {
  refresh_controls(s, changed);
  refresh_labels(s);
  invalidateSwatches(s);
  traceShown(s);
}

void showPage(SetupState& s, int page, int sub) {
  for (size_t i = 0; i < s.count; ++i) {
    if (!s.controls[i]) continue;
    const bool was = onScreen(s.specs[i], s.page, s.sub);
    const bool now = onScreen(s.specs[i], page, sub);
    if (now && keptHidden(s, s.specs[i])) continue;
    if (was != now || now) ShowWindow(s.controls[i], now ? SW_SHOWNA : SW_HIDE);
  }
  if (s.progress) ShowWindow(s.progress, s.checking && page == 0 ? SW_SHOWNA : SW_HIDE);
  s.page = page;
  s.sub = sub;
  testlog::line("setup page=%d sub=%d", page, sub);
}

void switchPage(SetupState& s, int page) {
  if (page < 0 || page >= kPageCount) return;
  showPage(s, page, s.sub);
  playSetupSound(IDR_SOUND_CONFIRM);
}

void switchSubPage(SetupState& s, int sub) {
  if (sub < 0 || sub >= kSubPageCount) return;
  showPage(s, s.page, sub);
  playSetupSound(IDR_SOUND_CLICK);
}

void writeTextLine(const ControlSpec& c, HWND w) {
  char* lines[3] = {Config.text_line1, Config.text_line2, Config.text_line3};
  char typed[128] = {};
  GetWindowTextA(w, typed, sizeof typed);
  // The record keeps 127 characters and a NUL; the window stores at most 126.
  char* line = lines[c.arg % 3];
  std::memset(line, 0, 128);
  std::memcpy(line, typed, strnlen(typed, 126));
}

void sliderMoved(SetupState& s, size_t i, HWND w) {
  const ControlSpec& c = s.specs[i];
  const int p = int(SendMessageW(w, ctl::tick::kGetPosition, 0, 0));
  // The user put it there: a later change to the same place must not be taken as no change.
  s.positions[i] = p;
  switch (c.action) {
    case CtlAction::kField:
      if (const FieldControl* fc = findFieldControl(c.field, c.variant)) setFromPosition(*fc, p);
      break;
    case CtlAction::kCharacters: {
      const GridSize g = charactersForPosition(p, desktopAspect());
      Config.columns = g.columns;
      Config.rows = g.rows;
      break;
    }
    case CtlAction::kDensity: {
      const int level = densityLevelForPosition(p);
      if (level == s.densityLevel) return;  // within one level nothing changes
      applyDensityLevel(Config, level);
      s.densityLevel = level;
      break;
    }
    default: return;
  }
  afterChange(s, w);
}

void boxClicked(SetupState& s, size_t i, HWND w) {
  const ControlSpec& c = s.specs[i];
  // The box has toggled by the time its notification arrives.
  const int state = SendMessageW(w, ctl::check::kGetState, 0, 0) ? 1 : 0;
  s.positions[i] = state;
  switch (c.action) {
    case CtlAction::kField:
      if (const FieldControl* fc = findFieldControl(c.field, c.variant)) setFromPosition(*fc, state);
      break;
    case CtlAction::kLowQuality: applyLowQuality(Config, state != 0); break;
    case CtlAction::kBootEffect: applyBootEffect(Config, state != 0); break;
    default: break;
  }
  // The sound follows the box that turns it on or off.
  playSetupSound(IDR_SOUND_CLICK);
  afterChange(s, w);
}

void openAddress(const SetupState& s, const char* address) {
  ShellExecuteA(s.window, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}
