// The setup window's state and what its parts share (Windows only). The parts:
//   setupwindow_win32.cpp   creation, closing, the window procedure and its commands
//   setupcreate_win32.cpp   tooltips, the window's own children, the page table's controls,
//                           fonts, a move to a monitor of other scaling
//   setuprefresh_win32.cpp  controls and labels from the records, greying, page switching,
//                           what each control writes
//   setupcolours_win32.cpp  the colour menus, the chooser and the swatches
//   setuplists_win32.cpp    the preset list and the screen-mode lists
//   setupversion_win32.cpp  the version check's button, strip and outcome; the author mails
//   setuppaint_win32.cpp    background, banners and the address
//   setuptrace_win32.cpp    what automated runs read from the trace
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "display/displaymodes.h"
#include "online/versioncheck.h"
#include "render/abitmap.h"
#include "setup/dpiscale.h"
#include "setup/labels.h"
#include "setup/modecascade.h"
#include "setup/pagelayout.h"

constexpr COLORREF kGreen = 0x7FDF7F;
constexpr COLORREF kFocusGreen = 0x3FFF3F;
constexpr COLORREF kComboBack = 0x1F3F1F;
// Disabled controls draw at half intensity.
constexpr COLORREF halfColour(COLORREF c) { return (c >> 1) & 0x7F7F7F; }

constexpr char kSetupCaption[] = "The Korvex Pellory Screensaver";
constexpr int kBannerHeight = 40;
constexpr UINT_PTR kBaseMenuFirst = 2000, kAccentMenuFirst = 2100, kCustomItem = 99;

// The one setup window's state, from WM_CREATE to WM_DESTROY (in the window's user data).
struct SetupState {
  HWND window = nullptr;
  HWND closeButton = nullptr;
  HWND pageButtons[kPageCount] = {};
  HWND tooltip = nullptr;
  HWND divider = nullptr;
  const ControlSpec* specs = nullptr;
  size_t count = 0;
  std::vector<HWND> controls;
  std::vector<LabelArgs> shown;  // what each formatted label last showed
  std::vector<int> positions;    // what each slider or box was last set to (-1: never)
  std::vector<bool> greyed;
  int page = 0, sub = 0;
  int densityLevel = -1;
  HMENU baseMenu = nullptr, accentMenu = nullptr;
  aBitmap header, footer;
  HBITMAP closeBitmaps[3] = {};
  HFONT guiFont = nullptr, aboutFont = nullptr;
  bool ownGuiFont = false;  // made for this window's dpi, not the stock one
  HFONT tipFont = nullptr;
  HBRUSH comboBrush = nullptr;
  int dpi = setupdpi::kBaseDpi;  // what the table's 96-DPI places are scaled to
  const ModeTable* modeTable = nullptr;
  ModeLists modes = {};
  VersionReport version = {};
  bool newerKnown = false;
  HWND progress = nullptr;  // stands in the "Check now" button's place while a check runs
  bool checking = false;
  HWND lastFocus = nullptr;  // the child that had the focus when the window was left
  // The whole name behind each row of the preset list: a row shows at most 1023
  // characters, and a preset stored by an older version may have a longer name.
  std::vector<std::string> presetNames;
  const char* closeReason = nullptr;  // for the trace: what asked the window to close
};

SetupState* setupStateOf(HWND window);

// A length of the 96-DPI layout at the window's dpi.
inline int px(const SetupState& s, int v) { return setupdpi::scale(v, s.dpi); }
inline setupdpi::Place placed(const SetupState& s, int x, int y, int w, int h) {
  return setupdpi::scalePlace({x, y, w, h}, s.dpi);
}
inline setupdpi::Place placed(const SetupState& s, const ControlSpec& c) {
  return placed(s, c.x, c.y, c.w, c.h);
}
// The table index of a control id, or -1.
int indexOf(const SetupState& s, int id);
// The first control of the table with that action and argument, or null.
HWND controlWith(const SetupState& s, CtlAction a, int arg = 0);
// The display modes the Properties page offers (an empty table when none were given).
const ModeTable& modeTable(const SetupState& s);

// setupcreate_win32.cpp
void createTooltip(SetupState& s, HINSTANCE instance);
void createFonts(SetupState& s);
void deleteFonts(HFONT gui, bool ownGui, HFONT about);
void applyFonts(SetupState& s);
void setTipFont(SetupState& s);
void createFrameControls(SetupState& s);
void createPageControls(SetupState& s);
void createProgress(SetupState& s);
void rescale(SetupState& s, int dpi);
const ControlSpec* checkNowSpec(const SetupState& s);

// setuprefresh_win32.cpp
void refresh_controls(SetupState& s, HWND skip = nullptr);
void refresh_labels(SetupState& s);
void afterChange(SetupState& s, HWND changed);
void showPage(SetupState& s, int page, int sub);
void switchPage(SetupState& s, int page);
void switchSubPage(SetupState& s, int sub);
void writeTextLine(const ControlSpec& c, HWND w);
void sliderMoved(SetupState& s, size_t i, HWND w);
void boxClicked(SetupState& s, size_t i, HWND w);
void openAddress(const SetupState& s, const char* address);

// setupcolours_win32.cpp
void createColourMenus(SetupState& s);
void openColourMenu(const SetupState& s, HWND swatch, bool base);
void colourChosen(SetupState& s, UINT_PTR item);
void drawSwatch(const DRAWITEMSTRUCT* d, bool base);
void invalidateSwatches(const SetupState& s);

// setuplists_win32.cpp
void fillPresetList(SetupState& s);
void activateSelected(SetupState& s);
void presetButton(SetupState& s, CtlAction a);
void fillModeLists(SetupState& s);
void modeChosen(SetupState& s, CtlAction a, HWND combo);

// setupversion_win32.cpp
void beginCheck(SetupState& s);
void checkNow(SetupState& s);
void versionOutcome(SetupState& s, WPARAM outcome);
void mailAuthor(const SetupState& s, int k);

// setuppaint_win32.cpp
void paintSetup(const SetupState& s, HWND w);

// setuptrace_win32.cpp
void traceControls(const SetupState& s);
void traceShown(const SetupState& s);
void traceIfCut(const SetupState& s, size_t i);
void traceWindow(const SetupState& s, const char* what, HWND w);
void traceVersionOutcome(const SetupState& s, int outcome, const char* address, HWND latest,
                         HWND button);
void traceCreated(const SetupState& s);
void traceReady();
