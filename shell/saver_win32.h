// The saver's process-wide state and its two window procedures (Windows side of the shell).
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "shell/frameloop.h"
#include "display/monitors_win32.h"

class DisplayModeList;
class GLContext;
struct BitmapFont;

extern uint32_t StartTick;
extern HINSTANCE InstanceHandle;
extern HWND MainWindow;
extern HWND SetupWindow;
extern HWND SetupParent;
extern HWND FadeWindow;
extern bool MediaPlayerRunning;
extern int ScreenWidth;
extern int ScreenHeight;
// MonitorRects, VirtualDesktopRect, DisplayRecords, BufferSizes and the largest grid.
extern MonitorTable Monitors;
// Owns the display-mode list for the run; its end restores the desktop mode.
extern std::unique_ptr<DisplayModeList> DisplayModes;

extern GLContext* MainContext;
extern BitmapFont* CountersFont;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One frame; called by the message loop whenever no message is waiting.
void FrameStep();
// The frame loop's own state (frame rate, mouse allowance, last frame's figures).
FrameLoop& Frames();
