// The options property sheet: one page with a monitor picture that shows a live preview,
// the "100Hz" box and two web links.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>

#include "pixelfix/resource.h"
#include "pixelfix/saver_win32.h"

namespace {

// Inner picture areas of the monitor control, in its client pixels. 0 is the default.
constexpr RECT kMonitorLayouts[] = {
    {8, 8, 180, 180},   // square panel
    {8, 8, 180, 113},   // wide panel
    {8, 8, 180, 137},   // 4:3 panel
    {8, 8, 113, 180},   // portrait panel
    {14, 14, 174, 104}, // small wide panel
};
// This is the number of layouts. layoutOf treats any stored value outside 0 to kLayoutCount - 1 as
// layout 0.
constexpr int kLayoutCount = sizeof kMonitorLayouts / sizeof kMonitorLayouts[0];

// "ScrMonitor" keeps its layout number in its window extra bytes.
int layoutOf(HWND hwnd) {
  LONG_PTR v = GetWindowLongPtrA(hwnd, 0);
  return v >= 0 && v < kLayoutCount ? static_cast<int>(v) : 0;
}

void placePreview(HWND monitor) {
  if (GetWindowTextLengthA(monitor) != 0) return;  // a captioned monitor shows its text instead
  const RECT& r = kMonitorLayouts[layoutOf(monitor)];
  // The exerciser sizes its picture once, so a new layout gets a new preview window.
  if (HWND old = FindWindowExA(monitor, nullptr, kScrClass, nullptr)) DestroyWindow(old);
  // The create parameter of -1 makes scrClassProc store the child as a preview. The child fills
  // the layout's inner area: layout 1 gives a 172 x 105 window at (8, 8).
  CreateWindowExA(0, kScrClass, Glimmora.saverName, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                  monitor, nullptr, GetModuleHandleA(nullptr), reinterpret_cast<LPVOID>(static_cast<intptr_t>(-1)));
}

void paintMonitor(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const RECT& in = kMonitorLayouts[layoutOf(hwnd)];
  // Bezel, screen and a short stand below it.
  HBRUSH bezel = CreateSolidBrush(RGB(48, 48, 52));
  HBRUSH stand = CreateSolidBrush(RGB(96, 96, 100));
  HGDIOBJ oldBrush = SelectObject(dc, bezel);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // The bezel reaches 7 pixels beyond the picture area and has rounded corners. The stand starts
  // at the bezel's bottom edge, with a neck 16 pixels wide and 10 rows high, then a foot 64 pixels
  // wide and 5 rows high.
  RoundRect(dc, in.left - 7, in.top - 7, in.right + 7, in.bottom + 7, 8, 8);
  SelectObject(dc, stand);
  int cx = (in.left + in.right) / 2;
  Rectangle(dc, cx - 8, in.bottom + 7, cx + 8, in.bottom + 17);
  Rectangle(dc, cx - 32, in.bottom + 17, cx + 32, in.bottom + 22);
  // The previous pen and brush go back into the DC before the two brushes are deleted, so neither
  // is deleted while it is still selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(bezel);
  DeleteObject(stand);
  RECT screen = in;
  // The picture area is painted black. A preview child covers it, and a monitor with a caption
  // draws its text over it instead.
  FillRect(dc, &screen, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  char text[128];
  if (GetWindowTextA(hwnd, text, sizeof text) > 0) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // The caption uses the parent dialog's font, and the previous font is restored before
    // EndPaint.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0)));
    DrawTextA(dc, text, -1, &screen, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

// Links: underlined blue text, the hand cursor, opened with the shell on a click.
LRESULT CALLBACK linkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETCURSOR) {
    HCURSOR hand = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
    // The arrow is used when the hand cursor cannot be loaded. Returning TRUE stops the default
    // handling from setting the cursor again.
    SetCursor(hand ? hand : LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
  }
  // Every other message goes to the one procedure that setUpLink saved.
  return CallWindowProcA(Glimmora.staticProc, hwnd, msg, wp, lp);
}

void setUpLink(HWND page, int id) {
  HWND link = GetDlgItem(page, id);
  if (!link) return;
  // One underlined font is made, from the dialog font or else the default GUI font, and both links
  // share it. runOptions deletes it after the sheet closes.
  if (!Glimmora.linkFont) {
    LOGFONTA lf = {};
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
    if (!dialogFont || !GetObjectA(dialogFont, sizeof lf, &lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    Glimmora.linkFont = CreateFontIndirectA(&lf);
  }
  SendMessageA(link, WM_SETFONT, reinterpret_cast<WPARAM>(Glimmora.linkFont), FALSE);
  WNDPROC prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkProc)));
  // Only the first link's previous procedure is kept, and linkProc forwards messages for both
  // links to it.
  if (!Glimmora.staticProc) Glimmora.staticProc = prev;
}

void openLink(HWND page, int id) {
  char target[512];
  // The link target is the control's own text, so the dialog resource decides what is opened.
  if (GetDlgItemTextA(page, id, target, sizeof target) > 0)
    ShellExecuteA(page, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

// The sheet gives its page the themed tab texture after creating it; the monitor picture
// and the links are drawn on the dialog colour, so the page goes back to that colour.
void usePlainDialogColour(HWND page) {
  // The theme function is looked up at run time. Without the library or the export, the page keeps
  // the texture.
  HMODULE uxtheme = LoadLibraryA("uxtheme.dll");
  if (!uxtheme) return;
  using EnableTextureFn = HRESULT(WINAPI*)(HWND, DWORD);
  auto enable = reinterpret_cast<EnableTextureFn>(
      reinterpret_cast<void*>(GetProcAddress(uxtheme, "EnableThemeDialogTexture")));
  if (enable) {
    enable(page, 1 /* ETDT_DISABLE */);
    InvalidateRect(page, nullptr, TRUE);
  }
  FreeLibrary(uxtheme);
}

INT_PTR CALLBACK optionsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      // Settings are loaded when the page is created, so the check box shows the stored 100Hz
      // value.
      loadSaverSettings();
      CheckDlgButton(page, IDC_HUNDRED_HZ, Glimmora.hundredHz ? BST_CHECKED : BST_UNCHECKED);
      setUpLink(page, IDC_LINK_HOME);
      setUpLink(page, IDC_LINK_HELP);
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
      if (id == IDC_LINK_HOME || id == IDC_LINK_HELP) {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // Link statics get blue text on the button-face colour, and the returned brush paints
        // their background. Returning FALSE leaves every other static to the default colours.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
    }
    case WM_COMMAND:
      // A click on either link opens its text. A click on the check box marks the sheet as
      // changed, so the sheet sends PSN_APPLY when it is accepted.
      if (HIWORD(wp) == STN_CLICKED && (LOWORD(wp) == IDC_LINK_HOME || LOWORD(wp) == IDC_LINK_HELP)) {
        openLink(page, LOWORD(wp));
        return TRUE;
      }
      if (LOWORD(wp) == IDC_HUNDRED_HZ && HIWORD(wp) == BN_CLICKED) {
        PropSheet_Changed(GetParent(page), page);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // The colour is reset on every activation, because the texture is applied after the page is
      // created. Returning FALSE lets the page become active.
      if (hdr->code == PSN_SETACTIVE) {
        usePlainDialogColour(page);
        return FALSE;
      }
      if (hdr->code == PSN_APPLY) {
        Glimmora.hundredHz = IsDlgButtonChecked(page, IDC_HUNDRED_HZ) == BST_CHECKED;
        writeHundredHz(Glimmora.saverName, Glimmora.hundredHz);
        // The result goes through DWLP_MSGRESULT because a dialog procedure's return value only
        // says whether it handled the message.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

LRESULT CALLBACK sheetProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // This one system command is dropped. All others reach the sheet's own procedure, which
  // sheetCallback saved.
  if (msg == WM_SYSCOMMAND && wp == 3500) return 0;
  return CallWindowProcA(Glimmora.sheetProc, hwnd, msg, wp, lp);
}

int CALLBACK sheetCallback(HWND sheet, UINT msg, LPARAM) {
  if (msg == PSCB_INITIALIZED)
    Glimmora.sheetProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sheetProc)));
  return 0;
}

}  // namespace

LRESULT CALLBACK scrMonitorProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // Layout 0 is stored before placePreview reads it.
      SetWindowLongPtrA(hwnd, 0, 0);
      placePreview(hwnd);
      return 0;
    case kScrMonitorSetLayout:
      // A layout number outside the table is ignored. A valid one replaces the preview window so
      // it fits the new area, then the monitor is repainted.
      if (wp < static_cast<WPARAM>(kLayoutCount)) {
        SetWindowLongPtrA(hwnd, 0, static_cast<LONG_PTR>(wp));
        placePreview(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_PAINT:
      paintMonitor(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void runOptions(HWND owner) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  PROPSHEETPAGEA page = {};
  page.dwSize = sizeof page;
  page.hInstance = instance;
  page.pszTemplate = "DLG_OPTIONS";
  page.pfnDlgProc = optionsPageProc;

  PROPSHEETHEADERA sheet = {};
  sheet.dwSize = sizeof sheet;
  // The sheet has a single page, no Apply button and a callback that subclasses the sheet window.
  sheet.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USEHICON | PSH_USECALLBACK;
  sheet.hwndParent = owner;
  sheet.hInstance = instance;
  sheet.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_GLIMMORA));
  sheet.pszCaption = Glimmora.saverName;
  sheet.nPages = 1;
  sheet.ppsp = &page;
  sheet.pfnCallback = sheetCallback;

  trace("Config...");
  // PropertySheetA runs its own modal loop and returns only after the sheet closes.
  PropertySheetA(&sheet);
  trace("Config done.");
  // The shared link font is freed and cleared, so a later sheet would create a new one.
  if (Glimmora.linkFont) {
    DeleteObject(Glimmora.linkFont);
    Glimmora.linkFont = nullptr;
  }
}
