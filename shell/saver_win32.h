// The saver's application state and its two window procedures (Windows side of the shell).
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "display/monitors_win32.h"
#include "shell/frameloop.h"

class DisplayModeList;
class GLContext;
struct GlRenderer;
struct BitmapFont;
struct SaverApp;

// The frame loop's work, done by the real engine, effects, renderer and GL context.
class SaverFrameWork : public FrameWork {
 public:
  explicit SaverFrameWork(SaverApp& app) : app_(app) {}
  uint32_t tick() override;
  void clearBuffers() override;
  void clearScreen() override;
  void evaluate(int units, bool quick) override;
  void stepEffects(int units) override;
  void draw(int units) override;
  int tracersInUse() override;
  uint32_t layersInUse() override;
  void drawCounters(int fps, int mouse, int tracers, uint32_t layers) override;
  void present() override;
  void sleep(uint32_t ms) override;

 private:
  SaverApp& app_;
  bool presented_ = false;
};

// The desktop the window and its grids were made for: monitors and the virtual screen.
struct DesktopLayout {
  int monitors, x, y, width, height;
  bool operator==(const DesktopLayout& o) const {
    return monitors == o.monitors && x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// Everything one run of the saver holds. WinMain owns it; the saver and preview windows
// reach it through their window's user data (GWLP_USERDATA), set from their creation.
struct SaverApp {
  SaverApp();
  ~SaverApp();
  SaverApp(const SaverApp&) = delete;
  SaverApp& operator=(const SaverApp&) = delete;

  uint32_t startTick = 0;
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;   // the full-screen or preview window
  HWND setupWindow = nullptr;
  HWND setupParent = nullptr;  // the display settings window that asked for the setup
  HWND fadeWindow = nullptr;
  bool cursorHidden = false;
  int screenWidth = 0, screenHeight = 0;
  // MonitorRects, VirtualDesktopRect, DisplayRecords, BufferSizes and the largest grid.
  MonitorTable monitors;
  // Owns the display-mode list for the run; its end restores the desktop mode.
  std::unique_ptr<DisplayModeList> displayModes;
  GLContext* context = nullptr;
  GlRenderer* renderer = nullptr;  // made and deleted with the context
  BitmapFont* countersFont = nullptr;

  // Full-screen runs only (a preview lives in its host's window): the layout the window
  // was made for, whether it has been lost, and when it was last compared.
  DesktopLayout windowLayout{};
  bool layoutKnown = false;
  bool layoutLost = false;
  DWORD layoutChecked = 0;

  SaverFrameWork work{*this};
  FrameLoop frames{work};
};

// Window procedures; their windows are created with the SaverApp as creation parameter.
LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK previewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One frame; called by the message loop whenever no message is waiting.
void frameStep(SaverApp& app);
