// Display records, the monitor table, display modes and the desktop fade against the
// real system (under Wine: the X server's screens).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/desktopfade_win32.h"
#include "display/displaymodes_win32.h"
#include "display/monitors_win32.h"

namespace {

TEST(FillDisplayRecord, AdapterZeroExistsAndGapsFail) {
  EXPECT_TRUE(fillDisplayRecord(0, nullptr));
  DisplayRecord r;
  std::memset(&r, 0x5A, sizeof r);
  EXPECT_FALSE(fillDisplayRecord(100000, &r));
  EXPECT_EQ(r.device_number, 0x5A5A5A5A);  // untouched
  EXPECT_FALSE(fillDisplayRecord(-1, &r));
}

TEST(FillDisplayRecord, PrimaryAdapterDescribesThePrimaryMonitor) {
  DisplayRecord r;
  bool found = false;
  for (int j = 0; j < 16 && fillDisplayRecord(j, &r); ++j) {
    if (!(r.state_flags & kDisplayPrimary)) continue;
    found = true;
    ASSERT_NE(r.monitor, nullptr);
    EXPECT_EQ(r.device_number, j);
    EXPECT_EQ(r.monitor_rect.left, 0);
    EXPECT_EQ(r.monitor_rect.top, 0);
    EXPECT_EQ(r.width_px, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.height_px, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_NE(r.device_name[0], 0);
    EXPECT_GT(r.density, 0);
    EXPECT_GT(r.native_density, 0);
    EXPECT_GT(r.effective_dpi, 0);
    EXPECT_GE(r.native_width, 1);  // from the EDID or, failing that, the largest mode
    // Without a believable size the densities are the 96 the sizing relies on.
    if (r.width_mm == 0) {
      EXPECT_EQ(r.density, 96);
      EXPECT_EQ(r.native_density, 96);
    }
    break;
  }
  EXPECT_TRUE(found);
}

// The Dell P2419H's EDID (tests/data/edid) placed where Windows keeps the primary
// monitor's EDID, then read back through the record.
TEST(FillDisplayRecord, ReadsTheMonitorsEdidFromTheRegistry) {
  static const uint8_t kP2419h[128] = {
      0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x10, 0xac, 0xd8, 0xd0, 0x42, 0x45, 0x4a,
      0x37, 0x2e, 0x1e, 0x01, 0x03, 0x80, 0x35, 0x1e, 0x78, 0xea, 0x05, 0x65, 0xa7, 0x56, 0x52,
      0x9c, 0x27, 0x0f, 0x50, 0x54, 0xa5, 0x4b, 0x00, 0x71, 0x4f, 0x81, 0x80, 0xa9, 0xc0, 0xd1,
      0xc0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x3a, 0x80, 0x18, 0x71, 0x38,
      0x2d, 0x40, 0x58, 0x2c, 0x45, 0x00, 0x0f, 0x28, 0x21, 0x00, 0x00, 0x1e, 0x00, 0x00, 0x00,
      0xff, 0x00, 0x33, 0x4e, 0x39, 0x4b, 0x48, 0x37, 0x33, 0x0a, 0x20, 0x20, 0x20, 0x20, 0x20,
      0x00, 0x00, 0x00, 0xfc, 0x00, 0x44, 0x45, 0x4c, 0x4c, 0x20, 0x50, 0x32, 0x34, 0x31, 0x39,
      0x48, 0x0a, 0x20, 0x00, 0x00, 0x00, 0xfd, 0x00, 0x38, 0x4c, 0x1e, 0x53, 0x11, 0x00, 0x0a,
      0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x01, 0x0d};
  DISPLAY_DEVICEW adapter, mon;
  std::memset(&adapter, 0, sizeof adapter);
  adapter.cb = sizeof adapter;
  int n = 0;
  for (; EnumDisplayDevicesW(nullptr, DWORD(n), &adapter, 0); ++n)
    if (adapter.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) break;
  std::memset(&mon, 0, sizeof mon);
  mon.cb = sizeof mon;
  ASSERT_TRUE(EnumDisplayDevicesW(adapter.DeviceName, 0, &mon, EDD_GET_DEVICE_INTERFACE_NAME));
  // \\?\DISPLAY#<model>#<instance>#{guid}
  std::wstring id(mon.DeviceID);
  size_t a = id.find(L'#'), b = id.find(L'#', a + 1), c = id.find(L'#', b + 1);
  ASSERT_NE(c, std::wstring::npos);
  std::wstring key = L"SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\" + id.substr(a + 1, b - a - 1) +
                     L"\\" + id.substr(b + 1, c - b - 1) + L"\\Device Parameters";
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &h, nullptr),
            ERROR_SUCCESS);
  BYTE old[512];
  DWORD old_size = sizeof old, old_type = 0;
  bool had = RegQueryValueExW(h, L"EDID", nullptr, &old_type, old, &old_size) == ERROR_SUCCESS;
  ASSERT_EQ(RegSetValueExW(h, L"EDID", 0, REG_BINARY, kP2419h, sizeof kP2419h), ERROR_SUCCESS);

  DisplayRecord r;
  bool ok = fillDisplayRecord(n, &r);

  if (had)
    RegSetValueExW(h, L"EDID", 0, old_type, old, old_size);
  else
    RegDeleteValueW(h, L"EDID");
  RegCloseKey(h);

  ASSERT_TRUE(ok);
  EXPECT_EQ(std::wstring(r.manufacturer), L"DEL");
  EXPECT_EQ(r.manufacturer_id, 0x10AC);
  EXPECT_EQ(r.product_code, 0xD0D8);
  EXPECT_EQ(std::wstring(r.monitor_name), L"DELL P2419H");
  EXPECT_EQ(std::wstring(r.monitor_serial), L"3N9KH73");
  EXPECT_EQ(r.width_mm, 527);
  EXPECT_EQ(r.height_mm, 296);
  EXPECT_EQ(r.diagonal_tenths, 238);
  EXPECT_EQ(r.native_width, 1920);
  EXPECT_EQ(r.native_density, 93);
  EXPECT_EQ(r.density, edid::Density(r.width_px, r.height_px, 527, 296));
  EXPECT_EQ(std::memcmp(r.edid, kP2419h, 128), 0);
}

// KP_EXPECT_SCREENS="0,0,1024,768;0,0,800,600" (set by the end-to-end test that starts
// such an X server) lists the monitor rectangles Wine should report, in its order.
std::vector<KpRect> ExpectedScreens() {
  std::vector<KpRect> out;
  const char* env = std::getenv("KP_EXPECT_SCREENS");
  if (!env) return out;
  std::string s(env);
  size_t pos = 0;
  while (pos < s.size()) {
    size_t semi = s.find(';', pos);
    std::string part = s.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
    KpRect r;
    if (std::sscanf(part.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4)
      out.push_back(r);
    if (semi == std::string::npos) break;
    pos = semi + 1;
  }
  return out;
}

TEST(MonitorTable, BuiltFromTheDesktop) {
  static MonitorTable t;
  buildMonitorTable(t);
  ASSERT_TRUE(t.multi_display);
  ASSERT_GE(t.count, 1);
  EXPECT_EQ(t.count, GetSystemMetrics(SM_CMONITORS));
  EXPECT_EQ(t.virtual_desktop.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
  EXPECT_EQ(t.virtual_desktop.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
  EXPECT_EQ(t.virtual_desktop.right - t.virtual_desktop.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_EQ(t.virtual_desktop.bottom - t.virtual_desktop.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EXPECT_TRUE(t.records[t.primary].state_flags & kDisplayPrimary);
  for (int i = 0; i < t.count; ++i) {
    EXPECT_FALSE(RectIsEmpty(t.rects[i])) << i;
    EXPECT_EQ(t.rects[i].right - t.rects[i].left, t.records[i].width_px) << i;
  }

  std::vector<KpRect> want = ExpectedScreens();
  if (want.empty()) return;
  ASSERT_EQ(t.count, int(want.size()));
  KpRect desktop = EmptyDesktopRect();
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.rects[i].left, want[i].left);
    EXPECT_EQ(t.rects[i].top, want[i].top);
    EXPECT_EQ(t.rects[i].right, want[i].right);
    EXPECT_EQ(t.rects[i].bottom, want[i].bottom);
    EXPECT_EQ(t.records[i].width_px, want[i].right - want[i].left);
    EXPECT_EQ(t.records[i].height_px, want[i].bottom - want[i].top);
    WidenRect(desktop, want[i]);
  }
  EXPECT_EQ(t.virtual_desktop.left, desktop.left);
  EXPECT_EQ(t.virtual_desktop.top, desktop.top);
  EXPECT_EQ(t.virtual_desktop.right, desktop.right);
  EXPECT_EQ(t.virtual_desktop.bottom, desktop.bottom);

  // Grids: the primary gets the configured size, the others the formula's.
  SizeGrids(t, 120, 42);
  const DisplayRecord& p = t.records[t.primary];
  for (int i = 0; i < t.count; ++i) {
    GridSize g = t.sizes[i];
    if (i == t.primary) {
      EXPECT_EQ(g.columns, 120);
      EXPECT_EQ(g.rows, 42);
    } else {
      const DisplayRecord& r = t.records[i];
      GridSize f = SecondaryGridSize(120, 42, p.width_px, p.height_px, p.density, r.width_px,
                                     r.height_px, r.density);
      EXPECT_EQ(g.columns, f.columns);
      EXPECT_EQ(g.rows, f.rows);
      EXPECT_NE(g.columns, 120);  // the screens differ in size, so must the grids
    }
    std::printf("grid %d: %dx%d at (%d,%d) %dx%d px density %d\n", i, g.columns, g.rows,
                t.rects[i].left, t.rects[i].top, t.records[i].width_px, t.records[i].height_px,
                t.records[i].density);
  }
}

TEST(CountMonitors, MatchesTheSystem) {
  EXPECT_EQ(countMonitors(), GetSystemMetrics(SM_CMONITORS));
}

TEST(DisplayModeList, ListsTheCurrentModeAndTestsModes) {
  static DisplayModeList modes;
  DEVMODEW cur;
  std::memset(&cur, 0, sizeof cur);
  cur.dmSize = sizeof cur;
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &cur));
  int w = int(cur.dmPelsWidth), h = int(cur.dmPelsHeight);
  // Every enumerated mode of more than 14 bits with a real refresh rate is listed (Wine
  // on Xvfb reports rate 0 for all of them, so its list is empty).
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSize = sizeof dm;
  int usable = 0;
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &dm); ++i)
    usable += dm.dmBitsPerPel > 14 && dm.dmDisplayFrequency != 0;
  EXPECT_EQ(modes.size(), usable);
  bool listed = false;
  int rw = 0, rh = 0;
  for (int i = 0; modes.resolution(i, &rw, &rh); ++i) listed |= rw == w && rh == h;
  EXPECT_EQ(listed, cur.dmDisplayFrequency != 0) << w << "x" << h;

  DisplayMode m;
  EXPECT_TRUE(modes.mode(0, &m));
  EXPECT_FALSE(modes.mode(1000000, &m));

  EXPECT_TRUE(modes.testMode(w, h, 0, 0));
  EXPECT_FALSE(modes.testMode(12345, 67, 32, 60));
  EXPECT_FALSE(modes.testMode(0, 0, 0, 0));
  EXPECT_FALSE(modes.changed());
  EXPECT_TRUE(modes.restore());  // nothing to undo

  // A failed switch changes nothing and leaves nothing to restore.
  EXPECT_FALSE(modes.setMode(12345, 67, 32, 60));
  EXPECT_FALSE(modes.changed());

  // Switching to the current size is a real change request; restore undoes it once.
  ASSERT_TRUE(modes.setMode(w, h, 0, 0));
  EXPECT_TRUE(modes.changed());
  EXPECT_FALSE(modes.setMode(12345, 67, 32, 60));
  EXPECT_TRUE(modes.changed());  // the earlier change still needs undoing
  EXPECT_TRUE(modes.restore());
  EXPECT_FALSE(modes.changed());
  DEVMODEW after;
  std::memset(&after, 0, sizeof after);
  after.dmSize = sizeof after;
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &after));
  EXPECT_EQ(int(after.dmPelsWidth), w);
  EXPECT_EQ(int(after.dmPelsHeight), h);
}

TEST(DesktopFade, FadesInOverTheRectangleAndStaysUp) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  ASSERT_TRUE(RegisterFadeClass(inst));
  ASSERT_TRUE(RegisterFadeClass(inst));  // a second registration is harmless
  RECT r = {10, 20, 330, 260};
  DWORD start = GetTickCount();
  HWND w = RunDesktopFade(inst, r, nullptr);
  std::printf("fade took %lu ms\n", GetTickCount() - start);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 255);
  LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  // It takes the clicks over the desktop, so none reaches the program underneath.
  EXPECT_FALSE(ex & WS_EX_TRANSPARENT);
  RECT got;
  GetWindowRect(w, &got);
  EXPECT_EQ(got.left, 10);
  EXPECT_EQ(got.right, 330);
  BYTE alpha = 0;
  DWORD flags = 0;
  if (GetLayeredWindowAttributes(w, nullptr, &alpha, &flags)) {
    EXPECT_EQ(alpha, 255);
  }

  // Once opaque, the window posts no further quit messages while it stays up.
  DWORD until = GetTickCount() + 150;
  bool quit = false;
  MSG msg;
  while (GetTickCount() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  EXPECT_FALSE(quit);
  DestroyWindow(w);
}

// A window that counts the input the fade hands on.
int FadeTargetKeys = 0, FadeTargetClicks = 0;
LRESULT CALLBACK FadeTargetProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN) ++FadeTargetKeys;
  if (msg == WM_LBUTTONDOWN) ++FadeTargetClicks;
  return DefWindowProcW(w, msg, wp, lp);
}

// Early in the fade: an Esc and a click on the fade window, then the program's quit (its
// window was closed).
void CALLBACK PressDuringFade(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND fade = FindWindowW(L"BLANK", nullptr);
  if (!fade) return;
  PostMessageW(fade, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageW(fade, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostQuitMessage(0);
}

TEST(DesktopFade, HandsInputOnAndEndsEarlyOnTheProgramsQuit) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  ASSERT_TRUE(RegisterFadeClass(inst));
  WNDCLASSW wc = {};
  wc.lpfnWndProc = FadeTargetProc;
  wc.hInstance = inst;
  wc.lpszClassName = L"KpFadeTarget";
  RegisterClassW(&wc);
  HWND target = CreateWindowExW(0, L"KpFadeTarget", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                inst, nullptr);
  ASSERT_NE(target, nullptr);
  FadeTargetKeys = FadeTargetClicks = 0;
  ASSERT_NE(SetTimer(nullptr, 0, 20, PressDuringFade), 0u);
  RECT r = {0, 0, 200, 100};
  HWND w = RunDesktopFade(inst, r, target);
  ASSERT_NE(w, nullptr);
  // The fade stopped on the quit, before it was opaque, and the quit is still there for the
  // program's own loop: taken and dropped, the run would never end.
  EXPECT_LT(GetWindowLongPtrW(w, GWLP_USERDATA), 255);
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) quit = true;
    else DispatchMessageW(&msg);
  }
  EXPECT_TRUE(quit);
  EXPECT_EQ(FadeTargetKeys, 1);
  EXPECT_EQ(FadeTargetClicks, 1);
  DestroyWindow(w);
  DestroyWindow(target);
}

}  // namespace
