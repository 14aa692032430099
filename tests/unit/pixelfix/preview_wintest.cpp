// The real Glimmora.scr previewing inside a window of this test process, as the system's
// display settings run it: "/p <host>".
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Pumps this thread's messages (the preview's creation talks to its host) until `done`
// or the time runs out.
template <typename Done>
bool pumpUntil(DWORD timeout_ms, Done done) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return done();
}

TEST(PreviewProgram, FillsTheHostAndEndsWithIt) {
  HWND host = CreateWindowExA(0, "STATIC", "preview host", WS_POPUP | WS_VISIBLE, 40, 40, 152, 112, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  char program[MAX_PATH];
  std::snprintf(program, sizeof program, "%s", GLIMMORA_PATH);
  for (char* c = program; *c; ++c)
    if (*c == '/') *c = '\\';
  char command[MAX_PATH + 64];
  std::snprintf(command, sizeof command, "\"%s\" /p %lu", program,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(host)));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << command;

  HWND preview = nullptr;
  EXPECT_TRUE(pumpUntil(15000, [&] { return (preview = FindWindowExA(host, nullptr, "ScrClass", nullptr)) != nullptr; }))
      << "no preview window inside the host";
  if (preview) {
    RECT rc;
    GetClientRect(preview, &rc);
    EXPECT_EQ(rc.right, 152);
    EXPECT_EQ(rc.bottom, 112);
    // A moment later it shows and is still running: the preview does not end by itself.
    pumpUntil(500, [] { return false; });
    EXPECT_TRUE(IsWindowVisible(preview));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }
  DestroyWindow(host);
  EXPECT_TRUE(pumpUntil(15000, [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }))
      << "the preview outlived its host";
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
