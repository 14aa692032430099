// The setup window: its creation and closing, the window procedure and the commands of its
// children. The other parts are listed in setup/setupstate_win32.h.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "setup/setupwindow_win32.h"

#include "resources/resource.h"
#include "settings/config.h"
#include "setup/controls_win32.h"
#include "setup/setupdpi_win32.h"
#include "setup/setupstate_win32.h"
#include "sys/testlog.h"

namespace {

// The entry hands the mode table over before the window exists; the window's state takes
// it at creation. Nothing else of the setup lives at file scope.
const ModeTable* PendingModes = nullptr;
const ModeTable kNoModes;

bool create(SetupState& s, HWND w) {
  s.window = w;
  s.modeTable = PendingModes;
  s.specs = setupControls(&s.count);
  s.controls.assign(s.count, nullptr);
  s.shown.assign(s.count, LabelArgs{});
  s.positions.assign(s.count, 0);
  s.greyed.assign(s.count, false);
  s.comboBrush = CreateSolidBrush(kComboBack);
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
  registerControlClasses(instance);
  createColourMenus(s);
  createTooltip(s, instance);
  s.header.loadResource(IDB_SETUP_HEADER);
  s.footer.loadResource(IDB_SETUP_FOOTER);
  // Drawn at the dpi of the monitor it opens on; whoever created it at another size (not
  // knowing that dpi) gets the size that goes with it.
  s.dpi = setupDpiForWindow(w);
  setSetupControlsDpi(w, s.dpi);
  RECT frame;
  GetWindowRect(w, &frame);
  if (frame.right - frame.left != px(s, kSetupWidth) || frame.bottom - frame.top != px(s, kSetupHeight))
    SetWindowPos(w, nullptr, 0, 0, px(s, kSetupWidth), px(s, kSetupHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  createFonts(s);
  createFrameControls(s);
  createPageControls(s);
  if (s.ownGuiFont) applyFonts(s);
  setTipFont(s);
  traceCreated(s);
  return true;
}

// The first page, filled from the records, with the focus on its page button.
void start(SetupState& s) {
  createProgress(s);
  traceControls(s);
  refresh_controls(s);
  refresh_labels(s);
  fillModeLists(s);
  fillPresetList(s);
  s.page = -1;
  showPage(s, 0, 0);
  if (s.pageButtons[0]) SetFocus(s.pageButtons[0]);
  s.lastFocus = s.pageButtons[0];
  traceShown(s);
  if (LocalConfig.check_version) beginCheck(s);
  traceReady();
}

void destroy(SetupState& s) {
  // Closing saves, however the window goes: the close button, Alt+F4, Escape, or the owner
  // being destroyed (which takes this window with it without a WM_CLOSE).
  save_config();
  testlog::line("setup saved");
  if (s.baseMenu) DestroyMenu(s.baseMenu);
  if (s.accentMenu) DestroyMenu(s.accentMenu);
  for (HBITMAP b : s.closeBitmaps)
    if (b) DeleteObject(b);
  deleteFonts(s.guiFont, s.ownGuiFont, s.aboutFont);
  if (s.tipFont) DeleteObject(s.tipFont);
  if (s.comboBrush) DeleteObject(s.comboBrush);
  setSetupControlsDpi(s.window, 0);
}

// A notification from one of the page table's controls.
void tableCommand(SetupState& s, size_t i, unsigned code, HWND from) {
  const ControlSpec& c = s.specs[i];
  switch (c.kind) {
    case CtlKind::kCheck:
      if (code == ctl::check::kClicked) boxClicked(s, i, from);
      break;
    case CtlKind::kSlider:
    case CtlKind::kVSlider:
      if (code == ctl::tick::kChanged) sliderMoved(s, i, from);
      break;
    case CtlKind::kEdit:
      if (code == ctl::edit::kChanged && c.action == CtlAction::kTextLine) {
        writeTextLine(c, from);
        refresh_labels(s);
      }
      break;
    case CtlKind::kSubButton:
      if (code == ctl::button::kClicked) switchSubPage(s, c.arg);
      break;
    case CtlKind::kButton:
      if (code != ctl::button::kClicked) break;
      if (c.action == CtlAction::kCheckNow)
        checkNow(s);
      else
        presetButton(s, c.action);
      break;
    case CtlKind::kSwatch:
      if (code == BN_CLICKED) openColourMenu(s, from, c.action == CtlAction::kBaseSwatch);
      break;
    case CtlKind::kCombo:
      if (code == CBN_SELCHANGE) modeChosen(s, c.action, from);
      break;
    case CtlKind::kList:
      if (code == ctl::list::kActivated) activateSelected(s);
      break;
    case CtlKind::kLink:
      if (code == STN_CLICKED) mailAuthor(s, c.arg);
      break;
    default: break;
  }
}

void command(SetupState& s, WPARAM wp, LPARAM lp) {
  const int id = LOWORD(wp);
  const unsigned code = HIWORD(wp);
  HWND from = reinterpret_cast<HWND>(lp);
  if (!from) {  // a menu
    if (id >= int(kBaseMenuFirst) && id <= int(kAccentMenuFirst + kCustomItem)) colourChosen(s, UINT_PTR(id));
    return;
  }
  if (id == kCloseButtonId) {
    if (code == ctl::bitmapbutton::kClicked) {
      s.closeReason = "close-button";
      PostMessageW(s.window, WM_CLOSE, 0, 0);
    }
    return;
  }
  if (id >= kPageButtonId && id < kPageButtonId + kPageCount) {
    if (code == ctl::button::kClicked) switchPage(s, id - kPageButtonId);
    return;
  }
  const int i = indexOf(s, id);
  if (i >= 0) tableCommand(s, size_t(i), code, from);
}

LRESULT staticColours(const SetupState& s, HDC dc, HWND w) {
  const int i = indexOf(s, GetDlgCtrlID(w));
  COLORREF c = kGreen;
  if (i >= 0 && s.specs[i].action == CtlAction::kVersionLatest) c = kFocusGreen;
  if (i >= 0 && s.greyed[size_t(i)]) c = halfColour(c);
  SetTextColor(dc, c);
  SetBkColor(dc, 0);
  return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
}

LRESULT comboColours(const SetupState& s, HDC dc) {
  SetTextColor(dc, kGreen);
  SetBkColor(dc, kComboBack);
  return reinterpret_cast<LRESULT>(s.comboBrush);
}

// A release over the web address at the bottom right opens it.
void releaseMouse(const SetupState& s, HWND w, LPARAM lp) {
  const int x = short(LOWORD(lp)), y = short(HIWORD(lp));
  RECT rc;
  GetClientRect(w, &rc);
  if (x > px(s, 250) && y > rc.bottom - px(s, 29)) {
    char address[128];
    std::snprintf(address, sizeof address, "http://%s", kProductAddress);
    openAddress(s, address);
  }
}

// Dragged onto a monitor of other scaling: the system suggests a place; the window takes
// the size of the new dpi there, inside that monitor's work area.
void dpiChanged(SetupState& s, HWND w, WPARAM wp, const RECT& r) {
  HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(monitor, &mi);
  const setupdpi::Place work = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right - mi.rcWork.left,
                                mi.rcWork.bottom - mi.rcWork.top};
  rescale(s, setupdpi::fittingDpi(HIWORD(wp), kSetupWidth, kSetupHeight, work.w, work.h));
  const setupdpi::Place p = setupdpi::keepInWork({r.left, r.top, px(s, kSetupWidth), px(s, kSetupHeight)}, work);
  SetWindowPos(w, nullptr, p.x, p.y, p.w, p.h, SWP_NOZORDER | SWP_NOACTIVATE);
  testlog::line("setup dpi changed dpi=%d", s.dpi);
}

// Like a dialog: coming back to the window gives the focus back to the control that had
// it, so Tab goes on from there. True when the focus was given back.
bool activated(SetupState& s, HWND w, WPARAM wp) {
  if (LOWORD(wp) == WA_INACTIVE) {
    HWND f = GetFocus();
    if (f && IsChild(w, f)) s.lastFocus = f;
  } else if (s.lastFocus && IsWindow(s.lastFocus) && IsWindowVisible(s.lastFocus)) {
    SetFocus(s.lastFocus);
    return true;
  }
  return false;
}

LRESULT hitTest(const SetupState& s, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const LRESULT hit = DefWindowProcW(w, m, wp, lp);
  POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
  ScreenToClient(w, &p);
  return hit == HTCLIENT && p.y < px(s, kBannerHeight) ? HTCAPTION : hit;
}

// The window's life: its making, its closing and its end.
bool lifeMessage(HWND w, UINT m) {
  SetupState* s = setupStateOf(w);
  switch (m) {
    case WM_CLOSE:
      // For automated runs: why the window closed.
      testlog::line("setup close by=%s", s && s->closeReason ? s->closeReason : "message");
      DestroyWindow(w);
      return true;
    case WM_DESTROY:
      if (s) {
        destroy(*s);
        delete s;
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      }
      PostQuitMessage(0);
      return true;
  }
  return false;
}

// What the window answers while its state lives.
bool stateMessage(SetupState& s, HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (m) {
    case WM_PAINT: paintSetup(s, w); return true;
    case WM_NCHITTEST: *result = hitTest(s, w, m, wp, lp); return true;
    case WM_COMMAND: command(s, wp, lp); return true;
    case WM_DPICHANGED:
      if (lp) dpiChanged(s, w, wp, *reinterpret_cast<const RECT*>(lp));
      return true;
    case WM_KEYDOWN:
      // Controls pass Tab on to us.
      if (wp != VK_TAB) return false;
      moveControlFocus(w, GetKeyState(VK_SHIFT) < 0);
      return true;
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      const int i = indexOf(s, int(d->CtlID));
      if (i < 0 || s.specs[i].kind != CtlKind::kSwatch) return false;
      drawSwatch(d, s.specs[i].action == CtlAction::kBaseSwatch);
      *result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC:
      *result = staticColours(s, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
      return true;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT: *result = comboColours(s, reinterpret_cast<HDC>(wp)); return true;
    case kVersionCheckDone: versionOutcome(s, wp); return true;
    case WM_ACTIVATE: return activated(s, w, wp);
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CLOSE) s.closeReason = "system";  // Alt+F4
      return false;
  }
  return false;
}

}  // namespace

SetupState* setupStateOf(HWND window) {
  return window ? reinterpret_cast<SetupState*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

int indexOf(const SetupState& s, int id) {
  const int i = id - kFirstControlId;
  return i >= 0 && size_t(i) < s.count ? i : -1;
}

HWND controlWith(const SetupState& s, CtlAction a, int arg) {
  for (size_t i = 0; i < s.count; ++i)
    if (s.specs[i].action == a && s.specs[i].arg == arg) return s.controls[i];
  return nullptr;
}

const ModeTable& modeTable(const SetupState& s) { return s.modeTable ? *s.modeTable : kNoModes; }

void setSetupModeTable(const ModeTable* table) { PendingModes = table; }

void playSetupSound(int resourceId) {
  if (!LocalConfig.sound_enabled || int(LocalConfig.volume) == 0) return;
  PlaySoundW(MAKEINTRESOURCEW(resourceId), GetModuleHandleW(nullptr),
             SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
}

bool setupPreTranslate(HWND setup, MSG* msg) {
  SetupState* s = setupStateOf(setup);
  if (!s || msg->message != WM_KEYDOWN) return false;
  if (msg->hwnd != setup && !IsChild(setup, msg->hwnd)) return false;
  if (msg->wParam == VK_ESCAPE) {
    // A dropped-down list closes first.
    char cls[32] = {};
    GetClassNameA(msg->hwnd, cls, sizeof cls);
    if (_stricmp(cls, "ComboBox") == 0 && SendMessageA(msg->hwnd, CB_GETDROPPEDSTATE, 0, 0))
      return false;
    s->closeReason = "escape";
    PostMessageW(setup, WM_CLOSE, 0, 0);
    return true;
  }
  if (msg->wParam == VK_TAB) {
    moveControlFocus(setup, GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  return false;
}

LRESULT CALLBACK setupWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) {
    SetupState* s = new SetupState();
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    if (!create(*s, w)) return -1;
    start(*s);
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_LBUTTONUP) {
    if (SetupState* s = setupStateOf(w)) releaseMouse(*s, w, lp);
    return 0;
  }
  if (lifeMessage(w, m)) return 0;
  LRESULT result = 0;
  SetupState* s = setupStateOf(w);
  if (s && stateMessage(*s, w, m, wp, lp, &result)) return result;
  // Without the state (before its creation, after its end) these answer as ever.
  if (!s && (m == WM_COMMAND || m == WM_DPICHANGED || m == kVersionCheckDone)) return 0;
  return DefWindowProcW(w, m, wp, lp);
}
