// The saver's fatal reporter: the error box of a fatal stop (sys/fatal.h).
#pragma once
#include "sys/fatal.h"

// Shows the box for `text`: the numbered one (the string table's format and description)
// over the window `*ownerWindow` (an HWND*, null or holding null for none), the site's own
// box when it has one, and nothing for a silent site. The process ends after it.
void showFatalBox(void* ownerWindow, int code, const sys::FatalText& text);
