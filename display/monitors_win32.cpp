// Display records from the system: adapters, their monitors, and the EDID that Windows
// keeps for each monitor under the local machine's device enumeration key.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "display/monitors_win32.h"

namespace {

// Enumerating adapters stops at the first gap; this bound only guards against a driver
// that never reports one.
constexpr int kMaxAdapters = 4096;
constexpr DWORD kEdidReadMax = 32768;

KpRect toKp(const RECT& r) { return KpRect{r.left, r.top, r.right, r.bottom}; }

struct MonitorMatch {
  const wchar_t* device;
  HMONITOR found;
  MONITORINFOEXW info;
};

BOOL CALLBACK matchMonitor(HMONITOR m, HDC, LPRECT, LPARAM p) {
  auto* ctx = reinterpret_cast<MonitorMatch*>(p);
  MONITORINFOEXW mi;
  std::memset(&mi, 0, sizeof mi);
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(m, &mi) && std::wcsncmp(mi.szDevice, ctx->device, 32) == 0) {
    ctx->found = m;
    ctx->info = mi;
    return FALSE;
  }
  return TRUE;
}

void copyWide(wchar_t* dst, size_t cap, const wchar_t* src, size_t srcCap) {
  size_t n = 0;
  while (n + 1 < cap && n < srcCap && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
}

// Takes the text between the n-th and (n+1)-th '#' of a device interface path; false when
// the path has fewer marks or the part is empty or longer than `cap` - 1 characters.
bool pathPart(const wchar_t* path, int n, wchar_t* out, size_t cap) {
  const wchar_t* p = path;
  for (int i = 0; i < n; ++i) {
    p = std::wcschr(p, L'#');
    if (!p) return false;
    ++p;
  }
  const wchar_t* end = std::wcschr(p, L'#');
  if (!end) return false;
  size_t len = size_t(end - p);
  if (len == 0 || len >= cap) return false;
  std::wmemcpy(out, p, len);
  out[len] = 0;
  return true;
}

// Reads the EDID value of a monitor device into `buf`; returns its size or 0.
DWORD readEdid(const wchar_t* interfacePath, BYTE* buf, DWORD cap) {
  wchar_t model[63], instance[191];
  if (!pathPart(interfacePath, 1, model, 63) || !pathPart(interfacePath, 2, instance, 191))
    return 0;
  wchar_t key[512];
  std::swprintf(key, 512, L"SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\%ls\\%ls\\Device Parameters",
                model, instance);
  HKEY h;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
  DWORD type = 0, size = cap;
  LONG rc = RegQueryValueExW(h, L"EDID", nullptr, &type, buf, &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return 0;
  return size;
}

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// Loaded once and kept: after the first call the module is found already in the process.
GetDpiForMonitorFn dpiFunction() {
  HMODULE shcore = GetModuleHandleW(L"SHCORE.DLL");
  if (!shcore) shcore = LoadLibraryW(L"SHCORE.DLL");
  if (!shcore) return nullptr;
  return reinterpret_cast<GetDpiForMonitorFn>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
}

BOOL CALLBACK countOne(HMONITOR, HDC, LPRECT, LPARAM p) {
  int* n = reinterpret_cast<int*>(p);
  return ++*n < kMaxMonitors;
}

BOOL CALLBACK widenDesktop(HMONITOR, HDC, LPRECT r, LPARAM p) {
  if (r) WidenRect(*reinterpret_cast<KpRect*>(p), toKp(*r));
  return TRUE;
}

}  // namespace

int screenDpi() {
  HDC dc = GetDC(nullptr);
  if (!dc) return edid::kDefaultDensity;
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : edid::kDefaultDensity;
}

namespace {

// The monitor on `adapter`: its flags, its name and the EDID the system keeps for it.
void readMonitor(const wchar_t* adapter, DisplayRecord& r) {
  DISPLAY_DEVICEW mon;
  std::memset(&mon, 0, sizeof mon);
  mon.cb = sizeof mon;
  if (EnumDisplayDevicesW(adapter, 0, &mon, 0)) {
    r.state_flags |= mon.StateFlags;
    copyWide(r.monitor_string, 128, mon.DeviceString, 128);
    DISPLAY_DEVICEW path;
    std::memset(&path, 0, sizeof path);
    path.cb = sizeof path;
    if (EnumDisplayDevicesW(adapter, 0, &path, EDD_GET_DEVICE_INTERFACE_NAME)) {
      path.DeviceID[127] = 0;
      std::vector<BYTE> edidBytes(kEdidReadMax);
      DWORD size = readEdid(path.DeviceID, edidBytes.data(), kEdidReadMax);
      if (size > 0) ApplyEdid(r, edidBytes.data(), size);
    }
  }
}

// The largest mode `adapter` offers, as the native size.
void largestMode(const wchar_t* adapter, DisplayRecord& r) {
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSize = sizeof dm;
  int bestW = 0, bestH = 0;
  for (DWORD i = 0; i < 65536 && EnumDisplaySettingsW(adapter, i, &dm); ++i) {
    if (int(dm.dmPelsWidth) > bestW) {
      bestW = int(dm.dmPelsWidth);
      bestH = int(dm.dmPelsHeight);
    }
  }
  r.native_width = bestW;
  r.native_height = bestH;
}

}  // namespace

bool fillDisplayRecord(int n, DisplayRecord* record) {
  DISPLAY_DEVICEW adapter;
  std::memset(&adapter, 0, sizeof adapter);
  adapter.cb = sizeof adapter;
  if (n < 0 || !EnumDisplayDevicesW(nullptr, DWORD(n), &adapter, 0)) return false;
  if (!record) return true;

  MonitorMatch match;
  std::memset(&match, 0, sizeof match);
  match.device = adapter.DeviceName;
  EnumDisplayMonitors(nullptr, nullptr, matchMonitor, reinterpret_cast<LPARAM>(&match));

  DisplayRecord& r = *record;
  std::memset(&r, 0, sizeof r);
  r.monitor = match.found;
  r.device_number = n;
  r.state_flags = adapter.StateFlags;
  if (match.found) {
    r.monitor_rect = toKp(match.info.rcMonitor);
    r.work_rect = toKp(match.info.rcWork);
    r.width_px = r.monitor_rect.right - r.monitor_rect.left;
    r.height_px = r.monitor_rect.bottom - r.monitor_rect.top;
  }
  copyWide(r.device_name, 32, adapter.DeviceName, 32);
  copyWide(r.device_string, 128, adapter.DeviceString, 128);

  readMonitor(adapter.DeviceName, r);

  // No usable timing in the EDID: the largest mode the adapter offers is its native one.
  if (r.native_width == 0 || r.native_height == 0) largestMode(adapter.DeviceName, r);
  UpdateDensities(r);

  UINT dx = 0, dy = 0;
  GetDpiForMonitorFn dpi = dpiFunction();
  if (match.found && dpi && SUCCEEDED(dpi(match.found, 0 /* effective */, &dx, &dy)) && dx > 0)
    r.effective_dpi = int(dx);
  else
    r.effective_dpi = screenDpi();
  return true;
}

int countMonitors() {
  int n = 0;
  if (!EnumDisplayMonitors(nullptr, nullptr, countOne, reinterpret_cast<LPARAM>(&n)) && n == 0)
    return 1;
  return n > 0 ? n : 1;
}

void buildMonitorTable(MonitorTable& t) {
  ResetMonitorTable(t);
  auto rec = std::make_unique<DisplayRecord>();
  for (int j = 0; j < kMaxAdapters && t.count < kMaxMonitors; ++j) {
    if (!fillDisplayRecord(j, rec.get())) break;
    AddDisplay(t, *rec);
  }
  KpRect desktop = EmptyDesktopRect();
  bool ok = EnumDisplayMonitors(nullptr, nullptr, widenDesktop,
                                reinterpret_cast<LPARAM>(&desktop)) != FALSE;
  t.virtual_desktop = desktop;
  t.multi_display = ok && t.count > 0 && !RectIsEmpty(desktop);
  if (!t.multi_display) {
    // One grid over the primary screen; the records found are kept.
    t.count = 1;
    t.primary = 0;
    t.rects[0] = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    t.virtual_desktop = t.rects[0];
  }
}
