// Installing Glimmora as the system's screensaver, and taking it out again.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "pixelfix/install.h"
#include "pixelfix/resource.h"
#include "pixelfix/saver_win32.h"

namespace {

const char kInstallCaption[] = "Saver Install";

// This is true only when the whole path fit. GetModuleFileNameA returns size when it truncates, so
// n == size counts as a failure.
bool modulePath(char* out, DWORD size) {
  DWORD n = GetModuleFileNameA(nullptr, out, size);
  return n > 0 && n < size;
}

// The entry of Apps and features for the copy at `target`.
void writeUninstallEntry(const char* target) {
  char helpLink[512] = "";
  // An empty link leaves HelpLink out of the entry, and five values are written.
  LoadStringA(GetModuleHandleA(nullptr), IDS_HELP_LINK, helpLink, sizeof helpLink);
  char keyPath[kInstallTextMax];
  UninstallEntry entry;
  if (buildUninstallKey(keyPath, sizeof keyPath, Glimmora.saverName) &&
      buildUninstallEntry(&entry, target, Glimmora.saverName, helpLink)) {
    HKEY key;
    // The entry is written under the machine-wide hive. A failure to create the key or to set a
    // value is not reported, and the install still goes on.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      for (int i = 0; i < entry.count; ++i)
        RegSetValueExA(key, entry.names[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.values[i]),
                       static_cast<DWORD>(std::strlen(entry.values[i]) + 1));
      RegCloseKey(key);
    }
  }
}

// Opens the system's screensaver settings with the copy at `target` selected; a box says
// it is installed when they cannot be shown.
void openInstalledSaver(const char* target) {
  SHELLEXECUTEINFOA sei = {};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = "install";
  sei.lpFile = target;
  sei.nShow = SW_SHOWNORMAL;
  // shown starts as whether the shell accepted the install verb. When a process handle comes back,
  // shown becomes whether that process reached input idle within 2000 ms.
  bool shown = ShellExecuteExA(&sei) != FALSE;
  if (shown && sei.hProcess) {
    shown = WaitForInputIdle(sei.hProcess, 2000) == 0;
    CloseHandle(sei.hProcess);
  }
  if (!shown) MessageBoxA(nullptr, "The saver has been installed", Glimmora.saverName, MB_OK);
}

}  // namespace

void runInstall() {
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  char temp[MAX_PATH];
  // Creating a temporary file in the Windows directory tests write access there. If it fails, or
  // the directory path could not be read, the user is told to log on as administrator.
  if (n == 0 || n >= sizeof dir || GetTempFileNameA(dir, "pst", 0, temp) == 0) {
    MessageBoxA(nullptr, "You must be logged on as system administrator to install screen savers", kInstallCaption,
                MB_ICONINFORMATION | MB_OK);
    return;
  }
  // The test file is only a probe and is removed straight away.
  DeleteFileA(temp);

  char target[MAX_PATH];
  char self[MAX_PATH];
  if (!buildInstallTarget(target, sizeof target, dir, Glimmora.saverName) || !modulePath(self, sizeof self)) {
    MessageBoxA(nullptr, "There was an error installing the saver.\r\n\r\n\"The path is too long.\"", kInstallCaption,
                MB_ICONERROR | MB_OK);
    return;
  }
  char question[kInstallTextMax];
  // An existing file at the target switches the question to the wording about replacing.
  bool replacing = GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES;
  buildInstallQuestion(question, sizeof question, Glimmora.saverName, replacing);
  // Both No and Cancel end the install.
  if (MessageBoxA(nullptr, question, kInstallCaption, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;

  HCURSOR oldCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  BOOL copied = CopyFileA(self, target, FALSE);
  // The error is read right after CopyFileA, before SetCursor runs.
  DWORD error = GetLastError();
  SetCursor(oldCursor);
  if (!copied) {
    char systemText[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, systemText,
                   sizeof systemText, nullptr);
    char text[kInstallTextMax];
    buildInstallError(text, sizeof text, systemText);
    MessageBoxA(nullptr, text, kInstallCaption, MB_ICONERROR | MB_OK);
    return;
  }

  // The uninstall entry is written only after the copy succeeded.
  writeUninstallEntry(target);

  openInstalledSaver(target);
}

void runUninstall() {
  char keyPath[kInstallTextMax];
  // The registry entry is removed first, and a failure there is not reported.
  if (buildUninstallKey(keyPath, sizeof keyPath, Glimmora.saverName)) RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath);

  char self[MAX_PATH] = "";
  bool marked = false;
  if (modulePath(self, sizeof self)) {
    SetFileAttributesA(self, FILE_ATTRIBUTE_NORMAL);
    // The running module is scheduled for deletion at the next reboot, after attributes such as
    // read-only are cleared. marked records whether that scheduling was accepted.
    marked = MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
  }
  char caption[300];
  std::snprintf(caption, sizeof caption, "%s uninstaller", Glimmora.saverName);
  if (marked) {
    MessageBoxA(nullptr, "Uninstall completed. The saver will be removed next time you reboot.", caption, MB_OK);
  } else {
    // Only the file name after the last backslash goes into the message. A path with no backslash
    // is used whole.
    const char* slash = std::strrchr(self, '\\');
    char text[kInstallTextMax];
    buildUninstallProblem(text, sizeof text, slash ? slash + 1 : self);
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
  }
}
