/*
 * Shows the message box for a fatal stop. A site with its own message gets that message as is.
 * Otherwise the string table's format is filled with the code, the source site and the
 * description.
 */
#include "shell/fatalbox_win32.h"

#include <windows.h>

#include "resources/resource.h"
#include "shell/resstring.h"

void showFatalBox(void* ownerWindow, int code, const sys::FatalText& text) {
  if (text.message) {
    MessageBoxA(nullptr, text.message, text.caption, MB_OK | MB_ICONERROR);
    return;
  }
  // A description id of 0 marks a silent site, which shows no box at all.
  if (text.descriptionId == 0) return;
  char description[2048];
  char shown[2048];
  lstrcpynA(description, loadResString(unsigned(text.descriptionId)), sizeof description);
  sys::formatFatalText(shown, sizeof shown, loadResString(IDS_FATAL_FORMAT), code, text.file,
                       text.line, text.function, description);
  const HWND* owner = static_cast<const HWND*>(ownerWindow);
  MessageBoxA(owner ? *owner : nullptr, shown, "The Korvex Pellory Screensaver",
              MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}
