/*
 * Tests the saver's window-side helpers inside this process: tracing, display rectangles, preview
 * windows in a host, finding the preview tool's child window, and the monitor control that hosts a
 * preview. The suite registers the window classes once. Each test points tracing at a fresh
 * temporary file that TearDown deletes, so any trace text a test reads comes from that test alone.
 * The global mode is reset to options before each test, because whether a preview's end quits the
 * program depends on it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/monitors.h"
#include "pixelfix/saver_win32.h"

namespace {

std::string readFile(const char* path) {
  std::string s;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

class Saver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lstrcpyA(Glimmora.saverName, "GlimmoraUnitTest");
    registerSaverClasses(GetModuleHandleA(nullptr));
  }
  void SetUp() override {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // GetTempFileNameA creates the file. Deleting it at once leaves a unique name with no file, so
    // the first trace creates it.
    GetTempFileNameA(dir, "gtr", 0, trace_path_);
    DeleteFileA(trace_path_);
    setTraceTarget(trace_path_);
    Glimmora.mode = kModeOptions;
  }
  void TearDown() override {
    setTraceTarget("OutputDebugString");
    DeleteFileA(trace_path_);
  }
  static HWND makeHost(int w, int h) {
    return CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, w, h, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
  }
  static bool quitPosted() {
    MSG msg;
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    return quit;
  }
  char trace_path_[MAX_PATH] = "";
};

// An empty target turns tracing off. The "OutputDebugString" target turns it back on without
// writing to the file.
TEST_F(Saver, TraceAppendsLinesOrStaysQuiet) {
  trace("first");
  trace("second");
  EXPECT_EQ(readFile(trace_path_), "first\r\nsecond\r\n");
  setTraceTarget("");
  EXPECT_FALSE(Glimmora.tracing);
  trace("nowhere");
  EXPECT_EQ(readFile(trace_path_), "first\r\nsecond\r\n");
  setTraceTarget("OutputDebugString");
  EXPECT_TRUE(Glimmora.tracing);
  trace("to the debugger");
  EXPECT_EQ(readFile(trace_path_), "first\r\nsecond\r\n");
}

TEST_F(Saver, OneMonitorGivesThePrimaryScreen) {
  RECT rects[kMaxDisplays];
  // These checks assume exactly one monitor.
  ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), 1) << "the unit tests run on one screen";
  ASSERT_EQ(buildDisplayRects(false, rects, kMaxDisplays), 1);
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[0].top, 0);
  EXPECT_EQ(rects[0].right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(rects[0].bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(buildDisplayRects(false, rects, 2), 0) << "no room is no rectangle, not an overrun";
}

TEST_F(Saver, CoversAsManyMonitorsAsTheMainSaver) {
  // Glimmora shares no code with the other saver, only this limit: one exercises the
  // pixels of every monitor the other covers.
  EXPECT_EQ(kMaxDisplays, kMaxMonitors);
  EXPECT_GE(kMaxExercisers, kMaxDisplays + 1) << "room for a preview beside every display";
}

// The preview fills its host, its first window long is -1, and it adds one exerciser. Destroying
// the host also destroys the preview and removes the exerciser. A quit is posted only in preview
// mode.
TEST_F(Saver, PreviewFillsItsHostAndEndsWithIt) {
  HWND host = makeHost(200, 150);
  ASSERT_NE(host, nullptr);
  int before = Glimmora.exerciserCount;
  HWND preview = createPreviewWindow(host);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(GetParent(preview), host);
  RECT rc;
  GetWindowRect(preview, &rc);
  EXPECT_EQ(rc.right - rc.left, 200);
  EXPECT_EQ(rc.bottom - rc.top, 150);
  EXPECT_EQ(GetWindowLongA(preview, 0), -1);
  EXPECT_EQ(Glimmora.exerciserCount, before + 1);
  DestroyWindow(host);
  EXPECT_EQ(Glimmora.exerciserCount, before);
  EXPECT_FALSE(quitPosted()) << "a preview inside the options page must not end the program";

  Glimmora.mode = kModePreview;
  host = makeHost(50, 40);
  ASSERT_NE(createPreviewWindow(host), nullptr);
  DestroyWindow(host);
  EXPECT_TRUE(quitPosted()) << "a preview run ends with its host";
}

TEST_F(Saver, PreviewWithoutUsableHostCreatesNothing) {
  EXPECT_EQ(createPreviewWindow(nullptr), nullptr);
  // 0x7ff0 is not a window in this process, so no preview is made.
  EXPECT_EQ(createPreviewWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ff0))), nullptr);
}

TEST_F(Saver, MissingPreviewToolIsTracedNotFatal) {
  // With no preview tool window present, the lookup tries to start the tool; the single traced
  // line shows that attempt failed.
  ASSERT_EQ(FindWindowA("Scrprev", nullptr), nullptr);
  EXPECT_EQ(findScrprevHost(), nullptr);
  EXPECT_EQ(readFile(trace_path_), "Error creating scrprev process\r\n");
}

// A class registered under the preview tool's name makes this window the one the lookup finds. The
// lookup returns the window's first child, or null with a trace line when it has none.
TEST_F(Saver, RunningPreviewToolLendsItsFirstChild) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Scrprev";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND tool = CreateWindowExA(0, "Scrprev", "preview tool", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(tool, nullptr);
  // Without a child there is nothing to preview in, and that is traced.
  EXPECT_EQ(findScrprevHost(), nullptr);
  EXPECT_EQ(readFile(trace_path_), "Couldn't find Scrprev child\r\n");
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 152, 112, tool, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(findScrprevHost(), child);
  DestroyWindow(tool);
  // Unregistering the class keeps later tests from finding it.
  UnregisterClassA("Scrprev", GetModuleHandleA(nullptr));
}

// The default layout puts the preview at 8,8 to 180,180. Layout 3 resizes it to 105 by 172, and
// unknown layout 99 leaves it as it was. The exerciser count stays the same across the change
// because the old preview is destroyed.
TEST_F(Saver, MonitorControlHostsAPreviewInItsLayout) {
  HWND monitor = CreateWindowExA(0, kScrMonitorClass, "", WS_POPUP, 0, 0, 200, 220, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(monitor, nullptr);
  auto childRect = [&](RECT* rc) {
    HWND child = FindWindowExA(monitor, nullptr, kScrClass, nullptr);
    if (!child) return false;
    GetWindowRect(child, rc);
    MapWindowPoints(nullptr, monitor, reinterpret_cast<POINT*>(rc), 2);
    return true;
  };
  RECT rc;
  ASSERT_TRUE(childRect(&rc));
  EXPECT_EQ(rc.left, 8);
  EXPECT_EQ(rc.top, 8);
  EXPECT_EQ(rc.right, 180);
  EXPECT_EQ(rc.bottom, 180);
  int count = Glimmora.exerciserCount;
  SendMessageA(monitor, kScrMonitorSetLayout, 3, 0);
  ASSERT_TRUE(childRect(&rc));
  EXPECT_EQ(rc.right - rc.left, 105);
  EXPECT_EQ(rc.bottom - rc.top, 172);
  EXPECT_EQ(Glimmora.exerciserCount, count) << "the old preview goes when the layout changes";
  SendMessageA(monitor, kScrMonitorSetLayout, 99, 0);  // unknown layouts are ignored
  ASSERT_TRUE(childRect(&rc));
  EXPECT_EQ(rc.right - rc.left, 105);
  DestroyWindow(monitor);

  // A captioned monitor shows its text instead of a preview.
  monitor = CreateWindowExA(0, kScrMonitorClass, "No preview", WS_POPUP, 0, 0, 200, 220, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  // A monitor created with a caption has no preview child.
  EXPECT_FALSE(childRect(&rc));
  DestroyWindow(monitor);
  // Destroying the monitors in options mode posts no quit.
  EXPECT_FALSE(quitPosted());
}

}  // namespace
