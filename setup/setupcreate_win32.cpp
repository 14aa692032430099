// The setup window's children: tooltips, the close and page buttons, the divider, the page
// table's controls and the progress strip; their fonts; and all of it again at another dpi.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "resources/resource.h"
#include "settings/config.h"
#include "settings/presets.h"
#include "setup/controls_win32.h"
#include "setup/setupdpi_win32.h"
#include "setup/setupstate_win32.h"
#include "setup/setupwindow_win32.h"
#include "setup/textformat.h"
#include "shell/resstring.h"

namespace {

// Adds a control's tip, or with `move` gives an added one its control's new size.
void addTip(const SetupState& s, HWND control, unsigned tip, const RECT* area = nullptr,
            bool move = false) {
  if (!s.tooltip || !control || !tip || !*loadResString(tip)) return;
  TOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = control;
  ti.uId = tip;
  ti.lpszText = const_cast<char*>(loadResString(tip));
  if (area)
    ti.rect = *area;
  else
    GetClientRect(control, &ti.rect);
  SendMessageA(s.tooltip, move ? TTM_NEWTOOLRECTA : TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

HWND child(const SetupState& s, const wchar_t* cls, const char* caption, DWORD style,
           const setupdpi::Place& r, int id) {
  wchar_t wide[512];
  if (!MultiByteToWideChar(CP_ACP, 0, caption ? caption : "", -1, wide, 512)) wide[0] = 0;
  wide[511] = 0;
  return CreateWindowExW(0, cls, wide, WS_CHILD | style, r.x, r.y, r.w, r.h, s.window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(s.window, GWLP_HINSTANCE)),
                         nullptr);
}

void setColours(const SetupState& s, HWND w, CtlKind kind) {
  if (!w) return;
  switch (kind) {
    case CtlKind::kList:
      SendMessageW(w, ctl::list::kSetColour, 0, kGreen);
      SendMessageW(w, ctl::list::kSetFocusColour, 0, kFocusGreen);
      SendMessageW(w, ctl::list::kSetFont, 0, reinterpret_cast<LPARAM>(s.guiFont));
      break;
    case CtlKind::kEdit:
      SendMessageW(w, ctl::edit::kSetTextColour, kGreen, 0);
      SendMessageW(w, ctl::edit::kSetFocusTextColour, kFocusGreen, 0);
      SendMessageW(w, ctl::edit::kSetFont, 0, reinterpret_cast<LPARAM>(s.guiFont));
      break;
    default:
      // Boxes and sliders keep this colour with the focus too: the bright green marks
      // only where typing goes (the edit fields and the preset list).
      SendMessageW(w, ctl::kSetColour, kGreen, 0);
      break;
  }
}

// The caption a control starts with: its string, the version filled in, or an author entry.
void captionOf(const ControlSpec& c, char* out, size_t size) {
  if (c.action == CtlAction::kVersion) {
    const FormatArg v = argReal(double(kProgramVersion));
    formatText(out, size, loadResString(c.text), &v, 1);
  } else if (c.action == CtlAction::kMail) {
    std::snprintf(out, size, "%s: %s", loadResString(c.text), kAuthorAddresses[c.arg & 1]);
  } else {
    std::snprintf(out, size, "%s", c.formatted ? "" : loadResString(c.text));
  }
}

// The window class and styles of each kind of control.
struct KindClass {
  const wchar_t* cls;
  DWORD style;
};

KindClass classOf(const ControlSpec& c) {
  switch (c.kind) {
    case CtlKind::kTitle: return {ctl::kTitleClass, 0};
    case CtlKind::kText:
    case CtlKind::kLink:
      // One-line labels end in "..." rather than wrap out of sight when a translation is long.
      // A label with a tip takes the mouse (SS_NOTIFY), or its tip would never show.
      return {L"STATIC", DWORD((c.h > 20 ? SS_LEFT : SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS) | SS_NOPREFIX |
                               (c.kind == CtlKind::kLink || c.tip ? SS_NOTIFY : 0))};
    case CtlKind::kCheck: return {ctl::kCheckClass, WS_TABSTOP};
    case CtlKind::kSlider:
      return {ctl::kTickClass,
              WS_TABSTOP | ctl::tick::kStyleFrame | ctl::tick::kStyleMarker | ctl::tick::kStyleWideMarker};
    case CtlKind::kVSlider:
      return {ctl::kTickClass, WS_TABSTOP | ctl::tick::kStyleFrame | ctl::tick::kStyleVertical};
    case CtlKind::kEdit: return {ctl::kEditClass, WS_TABSTOP | ctl::edit::kStyleFrame};
    case CtlKind::kButton:
    case CtlKind::kSubButton: return {ctl::kButtonClass, WS_TABSTOP};
    case CtlKind::kSwatch: return {L"BUTTON", WS_TABSTOP | BS_OWNERDRAW};
    case CtlKind::kCombo: return {L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST};
    case CtlKind::kList: return {ctl::kListClass, WS_TABSTOP};
    case CtlKind::kDivider: return {ctl::kDividerClass, 0};
  }
  return {nullptr, 0};
}

HWND createControl(const SetupState& s, size_t i) {
  const ControlSpec& c = s.specs[i];
  const KindClass k = classOf(c);
  if (!k.cls) return nullptr;
  char caption[512] = {};
  // Only titles, texts, links and buttons show a caption.
  const bool captioned = c.kind == CtlKind::kTitle || c.kind == CtlKind::kText ||
                         c.kind == CtlKind::kLink || c.kind == CtlKind::kButton ||
                         c.kind == CtlKind::kSubButton;
  if (captioned) captionOf(c, caption, sizeof caption);
  return child(s, k.cls, caption, k.style, placed(s, c), kFirstControlId + int(i));
}

// The window's own children at the window's dpi.
setupdpi::Place closePlace(const SetupState& s) { return placed(s, 476, 0, 24, 24); }
setupdpi::Place pageButtonPlace(const SetupState& s, int k) {
  return placed(s, 0, kPageButtonTop + k * kPageButtonHeight, kPageButtonWidth, kPageButtonHeight);
}
setupdpi::Place dividerPlace(const SetupState& s) { return placed(s, 140, 43, 14, 450); }
// The web address at the bottom right has its tip over the lower right half of the last
// 30 pixels.
RECT linkArea(const SetupState& s) {
  const setupdpi::Place a = placed(s, 250, kSetupHeight - 30, kSetupWidth - 250, 30);
  return RECT{a.x, a.y, a.x + a.w, a.y + a.h};
}

setupdpi::Place progressPlace(const SetupState& s, const ControlSpec& c) {
  return placed(s, c.x + 12, c.y + 12, c.w - 24, 21);
}

// The About page's titles and version line are written large.
bool writtenLarge(const ControlSpec& c) {
  return c.action == CtlAction::kVersion || (c.kind == CtlKind::kTitle && c.page == 8);
}

void moveChild(HWND w, const setupdpi::Place& p) {
  if (w) SetWindowPos(w, nullptr, p.x, p.y, p.w, p.h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Every child to its place and every tip to its control at the window's dpi.
void placeChildren(SetupState& s) {
  moveChild(s.closeButton, closePlace(s));
  for (int k = 0; k < kPageCount; ++k) moveChild(s.pageButtons[k], pageButtonPlace(s, k));
  moveChild(s.divider, dividerPlace(s));
  for (size_t i = 0; i < s.count; ++i) moveChild(s.controls[i], placed(s, s.specs[i]));
  if (const ControlSpec* c = checkNowSpec(s)) moveChild(s.progress, progressPlace(s, *c));
  addTip(s, s.closeButton, IDS_CLOSE_TIP, nullptr, true);
  for (int k = 0; k < kPageCount; ++k) addTip(s, s.pageButtons[k], kPageTip + unsigned(k), nullptr, true);
  for (size_t i = 0; i < s.count; ++i) addTip(s, s.controls[i], s.specs[i].tip, nullptr, true);
  const RECT link = linkArea(s);
  addTip(s, s.window, IDS_WEB_ADDRESS_TIP, &link, true);
  if (s.tooltip) SendMessageA(s.tooltip, TTM_SETMAXTIPWIDTH, 0, px(s, 320));
}

}  // namespace

void createTooltip(SetupState& s, HINSTANCE instance) {
  s.tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                              WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, s.window, nullptr,
                              instance, nullptr);
  if (!s.tooltip) return;
  SendMessageA(s.tooltip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1500);
  SendMessageA(s.tooltip, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
  SendMessageA(s.tooltip, TTM_SETTIPTEXTCOLOR, kGreen, 0);
  SendMessageA(s.tooltip, TTM_SETTIPBKCOLOR, 0, 0);
  SendMessageA(s.tooltip, TTM_SETTITLEA, TTI_INFO, reinterpret_cast<LPARAM>(kSetupCaption));
  SendMessageA(s.tooltip, TTM_SETMAXTIPWIDTH, 0, px(s, 320));
}

void createFrameControls(SetupState& s) {
  // Like the close box of a caption, it is the mouse's: Tab never stops on it, so keys meant
  // for a control (Space, Enter) cannot close the window. Esc and Alt+F4 close it.
  s.closeButton = child(s, ctl::kBitmapButtonClass, "", WS_VISIBLE, closePlace(s), kCloseButtonId);
  const HINSTANCE self = GetModuleHandleA(nullptr);
  for (int k = 0; k < 3; ++k) {
    s.closeBitmaps[k] = static_cast<HBITMAP>(
        LoadImageA(self, MAKEINTRESOURCEA(IDB_CLOSE_BUTTON + k), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (s.closeButton)
      SendMessageW(s.closeButton, ctl::bitmapbutton::kSetNormalBitmap + UINT(k),
                   reinterpret_cast<WPARAM>(s.closeBitmaps[k]), 0);
  }
  addTip(s, s.closeButton, IDS_CLOSE_TIP);
  for (int k = 0; k < kPageCount; ++k) {
    HWND b = child(s, ctl::kButtonClass, loadResString(kPageCaption + unsigned(k)),
                   WS_VISIBLE | WS_TABSTOP, pageButtonPlace(s, k), kPageButtonId + k);
    s.pageButtons[k] = b;
    setColours(s, b, CtlKind::kButton);
    addTip(s, b, kPageTip + unsigned(k));
  }
  s.divider = child(s, ctl::kDividerClass, "", WS_VISIBLE, dividerPlace(s), 0);
  setColours(s, s.divider, CtlKind::kDivider);
  const RECT link = linkArea(s);
  addTip(s, s.window, IDS_WEB_ADDRESS_TIP, &link);
}

void createPageControls(SetupState& s) {
  for (size_t i = 0; i < s.count; ++i) {
    HWND w = createControl(s, i);
    s.controls[i] = w;
    s.positions[i] = -1;
    if (!w) continue;
    setColours(s, w, s.specs[i].kind);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(s.guiFont), FALSE);
    if (writtenLarge(s.specs[i])) {
      SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(s.aboutFont), FALSE);
      SendMessageW(w, ctl::title::kSetFont, 0, reinterpret_cast<LPARAM>(s.aboutFont));
    }
    addTip(s, w, s.specs[i].tip);
    traceIfCut(s, i);
  }
}

// The progress strip stands inside the "Check now" button's place.
const ControlSpec* checkNowSpec(const SetupState& s) {
  for (size_t i = 0; i < s.count; ++i)
    if (s.specs[i].action == CtlAction::kCheckNow) return &s.specs[i];
  return nullptr;
}

void createProgress(SetupState& s) {
  const ControlSpec* c = checkNowSpec(s);
  if (!c) return;
  s.progress = child(s, ctl::kProgressClass, "", 0, progressPlace(s, *c), 0);
  if (s.progress) SendMessageW(s.progress, ctl::progress::kSetColour, kGreen, 0);
}

// The system's dialog font is made for the system's dpi; a window drawn at another dpi (a
// monitor of other scaling, or a screen too small for the full scale) gets it resized.
void createFonts(SetupState& s) {
  const HFONT stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  s.guiFont = stock;
  s.ownGuiFont = false;
  const int system = systemDpi();
  LOGFONTA lf;
  if (s.dpi != system && GetObjectA(stock, sizeof lf, &lf) == sizeof lf) {
    lf.lfHeight = MulDiv(lf.lfHeight, s.dpi, system);
    lf.lfWidth = MulDiv(lf.lfWidth, s.dpi, system);
    if (HFONT f = CreateFontIndirectA(&lf)) {
      s.guiFont = f;
      s.ownGuiFont = true;
    }
  }
  s.aboutFont = CreateFontA(-px(s, 26), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH, "Verdana");
}

// Tips are written in the system's status font, made for the system's dpi: away from it
// they get their own copy at the window's dpi (and keep one once they had it).
void setTipFont(SetupState& s) {
  const int system = systemDpi();
  if (!s.tooltip || (s.dpi == system && !s.tipFont)) return;
  NONCLIENTMETRICSA m = {};
  m.cbSize = sizeof m;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return;
  m.lfStatusFont.lfHeight = MulDiv(m.lfStatusFont.lfHeight, s.dpi, system);
  m.lfStatusFont.lfWidth = MulDiv(m.lfStatusFont.lfWidth, s.dpi, system);
  HFONT f = CreateFontIndirectA(&m.lfStatusFont);
  if (!f) return;
  SendMessageW(s.tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  if (s.tipFont) DeleteObject(s.tipFont);
  s.tipFont = f;
}

void deleteFonts(HFONT gui, bool ownGui, HFONT about) {
  if (ownGui && gui) DeleteObject(gui);
  if (about) DeleteObject(about);
}

// Gives every child the current fonts.
void applyFonts(SetupState& s) {
  for (int k = 0; k < kPageCount; ++k)
    if (s.pageButtons[k]) SendMessageW(s.pageButtons[k], WM_SETFONT, reinterpret_cast<WPARAM>(s.guiFont), TRUE);
  for (size_t i = 0; i < s.count; ++i) {
    HWND w = s.controls[i];
    if (!w) continue;
    const HFONT f = writtenLarge(s.specs[i]) ? s.aboutFont : s.guiFont;
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    if (s.specs[i].kind == CtlKind::kList)
      SendMessageW(w, ctl::list::kSetFont, 0, reinterpret_cast<LPARAM>(s.guiFont));
    if (s.specs[i].kind == CtlKind::kEdit)
      SendMessageW(w, ctl::edit::kSetFont, 0, reinterpret_cast<LPARAM>(s.guiFont));
  }
  setTipFont(s);
}

// The window moved to a monitor of other scaling: every place, font and tip follows.
void rescale(SetupState& s, int dpi) {
  if (dpi == s.dpi) return;
  s.dpi = dpi;
  setSetupControlsDpi(s.window, dpi);
  const HFONT oldGui = s.guiFont, oldAbout = s.aboutFont;
  const bool oldOwn = s.ownGuiFont;
  createFonts(s);
  applyFonts(s);
  deleteFonts(oldGui, oldOwn, oldAbout);
  placeChildren(s);
  traceControls(s);
  InvalidateRect(s.window, nullptr, FALSE);
}
