// The primary display's modes from the system, and the one temporary mode change a
// single-display run may make.
#include <windows.h>

#include <cstring>

#include "display/displaymodes_win32.h"

namespace {

// EnumDisplaySettings ends with a failure; this only guards against a driver that never
// reports one.
constexpr DWORD kMaxModeIndex = 65536;

DEVMODEW RequestedMode(int width, int height, int bits, int rate) {
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSize = sizeof dm;
  dm.dmPelsWidth = DWORD(width);
  dm.dmPelsHeight = DWORD(height);
  dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  if (bits != 0) {
    dm.dmBitsPerPel = DWORD(bits);
    dm.dmFields |= DM_BITSPERPEL;
  }
  if (rate != 0) {
    dm.dmDisplayFrequency = DWORD(rate);
    dm.dmFields |= DM_DISPLAYFREQUENCY;
  }
  return dm;
}

bool Usable(int width, int height, int bits, int rate) {
  return width > 0 && height > 0 && bits >= 0 && rate >= 0;
}

}  // namespace

DisplayModeList::DisplayModeList() { build(); }

DisplayModeList::~DisplayModeList() { restore(); }

void DisplayModeList::build() {
  clear();
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSize = sizeof dm;
  for (DWORD i = 0; i < kMaxModeIndex && EnumDisplaySettingsW(nullptr, i, &dm); ++i)
    add(int(dm.dmPelsWidth), int(dm.dmPelsHeight), int(dm.dmBitsPerPel),
        int(dm.dmDisplayFrequency));
}

bool DisplayModeList::mode(int index, DisplayMode* out) const {
  if (index < 0) return false;
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSize = sizeof dm;
  if (!EnumDisplaySettingsW(nullptr, DWORD(index), &dm)) return false;
  if (out)
    *out = DisplayMode{int(dm.dmPelsWidth), int(dm.dmPelsHeight), int(dm.dmBitsPerPel),
                       int(dm.dmDisplayFrequency)};
  return true;
}

bool DisplayModeList::setMode(int width, int height, int bits, int rate) {
  if (!Usable(width, height, bits, rate)) return false;
  DEVMODEW dm = RequestedMode(width, height, bits, rate);
  bool ok = ChangeDisplaySettingsW(&dm, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
  // A failed second change must not forget that an earlier one needs undoing.
  if (ok) changed_ = true;
  return ok;
}

bool DisplayModeList::testMode(int width, int height, int bits, int rate) const {
  if (!Usable(width, height, bits, rate)) return false;
  DEVMODEW dm = RequestedMode(width, height, bits, rate);
  return ChangeDisplaySettingsW(&dm, CDS_FULLSCREEN | CDS_TEST) == DISP_CHANGE_SUCCESSFUL;
}

bool DisplayModeList::restore() {
  if (!changed_) return true;
  bool ok = ChangeDisplaySettingsW(nullptr, 0) == DISP_CHANGE_SUCCESSFUL;
  // Kept when it failed, so the destructor tries once more.
  if (ok) changed_ = false;
  return ok;
}
