// The setup window's own controls: class names, private messages, notification codes and
// style bits. Kept free of window-system types so the page code and the portable models can
// share it; registration and the focus helper are in setup/controls_win32.h.
//
// Every control posts WM_COMMAND to its parent: control id in the low word of wParam, the
// notification code in the high word, the control's window in lParam. Colours are COLORREF
// values (0x00BBGGRR); every control starts white. Unless a message says otherwise its
// argument travels in wParam.
#pragma once
#include <cstdint>

namespace ctl {

// Window class names (registered wide; the same names work with the ANSI calls).
constexpr const wchar_t* kBitmapButtonClass = L"BitmapButtonClass";
constexpr const wchar_t* kButtonClass = L"aCCtrlButtonClass";
constexpr const wchar_t* kDividerClass = L"ZorDividerClass";
constexpr const wchar_t* kCheckClass = L"ZorCheckClass";
constexpr const wchar_t* kTickClass = L"ZorTickClass";
constexpr const wchar_t* kListClass = L"ZorListClass";
constexpr const wchar_t* kIndexClass = L"ZorIndexClass";
constexpr const wchar_t* kTitleClass = L"ZorTitleClass";
constexpr const wchar_t* kEditClass = L"ZorEditClass";
constexpr const wchar_t* kProgressClass = L"ZorProgressClass";

constexpr uint32_t kWhite = 0xFFFFFF;
// Every class takes its (first) colour with this message.
constexpr unsigned kSetColour = 1025;

// "BitmapButtonClass": a three-state picture button (HBITMAP in wParam; the control does
// not take ownership of the bitmaps).
namespace bitmapbutton {
enum : unsigned {
  kSetColour = 1025,
  kSetNormalBitmap = 1026,
  kSetHoverBitmap = 1027,
  kSetPressedBitmap = 1028,
};
enum : unsigned { kClicked = 0, kMouseEntered = 2, kMouseLeft = 3 };
}  // namespace bitmapbutton

// "aCCtrlButtonClass": a framed text button; its window text is the caption.
namespace button {
enum : unsigned {
  kSetColour = 1025,
  kSetFont = 1027,  // HFONT in wParam; WM_SETFONT works too
};
enum : unsigned { kClicked = 0 };
}  // namespace button

// "ZorDividerClass": a glowing line, horizontal or vertical after its shape.
namespace divider {
enum : unsigned { kSetColour = 1025 };
}

// "ZorCheckClass": a check box. Clicked is posted before the state toggles, so the parent
// reads the new state with GetState when it handles the notification.
namespace check {
enum : unsigned {
  kSetColours = 1025,     // colour and focus colour
  kSetState = 1026,       // wParam != 0 checks; repaints, posts nothing
  kGetState = 1027,       // returns 0 or 1
  kSetFocusColour = 1028,
  kIdentify = 1223,       // returns kIdentifyReply
};
constexpr long kIdentifyReply = 44268;
enum : unsigned { kClicked = 0 };
}  // namespace check

// "ZorTickClass": a slider with positions 0..255. Keys: Home, End, the arrows (Right and
// Up add one), Page Up and Page Down (16).
namespace tick {
enum : unsigned {
  kSetColours = 1025,     // colour and focus colour
  kSetPosition = 1026,    // wParam 0..255 (larger values are ignored); posts nothing
  kGetPosition = 1027,
  kSetFocusColour = 1028,
};
enum : unsigned { kChanged = 1024 };  // every move by mouse or keyboard
// Style bits (low word of the window style).
enum : uint32_t {
  kStyleMarker = 1,      // a marker instead of a bar filled from the start
  kStyleVertical = 2,    // runs bottom (0) to top (255)
  kStyleWideMarker = 4,  // with kStyleMarker: a block a tenth of the length, not a line
  kStyleFrame = 8,       // a frame, the marker inset by 2 pixels
};
}  // namespace tick

// "ZorListClass": rows of text (ANSI), a row-number column at its left numbered from 1.
// Keys: Up, Down, Page Up, Page Down, Home, End move the selection, Enter activates; the
// wheel moves the selection by one row; dragging past either end scrolls on by itself.
namespace list {
enum : unsigned {
  kSetColour = 1025,       // COLORREF in lParam
  kSetItem = 1026,         // wParam row (0..kMaxRows-1), lParam const char* or null to clear;
                          // a row past the end extends the list; returns 0 for a bad row
  kGetItem = 1027,         // wParam row, lParam char buffer of at least kItemBytes bytes;
                          // returns the text's length
  kClear = 1028,           // deletes every row
  kSetFont = 1029,         // HFONT in lParam
  kSetFocusColour = 1030,  // COLORREF in lParam
  kSetLastRow = 1031,      // wParam 1..kMaxRows-1: the list ends at that row at the latest
                          // (rows past it are dropped; a shorter list stays as it is)
  kGetSelection = 1034,    // returns the selected row, or -1
  kGetSelectionPoint = 1035,  // the selected row's top left (right of the numbers) in the
                             // parent's client area: x low, y high word
};
enum : unsigned { kSelectionChanged = 1, kActivated = 2 };  // kActivated: Enter or double-click
constexpr int kMaxRows = 65504;
constexpr int kItemBytes = 1024;  // a row's text is cut to kItemBytes - 1 characters
constexpr int kRowHeight = 18;
constexpr int kIndexWidth = 36;
}  // namespace list

// "ZorIndexClass": the zero-padded row numbers beside a list.
namespace index {
enum : unsigned {
  kSetColour = 1025,
  kSetFirstNumber = 1026,
  kSetSelectedNumber = 1027,  // -1 shows no selection
  kSetDigits = 1028,          // at most 255
  kSetFont = 1029,            // HFONT in wParam
  kSetRowHeight = 1030,
  kSetSelectionColour = 1031,
};
}  // namespace index

// "ZorTitleClass": centred text with a horizontal glow.
namespace title {
enum : unsigned {
  kSetColour = 1025,
  kSetFont = 1026,  // HFONT in lParam; WM_SETFONT works too
};
}

// "ZorEditClass": a framed single-line edit field of at most 127 characters.
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH reach the inner field.
namespace edit {
enum : unsigned {
  kSetTextColour = 1025,
  kSetFont = 1026,  // HFONT in lParam
  kSetFocusTextColour = 1027,
};
enum : unsigned { kChanged = 1024 };
enum : uint32_t {
  kStyleCentre = 1,
  kStyleRight = 4,
  kStyleFrame = 8,  // a frame; the field is inset by 4 pixels across and 5 down
  kStyleNumber = 16,
};
constexpr int kMaxChars = 127;
}  // namespace edit

// "ZorProgressClass": a framed strip with a block gliding to and fro while something runs
// whose length is unknown. It starts hidden and still.
namespace progress {
enum : unsigned {
  kSetColour = 1025,
  kStart = 1026,       // shows it and starts the animation
  kStop = 1027,        // stops the animation and hides it
  kIsRunning = 1028,   // returns 1 while animating
};
constexpr int kTickMs = 30;
}  // namespace progress

}  // namespace ctl
