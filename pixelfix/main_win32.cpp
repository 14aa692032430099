// Glimmora's entry: reads the run mode and hands over to the installer, the options sheet
// or the saver windows.
#include <windows.h>
#include <commctrl.h>

#include "pixelfix/resource.h"
#include "pixelfix/saver_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The saver name from string resource 1 is used by every later step, so a missing resource ends
  // the program.
  if (LoadStringA(instance, IDS_SAVER_NAME, Glimmora.saverName, sizeof Glimmora.saverName) == 0) {
    MessageBoxA(nullptr, "Must store saver name as String Resource 1", "Saver", MB_ICONERROR | MB_OK);
    return 0;
  }
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  // The command line and whether the module's own path is the installer's together pick the mode.
  SaverCommand command = parseSaverCommand(GetCommandLineA(), isInstallerPath(self));
  Glimmora.mode = command.mode;
  Glimmora.multiTest = command.multiTest;

  switch (command.mode) {
    case kModeInstall:
      runInstall();
      return 0;
    case kModeUninstall:
      runUninstall();
      return 0;
    case kModeNothing:
      return 0;
    default:
      break;
  }

  // The install, uninstall and nothing modes return above. The mouse threshold, common controls
  // and window classes are therefore set up only for the options, preview and saver runs.
  Glimmora.mouseThreshold = readMouseThreshold();
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  registerSaverClasses(instance);

  if (command.mode == kModeOptions) {
    HWND owner = nullptr;
    if (command.windowRef == kWindowForeground) owner = GetForegroundWindow();
    else if (command.windowRef == kWindowHandle) owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(command.window));
    // An owner handle that is no longer a window is dropped, so the sheet opens without an owner.
    if (owner && !IsWindow(owner)) owner = nullptr;
    runOptions(owner);
  } else {
    runSaverWindows(command);
  }
  return 0;
}
