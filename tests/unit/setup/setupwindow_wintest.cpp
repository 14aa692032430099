// The setup window as a real window under Wine: page switching, what its controls write into
// the records, greying, and saving on close. The test program has no string table or
// images of its own, so this also shows the window copes without them.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "settings/config.h"
#include "settings/field_controls.h"
#include "settings/presets.h"
#include "setup/controls_win32.h"
#include "setup/dpiscale.h"
#include "setup/pagelayout.h"
#include "setup/setupwindow_win32.h"

namespace {

const wchar_t kClass[] = L"KpSetupUnderTest";

// Nothing these tests do may reach beyond the machine: the version check is off in every
// test, and should one start anyway it goes to this loopback listener, which counts it.
class LoopbackServer : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener_, INVALID_SOCKET);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof a;
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener_, 16), 0);
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size), 0);
    char server[64];
    std::snprintf(server, sizeof server, "127.0.0.1:%u", unsigned(ntohs(a.sin_port)));
    _putenv_s("KP_UPDATE_SERVER", server);
  }
  void TearDown() override {
    EXPECT_EQ(requests(1000), 0) << "a version check was started";
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    WSACleanup();
  }
  // Connections that arrived within wait_ms (each accepted and closed at once).
  int requests(int wait_ms) {
    int n = 0;
    for (;;) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener_, &ready);
      timeval tv = {wait_ms / 1000, (wait_ms % 1000) * 1000};
      if (select(0, &ready, nullptr, nullptr, &tv) != 1) return n;
      SOCKET s = accept(listener_, nullptr, nullptr);
      if (s == INVALID_SOCKET) return n;
      closesocket(s);
      ++n;
      wait_ms = 0;
    }
  }

 private:
  SOCKET listener_ = INVALID_SOCKET;
};
LoopbackServer* const Loopback =
    static_cast<LoopbackServer*>(::testing::AddGlobalTestEnvironment(new LoopbackServer));

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Index in the page table of the first control with this kind and field (or action).
int find(CtlKind kind, const char* field, CtlAction action = CtlAction::kField, int arg = 0) {
  size_t n;
  const ControlSpec* s = setupControls(&n);
  for (size_t i = 0; i < n; ++i) {
    if (s[i].kind != kind || s[i].action != action || s[i].arg != arg) continue;
    if (field && (!s[i].field || std::strcmp(s[i].field, field) != 0)) continue;
    return int(i);
  }
  ADD_FAILURE() << "no control for " << (field ? field : "action");
  return 0;
}

class SetupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config = kDefaultConfig;
    LocalConfig = kDefaultLocalConfig;
    LocalConfig.check_version = 0;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = setupWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    pump();
    EXPECT_EQ(Loopback->requests(0), 0) << "the window started a version check";
  }
  void open() {
    window = CreateWindowExW(0, kClass, L"setup under test", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                             kSetupWidth, kSetupHeight, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNA);
    pump();
  }
  HWND control(int index) { return GetDlgItem(window, kFirstControlId + index); }
  bool visible(int index) { return IsWindowVisible(control(index)) != 0; }
  void clickPage(int page) {
    HWND b = GetDlgItem(window, kPageButtonId + page);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(kPageButtonId + page, ctl::button::kClicked),
                 reinterpret_cast<LPARAM>(b));
  }
  void click(int index, unsigned code) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(kFirstControlId + index, code),
                 reinterpret_cast<LPARAM>(control(index)));
  }
  // Moves a slider as the user would: the control's position changes, then it notifies.
  void slide(int index, int p) {
    SendMessageW(control(index), ctl::tick::kSetPosition, WPARAM(p), 0);
    click(index, ctl::tick::kChanged);
  }
  // A box clicked: it toggles to `state` before its parent reads it.
  void tick(int index, bool state) {
    SendMessageW(control(index), ctl::check::kSetState, state, 0);
    click(index, ctl::check::kClicked);
  }
  int position(int index) {
    return int(SendMessageW(control(index), ctl::tick::kGetPosition, 0, 0));
  }
  HWND window = nullptr;
};

TEST_F(SetupWindowTest, PagesAndSubPagesShowOnlyTheirControls) {
  open();
  const int easy = find(CtlKind::kSlider, nullptr, CtlAction::kCharacters);
  const int speed = find(CtlKind::kSlider, "speed");
  const int dejavu = find(CtlKind::kCheck, "dejavu_enabled");
  const int crash = find(CtlKind::kCheck, "crash_enabled");
  const int sub_crash = find(CtlKind::kSubButton, nullptr, CtlAction::kSubPage, 2);
  EXPECT_TRUE(visible(easy));
  EXPECT_FALSE(visible(speed));
  EXPECT_FALSE(visible(dejavu));

  clickPage(2);
  EXPECT_FALSE(visible(easy));
  EXPECT_TRUE(visible(speed));

  clickPage(kSpecialPage);  // the first sub-page comes with it
  EXPECT_FALSE(visible(speed));
  EXPECT_TRUE(visible(dejavu));
  EXPECT_FALSE(visible(crash));
  click(sub_crash, ctl::button::kClicked);
  EXPECT_FALSE(visible(dejavu));
  EXPECT_TRUE(visible(crash));

  clickPage(6);  // leaving the page hides its sub-page too
  EXPECT_FALSE(visible(crash));
  clickPage(kSpecialPage);  // and coming back shows the sub-page last chosen
  EXPECT_TRUE(visible(crash));
}

TEST_F(SetupWindowTest, ControlsWriteTheirFieldsAndRelatedControlsFollow) {
  open();
  slide(find(CtlKind::kSlider, "speed"), 149);
  EXPECT_FLOAT_EQ(float(Config.speed), 30.0f);

  tick(find(CtlKind::kCheck, "allow_overwrite"), false);  // the box shows the negation
  EXPECT_EQ(Config.allow_overwrite, 1);

  // The Code metrics columns slider moves the Easy one along (2p + 16 columns, Easy at p + 4).
  const int easy = find(CtlKind::kSlider, nullptr, CtlAction::kCharacters);
  slide(find(CtlKind::kSlider, "columns"), 60);
  EXPECT_EQ(int(Config.columns), 136);
  EXPECT_EQ(position(easy), 64);

  // The Easy slider sets columns and rows from the screen's shape.
  slide(easy, 56);
  EXPECT_EQ(int(Config.columns), 120);
  const double aspect = double(GetSystemMetrics(SM_CXSCREEN)) / GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(int(Config.rows), int(120 / (aspect * 1.59)));
  EXPECT_EQ(position(find(CtlKind::kSlider, "rows")), int(Config.rows) - 6);

  // Density: moving within a level changes nothing; the next level sets its fields.
  const int density = find(CtlKind::kSlider, nullptr, CtlAction::kDensity);
  Config.positive_density = 55;
  slide(density, 127);
  EXPECT_EQ(int(Config.positive_density), 55);
  slide(density, 128);
  EXPECT_EQ(int(Config.positive_density), 82);
  EXPECT_EQ(int(Config.stream_length), 2);
  EXPECT_EQ(position(find(CtlKind::kSlider, "positive_density")), int(82 * 2.55));

  // Low quality: unchecking again leaves the halo off, and the Global page's slider shows it.
  const int low = find(CtlKind::kCheck, nullptr, CtlAction::kLowQuality);
  tick(low, true);
  tick(low, false);
  EXPECT_EQ(Config.halo, 0);
  EXPECT_NEAR(float(Config.glow_intensity), 0.75f, 1e-6);
  EXPECT_EQ(position(find(CtlKind::kSlider, "halo")), 0);

  tick(find(CtlKind::kCheck, nullptr, CtlAction::kBootEffect), true);
  EXPECT_EQ(Config.console_start, 1);
  EXPECT_EQ(Config.jumpin_start, 1);
}

TEST_F(SetupWindowTest, GreyingFollowsTheTextAndSoundBoxes) {
  open();
  const int line = find(CtlKind::kEdit, nullptr, CtlAction::kTextLine, 0);
  const int volume = find(CtlKind::kVSlider, "volume");
  EXPECT_TRUE(IsWindowEnabled(control(line)));
  EXPECT_FALSE(IsWindowEnabled(control(volume)));  // sound is off by default
  tick(find(CtlKind::kCheck, "text_enabled"), false);
  EXPECT_EQ(Config.text_enabled, 0);
  EXPECT_FALSE(IsWindowEnabled(control(line)));
  EXPECT_FALSE(IsWindowEnabled(control(find(CtlKind::kSlider, "text_interval"))));
  tick(find(CtlKind::kCheck, "sound_enabled"), true);
  EXPECT_TRUE(IsWindowEnabled(control(volume)));
  // The check is off in these tests: "Check now" is grey until the box allows it.
  const int check_now = find(CtlKind::kButton, nullptr, CtlAction::kCheckNow);
  EXPECT_FALSE(IsWindowEnabled(control(check_now)));
  tick(find(CtlKind::kCheck, "check_version"), true);
  EXPECT_TRUE(IsWindowEnabled(control(check_now)));
  tick(find(CtlKind::kCheck, "check_version"), false);
  EXPECT_FALSE(IsWindowEnabled(control(check_now)));
}

TEST_F(SetupWindowTest, TextLinesKeepAtMost126Characters) {
  open();
  const int line = find(CtlKind::kEdit, nullptr, CtlAction::kTextLine, 1);
  SetWindowTextA(control(line), "HELLO");
  click(line, ctl::edit::kChanged);
  EXPECT_STREQ(Config.text_line2, "HELLO");
  const std::string long_text(127, 'W');
  SetWindowTextA(control(line), long_text.c_str());
  click(line, ctl::edit::kChanged);
  EXPECT_EQ(std::strlen(Config.text_line2), 126u);
  EXPECT_EQ(Config.text_line2[127], 0);
}

TEST_F(SetupWindowTest, DamagedRecordsShowClampedPositions) {
  Config.dejavu_interval = 100000;
  Config.halo = 255;
  Config.speed = -5.0f;
  Config.release_count = -7;
  std::memset(Config.text_line1, 'A', sizeof Config.text_line1);  // no NUL at all
  LocalConfig.texture_filter = -2;
  open();
  EXPECT_EQ(position(find(CtlKind::kSlider, "dejavu_interval")), 255);
  EXPECT_EQ(position(find(CtlKind::kSlider, "speed")), 0);
  EXPECT_EQ(position(find(CtlKind::kSlider, nullptr, CtlAction::kDensity)), 0);
  char shown[200] = {};
  GetWindowTextA(control(find(CtlKind::kEdit, nullptr, CtlAction::kTextLine, 0)), shown, sizeof shown);
  EXPECT_EQ(std::strlen(shown), 127u);
  // Opening and closing writes nothing into the records by itself.
  EXPECT_EQ(int(Config.dejavu_interval), 100000);
}

TEST_F(SetupWindowTest, ClosingSavesBothRecords) {
  open();
  slide(find(CtlKind::kSlider, "rotators"), 100);  // 4 tenths
  tick(find(CtlKind::kCheck, "show_fps"), true);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  window = nullptr;
  pump();  // the quit message the window posted

  ConfigRecord stored = kDefaultConfig;
  LocalConfigRecord local = kDefaultLocalConfig;
  ASSERT_EQ(read_binary_value(nullptr, kMainKey, &stored, sizeof stored), 0);
  ASSERT_EQ(read_binary_value(nullptr, kGlobalKey, &local, sizeof local), 0);
  EXPECT_EQ(int(stored.rotators), 4);
  EXPECT_EQ(local.show_fps, 1);
  EXPECT_EQ(0, std::memcmp(&stored, &Config, sizeof stored));
}

TEST_F(SetupWindowTest, ClosingTheOwnerSavesToo) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  window = CreateWindowExW(0, kClass, L"setup under test", WS_POPUP, 0, 0, kSetupWidth,
                           kSetupHeight, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  slide(find(CtlKind::kSlider, "rotators"), 200);  // 8 tenths
  DestroyWindow(owner);  // takes the owned setup window with it, without WM_CLOSE
  EXPECT_FALSE(IsWindow(window));
  window = nullptr;
  pump();
  ConfigRecord stored = kDefaultConfig;
  ASSERT_EQ(read_binary_value(nullptr, kMainKey, &stored, sizeof stored), 0);
  EXPECT_EQ(int(stored.rotators), 8);
}

// The close box is the mouse's: Tab and Shift+Tab go round every stop without it, so a
// Space or Enter meant for a control never closes the window.
TEST_F(SetupWindowTest, TabNeverStopsOnTheCloseBox) {
  open();
  HWND close = GetDlgItem(window, kCloseButtonId);
  HWND first = GetDlgItem(window, kPageButtonId);
  ASSERT_NE(close, nullptr);
  for (int page : {0, 1, kSpecialPage}) {
    clickPage(page);
    for (bool backwards : {false, true}) {
      SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
      SetFocus(first);
      int stops = 0;
      for (HWND f = nullptr; f != first && stops < 200; ++stops) {
        f = moveControlFocus(window, backwards);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f, close) << "page " << page << ", stop " << stops;
      }
      EXPECT_GT(stops, kPageCount) << "the walk went round the page buttons and the page";
    }
  }
}

// Answers every message box the window shows with its first button (OK) until stopped.
class BoxAnswerer {
 public:
  BoxAnswerer()
      : thread_([this] {
          HWND last = nullptr;
          while (!stop_) {
            if (HWND box = FindWindowA("#32770", "The Korvex Pellory Screensaver")) {
              PostMessageA(box, WM_COMMAND, IDOK, 0);
              if (box != last) ++answered_;
              last = box;
            }
            Sleep(20);
          }
        }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  int answered() const { return answered_; }  // boxes, each counted once

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

void plantPreset(const std::string& name, const ConfigRecord& body) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kMainKey, 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name.c_str(), 0, REG_BINARY,
                                          reinterpret_cast<const BYTE*>(&body), kConfigSize));
  RegCloseKey(key);
}

bool presetStored(const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMainKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  const bool there = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return there;
}

// A preset stored by an older version under a name longer than a list row, beside one
// whose name is that row's text: each row activates and deletes its own preset.
TEST_F(SetupWindowTest, EachPresetRowStandsForItsWholeName) {
  RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
  const std::string long_name(1500, 'p');
  const std::string row_text = long_name.substr(0, ctl::list::kItemBytes - 1);
  ConfigRecord a = kDefaultConfig, b = kDefaultConfig;
  a.columns = 150;
  b.columns = 200;
  plantPreset(long_name, a);
  plantPreset(row_text, b);
  open();
  clickPage(1);
  const int list = find(CtlKind::kList, nullptr, CtlAction::kPresetList);
  auto select = [&](int row) {
    SendMessageW(control(list), WM_KEYDOWN, VK_HOME, 0);
    for (int k = 0; k < row; ++k) SendMessageW(control(list), WM_KEYDOWN, VK_DOWN, 0);
    pump();
  };

  BoxAnswerer boxes;
  std::set<int> activated;
  int long_row = -1;
  for (int row = 0; row < 2; ++row) {
    Config = kDefaultConfig;
    select(row);
    SendMessageW(control(list), WM_KEYDOWN, VK_RETURN, 0);  // Enter activates
    pump();
    activated.insert(int(Config.columns));
    if (Config.columns == 150) long_row = row;
  }
  EXPECT_EQ(activated, (std::set<int>{150, 200})) << "a row activated another preset, or none";
  EXPECT_GE(boxes.answered(), 2);

  ASSERT_GE(long_row, 0);
  select(long_row);
  click(find(CtlKind::kButton, nullptr, CtlAction::kDeletePreset), ctl::button::kClicked);
  pump();
  EXPECT_FALSE(presetStored(long_name));
  EXPECT_TRUE(presetStored(row_text)) << "deleting the long name removed the other preset";
  RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
}

// Activating a preset that has gone since the list was filled keeps the settings.
TEST_F(SetupWindowTest, APresetDeletedMeanwhileLeavesTheSettings) {
  RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);
  ConfigRecord a = kDefaultConfig;
  a.columns = 150;
  plantPreset("Gone", a);
  Config.columns = 99;
  open();
  clickPage(1);
  const int list = find(CtlKind::kList, nullptr, CtlAction::kPresetList);
  SendMessageW(control(list), WM_KEYDOWN, VK_HOME, 0);
  pump();
  RegDeleteTreeA(HKEY_CURRENT_USER, kMainKey);  // another instance deleted it
  BoxAnswerer boxes;
  SendMessageW(control(list), WM_KEYDOWN, VK_RETURN, 0);
  pump();
  EXPECT_EQ(int(Config.columns), 99);
  EXPECT_EQ(boxes.answered(), 1);
}

// Moved onto a monitor of other scaling: every child takes its place at the new dpi and the
// dialog font grows; back on a 96-DPI monitor every place is exactly as before.
TEST_F(SetupWindowTest, FollowsAMoveToAMonitorOfOtherScaling) {
  open();
  size_t n;
  const ControlSpec* specs = setupControls(&n);
  auto client_place = [&](HWND c) {
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return setupdpi::Place{r.left, r.top, r.right - r.left, r.bottom - r.top};
  };
  auto same = [](const setupdpi::Place& a, const setupdpi::Place& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  auto font_height = [](HWND c) {
    LOGFONTW lf = {};
    HFONT f = reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0));
    if (!f) f = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    GetObjectW(f, sizeof lf, &lf);
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  };
  const int label = find(CtlKind::kSlider, "speed") - 1;  // the label over the speed slider
  const int font96 = font_height(control(label));
  // 120 DPI: 625 x 674 fits the smallest screen the tests run on.
  for (int dpi : {120, 96}) {
    RECT suggested = {10, 10, 10 + setupdpi::scale(kSetupWidth, dpi), 10 + setupdpi::scale(kSetupHeight, dpi)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    pump();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, setupdpi::scale(kSetupWidth, dpi));
    EXPECT_EQ(client.bottom, setupdpi::scale(kSetupHeight, dpi));
    for (size_t i = 0; i < n; ++i) {
      const setupdpi::Place want =
          setupdpi::scalePlace({specs[i].x, specs[i].y, specs[i].w, specs[i].h}, dpi);
      if (specs[i].kind == CtlKind::kCombo) continue;  // the system sets a drop-down's height
      EXPECT_TRUE(same(client_place(control(int(i))), want)) << i << " at " << dpi;
    }
    EXPECT_TRUE(same(client_place(GetDlgItem(window, kCloseButtonId)),
                     setupdpi::scalePlace({476, 0, 24, 24}, dpi)));
    EXPECT_TRUE(same(client_place(GetDlgItem(window, kPageButtonId + 8)),
                     setupdpi::scalePlace({0, kPageButtonTop + 8 * kPageButtonHeight, kPageButtonWidth,
                                           kPageButtonHeight}, dpi)));
    EXPECT_EQ(font_height(control(label)), setupdpi::scale(font96, dpi)) << dpi;
  }
}

}  // namespace
