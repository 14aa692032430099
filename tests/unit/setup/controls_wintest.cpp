// The setup controls as real windows under Wine: messages in, notifications out, keys,
// mouse, focus moves and a few pixels of what they paint.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/controls_win32.h"

namespace {

// Each note records one WM_COMMAND: the control id from LOWORD(wParam), the code from
// HIWORD(wParam) and the sender from lParam.
struct Note {
  int id;
  unsigned code;
  HWND from;
  LRESULT state;  // a check box's state read back while handling its notification
};

// These are globals because parentProc is a plain window procedure with no link to the test
// object; SetUp clears them.
std::vector<Note> notes;
std::vector<WPARAM> tabsSeen;

LRESULT CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // A nonzero lParam marks a notification from a child control. A check box's state is asked for
  // at once, inside the handler, so each note shows the state as the notification saw it; other
  // controls get -1.
  if (m == WM_COMMAND && lp) {
    HWND from = reinterpret_cast<HWND>(lp);
    wchar_t cls[64] = {};
    GetClassNameW(from, cls, 64);
    const LRESULT state = lstrcmpW(cls, ctl::kCheckClass) == 0 ? SendMessageW(from, ctl::check::kGetState, 0, 0) : -1;
    notes.push_back({LOWORD(wp), HIWORD(wp), from, state});
    return 0;
  }
  if (m == WM_KEYDOWN && wp == VK_TAB) {
    tabsSeen.push_back(wp);
    // GetKeyState is negative while Shift is held, which makes the move go backwards.
    moveControlFocus(w, GetKeyState(VK_SHIFT) < 0);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// Dispatches everything already queued without waiting, so posted notifications are delivered
// before the assertions that follow.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Lets timers run for ms milliseconds.
void pumpFor(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  // The unsigned difference cast to int stays correct even if GetTickCount wraps during the wait.
  // The last pump handles whatever arrived during the final sleep.
  while (int(end - GetTickCount()) > 0) {
    pump();
    Sleep(5);
  }
  pump();
}

// MAKELPARAM keeps the low 16 bits of each coordinate, so x = -50 is sent as 0xFFCE.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

class Controls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both the controls' classes and the parent's class are registered once for the whole suite.
    ASSERT_TRUE(registerControlClasses(GetModuleHandleW(nullptr)));
    WNDCLASSW wc = {};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = L"KpControlsTest";
    RegisterClassW(&wc);
  }
  // One parent for the whole suite (a new top-level window costs seconds under Wine);
  // every test starts with it empty, in place and focused.
  void SetUp() override {
    notes.clear();
    tabsSeen.clear();
    // The parent is created only on the first SetUp. MoveWindow then puts it back in place every
    // time, because Gallery moves and resizes it.
    if (!parent) {
      parent = CreateWindowExW(0, L"KpControlsTest", L"controls", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                               40, 40, 500, 400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ASSERT_NE(parent, nullptr);
    MoveWindow(parent, 40, 40, 500, 400, TRUE);
    SetFocus(parent);
    pump();
  }
  void TearDown() override {
    while (HWND c = GetWindow(parent, GW_CHILD)) DestroyWindow(c);
    pump();
    notes.clear();
  }
  // For a child window the HMENU argument carries the control id, which parentProc reads back from
  // WM_COMMAND.
  HWND make(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(c, nullptr) << "class not registered?";
    return c;
  }
  // Returns the codes sent by control c, in the order they arrived.
  std::vector<unsigned> codesFrom(HWND c) {
    std::vector<unsigned> out;
    for (const Note& n : notes) {
      if (n.from == c) out.push_back(n.code);
    }
    return out;
  }
  // The colour on screen at a control's client point.
  COLORREF pixel(HWND c, int x, int y) {
    // The repaint is forced to finish before the read, and GdiFlush makes sure batched GDI drawing
    // has reached the window's surface.
    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    GdiFlush();
    HDC dc = GetDC(c);
    const COLORREF v = GetPixel(dc, x, y);
    ReleaseDC(c, dc);
    return v;
  }
  // The control's client area as shown, 0x00RRGGBB per pixel, rows top-down.
  std::vector<uint32_t> capture(HWND c, int& w, int& h) {
    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT rc;
    GetClientRect(c, &rc);
    w = rc.right;
    h = rc.bottom;
    // The result has w * h pixels, row after row, with no padding between rows.
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    HDC dc = GetDC(c);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so index y * w + x is row y from the top.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    GdiFlush();
    // The top byte of each 32-bit pixel is unused by BitBlt and is masked off, leaving 0x00RRGGBB.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t*>(bits)[i] & 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(c, dc);
    return px;
  }
  static HWND parent;
};

// The one parent window shared by every test in the suite.
HWND Controls::parent = nullptr;

// Registering a second time must still succeed. Only the list class takes double clicks; every
// class redraws on resize and paints a black background.
TEST_F(Controls, ClassesRegisterOnceWithTheirStyles) {
  EXPECT_TRUE(registerControlClasses(GetModuleHandleW(nullptr)));  // a second time is fine
  const struct { const wchar_t* name; bool dblclks; } classes[] = {
      {ctl::kBitmapButtonClass, false}, {ctl::kButtonClass, false}, {ctl::kDividerClass, false},
      {ctl::kCheckClass, false},        {ctl::kTickClass, false},   {ctl::kListClass, true},
      {ctl::kIndexClass, false},        {ctl::kTitleClass, false},  {ctl::kEditClass, false},
      {ctl::kProgressClass, false}};
  for (auto c : classes) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), c.name, &wc)) << c.name;
    EXPECT_EQ((wc.style & CS_DBLCLKS) != 0, c.dblclks) << c.name;
    EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW), UINT(CS_HREDRAW | CS_VREDRAW)) << c.name;
    EXPECT_EQ(wc.hbrBackground, GetStockObject(BLACK_BRUSH)) << c.name;
    // The ANSI calls find the same class.
    const std::wstring wide(c.name);
    // Each wide character is narrowed one to one, which works because the class names are ASCII.
    const std::string narrow(wide.begin(), wide.end());
    EXPECT_NE(CreateWindowExA(0, narrow.c_str(), "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr), nullptr) << c.name;
  }
}

TEST_F(Controls, ProgressShowsAndGlidesOnlyWhileRunning) {
  HWND p = make(ctl::kProgressClass, L"", 0, 10, 10, 196, 21, 9);
  ShowWindow(p, SW_HIDE);
  EXPECT_FALSE(SendMessageW(p, ctl::progress::kIsRunning, 0, 0));
  SendMessageW(p, ctl::progress::kSetColour, 0x7FDF7F, 0);
  // kStart shows a hidden progress control as well as starting it, and kStop hides it again.
  SendMessageW(p, ctl::progress::kStart, 0, 0);
  EXPECT_TRUE(GetWindowLongW(p, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(SendMessageW(p, ctl::progress::kIsRunning, 0, 0));
  SendMessageW(p, ctl::progress::kStop, 0, 0);
  EXPECT_FALSE(GetWindowLongW(p, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(SendMessageW(p, ctl::progress::kIsRunning, 0, 0));
  SendMessageW(p, ctl::progress::kStop, 0, 0);  // twice is harmless
  DestroyWindow(p);  // while running too
}

TEST_F(Controls, SliderSetPositionIsSilentAndRefusesValuesPast255) {
  HWND s = make(ctl::kTickClass, L"", 0, 10, 10, 259, 20, 7);
  // Setting the position from code never notifies. Values outside 0 to 255 are ignored, including
  // WPARAM(-1), which reaches the control as the largest unsigned value.
  SendMessageW(s, ctl::tick::kSetPosition, 40, 0);
  SendMessageW(s, ctl::tick::kSetPosition, 256, 0);
  EXPECT_EQ(SendMessageW(s, ctl::tick::kGetPosition, 0, 0), 40);
  SendMessageW(s, ctl::tick::kSetPosition, WPARAM(-1), 0);
  EXPECT_EQ(SendMessageW(s, ctl::tick::kGetPosition, 0, 0), 40);
  SendMessageW(s, ctl::tick::kSetPosition, 255, 0);
  EXPECT_EQ(SendMessageW(s, ctl::tick::kGetPosition, 0, 0), 255);
  pump();
  EXPECT_TRUE(notes.empty());
}

TEST_F(Controls, SliderKeysAndMouseAnnounceEveryChange) {
  HWND s = make(ctl::kTickClass, L"", 0, 10, 10, 259, 20, 7);
  SendMessageW(s, ctl::tick::kSetPosition, 100, 0);
  // Each key that changes the position sends exactly one kChanged, and a key that leaves it
  // unchanged sends none. Page Down moves 255 to 239 here, and 'A' does nothing.
  const struct { WPARAM key; int pos; bool notified; } keys[] = {
      {VK_RIGHT, 101, true}, {VK_LEFT, 100, true}, {VK_HOME, 0, true}, {VK_LEFT, 0, false},
      {VK_END, 255, true},   {VK_RIGHT, 255, false}, {VK_NEXT, 239, true}, {'A', 239, false}};
  for (auto k : keys) {
    notes.clear();
    SendMessageW(s, WM_KEYDOWN, k.key, 1);
    pump();
    EXPECT_EQ(SendMessageW(s, ctl::tick::kGetPosition, 0, 0), k.pos) << k.key;
    ASSERT_EQ(notes.size(), k.notified ? 1u : 0u) << k.key;
    if (k.notified) {
      EXPECT_EQ(notes[0].id, 7);
      EXPECT_EQ(notes[0].code, ctl::tick::kChanged);
    }
  }
  notes.clear();
  // The press takes focus and capture and sends one kChanged; the drag past the start clamps to 0
  // and sends the second.
  SendMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, at(130, 5));
  EXPECT_EQ(GetFocus(), s);
  EXPECT_EQ(GetCapture(), s);
  SendMessageW(s, WM_MOUSEMOVE, MK_LBUTTON, at(-50, 5));  // dragged past the start
  SendMessageW(s, WM_LBUTTONUP, 0, at(-50, 5));
  pump();
  EXPECT_EQ(SendMessageW(s, ctl::tick::kGetPosition, 0, 0), 0);
  EXPECT_EQ(codesFrom(s), (std::vector<unsigned>{ctl::tick::kChanged, ctl::tick::kChanged}));
  // Without MK_LBUTTON the move is only a hover: the position stays put and capture is not held.
  SendMessageW(s, WM_MOUSEMOVE, 0, at(200, 5));  // no button held: only hover
  EXPECT_EQ(SendMessageW(s, ctl::tick::kGetPosition, 0, 0), 0);
  EXPECT_NE(GetCapture(), s);

  HWND v = make(ctl::kTickClass, L"", ctl::tick::kStyleVertical, 300, 10, 20, 104, 8);
  // On a vertical slider the top end is 255, and Down steps toward 0.
  SendMessageW(v, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 2));
  SendMessageW(v, WM_LBUTTONUP, 0, at(5, 2));
  EXPECT_EQ(SendMessageW(v, ctl::tick::kGetPosition, 0, 0), 255);
  SendMessageW(v, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(SendMessageW(v, ctl::tick::kGetPosition, 0, 0), 254);
}

TEST_F(Controls, CheckBoxAnswersItsMessages) {
  HWND c = make(ctl::kCheckClass, L"", 0, 10, 10, 16, 16, 3);
  // The identify message returns a fixed value that the test only compares.
  EXPECT_EQ(SendMessageW(c, ctl::check::kIdentify, 0, 0), 44268);
  EXPECT_EQ(SendMessageW(c, ctl::check::kGetState, 0, 0), 0);
  // Any nonzero state is stored as 1.
  SendMessageW(c, ctl::check::kSetState, 5, 0);
  EXPECT_EQ(SendMessageW(c, ctl::check::kGetState, 0, 0), 1);
  SendMessageW(c, ctl::check::kSetState, 0, 0);
  EXPECT_EQ(SendMessageW(c, ctl::check::kGetState, 0, 0), 0);
  pump();
  EXPECT_TRUE(notes.empty());
}

// Real clicks through the system's input queue, as a user's double-click arrives.
TEST_F(Controls, TwoQuickClicksToggleTwiceAndEachNotificationSeesItsState) {
  HWND c = make(ctl::kCheckClass, L"", 0, 10, 10, 16, 16, 3);
  // The box is painted and the cursor is placed at its centre, (8, 8) of 16 by 16, before any
  // input arrives.
  UpdateWindow(c);
  POINT p = {8, 8};
  ClientToScreen(c, &p);
  SetCursorPos(p.x, p.y);
  pump();
  INPUT in[4] = {};
  // Four events alternate down, up, down, up with no coordinates, so they land at the cursor.
  // Because the check box class has no CS_DBLCLKS, the second press arrives as a plain press, not
  // a double click.
  for (int i = 0; i < 4; ++i) {
    in[i].type = INPUT_MOUSE;
    in[i].mi.dwFlags = (i % 2) ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
  }
  ASSERT_EQ(SendInput(4, in, sizeof(INPUT)), 4u);
  pumpFor(200);
  ASSERT_EQ(codesFrom(c), (std::vector<unsigned>{ctl::check::kClicked, ctl::check::kClicked}));
  EXPECT_EQ(notes[0].state, 1);
  EXPECT_EQ(notes[1].state, 0);
  EXPECT_EQ(GetFocus(), c);

  notes.clear();
  SendMessageW(c, WM_KEYDOWN, VK_SPACE, 1);
  pump();
  SendMessageW(c, WM_KEYDOWN, VK_RETURN, 1);
  pump();
  // Bit 30 of lParam marks the key as already down, which is an autorepeat, so this Return must
  // not toggle the box.
  SendMessageW(c, WM_KEYDOWN, VK_RETURN, 1 | (1 << 30));  // autorepeat: ignored
  pump();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].state, 1);
  EXPECT_EQ(notes[1].state, 0);
}

TEST_F(Controls, ListKeepsRowsCutAndWithinItsLimit) {
  HWND l = make(ctl::kListClass, L"", 0, 10, 10, 315, 307, 11);
  const std::string longText(2000, 'q');
  // A 2000-character text is stored cut to 1023 characters. kGetItem returns that length and
  // writes nothing past kItemBytes.
  EXPECT_TRUE(SendMessageW(l, ctl::list::kSetItem, 0, reinterpret_cast<LPARAM>(longText.c_str())));
  std::vector<char> buf(ctl::list::kItemBytes + 16, '#');
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetItem, 0, reinterpret_cast<LPARAM>(buf.data())), 1023);
  EXPECT_EQ(std::string(buf.data()), std::string(1023, 'q'));
  EXPECT_EQ(buf[ctl::list::kItemBytes], '#');  // nothing written past the row's block

  // Row 65503 is the last row accepted; row 65504 is refused.
  EXPECT_FALSE(SendMessageW(l, ctl::list::kSetItem, 65504, reinterpret_cast<LPARAM>("x")));
  EXPECT_TRUE(SendMessageW(l, ctl::list::kSetItem, 65503, reinterpret_cast<LPARAM>("end")));
  SendMessageW(l, ctl::list::kGetItem, 65503, reinterpret_cast<LPARAM>(buf.data()));
  EXPECT_STREQ(buf.data(), "end");
  // A null text pointer stores an empty row.
  SendMessageW(l, ctl::list::kSetItem, 0, 0);
  SendMessageW(l, ctl::list::kGetItem, 0, reinterpret_cast<LPARAM>(buf.data()));
  EXPECT_STREQ(buf.data(), "");
  SendMessageW(l, ctl::list::kClear, 0, 0);
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), -1);
  SendMessageW(l, WM_KEYDOWN, VK_DOWN, 1);  // an empty list selects nothing
  pump();
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), -1);
  // Nothing in this test sends a notification: setting, reading and clearing rows are all silent.
  EXPECT_TRUE(notes.empty());
}

TEST_F(Controls, ListSelectionByMouseKeysAndWheel) {
  HWND l = make(ctl::kListClass, L"", 0, 10, 20, 315, 307, 11);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "preset " + std::to_string(i);
    SendMessageW(l, ctl::list::kSetItem, i, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // Rows are 18 pixels high, so y = 2 * 18 + 3 falls inside row 2.
  SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, at(100, 2 * 18 + 3));
  SendMessageW(l, WM_LBUTTONUP, 0, at(100, 2 * 18 + 3));
  pump();
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), 2);
  EXPECT_EQ(GetFocus(), l);
  EXPECT_EQ(codesFrom(l), (std::vector<unsigned>{ctl::list::kSelectionChanged}));
  const LRESULT point = SendMessageW(l, ctl::list::kGetSelectionPoint, 0, 0);
  // The selection point is in the parent's client coordinates: the list's left edge, 10, plus
  // kIndexWidth, and its top, 20, plus 2 * 18.
  EXPECT_EQ(short(LOWORD(point)), 10 + ctl::list::kIndexWidth);
  EXPECT_EQ(short(HIWORD(point)), 20 + 2 * 18);

  // Page Down moves 17 rows here, from 2 to 19, and Page Up moves back to 2. Each move sends
  // exactly one kSelectionChanged.
  const struct { WPARAM key; int row; } keys[] = {
      {VK_DOWN, 3}, {VK_UP, 2}, {VK_NEXT, 19}, {VK_PRIOR, 2}, {VK_END, 39}, {VK_HOME, 0}};
  for (auto k : keys) {
    notes.clear();
    SendMessageW(l, WM_KEYDOWN, k.key, 1);
    pump();
    EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), k.row) << k.key;
    EXPECT_EQ(codesFrom(l), (std::vector<unsigned>{ctl::list::kSelectionChanged})) << k.key;
  }
  notes.clear();
  // Up at row 0 changes nothing and sends nothing; Return sends kActivated.
  SendMessageW(l, WM_KEYDOWN, VK_UP, 1);  // already at the top: nothing to announce
  SendMessageW(l, WM_KEYDOWN, VK_RETURN, 1);
  pump();
  EXPECT_EQ(codesFrom(l), (std::vector<unsigned>{ctl::list::kActivated}));

  notes.clear();
  // Each wheel notch moves the selection one row: 0 to 1 to 2 and back to 1, with one notification
  // per notch.
  SendMessageW(l, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))), 0);
  SendMessageW(l, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))), 0);
  SendMessageW(l, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  pump();
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), 1);
  EXPECT_EQ(codesFrom(l).size(), 3u);

  notes.clear();
  // A double click both selects the row and activates it, in that order.
  SendMessageW(l, WM_LBUTTONDBLCLK, MK_LBUTTON, at(100, 5 * 18 + 3));
  pump();
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), 5);
  EXPECT_EQ(codesFrom(l), (std::vector<unsigned>{ctl::list::kSelectionChanged, ctl::list::kActivated}));

  notes.clear();  // a click on a row's number selects it too
  // The first child of the list is its index column. A press there at row 4 selects row 4, while
  // the release goes to the list.
  HWND index = GetWindow(l, GW_CHILD);
  SendMessageW(index, WM_LBUTTONDOWN, MK_LBUTTON, at(10, 4 * 18 + 3));
  SendMessageW(l, WM_LBUTTONUP, 0, at(10, 4 * 18 + 3));
  pump();
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), 4);

  notes.clear();  // dragging below the list scrolls on by itself
  // Holding the button below the list starts a timer that keeps moving the selection down.
  SendMessageW(l, WM_LBUTTONDOWN, MK_LBUTTON, at(100, 5 * 18 + 3));
  SendMessageW(l, WM_MOUSEMOVE, MK_LBUTTON, at(100, 400));
  pumpFor(300);
  SendMessageW(l, WM_LBUTTONUP, 0, at(100, 400));
  const LRESULT after = SendMessageW(l, ctl::list::kGetSelection, 0, 0);
  EXPECT_GT(after, 6);
  pumpFor(100);
  // If the timer kept running after the release, the selection would keep moving during this
  // pause.
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), after) << "the timer stops on release";
}

TEST_F(Controls, EditFieldKeepsItsTextInsideAndAnnouncesChanges) {
  HWND e = make(ctl::kEditClass, L"first", ctl::edit::kStyleFrame, 10, 10, 250, 23, 21);
  wchar_t text[256] = {};
  GetWindowTextW(e, text, 256);
  EXPECT_STREQ(text, L"first");
  pump();
  notes.clear();
  // Setting the text from outside sends kChanged with the control's id, 21, and the outer window
  // as sender.
  SetWindowTextW(e, L"Hello");
  pump();
  GetWindowTextW(e, text, 256);
  EXPECT_STREQ(text, L"Hello");
  EXPECT_EQ(GetWindowTextLengthW(e), 5);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().id, 21);
  EXPECT_EQ(notes.back().code, ctl::edit::kChanged);
  EXPECT_EQ(notes.back().from, e);

  const std::wstring tooLong(300, L'z');
  SetWindowTextW(e, tooLong.c_str());
  // The limit is 127 characters whether the text comes through the wide or the ANSI call.
  EXPECT_EQ(GetWindowTextLengthW(e), 127) << "set from outside, the text is cut to the limit too";
  SetWindowTextA(e, std::string(200, 'y').c_str());
  EXPECT_EQ(GetWindowTextLengthW(e), 127);

  SetFocus(e);
  HWND field = GetFocus();
  EXPECT_EQ(GetParent(field), e) << "the focus goes to the inner field";
  SetWindowTextW(e, L"");
  // Typing 140 characters into the inner field stops at 127.
  for (int i = 0; i < 140; ++i) SendMessageW(field, WM_CHAR, 'a' + i % 26, 1);
  EXPECT_EQ(GetWindowTextLengthW(e), 127);

  tabsSeen.clear();
  // Tab in the inner field is passed up to parentProc, which records it.
  SendMessageW(field, WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(tabsSeen.size(), 1u) << "Tab in the field reaches the setup window";
  RECT inner;
  GetWindowRect(field, &inner);
  // With two points, MapWindowPoints turns the RECT from screen into e's client coordinates. The
  // inner field sits at (4, 5) to (246, 18) in the 250 by 23 frame.
  MapWindowPoints(nullptr, e, reinterpret_cast<POINT*>(&inner), 2);
  EXPECT_EQ(inner.left, 4);
  EXPECT_EQ(inner.top, 5);
  EXPECT_EQ(inner.right, 246);
  EXPECT_EQ(inner.bottom, 18);
}

TEST_F(Controls, ButtonsClickOnReleaseInsideAndOnKeys) {
  HWND b = make(ctl::kButtonClass, L"Easy setup", 0, 0, 43, 140, 50, 31);
  // The click is sent only when the button is released inside the button. Return and Space each
  // click once.
  SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, at(70, 25));
  EXPECT_TRUE(codesFrom(b).empty()) << "nothing until released";
  SendMessageW(b, WM_LBUTTONUP, 0, at(70, 25));
  pump();
  EXPECT_EQ(codesFrom(b), (std::vector<unsigned>{ctl::button::kClicked}));
  notes.clear();
  SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, at(70, 25));
  SendMessageW(b, WM_LBUTTONUP, 0, at(300, 25));  // released elsewhere: no click
  SendMessageW(b, WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(b, WM_KEYDOWN, VK_SPACE, 1);
  pump();
  EXPECT_EQ(codesFrom(b), (std::vector<unsigned>{ctl::button::kClicked, ctl::button::kClicked}));

  HWND p = make(ctl::kBitmapButtonClass, L"", 0, 476, 0, 24, 24, 32);
  notes.clear();
  // The first move inside sends kMouseEntered and the second sends nothing more. The move to (40,
  // 6), outside the 24 by 24 button, sends kMouseLeft.
  SendMessageW(p, WM_MOUSEMOVE, 0, at(5, 5));
  SendMessageW(p, WM_MOUSEMOVE, 0, at(6, 6));  // the enter is announced once
  SendMessageW(p, WM_LBUTTONDOWN, MK_LBUTTON, at(6, 6));
  SendMessageW(p, WM_LBUTTONUP, 0, at(6, 6));
  SendMessageW(p, WM_MOUSEMOVE, 0, at(40, 6));
  SendMessageW(p, WM_LBUTTONUP, 0, at(40, 6));  // a release without a press does nothing
  pump();
  EXPECT_EQ(codesFrom(p), (std::vector<unsigned>{ctl::bitmapbutton::kMouseEntered, ctl::bitmapbutton::kClicked,
                                                 ctl::bitmapbutton::kMouseLeft}));
  EXPECT_NE(GetCapture(), p);
  notes.clear();
  SendMessageW(p, WM_MOUSEMOVE, 0, at(5, 5));
  // Hiding the button under the mouse still sends kMouseLeft, and capture is not kept afterwards.
  ShowWindow(p, SW_HIDE);  // hidden under the mouse: the leave is still announced
  ShowWindow(p, SW_SHOW);
  pump();
  EXPECT_EQ(codesFrom(p), (std::vector<unsigned>{ctl::bitmapbutton::kMouseEntered, ctl::bitmapbutton::kMouseLeft}));
  EXPECT_NE(GetCapture(), p);
  notes.clear();
  SendMessageW(p, WM_KEYDOWN, VK_SPACE, 1);
  pump();
  EXPECT_EQ(codesFrom(p), (std::vector<unsigned>{ctl::bitmapbutton::kClicked}));
}

TEST_F(Controls, TabMovesAmongVisibleEnabledControls) {
  // Tab skips the hidden check box, the disabled slider and the title, which has no WS_TABSTOP.
  // Focus in the edit control lands on its inner field, hence the GetParent check.
  HWND a = make(ctl::kButtonClass, L"A", WS_TABSTOP, 0, 0, 100, 40, 1);
  HWND hidden = make(ctl::kCheckClass, L"", WS_TABSTOP, 0, 50, 16, 16, 2);
  ShowWindow(hidden, SW_HIDE);
  HWND disabled = make(ctl::kTickClass, L"", WS_TABSTOP | WS_DISABLED, 0, 70, 100, 16, 3);
  make(ctl::kTitleClass, L"title", 0, 0, 90, 100, 20, 4);  // no tab stop
  HWND e = make(ctl::kEditClass, L"", WS_TABSTOP | ctl::edit::kStyleFrame, 0, 120, 200, 23, 5);
  HWND l = make(ctl::kListClass, L"", WS_TABSTOP, 0, 150, 200, 100, 6);
  SetFocus(a);
  SendMessageW(a, WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(GetParent(GetFocus()), e) << "into the edit field, past hidden and disabled ones";
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(GetFocus(), l);
  SendMessageW(l, WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(GetFocus(), a) << "wraps around";
  // moveControlFocus returns the control that receives focus, going backwards from a: first l,
  // then e.
  EXPECT_EQ(moveControlFocus(parent, true), l);
  EXPECT_EQ(moveControlFocus(parent, true), e);
  // Only the three Tab keys pass through parentProc; the direct moveControlFocus calls are not
  // counted.
  EXPECT_EQ(tabsSeen.size(), 3u);
  (void)disabled;
}

TEST_F(Controls, PicturesGlowAndDimWhenDisabled) {
  const COLORREF green = 0x7FDF7F;
  HWND d = make(ctl::kDividerClass, L"", 0, 140, 43, 14, 302, 1);
  SendMessageW(d, ctl::divider::kSetColour, green, 0);
  // Row 151 is odd and lit in full colour; the even row above it, 150, stays black.
  EXPECT_EQ(pixel(d, 7, 151), green) << "full colour at the middle of an odd row";
  EXPECT_EQ(pixel(d, 7, 150), 0u) << "even rows stay black";

  HWND b = make(ctl::kButtonClass, L"Page", 0, 200, 43, 140, 50, 2);
  SendMessageW(b, ctl::button::kSetColour, green, 0);
  EXPECT_EQ(pixel(b, 60, 12), green) << "outer frame";
  EXPECT_EQ(pixel(b, 60, 14), 0u) << "no inner frame while idle";
  SendMessageW(b, WM_MOUSEMOVE, 0, at(60, 25));
  // After hovering, the inner frame row at y = 14 glows at 70 %, an exact colour that is checked
  // as such.
  pumpFor(500);  // 24 ticks of 15 ms
  EXPECT_EQ(pixel(b, 60, 14), RGB(0x58, 0x9C, 0x58)) << "inner frame at 70 % once hovered";
  ShowWindow(b, SW_HIDE);  // a page switch under the mouse
  ShowWindow(b, SW_SHOW);
  // Hiding and showing the button puts its glow back at rest.
  EXPECT_EQ(pixel(b, 60, 14), 0u) << "shown again at rest";
  SendMessageW(b, WM_MOUSEMOVE, 0, at(60, 25));
  pumpFor(500);
  EXPECT_EQ(pixel(b, 60, 14), RGB(0x58, 0x9C, 0x58)) << "and hovers again";
  EnableWindow(b, FALSE);
  // A disabled button draws its outer frame at half intensity.
  EXPECT_EQ(pixel(b, 60, 12), RGB(0x3F, 0x6F, 0x3F)) << "half intensity when disabled";

  HWND c = make(ctl::kCheckClass, L"", 0, 200, 120, 16, 16, 3);
  SendMessageW(c, ctl::check::kSetColours, green, 0);
  // Counts the lit pixels in the 10 by 10 interior, rows and columns 3 to 12, after a repaint.
  auto lit = [&] {
    pixel(c, 0, 0);  // repaints
    HDC dc = GetDC(c);
    int n = 0;
    for (int y = 3; y < 13; ++y)
      for (int x = 3; x < 13; ++x) n += GetPixel(dc, x, y) != 0;
    ReleaseDC(c, dc);
    return n;
  };
  const int litBefore = lit();
  SendMessageW(c, ctl::check::kSetState, 1, 0);
  const int litAfter = lit();
  EXPECT_EQ(litBefore, 0);
  EXPECT_GT(litAfter, 6) << "a tick inside the box";

  HWND s = make(ctl::kTickClass, L"", 0, 200, 150, 100, 10, 4);
  SendMessageW(s, ctl::tick::kSetColours, green, 0);
  // On a 100-pixel slider the last column, x = 99, is lit only when the position reaches 255.
  EXPECT_EQ(pixel(s, 99, 5), 0u) << "an empty bar at 0";
  SendMessageW(s, ctl::tick::kSetPosition, 255, 0);
  EXPECT_EQ(pixel(s, 99, 5), green) << "a full bar at 255";
}

// Text pixels in the exact colour light their neighbours on every second row only.
TEST_F(Controls, TitleGlowsOnEvenRows) {
  const COLORREF green = 0x7FDF7F;
  HWND t = make(ctl::kTitleClass, L"IIII", 0, 10, 10, 120, 30, 1);
  // A font without antialiasing keeps the text's edge pixels in the exact colour, so only the glow
  // can produce other values.
  HFONT font = CreateFontW(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, L"Tahoma");
  SendMessageW(t, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SendMessageW(t, ctl::title::kSetColour, green, 0);
  int w = 0, h = 0;
  const std::vector<uint32_t> px = capture(t, w, h);
  const uint32_t text = 0x7FDF7F;  // the same value as a pixel: red and blue are equal
  int glowEven = 0, otherOdd = 0, textPixels = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = px[size_t(y * w + x)];
      textPixels += v == text;
      // Every pixel that is neither black nor the exact text colour is counted by row parity: even
      // rows count as glow, and any on an odd row fails the test.
      if (v != 0 && v != text) (y % 2 ? otherOdd : glowEven)++;
    }
  }
  EXPECT_GT(textPixels, 20);
  EXPECT_GT(glowEven, 4 * textPixels / 2) << "each text pixel lights up to 20 around it";
  EXPECT_EQ(otherOdd, 0) << "odd rows show the drawn text only";
  DeleteObject(font);
}

// A window with every control, for looking at them: KP_CONTROLS_SHOW_MS keeps it up.
TEST_F(Controls, Gallery) {
  const COLORREF green = 0x7FDF7F, focus = 0x3FFF3F;
  // The parent is made taller for this test; the next SetUp puts it back at 500 by 400.
  MoveWindow(parent, 0, 0, 500, 539, TRUE);
  for (int i = 0; i < 4; ++i) {
    static const wchar_t* names[] = {L"Easy setup", L"Presets", L"Code metrics", L"Code appearance"};
    HWND b = make(ctl::kButtonClass, names[i], WS_TABSTOP, 0, 43 + 50 * i, 140, 50, 100 + i);
    SendMessageW(b, ctl::button::kSetColour, green, 0);
  }
  HWND d = make(ctl::kDividerClass, L"", 0, 140, 43, 14, 450, 110);
  SendMessageW(d, ctl::divider::kSetColour, green, 0);
  HWND t = make(ctl::kTitleClass, L"The Korvex Pellory", 0, 165, 50, 315, 36, 111);
  HFONT big = CreateFontW(-26, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Verdana");
  SendMessageW(t, ctl::title::kSetColour, green, 0);
  SendMessageW(t, ctl::title::kSetFont, 0, reinterpret_cast<LPARAM>(big));
  const DWORD sliderStyles[] = {0, ctl::tick::kStyleFrame, ctl::tick::kStyleFrame | ctl::tick::kStyleMarker,
                                ctl::tick::kStyleFrame | ctl::tick::kStyleMarker | ctl::tick::kStyleWideMarker};
  for (int i = 0; i < 4; ++i) {
    HWND s = make(ctl::kTickClass, L"", WS_TABSTOP | sliderStyles[i], 165, 100 + 24 * i, 200, 16, 120 + i);
    SendMessageW(s, ctl::tick::kSetColours, green, 0);
    SendMessageW(s, ctl::tick::kSetFocusColour, focus, 0);
    SendMessageW(s, ctl::tick::kSetPosition, 60 + 50 * i, 0);
  }
  HWND v = make(ctl::kTickClass, L"", ctl::tick::kStyleVertical | ctl::tick::kStyleFrame, 380, 100, 16, 90, 125);
  SendMessageW(v, ctl::tick::kSetColours, green, 0);
  SendMessageW(v, ctl::tick::kSetPosition, 170, 0);
  for (int i = 0; i < 3; ++i) {
    HWND c = make(ctl::kCheckClass, L"", WS_TABSTOP, 420 + 22 * (i % 2), 100 + 24 * i, 16, 16, 130 + i);
    SendMessageW(c, ctl::check::kSetColours, green, 0);
    // Boxes 0 and 2 are checked and box 1 is not; box 2 is also disabled.
    SendMessageW(c, ctl::check::kSetState, i != 1, 0);
    if (i == 2) EnableWindow(c, FALSE);
  }
  HWND e = make(ctl::kEditClass, L"Incoming text", WS_TABSTOP | ctl::edit::kStyleFrame, 165, 200, 250, 23, 140);
  SendMessageW(e, ctl::edit::kSetTextColour, green, 0);
  SendMessageW(e, ctl::edit::kSetFocusTextColour, focus, 0);
  HWND l = make(ctl::kListClass, L"", WS_TABSTOP, 165, 235, 315, 160, 150);
  // The list takes its colour in lParam, unlike the other controls, which take it in wParam.
  SendMessageW(l, ctl::list::kSetColour, 0, green);
  SendMessageW(l, ctl::list::kSetFocusColour, 0, focus);
  for (int i = 0; i < 12; ++i) {
    const std::string name = "Preset number " + std::to_string(i + 1);
    SendMessageW(l, ctl::list::kSetItem, i, reinterpret_cast<LPARAM>(name.c_str()));
  }
  HWND p = make(ctl::kBitmapButtonClass, L"", 0, 476, 0, 24, 24, 160);
  SendMessageW(p, ctl::bitmapbutton::kSetColour, green, 0);
  SetFocus(l);
  // Starting with no selection, two Down keys leave row 1 selected, as the check below expects.
  SendMessageW(l, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageW(l, WM_KEYDOWN, VK_DOWN, 1);
  UpdateWindow(parent);
  pump();
  const char* show = getenv("KP_CONTROLS_SHOW_MS");
  // Only when the environment variable is set does the window stay up, for that many milliseconds.
  if (show) pumpFor(DWORD(atoi(show)));
  EXPECT_EQ(SendMessageW(l, ctl::list::kGetSelection, 0, 0), 1);
  DeleteObject(big);
}

}  // namespace
