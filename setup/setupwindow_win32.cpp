// The setup window. Index:
//   [texts]     the string table, cached
//   [state]     the one window's state
//   [creation]  tooltips, page buttons, the page table's controls, menus, images
//   [refresh]   controls and labels from the records, greying
//   [pages]     page and sub-page switching, Tab order
//   [changes]   what each control writes
//   [colours]   the colour menus, the chooser and the swatches
//   [presets]   the Presets page
//   [modes]     the screen-mode lists
//   [paint]     background, banners, address; dragging
//   [proc]      the window procedure
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "setup/setupwindow_win32.h"

#include "display/displaymodes.h"
#include "online/versioncheck.h"
#include "render/abitmap.h"
#include "settings/config.h"
#include "settings/field_controls.h"
#include "settings/presets.h"
#include "settings/value_store.h"
#include "setup/controls_win32.h"
#include "setup/dpiscale.h"
#include "setup/easypage.h"
#include "setup/labels.h"
#include "setup/modecascade.h"
#include "setup/pagelayout.h"
#include "setup/presetdialogs.h"
#include "setup/setupdpi_win32.h"
#include "setup/swatch.h"
#include "resources/resource.h"
#include "sys/testlog.h"

namespace {

constexpr COLORREF kGreen = 0x7FDF7F;
constexpr COLORREF kFocusGreen = 0x3FFF3F;
constexpr COLORREF kComboBack = 0x1F3F1F;
// Disabled controls draw at half intensity.
constexpr COLORREF half(COLORREF c) { return (c >> 1) & 0x7F7F7F; }

const char kCaption[] = "The Korvex Pellory Screensaver";
constexpr int kClickSound = IDR_SOUND_CLICK, kConfirmSound = IDR_SOUND_CONFIRM;
constexpr int kBannerHeight = 40;
constexpr UINT_PTR kBaseMenuFirst = 2000, kAccentMenuFirst = 2100, kCustomItem = 99;

// [texts] -------------------------------------------------------------------------------

// The program's strings in the user's language, loaded once each.
const char* text(unsigned id) {
  constexpr unsigned kFirst = 6000, kLast = 9999;
  static char* cache[kLast - kFirst + 1];
  if (id < kFirst || id > kLast) return "";
  char*& slot = cache[id - kFirst];
  if (!slot) {
    char buffer[1024];
    const int n = LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    slot = static_cast<char*>(malloc(size_t(n > 0 ? n : 0) + 1));
    if (!slot) return "";
    std::memcpy(slot, buffer, size_t(n > 0 ? n : 0));
    slot[n > 0 ? n : 0] = 0;
  }
  return slot;
}

// [state] -------------------------------------------------------------------------------

struct SetupState {
  HWND window = nullptr;
  HWND close_button = nullptr;
  HWND page_buttons[kPageCount] = {};
  HWND tooltip = nullptr;
  HWND divider = nullptr;
  const ControlSpec* specs = nullptr;
  size_t count = 0;
  HWND* controls = nullptr;
  LabelArgs* shown = nullptr;  // what each formatted label last showed
  int* positions = nullptr;    // what each slider or box was last set to (-1: never)
  bool* greyed = nullptr;
  int page = 0, sub = 0;
  int density_level = -1;
  HMENU base_menu = nullptr, accent_menu = nullptr;
  aBitmap header, footer;
  HBITMAP close_bitmaps[3] = {};
  HFONT gui_font = nullptr, about_font = nullptr;
  bool own_gui_font = false;  // made for this window's dpi, not the stock one
  HFONT tip_font = nullptr;
  int dpi = setupdpi::kBaseDpi;  // what the table's 96-DPI places are scaled to
  ModeLists modes = {};
  VersionReport version = {};
  bool newer_known = false;
  HWND progress = nullptr;  // stands in the "Check now" button's place while a check runs
  bool checking = false;
  HWND last_focus = nullptr;  // the child that had the focus when the window was left
  // The whole name behind each row of the preset list: a row shows at most 1023
  // characters, and a preset stored by an older version may have a longer name.
  std::vector<std::string> preset_names;
  const char* close_reason = nullptr;  // for the trace: what asked the window to close
};

static_assert(kPresetNameMax <= size_t(ctl::list::ItemBytes) - 1,
              "a list row holds the whole name of every preset saved or imported here");

SetupState* S = nullptr;
const ModeTable* Modes = nullptr;
const ModeTable kNoModes;

const ModeTable& modes() { return Modes ? *Modes : kNoModes; }

// A length of the 96-DPI layout at the window's dpi.
int px(int v) { return setupdpi::scale(v, S ? S->dpi : setupdpi::kBaseDpi); }
setupdpi::Place placed(int x, int y, int w, int h) {
  return setupdpi::scalePlace({x, y, w, h}, S ? S->dpi : setupdpi::kBaseDpi);
}
setupdpi::Place placed(const ControlSpec& s) { return placed(s.x, s.y, s.w, s.h); }

int index_of(int id) {
  const int i = id - kFirstControlId;
  return S && i >= 0 && size_t(i) < S->count ? i : -1;
}

HWND control_with(CtlAction a, int arg = 0) {
  for (size_t i = 0; i < S->count; ++i)
    if (S->specs[i].action == a && S->specs[i].arg == arg) return S->controls[i];
  return nullptr;
}

// Names of the actions in the trace, in the order of CtlAction.
const char* const kActionNames[] = {
    "none", "field", "text-line", "characters", "density", "low-quality", "boot-effect", "check-now",
    "version-latest", "base-swatch", "accent-swatch", "resolution", "depth", "rate",
    "preset-list", "save-preset", "delete-preset", "export-preset", "import-preset", "sub-page",
    "mail", "version"};
static_assert(sizeof kActionNames / sizeof *kActionNames == size_t(CtlAction::Version) + 1,
              "one name per action");

// For automated runs: where each control is, so a test can click it.
void trace_controls() {
  if (!testlog::enabled()) return;
  for (size_t i = 0; i < S->count; ++i) {
    const ControlSpec& s = S->specs[i];
    const setupdpi::Place r = placed(s);
    const size_t a = size_t(s.action);
    testlog::line("setup control id=%d page=%d sub=%d name=%s arg=%d rect=%d,%d,%d,%d",
                  kFirstControlId + int(i), s.page, s.sub,
                  s.action == CtlAction::Field ? s.field
                                               : a < sizeof kActionNames / sizeof *kActionNames
                                                     ? kActionNames[a]
                                                     : "?",
                  s.arg, r.x, r.y, r.w, r.h);
  }
}

// For automated runs: the place or state every slider and box shows, read from the
// control itself.
void trace_shown() {
  if (!testlog::enabled()) return;
  std::string line = "setup shows";
  char item[32];
  for (size_t i = 0; i < S->count; ++i) {
    const CtlKind k = S->specs[i].kind;
    if (!S->controls[i] || (k != CtlKind::Check && k != CtlKind::Slider && k != CtlKind::VSlider))
      continue;
    const UINT get = k == CtlKind::Check ? ctl::check::GetState : ctl::tick::GetPosition;
    std::snprintf(item, sizeof item, " %d=%d", kFirstControlId + int(i),
                  int(SendMessageW(S->controls[i], get, 0, 0)));
    line += item;
  }
  testlog::line("%s", line.c_str());
}

// [creation] ----------------------------------------------------------------------------

// Adds a control's tip, or with `move` gives an added one its control's new size.
void add_tip(HWND control, unsigned tip, const RECT* area = nullptr, bool move = false) {
  if (!S->tooltip || !control || !tip || !*text(tip)) return;
  TOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = control;
  ti.uId = tip;
  ti.lpszText = const_cast<char*>(text(tip));
  if (area)
    ti.rect = *area;
  else
    GetClientRect(control, &ti.rect);
  SendMessageA(S->tooltip, move ? TTM_NEWTOOLRECTA : TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void create_tooltip(HINSTANCE instance) {
  S->tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, S->window, nullptr,
                               instance, nullptr);
  if (!S->tooltip) return;
  SendMessageA(S->tooltip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1500);
  SendMessageA(S->tooltip, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
  SendMessageA(S->tooltip, TTM_SETTIPTEXTCOLOR, kGreen, 0);
  SendMessageA(S->tooltip, TTM_SETTIPBKCOLOR, 0, 0);
  SendMessageA(S->tooltip, TTM_SETTITLEA, TTI_INFO, reinterpret_cast<LPARAM>(kCaption));
  SendMessageA(S->tooltip, TTM_SETMAXTIPWIDTH, 0, px(320));
}

HWND child(const wchar_t* cls, const char* caption, DWORD style, int x, int y, int w, int h, int id) {
  wchar_t wide[512];
  if (!MultiByteToWideChar(CP_ACP, 0, caption ? caption : "", -1, wide, 512)) wide[0] = 0;
  wide[511] = 0;
  return CreateWindowExW(0, cls, wide, WS_CHILD | style, x, y, w, h, S->window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(S->window, GWLP_HINSTANCE)),
                         nullptr);
}

void colour(HWND w, CtlKind kind) {
  if (!w) return;
  switch (kind) {
    case CtlKind::List:
      SendMessageW(w, ctl::list::SetColour, 0, kGreen);
      SendMessageW(w, ctl::list::SetFocusColour, 0, kFocusGreen);
      SendMessageW(w, ctl::list::SetFont, 0, reinterpret_cast<LPARAM>(S->gui_font));
      break;
    case CtlKind::Edit:
      SendMessageW(w, ctl::edit::SetTextColour, kGreen, 0);
      SendMessageW(w, ctl::edit::SetFocusTextColour, kFocusGreen, 0);
      SendMessageW(w, ctl::edit::SetFont, 0, reinterpret_cast<LPARAM>(S->gui_font));
      break;
    default:
      // Boxes and sliders keep this colour with the focus too: the bright green marks
      // only where typing goes (the edit fields and the preset list).
      SendMessageW(w, ctl::kSetColour, kGreen, 0);
      break;
  }
}

HWND create_control(size_t i) {
  const ControlSpec& s = S->specs[i];
  const int id = kFirstControlId + int(i);
  const char* caption = s.formatted ? "" : text(s.text);
  const setupdpi::Place r = placed(s);
  char version[64];
  if (s.action == CtlAction::Version) {
    const FormatArg v = argReal(double(kProgramVersion));
    formatText(version, sizeof version, text(s.text), &v, 1);
    caption = version;
  }
  if (s.action == CtlAction::Mail) {
    std::snprintf(version, sizeof version, "%s: %s", text(s.text), kAuthorAddresses[s.arg & 1]);
    caption = version;
  }
  switch (s.kind) {
    case CtlKind::Title:
      return child(ctl::kTitleClass, caption, 0, r.x, r.y, r.w, r.h, id);
    case CtlKind::Text:
    case CtlKind::Link:
      // One-line labels end in "..." rather than wrap out of sight when a translation is long.
      // A label with a tip takes the mouse (SS_NOTIFY), or its tip would never show.
      return child(L"STATIC", caption,
                   (s.h > 20 ? SS_LEFT : SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS) | SS_NOPREFIX |
                       (s.kind == CtlKind::Link || s.tip ? SS_NOTIFY : 0),
                   r.x, r.y, r.w, r.h, id);
    case CtlKind::Check:
      return child(ctl::kCheckClass, "", WS_TABSTOP, r.x, r.y, r.w, r.h, id);
    case CtlKind::Slider:
      return child(ctl::kTickClass, "",
                   WS_TABSTOP | ctl::tick::StyleFrame | ctl::tick::StyleMarker | ctl::tick::StyleWideMarker,
                   r.x, r.y, r.w, r.h, id);
    case CtlKind::VSlider:
      return child(ctl::kTickClass, "", WS_TABSTOP | ctl::tick::StyleFrame | ctl::tick::StyleVertical,
                   r.x, r.y, r.w, r.h, id);
    case CtlKind::Edit:
      return child(ctl::kEditClass, "", WS_TABSTOP | ctl::edit::StyleFrame, r.x, r.y, r.w, r.h, id);
    case CtlKind::Button:
    case CtlKind::SubButton:
      return child(ctl::kButtonClass, caption, WS_TABSTOP, r.x, r.y, r.w, r.h, id);
    case CtlKind::Swatch:
      return child(L"BUTTON", "", WS_TABSTOP | BS_OWNERDRAW, r.x, r.y, r.w, r.h, id);
    case CtlKind::Combo:
      return child(L"COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, r.x, r.y, r.w, r.h, id);
    case CtlKind::List:
      return child(ctl::kListClass, "", WS_TABSTOP, r.x, r.y, r.w, r.h, id);
    case CtlKind::Divider:
      return child(ctl::kDividerClass, "", 0, r.x, r.y, r.w, r.h, id);
  }
  return nullptr;
}

// The window's own children at the window's dpi.
setupdpi::Place close_place() { return placed(476, 0, 24, 24); }
setupdpi::Place page_button_place(int k) {
  return placed(0, kPageButtonTop + k * kPageButtonHeight, kPageButtonWidth, kPageButtonHeight);
}
setupdpi::Place divider_place() { return placed(140, 43, 14, 450); }
// The web address at the bottom right has its tip over the lower right half of the last
// 30 pixels.
RECT link_area() {
  const setupdpi::Place a = placed(250, kSetupHeight - 30, kSetupWidth - 250, 30);
  return RECT{a.x, a.y, a.x + a.w, a.y + a.h};
}

void create_frame_controls() {
  // Like the close box of a caption, it is the mouse's: Tab never stops on it, so keys meant
  // for a control (Space, Enter) cannot close the window. Esc and Alt+F4 close it.
  const setupdpi::Place c = close_place();
  S->close_button = child(ctl::kBitmapButtonClass, "", WS_VISIBLE, c.x, c.y, c.w, c.h, kCloseButtonId);
  const HINSTANCE self = GetModuleHandleA(nullptr);
  for (int k = 0; k < 3; ++k) {
    S->close_bitmaps[k] = static_cast<HBITMAP>(
        LoadImageA(self, MAKEINTRESOURCEA(IDB_CLOSE_BUTTON + k), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (S->close_button)
      SendMessageW(S->close_button, ctl::bitmapbutton::SetNormalBitmap + UINT(k),
                   reinterpret_cast<WPARAM>(S->close_bitmaps[k]), 0);
  }
  add_tip(S->close_button, IDS_CLOSE_TIP);
  for (int k = 0; k < kPageCount; ++k) {
    const setupdpi::Place p = page_button_place(k);
    HWND b = child(ctl::kButtonClass, text(kPageCaption + unsigned(k)), WS_VISIBLE | WS_TABSTOP, p.x,
                   p.y, p.w, p.h, kPageButtonId + k);
    S->page_buttons[k] = b;
    colour(b, CtlKind::Button);
    add_tip(b, kPageTip + unsigned(k));
  }
  const setupdpi::Place d = divider_place();
  S->divider = child(ctl::kDividerClass, "", WS_VISIBLE, d.x, d.y, d.w, d.h, 0);
  colour(S->divider, CtlKind::Divider);
  const RECT link = link_area();
  add_tip(S->window, IDS_WEB_ADDRESS_TIP, &link);
}

// For automated runs: a one-line label whose text is wider than its place (it would end
// in "...").
void trace_if_cut(size_t i) {
  const ControlSpec& s = S->specs[i];
  HWND w = S->controls[i];
  if (!testlog::enabled() || !w || (s.kind != CtlKind::Text && s.kind != CtlKind::Link) || s.h > 20)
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

void create_page_controls() {
  for (size_t i = 0; i < S->count; ++i) {
    HWND w = create_control(i);
    S->controls[i] = w;
    S->positions[i] = -1;
    if (!w) continue;
    colour(w, S->specs[i].kind);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(S->gui_font), FALSE);
    if (S->specs[i].action == CtlAction::Version ||
        (S->specs[i].kind == CtlKind::Title && S->specs[i].page == 8)) {
      SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(S->about_font), FALSE);
      SendMessageW(w, ctl::title::SetFont, 0, reinterpret_cast<LPARAM>(S->about_font));
    }
    add_tip(w, S->specs[i].tip);
    trace_if_cut(i);
  }
}

// The progress strip sits inside the "Check now" button's place, in the page's colour.
// The progress strip stands inside the "Check now" button's place.
const ControlSpec* check_now_spec() {
  for (size_t i = 0; i < S->count; ++i)
    if (S->specs[i].action == CtlAction::CheckNow) return &S->specs[i];
  return nullptr;
}

setupdpi::Place progress_place(const ControlSpec& s) {
  return placed(s.x + 12, s.y + 12, s.w - 24, 21);
}

void create_progress() {
  const ControlSpec* s = check_now_spec();
  if (!s) return;
  const setupdpi::Place r = progress_place(*s);
  S->progress = child(ctl::kProgressClass, "", 0, r.x, r.y, r.w, r.h, 0);
  if (S->progress) SendMessageW(S->progress, ctl::progress::SetColour, kGreen, 0);
}

void create_colour_menus() {
  const struct {
    HMENU* menu;
    const MenuColour* items;
    size_t count;
    UINT_PTR first;
  } menus[] = {{&S->base_menu, kBaseColours, kBaseColourCount, kBaseMenuFirst},
               {&S->accent_menu, kAccentColours, kAccentColourCount, kAccentMenuFirst}};
  for (const auto& m : menus) {
    HMENU h = CreatePopupMenu();
    for (size_t k = 0; k < m.count; ++k) {
      AppendMenuA(h, MF_STRING, m.first + k, text(m.items[k].textId));
      if (k == 0 || k + 1 == m.count) AppendMenuA(h, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuA(h, MF_STRING, m.first + kCustomItem, text(kCustomColourText));
    *m.menu = h;
  }
}

// The system's dialog font is made for the system's dpi; a window drawn at another dpi (a
// monitor of other scaling, or a screen too small for the full scale) gets it resized.
void create_fonts() {
  const HFONT stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  S->gui_font = stock;
  S->own_gui_font = false;
  const int system = systemDpi();
  LOGFONTA lf;
  if (S->dpi != system && GetObjectA(stock, sizeof lf, &lf) == sizeof lf) {
    lf.lfHeight = MulDiv(lf.lfHeight, S->dpi, system);
    lf.lfWidth = MulDiv(lf.lfWidth, S->dpi, system);
    if (HFONT f = CreateFontIndirectA(&lf)) {
      S->gui_font = f;
      S->own_gui_font = true;
    }
  }
  S->about_font = CreateFontA(-px(26), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                              DEFAULT_PITCH, "Verdana");
}

// Tips are written in the system's status font, made for the system's dpi: away from it
// they get their own copy at the window's dpi (and keep one once they had it).
void set_tip_font() {
  const int system = systemDpi();
  if (!S->tooltip || (S->dpi == system && !S->tip_font)) return;
  NONCLIENTMETRICSA m = {};
  m.cbSize = sizeof m;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return;
  m.lfStatusFont.lfHeight = MulDiv(m.lfStatusFont.lfHeight, S->dpi, system);
  m.lfStatusFont.lfWidth = MulDiv(m.lfStatusFont.lfWidth, S->dpi, system);
  HFONT f = CreateFontIndirectA(&m.lfStatusFont);
  if (!f) return;
  SendMessageW(S->tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  if (S->tip_font) DeleteObject(S->tip_font);
  S->tip_font = f;
}

void delete_fonts(HFONT gui, bool own_gui, HFONT about) {
  if (own_gui && gui) DeleteObject(gui);
  if (about) DeleteObject(about);
}

// Gives every child the current fonts.
void apply_fonts() {
  for (int k = 0; k < kPageCount; ++k)
    if (S->page_buttons[k]) SendMessageW(S->page_buttons[k], WM_SETFONT, reinterpret_cast<WPARAM>(S->gui_font), TRUE);
  for (size_t i = 0; i < S->count; ++i) {
    HWND w = S->controls[i];
    if (!w) continue;
    const bool about = S->specs[i].action == CtlAction::Version ||
                       (S->specs[i].kind == CtlKind::Title && S->specs[i].page == 8);
    const HFONT f = about ? S->about_font : S->gui_font;
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    if (S->specs[i].kind == CtlKind::List)
      SendMessageW(w, ctl::list::SetFont, 0, reinterpret_cast<LPARAM>(S->gui_font));
    if (S->specs[i].kind == CtlKind::Edit)
      SendMessageW(w, ctl::edit::SetFont, 0, reinterpret_cast<LPARAM>(S->gui_font));
  }
  set_tip_font();
}

void move_child(HWND w, const setupdpi::Place& p) {
  if (w) SetWindowPos(w, nullptr, p.x, p.y, p.w, p.h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window moved to a monitor of other scaling: every place, font and tip follows.
void rescale(int dpi) {
  if (dpi == S->dpi) return;
  S->dpi = dpi;
  setSetupControlsDpi(S->window, dpi);
  const HFONT old_gui = S->gui_font, old_about = S->about_font;
  const bool old_own = S->own_gui_font;
  create_fonts();
  apply_fonts();
  delete_fonts(old_gui, old_own, old_about);
  move_child(S->close_button, close_place());
  for (int k = 0; k < kPageCount; ++k) move_child(S->page_buttons[k], page_button_place(k));
  move_child(S->divider, divider_place());
  for (size_t i = 0; i < S->count; ++i) move_child(S->controls[i], placed(S->specs[i]));
  if (const ControlSpec* s = check_now_spec()) move_child(S->progress, progress_place(*s));
  add_tip(S->close_button, IDS_CLOSE_TIP, nullptr, true);
  for (int k = 0; k < kPageCount; ++k) add_tip(S->page_buttons[k], kPageTip + unsigned(k), nullptr, true);
  for (size_t i = 0; i < S->count; ++i) add_tip(S->controls[i], S->specs[i].tip, nullptr, true);
  const RECT link = link_area();
  add_tip(S->window, IDS_WEB_ADDRESS_TIP, &link, true);
  if (S->tooltip) SendMessageA(S->tooltip, TTM_SETMAXTIPWIDTH, 0, px(320));
  trace_controls();
  InvalidateRect(S->window, nullptr, FALSE);
}

// [refresh] -----------------------------------------------------------------------------

void set_position(size_t i, int p) {
  if (!S->controls[i] || S->positions[i] == p) return;
  S->positions[i] = p;
  const UINT message = S->specs[i].kind == CtlKind::Check ? ctl::check::SetState : ctl::tick::SetPosition;
  SendMessageW(S->controls[i], message, WPARAM(p), 0);
}

// The position or state the record gives a control, or -1 for controls without one.
int position_from_records(const ControlSpec& s) {
  switch (s.action) {
    case CtlAction::Field: {
      const FieldControl* fc = find_field_control(s.field, s.variant);
      return fc ? position_of(*fc) : -1;
    }
    case CtlAction::Characters: {
      const FieldControl* fc = find_field_control("columns");
      return fc ? position_of(*fc) : -1;
    }
    case CtlAction::Density: return densityPositionForLevel(densityLevelOf(Config));
    case CtlAction::LowQuality: return showsLowQuality(Config) ? 1 : 0;
    case CtlAction::BootEffect: return showsBootEffect(Config) ? 1 : 0;
    default: return -1;
  }
}

void refresh_greying() {
  for (size_t i = 0; i < S->count; ++i) {
    const bool grey = !controlEnabled(S->specs[i], Config, LocalConfig);
    if (grey == S->greyed[i] || !S->controls[i]) continue;
    S->greyed[i] = grey;
    // Static texts stay enabled and are drawn at half intensity by WM_CTLCOLORSTATIC, so
    // the system's grey never replaces our colours.
    if (S->specs[i].kind != CtlKind::Text) EnableWindow(S->controls[i], !grey);
    InvalidateRect(S->controls[i], nullptr, TRUE);
  }
}

// Re-formats the labels whose values changed since they were last shown.
void refresh_labels() {
  char buffer[512];
  for (size_t i = 0; i < S->count; ++i) {
    if (!S->specs[i].formatted || !S->controls[i]) continue;
    LabelArgs a;
    if (!labelArguments(S->specs[i].text, Config, LocalConfig, text, &a)) continue;
    if (sameLabelArguments(a, S->shown[i])) continue;
    S->shown[i] = a;
    formatLabelArguments(a, text, buffer, sizeof buffer);
    SetWindowTextA(S->controls[i], buffer);
    testlog::line("setup label %u %s", S->specs[i].text, buffer);
    trace_if_cut(i);
  }
  refresh_greying();
}

// Sets every control from the records; `skip` (the control being moved) keeps its place.
void refresh_controls(HWND skip = nullptr) {
  for (size_t i = 0; i < S->count; ++i) {
    if (S->controls[i] == skip) continue;
    const ControlSpec& s = S->specs[i];
    if (s.action == CtlAction::TextLine) {
      const char* lines[3] = {Config.text_line1, Config.text_line2, Config.text_line3};
      char current[128] = {};
      GetWindowTextA(S->controls[i], current, sizeof current);
      // The record's line may lack its NUL (a damaged record): show at most 127 characters.
      char line[128];
      std::memcpy(line, lines[s.arg % 3], 127);
      line[127] = 0;
      if (std::strcmp(current, line) != 0) SetWindowTextA(S->controls[i], line);
      continue;
    }
    const int p = position_from_records(s);
    if (p >= 0) set_position(i, p);
  }
  S->density_level = densityLevelOf(Config);
}

void invalidate_swatches() {
  if (HWND w = control_with(CtlAction::BaseSwatch)) InvalidateRect(w, nullptr, FALSE);
  if (HWND w = control_with(CtlAction::AccentSwatch)) InvalidateRect(w, nullptr, FALSE);
}

// After any change: other controls showing the same fields follow, then the labels.
void after_change(HWND changed) {
  refresh_controls(changed);
  refresh_labels();
  invalidate_swatches();
  trace_shown();
}

// [pages] -------------------------------------------------------------------------------

bool on_screen(const ControlSpec& s, int page, int sub) {
  return s.page == page && (s.sub < 0 || (page == kSpecialPage && s.sub == sub));
}

void show_page(int page, int sub) {
  for (size_t i = 0; i < S->count; ++i) {
    if (!S->controls[i]) continue;
    const bool was = on_screen(S->specs[i], S->page, S->sub);
    const bool now = on_screen(S->specs[i], page, sub);
    if (now && S->specs[i].action == CtlAction::VersionLatest &&
        S->version.outcome != VersionOutcome::Latest)
      continue;  // shown only once the check says so
    if (now && S->specs[i].action == CtlAction::CheckNow &&
        (S->version.outcome == VersionOutcome::Latest || S->checking))
      continue;  // the latest-version line or the progress strip stands in its place
    if (was != now || now) ShowWindow(S->controls[i], now ? SW_SHOWNA : SW_HIDE);
  }
  if (S->progress) ShowWindow(S->progress, S->checking && page == 0 ? SW_SHOWNA : SW_HIDE);
  S->page = page;
  S->sub = sub;
  testlog::line("setup page=%d sub=%d", page, sub);
}

void switch_page(int page) {
  if (page < 0 || page >= kPageCount) return;
  show_page(page, S->sub);
  playSetupSound(kConfirmSound);
}

void switch_sub_page(int sub) {
  if (sub < 0 || sub >= kSubPageCount) return;
  show_page(S->page, sub);
  playSetupSound(kClickSound);
}

// [changes] -----------------------------------------------------------------------------

void write_text_line(const ControlSpec& s, HWND w) {
  char* lines[3] = {Config.text_line1, Config.text_line2, Config.text_line3};
  char typed[128] = {};
  GetWindowTextA(w, typed, sizeof typed);
  // The record keeps 127 characters and a NUL; the window stores at most 126.
  char* line = lines[s.arg % 3];
  std::memset(line, 0, 128);
  std::memcpy(line, typed, strnlen(typed, 126));
}

double desktop_aspect() {
  const uint32_t sw = LocalConfig.screen_width, sh = LocalConfig.screen_height;
  return charactersAspect(sw, sh, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void slider_moved(size_t i, HWND w) {
  const ControlSpec& s = S->specs[i];
  const int p = int(SendMessageW(w, ctl::tick::GetPosition, 0, 0));
  // The user put it there: a later change to the same place must not be taken as no change.
  S->positions[i] = p;
  switch (s.action) {
    case CtlAction::Field:
      if (const FieldControl* fc = find_field_control(s.field, s.variant)) set_from_position(*fc, p);
      break;
    case CtlAction::Characters: {
      const GridSize g = charactersForPosition(p, desktop_aspect());
      Config.columns = g.columns;
      Config.rows = g.rows;
      break;
    }
    case CtlAction::Density: {
      const int level = densityLevelForPosition(p);
      if (level == S->density_level) return;  // within one level nothing changes
      applyDensityLevel(Config, level);
      S->density_level = level;
      break;
    }
    default: return;
  }
  after_change(w);
}

void box_clicked(size_t i, HWND w) {
  const ControlSpec& s = S->specs[i];
  // The box has toggled by the time its notification arrives.
  const int state = SendMessageW(w, ctl::check::GetState, 0, 0) ? 1 : 0;
  S->positions[i] = state;
  switch (s.action) {
    case CtlAction::Field:
      if (const FieldControl* fc = find_field_control(s.field, s.variant)) set_from_position(*fc, state);
      break;
    case CtlAction::LowQuality: applyLowQuality(Config, state != 0); break;
    case CtlAction::BootEffect: applyBootEffect(Config, state != 0); break;
    default: break;
  }
  // The sound follows the box that turns it on or off.
  playSetupSound(kClickSound);
  after_change(w);
}

void open_address(const char* address) {
  ShellExecuteA(S->window, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

// For automated runs: whether a window is in view, and where in the setup window.
void trace_window(const char* what, HWND w) {
  RECT at = {};
  // Its own visibility: at the window's creation the window itself is not shown yet.
  const bool shown = w && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE);
  if (shown) {
    GetWindowRect(w, &at);
    MapWindowPoints(nullptr, S->window, reinterpret_cast<POINT*>(&at), 2);
  }
  testlog::line("setup version %s shown=%d rect=%d,%d,%d,%d", what, shown ? 1 : 0, int(at.left),
                int(at.top), int(at.right - at.left), int(at.bottom - at.top));
}

// Starts a check: while it runs, the progress strip stands in the button's place.
void begin_check() {
  if (!start_version_check(S->window)) return;
  S->checking = true;
  HWND button = control_with(CtlAction::CheckNow);
  if (button) ShowWindow(button, SW_HIDE);
  if (S->progress) {
    SendMessageW(S->progress, ctl::progress::Start, 0, 0);
    if (S->page != 0) ShowWindow(S->progress, SW_HIDE);
  }
  if (testlog::enabled()) {
    trace_window("progress", S->progress);
    trace_window("button", button);
  }
}

void check_now() {
  if (S->newer_known && S->version.address[0]) {
    const INT_PTR r = reinterpret_cast<INT_PTR>(
        ShellExecuteA(S->window, "open", S->version.address, nullptr, nullptr, SW_SHOWNORMAL));
    if (r > 32) {
      // The installer replaces this program: close setup and the panel that asked for it.
      HWND owner = GetWindow(S->window, GW_OWNER);
      S->close_reason = "installer";
      PostMessageW(S->window, WM_CLOSE, 0, 0);
      if (owner) PostMessageW(owner, WM_CLOSE, 0, 0);
    }
    return;
  }
  playSetupSound(kClickSound);
  begin_check();
}

void version_outcome(WPARAM outcome) {
  HWND button = control_with(CtlAction::CheckNow);
  HWND latest = control_with(CtlAction::VersionLatest);
  VersionReport r = {};
  if (!version_check_report(&r)) r.outcome = VersionOutcome(outcome);
  r.address[sizeof r.address - 1] = 0;
  S->checking = false;
  if (S->progress) SendMessageW(S->progress, ctl::progress::Stop, 0, 0);
  S->version = r;
  S->newer_known = r.outcome == VersionOutcome::Newer && r.address[0];
  char caption[256];
  switch (r.outcome) {
    case VersionOutcome::Newer: {
      const FormatArg v = argReal(double(r.version));
      formatText(caption, sizeof caption, text(IDS_VERSION_NEWER), &v, 1);
      if (button) SetWindowTextA(button, caption);
      if (button && S->page == 0) ShowWindow(button, SW_SHOWNA);
      if (latest) ShowWindow(latest, SW_HIDE);
      break;
    }
    case VersionOutcome::Latest:
      if (button) ShowWindow(button, SW_HIDE);
      if (latest && S->page == 0) ShowWindow(latest, SW_SHOWNA);
      break;
    case VersionOutcome::Failed:
      if (button) SetWindowTextA(button, text(IDS_VERSION_FAILED));
      if (button && S->page == 0) ShowWindow(button, SW_SHOWNA);
      if (latest) ShowWindow(latest, SW_HIDE);
      break;
    default:
      if (button && S->page == 0) ShowWindow(button, SW_SHOWNA);
      break;
  }
  if (button) InvalidateRect(button, nullptr, FALSE);
  if (!testlog::enabled()) return;
  // What the user sees: the text of whichever of the two is in view, and where it is.
  char shown[256] = {};
  const auto shown_itself = [](HWND w) { return w && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE); };
  HWND in_view = shown_itself(latest) ? latest : shown_itself(button) ? button : nullptr;
  RECT at = {};
  if (in_view) {
    GetWindowTextA(in_view, shown, sizeof shown);
    GetWindowRect(in_view, &at);
    MapWindowPoints(nullptr, S->window, reinterpret_cast<POINT*>(&at), 2);
  }
  testlog::line("setup version outcome=%d shown=%s address=%s", int(r.outcome), shown, r.address);
  testlog::line("setup version in-view=%s rect=%d,%d,%d,%d",
                !in_view ? "none" : in_view == latest ? "latest" : "button", int(at.left),
                int(at.top), int(at.right - at.left), int(at.bottom - at.top));
  trace_window("progress", S->progress);
}

void mail_author(int k) {
  char address[256];
  std::snprintf(address, sizeof address, "mailto:%s?subject=The%%20Korvex%%20Pellory%%20Screensaver",
                kAuthorAddresses[k & 1]);
  open_address(address);
}

// [colours] -----------------------------------------------------------------------------

UINT_PTR CALLBACK centre_chooser(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  return 0;
}

// The colour chooser, started at the colour given; false when cancelled.
bool choose_colour(float* r, float* g, float* b) {
  COLORREF custom[16];  // aligned: the record's copy is not
  for (int k = 0; k < 16; ++k) custom[k] = LocalConfig.custom_colors[k];
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = S->window;
  cc.rgbResult = RGB(colourByte(*r), colourByte(*g), colourByte(*b));
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT | CC_ENABLEHOOK;
  cc.lpfnHook = centre_chooser;
  const bool ok = ChooseColorA(&cc) != 0;
  for (int k = 0; k < 16; ++k) LocalConfig.custom_colors[k] = uint32_t(custom[k]);
  if (!ok) return false;
  *r = GetRValue(cc.rgbResult) / 255.0f;
  *g = GetGValue(cc.rgbResult) / 255.0f;
  *b = GetBValue(cc.rgbResult) / 255.0f;
  return true;
}

void open_colour_menu(HWND swatch, bool base) {
  RECT r;
  GetWindowRect(swatch, &r);
  TrackPopupMenu(base ? S->base_menu : S->accent_menu, TPM_LEFTALIGN | TPM_TOPALIGN, r.left,
                 r.bottom, 0, S->window, nullptr);
}

void colour_chosen(UINT_PTR item) {
  const bool base = item < kAccentMenuFirst;
  const UINT_PTR k = item - (base ? kBaseMenuFirst : kAccentMenuFirst);
  const MenuColour* items = base ? kBaseColours : kAccentColours;
  const size_t count = base ? kBaseColourCount : kAccentColourCount;
  float r, g, b;
  if (k == kCustomItem) {
    r = base ? Config.base_color_r : Config.accent_color_r;
    g = base ? Config.base_color_g : Config.accent_color_g;
    b = base ? Config.base_color_b : Config.accent_color_b;
    playSetupSound(kClickSound);
    if (!choose_colour(&r, &g, &b)) return;
  } else if (k < count) {
    r = items[k].r;
    g = items[k].g;
    b = items[k].b;
    playSetupSound(kClickSound);
  } else {
    return;
  }
  if (base) {
    Config.base_color_r = r;
    Config.base_color_g = g;
    Config.base_color_b = b;
  } else {
    Config.accent_color_r = r;
    Config.accent_color_g = g;
    Config.accent_color_b = b;
  }
  invalidate_swatches();
}

void draw_swatch(const DRAWITEMSTRUCT* d, bool base) {
  const RECT& rc = d->rcItem;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HBRUSH frame = CreateSolidBrush(kGreen);
  FrameRect(d->hDC, &rc, frame);
  DeleteObject(frame);
  RECT inner = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  if (w <= 2 || h <= 2) return;
  if (!base) {
    HBRUSH fill = CreateSolidBrush(RGB(colourByte(Config.accent_color_r),
                                       colourByte(Config.accent_color_g),
                                       colourByte(Config.accent_color_b)));
    FillRect(d->hDC, &inner, fill);
    DeleteObject(fill);
    return;
  }
  const int iw = w - 2, ih = h - 2;
  uint32_t* pixels = static_cast<uint32_t*>(calloc(size_t(iw) * size_t(ih), 4));
  if (!pixels) return;
  swatchPreview(Config.base_color_r, Config.base_color_g, Config.base_color_b, Config.color_variance,
                 Config.intensity_variance, iw, ih, pixels);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = iw;
  bi.bmiHeader.biHeight = -ih;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(d->hDC, inner.left, inner.top, DWORD(iw), DWORD(ih), 0, 0, 0, UINT(ih), pixels,
                    &bi, DIB_RGB_COLORS);
  free(pixels);
}

// [presets] -----------------------------------------------------------------------------

void add_preset_row(void* ctx, const char* name) {
  static_cast<std::vector<std::string>*>(ctx)->push_back(name);
}

void fill_preset_list() {
  HWND list = control_with(CtlAction::PresetList);
  S->preset_names.clear();
  if (!list) return;
  SendMessageA(list, ctl::list::Clear, 0, 0);
  SendMessageA(list, ctl::list::SetLastRow, 9999, 0);
  list_presets(registry_store(), add_preset_row, &S->preset_names);
  const int rows = int(S->preset_names.size());
  for (int k = 0; k < rows; ++k)
    SendMessageA(list, ctl::list::SetItem, WPARAM(k),
                 reinterpret_cast<LPARAM>(S->preset_names[size_t(k)].c_str()));
  if (rows > 1) SendMessageA(list, ctl::list::SetLastRow, WPARAM(rows - 1), 0);
  InvalidateRect(list, nullptr, FALSE);
}

// The selected preset's whole name (not the row's text, which may be cut); empty when
// nothing is selected.
const char* selected_preset() {
  HWND list = control_with(CtlAction::PresetList);
  if (!list) return "";
  const LRESULT row = SendMessageA(list, ctl::list::GetSelection, 0, 0);
  if (row < 0 || size_t(row) >= S->preset_names.size()) return "";
  return S->preset_names[size_t(row)].c_str();
}

void activate_selected() {
  const std::string name = selected_preset();
  if (name.empty()) return;
  if (activate_preset(registry_store(), name.c_str(), Config) == ActivateResult::Missing) {
    // Gone since the list was filled (another instance deleted it): say so, and show
    // what is there now.
    MessageBoxA(S->window, text(kTextPresetMissing), kCaption, MB_OK | MB_ICONERROR);
    fill_preset_list();
    return;
  }
  playSetupSound(kConfirmSound);
  MessageBoxA(S->window, text(IDS_PRESET_ACTIVATED), kCaption, MB_OK | MB_ICONINFORMATION);
  after_change(nullptr);
}

void preset_button(CtlAction a) {
  // A copy: the dialogs below may refill the list.
  const std::string selected = selected_preset();
  const char* name = selected.c_str();
  switch (a) {
    case CtlAction::SavePreset:
      playSetupSound(kClickSound);
      if (save_preset_dialog(S->window)) fill_preset_list();
      break;
    case CtlAction::DeletePreset:
      if (deletePresetDialog(S->window, name)) fill_preset_list();
      break;
    case CtlAction::ExportPreset:
      if (name[0]) playSetupSound(kClickSound);
      exportPresetDialog(S->window, name);
      break;
    case CtlAction::ImportPreset:
      playSetupSound(kClickSound);
      if (importPresetDialog(S->window)) fill_preset_list();
      break;
    default: break;
  }
}

// [modes] -------------------------------------------------------------------------------

void fill_combo(HWND combo, const char* first, const int* values, int n, const char* format, int entry) {
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first));
  char item[64];
  for (int k = 0; k < n; ++k) {
    std::snprintf(item, sizeof item, format, values[k]);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendMessageA(combo, CB_SETCURSEL, WPARAM(entry), 0);
}

void show_mode_details() {
  const ModeLists& m = S->modes;
  HWND depth = control_with(CtlAction::Depth), rate = control_with(CtlAction::Rate);
  fill_combo(depth, text(IDS_DEFAULT_MODE), m.depthValues, m.depths, "%d", m.depthEntry);
  fill_combo(rate, text(IDS_DEFAULT_MODE), m.rateValues, m.rates, "%d Hz", m.rateEntry);
  if (depth) EnableWindow(depth, m.detailEnabled);
  if (rate) EnableWindow(rate, m.detailEnabled);
}

void fill_mode_lists() {
  HWND res = control_with(CtlAction::Resolution);
  showModeLists(modes(), LocalConfig, &S->modes);
  if (res) {
    SendMessageA(res, CB_RESETCONTENT, 0, 0);
    SendMessageA(res, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text(IDS_DESKTOP_RESOLUTION)));
    char item[64];
    for (int k = 0; k < S->modes.resolutions; ++k) {
      resolutionText(modes(), k, item, sizeof item);
      SendMessageA(res, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendMessageA(res, CB_SETCURSEL, WPARAM(S->modes.resolutionEntry), 0);
  }
  show_mode_details();
}

void mode_chosen(CtlAction a, HWND combo) {
  const int entry = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (entry < 0) return;
  if (a == CtlAction::Resolution) chooseResolution(modes(), entry, LocalConfig, &S->modes);
  if (a == CtlAction::Depth) chooseDepth(modes(), entry, LocalConfig, &S->modes);
  if (a == CtlAction::Rate) chooseRate(modes(), entry, LocalConfig, &S->modes);
  if (a != CtlAction::Rate) show_mode_details();
  playSetupSound(kClickSound);
}

// [paint] -------------------------------------------------------------------------------

// Pictures grow by whole source pixels (nearest neighbour), never blurred: at 200 % each
// pixel becomes a 2 x 2 block.
void draw_image(HDC dc, const aBitmap& img, int x, int y) {
  if (S->dpi == setupdpi::kBaseDpi) {
    img.drawTo(dc, x, y);
    return;
  }
  const int w = img.width(), h = img.height();
  if (w <= 0 || h <= 0) return;
  std::vector<uint32_t> bits(size_t(w) * size_t(h));
  abmDibPixels(img, bits.data());
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up rows, as abmDibPixels gives them
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  const int old = SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, px(w), px(h), 0, 0, w, h, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, old);
}

void paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT rc;
  GetClientRect(w, &rc);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(mem, bmp);
  FillRect(mem, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  draw_image(mem, S->header, 0, 0);
  draw_image(mem, S->footer, 0, px(kSetupHeight - kBannerHeight));
  HGDIOBJ font = SelectObject(mem, S->gui_font);
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(255, 255, 255));
  SetTextAlign(mem, TA_RIGHT | TA_TOP);
  TextOutA(mem, px(485), px(529 - 8), kProductAddress, int(std::strlen(kProductAddress)));
  SelectObject(mem, font);
  BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  EndPaint(w, &ps);
}

// [proc] --------------------------------------------------------------------------------

// For the trace: how long the program took to get its setup window ready.
uint64_t ms_since_process_start() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& f) { return uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime; };
  return ticks(now) > ticks(created) ? (ticks(now) - ticks(created)) / 10000 : 0;
}

bool create(HWND w) {
  S = new SetupState();
  S->window = w;
  size_t n;
  S->specs = setupControls(&n);
  S->count = n;
  S->controls = static_cast<HWND*>(calloc(n, sizeof(HWND)));
  S->shown = static_cast<LabelArgs*>(calloc(n, sizeof(LabelArgs)));
  S->positions = static_cast<int*>(calloc(n, sizeof(int)));
  S->greyed = static_cast<bool*>(calloc(n, sizeof(bool)));
  if (!S->controls || !S->shown || !S->positions || !S->greyed) return false;
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
  registerControlClasses(instance);
  create_colour_menus();
  create_tooltip(instance);
  S->header.loadResource(IDB_SETUP_HEADER);
  S->footer.loadResource(IDB_SETUP_FOOTER);
  // Drawn at the dpi of the monitor it opens on; whoever created it at another size (not
  // knowing that dpi) gets the size that goes with it.
  S->dpi = setupDpiForWindow(w);
  setSetupControlsDpi(w, S->dpi);
  RECT frame;
  GetWindowRect(w, &frame);
  if (frame.right - frame.left != px(kSetupWidth) || frame.bottom - frame.top != px(kSetupHeight))
    SetWindowPos(w, nullptr, 0, 0, px(kSetupWidth), px(kSetupHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  create_fonts();
  create_frame_controls();
  create_page_controls();
  if (S->own_gui_font) apply_fonts();
  set_tip_font();
  if (testlog::enabled()) {
    TEXTMETRICA tm = {};
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, S->gui_font);
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    testlog::line("setup dpi=%d monitor-dpi=%d system-dpi=%d size=%dx%d text-height=%d", S->dpi,
                  monitorDpi(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST)), systemDpi(),
                  px(kSetupWidth), px(kSetupHeight), int(tm.tmHeight));
  }
  create_progress();
  trace_controls();
  refresh_controls();
  refresh_labels();
  fill_mode_lists();
  fill_preset_list();
  S->page = -1;
  show_page(0, 0);
  if (S->page_buttons[0]) SetFocus(S->page_buttons[0]);
  S->last_focus = S->page_buttons[0];
  trace_shown();
  if (LocalConfig.check_version) begin_check();
  testlog::line("setup ready ms=%u", unsigned(ms_since_process_start()));
  return true;
}

void destroy() {
  // Closing saves, however the window goes: the close button, Alt+F4, Escape, or the owner
  // being destroyed (which takes this window with it without a WM_CLOSE).
  save_config();
  testlog::line("setup saved");
  if (S->base_menu) DestroyMenu(S->base_menu);
  if (S->accent_menu) DestroyMenu(S->accent_menu);
  for (HBITMAP b : S->close_bitmaps)
    if (b) DeleteObject(b);
  delete_fonts(S->gui_font, S->own_gui_font, S->about_font);
  if (S->tip_font) DeleteObject(S->tip_font);
  setSetupControlsDpi(S->window, 0);
  free(S->controls);
  free(S->shown);
  free(S->positions);
  free(S->greyed);
  delete S;
  S = nullptr;
}

void command(WPARAM wp, LPARAM lp) {
  const int id = LOWORD(wp);
  const unsigned code = HIWORD(wp);
  HWND from = reinterpret_cast<HWND>(lp);
  if (!from) {  // a menu
    if (id >= int(kBaseMenuFirst) && id <= int(kAccentMenuFirst + kCustomItem)) colour_chosen(UINT_PTR(id));
    return;
  }
  if (id == kCloseButtonId) {
    if (code == ctl::bitmapbutton::Clicked) {
      S->close_reason = "close-button";
      PostMessageW(S->window, WM_CLOSE, 0, 0);
    }
    return;
  }
  if (id >= kPageButtonId && id < kPageButtonId + kPageCount) {
    if (code == ctl::button::Clicked) switch_page(id - kPageButtonId);
    return;
  }
  const int i = index_of(id);
  if (i < 0) return;
  const ControlSpec& s = S->specs[i];
  switch (s.kind) {
    case CtlKind::Check:
      if (code == ctl::check::Clicked) box_clicked(size_t(i), from);
      break;
    case CtlKind::Slider:
    case CtlKind::VSlider:
      if (code == ctl::tick::Changed) slider_moved(size_t(i), from);
      break;
    case CtlKind::Edit:
      if (code == ctl::edit::Changed && s.action == CtlAction::TextLine) {
        write_text_line(s, from);
        refresh_labels();
      }
      break;
    case CtlKind::SubButton:
      if (code == ctl::button::Clicked) switch_sub_page(s.arg);
      break;
    case CtlKind::Button:
      if (code != ctl::button::Clicked) break;
      if (s.action == CtlAction::CheckNow)
        check_now();
      else
        preset_button(s.action);
      break;
    case CtlKind::Swatch:
      if (code == BN_CLICKED) open_colour_menu(from, s.action == CtlAction::BaseSwatch);
      break;
    case CtlKind::Combo:
      if (code == CBN_SELCHANGE) mode_chosen(s.action, from);
      break;
    case CtlKind::List:
      if (code == ctl::list::Activated) activate_selected();
      break;
    case CtlKind::Link:
      if (code == STN_CLICKED) mail_author(s.arg);
      break;
    default: break;
  }
}

LRESULT static_colours(HDC dc, HWND w) {
  const int i = index_of(GetDlgCtrlID(w));
  COLORREF c = kGreen;
  if (i >= 0 && S->specs[i].action == CtlAction::VersionLatest) c = kFocusGreen;
  if (i >= 0 && S->greyed[i]) c = half(c);
  SetTextColor(dc, c);
  SetBkColor(dc, 0);
  return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
}

LRESULT combo_colours(HDC dc) {
  static HBRUSH back = CreateSolidBrush(kComboBack);
  SetTextColor(dc, kGreen);
  SetBkColor(dc, kComboBack);
  return reinterpret_cast<LRESULT>(back);
}

}  // namespace

void setSetupModeTable(const ModeTable* table) { Modes = table; }

void playSetupSound(int resource_id) {
  if (!LocalConfig.sound_enabled || int(LocalConfig.volume) == 0) return;
  PlaySoundW(MAKEINTRESOURCEW(resource_id), GetModuleHandleW(nullptr),
             SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
}

bool setupPreTranslate(HWND setup, MSG* msg) {
  if (!setup || !S || msg->message != WM_KEYDOWN) return false;
  if (msg->hwnd != setup && !IsChild(setup, msg->hwnd)) return false;
  if (msg->wParam == VK_ESCAPE) {
    // A dropped-down list closes first.
    char cls[32] = {};
    GetClassNameA(msg->hwnd, cls, sizeof cls);
    if (_stricmp(cls, "ComboBox") == 0 && SendMessageA(msg->hwnd, CB_GETDROPPEDSTATE, 0, 0))
      return false;
    S->close_reason = "escape";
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
  switch (m) {
    case WM_CREATE:
      return create(w) ? 0 : -1;
    case WM_PAINT:
      if (!S) break;
      paint(w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(w, m, wp, lp);
      POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
      ScreenToClient(w, &p);
      return hit == HTCLIENT && p.y < px(kBannerHeight) ? HTCAPTION : hit;
    }
    case WM_LBUTTONUP: {
      const int x = short(LOWORD(lp)), y = short(HIWORD(lp));
      RECT rc;
      GetClientRect(w, &rc);
      if (x > px(250) && y > rc.bottom - px(29)) {
        char address[128];
        std::snprintf(address, sizeof address, "http://%s", kProductAddress);
        open_address(address);
      }
      return 0;
    }
    case WM_COMMAND:
      if (S) command(wp, lp);
      return 0;
    case WM_DPICHANGED:
      // Dragged onto a monitor of other scaling: the system suggests a place; the window
      // takes the size of the new dpi there, inside that monitor's work area.
      if (S && lp) {
        const RECT& r = *reinterpret_cast<const RECT*>(lp);
        HMONITOR monitor = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
        MONITORINFO mi = {};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(monitor, &mi);
        const setupdpi::Place work = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right - mi.rcWork.left,
                                      mi.rcWork.bottom - mi.rcWork.top};
        rescale(setupdpi::fittingDpi(HIWORD(wp), kSetupWidth, kSetupHeight, work.w, work.h));
        const setupdpi::Place p =
            setupdpi::keepInWork({r.left, r.top, px(kSetupWidth), px(kSetupHeight)}, work);
        SetWindowPos(w, nullptr, p.x, p.y, p.w, p.h, SWP_NOZORDER | SWP_NOACTIVATE);
        testlog::line("setup dpi changed dpi=%d", S->dpi);
      }
      return 0;
    case WM_KEYDOWN:
      // Controls pass Tab on to us.
      if (wp == VK_TAB && S) {
        moveControlFocus(w, GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      break;
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      const int i = S ? index_of(int(d->CtlID)) : -1;
      if (i >= 0 && S->specs[i].kind == CtlKind::Swatch) {
        draw_swatch(d, S->specs[i].action == CtlAction::BaseSwatch);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
      if (S) return static_colours(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
      break;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
      return combo_colours(reinterpret_cast<HDC>(wp));
    case kVersionCheckDone:
      if (S) version_outcome(wp);
      return 0;
    case WM_ACTIVATE:
      // Like a dialog: coming back to the window gives the focus back to the control that
      // had it, so Tab goes on from there.
      if (!S) break;
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(w, f)) S->last_focus = f;
      } else if (S->last_focus && IsWindow(S->last_focus) && IsWindowVisible(S->last_focus)) {
        SetFocus(S->last_focus);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CLOSE && S) S->close_reason = "system";  // Alt+F4
      break;
    case WM_CLOSE:
      // For automated runs: why the window closed.
      testlog::line("setup close by=%s", S && S->close_reason ? S->close_reason : "message");
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      if (S) destroy();
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, m, wp, lp);
}
