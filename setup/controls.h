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
  SetColour = 1025,
  SetNormalBitmap = 1026,
  SetHoverBitmap = 1027,
  SetPressedBitmap = 1028,
};
enum : unsigned { Clicked = 0, MouseEntered = 2, MouseLeft = 3 };
}  // namespace bitmapbutton

// "aCCtrlButtonClass": a framed text button; its window text is the caption.
namespace button {
enum : unsigned {
  SetColour = 1025,
  SetFont = 1027,  // HFONT in wParam; WM_SETFONT works too
};
enum : unsigned { Clicked = 0 };
}  // namespace button

// "ZorDividerClass": a glowing line, horizontal or vertical after its shape.
namespace divider {
enum : unsigned { SetColour = 1025 };
}

// "ZorCheckClass": a check box. Clicked is posted before the state toggles, so the parent
// reads the new state with GetState when it handles the notification.
namespace check {
enum : unsigned {
  SetColours = 1025,     // colour and focus colour
  SetState = 1026,       // wParam != 0 checks; repaints, posts nothing
  GetState = 1027,       // returns 0 or 1
  SetFocusColour = 1028,
  Identify = 1223,       // returns IdentifyReply
};
constexpr long IdentifyReply = 44268;
enum : unsigned { Clicked = 0 };
}  // namespace check

// "ZorTickClass": a slider with positions 0..255. Keys: Home, End, the arrows (Right and
// Up add one), Page Up and Page Down (16).
namespace tick {
enum : unsigned {
  SetColours = 1025,     // colour and focus colour
  SetPosition = 1026,    // wParam 0..255 (larger values are ignored); posts nothing
  GetPosition = 1027,
  SetFocusColour = 1028,
};
enum : unsigned { Changed = 1024 };  // every move by mouse or keyboard
// Style bits (low word of the window style).
enum : uint32_t {
  StyleMarker = 1,      // a marker instead of a bar filled from the start
  StyleVertical = 2,    // runs bottom (0) to top (255)
  StyleWideMarker = 4,  // with StyleMarker: a block a tenth of the length, not a line
  StyleFrame = 8,       // a frame, the marker inset by 2 pixels
};
}  // namespace tick

// "ZorListClass": rows of text (ANSI), a row-number column at its left numbered from 1.
// Keys: Up, Down, Page Up, Page Down, Home, End move the selection, Enter activates; the
// wheel moves the selection by one row; dragging past either end scrolls on by itself.
namespace list {
enum : unsigned {
  SetColour = 1025,       // COLORREF in lParam
  SetItem = 1026,         // wParam row (0..MaxRows-1), lParam const char* or null to clear;
                          // a row past the end extends the list; returns 0 for a bad row
  GetItem = 1027,         // wParam row, lParam char buffer of at least ItemBytes bytes;
                          // returns the text's length
  Clear = 1028,           // deletes every row
  SetFont = 1029,         // HFONT in lParam
  SetFocusColour = 1030,  // COLORREF in lParam
  SetLastRow = 1031,      // wParam 1..MaxRows-1: the list ends at that row at the latest
                          // (rows past it are dropped; a shorter list stays as it is)
  GetSelection = 1034,    // returns the selected row, or -1
  GetSelectionPoint = 1035,  // the selected row's top left (right of the numbers) in the
                             // parent's client area: x low, y high word
};
enum : unsigned { SelectionChanged = 1, Activated = 2 };  // Activated: Enter or double-click
constexpr int MaxRows = 65504;
constexpr int ItemBytes = 1024;  // a row's text is cut to ItemBytes - 1 characters
constexpr int RowHeight = 18;
constexpr int IndexWidth = 36;
}  // namespace list

// "ZorIndexClass": the zero-padded row numbers beside a list.
namespace index {
enum : unsigned {
  SetColour = 1025,
  SetFirstNumber = 1026,
  SetSelectedNumber = 1027,  // -1 shows no selection
  SetDigits = 1028,          // at most 255
  SetFont = 1029,            // HFONT in wParam
  SetRowHeight = 1030,
  SetSelectionColour = 1031,
};
}  // namespace index

// "ZorTitleClass": centred text with a horizontal glow.
namespace title {
enum : unsigned {
  SetColour = 1025,
  SetFont = 1026,  // HFONT in lParam; WM_SETFONT works too
};
}

// "ZorEditClass": a framed single-line edit field of at most 127 characters.
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH reach the inner field.
namespace edit {
enum : unsigned {
  SetTextColour = 1025,
  SetFont = 1026,  // HFONT in lParam
  SetFocusTextColour = 1027,
};
enum : unsigned { Changed = 1024 };
enum : uint32_t {
  StyleCentre = 1,
  StyleRight = 4,
  StyleFrame = 8,  // a frame; the field is inset by 4 pixels across and 5 down
  StyleNumber = 16,
};
constexpr int MaxChars = 127;
}  // namespace edit

// "ZorProgressClass": a framed strip with a block gliding to and fro while something runs
// whose length is unknown. It starts hidden and still.
namespace progress {
enum : unsigned {
  SetColour = 1025,
  Start = 1026,       // shows it and starts the animation
  Stop = 1027,        // stops the animation and hides it
  IsRunning = 1028,   // returns 1 while animating
};
constexpr int TickMs = 30;
}  // namespace progress

}  // namespace ctl
