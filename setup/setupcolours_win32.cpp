// The Code appearance page's colours: the two colour menus, the colour chooser and the
// owner-drawn swatches.
#include <windows.h>
#include <commdlg.h>

#include <cstdlib>

#include "resources/resource.h"
#include "settings/config.h"
#include "setup/setupstate_win32.h"
#include "setup/setupwindow_win32.h"
#include "setup/swatch.h"
#include "shell/resstring.h"

namespace {

// On its first message the chooser is centred on the primary screen; returning 0 leaves every
// message to the dialog's default handling.
UINT_PTR CALLBACK centreChooser(HWND dialog, UINT message, WPARAM, LPARAM) {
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
bool chooseColour(const SetupState& s, float* r, float* g, float* b) {
  COLORREF custom[16];  // aligned: the record's copy is not
  for (int k = 0; k < 16; ++k) custom[k] = LocalConfig.custom_colors[k];
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = s.window;
  // The chooser opens on the given colour, each channel turned to a byte by colourByte.
  cc.rgbResult = RGB(colourByte(*r), colourByte(*g), colourByte(*b));
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT | CC_ENABLEHOOK;
  cc.lpfnHook = centreChooser;
  const bool ok = ChooseColorA(&cc) != 0;
  // The custom colours are copied back even when the chooser is cancelled, so the slots the user
  // edited are kept either way.
  for (int k = 0; k < 16; ++k) LocalConfig.custom_colors[k] = uint32_t(custom[k]);
  // A cancel returns before the colour changes; on OK each byte becomes 0..1, so 128 gives about
  // 0.502.
  if (!ok) return false;
  *r = GetRValue(cc.rgbResult) / 255.0f;
  *g = GetGValue(cc.rgbResult) / 255.0f;
  *b = GetBValue(cc.rgbResult) / 255.0f;
  return true;
}

// The base or the accent colour of the record (a packed record: its fields are copied,
// never pointed at).
void readColour(bool base, float* r, float* g, float* b) {
  *r = base ? Config.base_color_r : Config.accent_color_r;
  *g = base ? Config.base_color_g : Config.accent_color_g;
  *b = base ? Config.base_color_b : Config.accent_color_b;
}
void writeColour(bool base, float r, float g, float b) {
  if (base) {
    Config.base_color_r = r;
    Config.base_color_g = g;
    Config.base_color_b = b;
  } else {
    Config.accent_color_r = r;
    Config.accent_color_g = g;
    Config.accent_color_b = b;
  }
}

void drawBaseSwatch(const DRAWITEMSTRUCT* d, const RECT& inner) {
  const int iw = inner.right - inner.left, ih = inner.bottom - inner.top;
  // One zeroed 32-bit value per inner pixel; if it cannot be allocated, only the frame drawn by
  // drawSwatch remains.
  uint32_t* pixels = static_cast<uint32_t*>(calloc(size_t(iw) * size_t(ih), 4));
  if (!pixels) return;
  // The base swatch previews the colour together with the record's colour and intensity variance
  // rather than as one flat fill.
  swatchPreview(Config.base_color_r, Config.base_color_g, Config.base_color_b, Config.color_variance,
                Config.intensity_variance, iw, ih, pixels);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = iw;
  bi.bmiHeader.biHeight = -ih;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // Drawn from the inner rectangle's corner, so the one-pixel frame stays visible.
  SetDIBitsToDevice(d->hDC, inner.left, inner.top, DWORD(iw), DWORD(ih), 0, 0, 0, UINT(ih), pixels,
                    &bi, DIB_RGB_COLORS);
  free(pixels);
}

}  // namespace

void createColourMenus(SetupState& s) {
  const struct {
    HMENU* menu;
    const MenuColour* items;
    size_t count;
    UINT_PTR first;
  } menus[] = {{&s.baseMenu, kBaseColours, kBaseColourCount, kBaseMenuFirst},
               {&s.accentMenu, kAccentColours, kAccentColourCount, kAccentMenuFirst}};
  for (const auto& m : menus) {
    HMENU h = CreatePopupMenu();
    for (size_t k = 0; k < m.count; ++k) {
      AppendMenuA(h, MF_STRING, m.first + k, loadResString(m.items[k].textId));
      // A separator follows the first entry and the last, and the custom entry ends the menu: with
      // three colours the order is first, separator, second, third, separator, custom; with one
      // colour a single separator is added.
      if (k == 0 || k + 1 == m.count) AppendMenuA(h, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuA(h, MF_STRING, m.first + kCustomItem, loadResString(kCustomColourText));
    *m.menu = h;
  }
}

void openColourMenu(const SetupState& s, HWND swatch, bool base) {
  RECT r;
  GetWindowRect(swatch, &r);
  // The menu drops from the swatch's lower left corner; without TPM_RETURNCMD the chosen id
  // arrives as WM_COMMAND at s.window.
  TrackPopupMenu(base ? s.baseMenu : s.accentMenu, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0,
                 s.window, nullptr);
}

void colourChosen(SetupState& s, UINT_PTR item) {
  // Base ids must lie below the accent ids. An id below its own first wraps k to a huge unsigned
  // value, which matches neither the custom item nor the range, so it is ignored.
  const bool base = item < kAccentMenuFirst;
  const UINT_PTR k = item - (base ? kBaseMenuFirst : kAccentMenuFirst);
  const MenuColour* items = base ? kBaseColours : kAccentColours;
  const size_t count = base ? kBaseColourCount : kAccentColourCount;
  float r, g, b;
  // The chooser starts from the colour already set, and a cancel returns before anything is
  // written.
  if (k == kCustomItem) {
    readColour(base, &r, &g, &b);
    playSetupSound(IDR_SOUND_CLICK);
    if (!chooseColour(s, &r, &g, &b)) return;
  } else if (k < count) {
    r = items[k].r;
    g = items[k].g;
    b = items[k].b;
    playSetupSound(IDR_SOUND_CLICK);
  } else {
    return;
  }
  writeColour(base, r, g, b);
  // Only the swatches are repainted; the record is changed in memory here.
  invalidateSwatches(s);
}

void drawSwatch(const DRAWITEMSTRUCT* d, bool base) {
  const RECT& rc = d->rcItem;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HBRUSH frame = CreateSolidBrush(kGreen);
  FrameRect(d->hDC, &rc, frame);
  DeleteObject(frame);
  const RECT inner = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  // The frame is drawn first, so a swatch two pixels or less across still shows it with no inner
  // area.
  if (w <= 2 || h <= 2) return;
  if (base) {
    drawBaseSwatch(d, inner);
    return;
  }
  HBRUSH fill = CreateSolidBrush(RGB(colourByte(Config.accent_color_r), colourByte(Config.accent_color_g),
                                     colourByte(Config.accent_color_b)));
  FillRect(d->hDC, &inner, fill);
  DeleteObject(fill);
}

void invalidateSwatches(const SetupState& s) {
  // FALSE skips the background erase, since each swatch paints its whole inner area itself.
  if (HWND w = controlWith(s, CtlAction::kBaseSwatch)) InvalidateRect(w, nullptr, FALSE);
  if (HWND w = controlWith(s, CtlAction::kAccentSwatch)) InvalidateRect(w, nullptr, FALSE);
}
