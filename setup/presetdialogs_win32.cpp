// The preset dialogs and message boxes on Windows, over the registry store.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "setup/presetdialogs.h"

#include "resources/resource.h"
#include "settings/presets.h"
#include "settings/value_store.h"

namespace {

// Title of every message box and question shown from this file.
const char kCaption[] = "The Korvex Pellory Screensaver";

// The program's string table in the user's language (the same lookup the shell's cache does).
const char* text(unsigned id, char* buffer, int size) {
  // Cleared first, so an id missing from the string table yields an empty string rather than
  // whatever the buffer held.
  buffer[0] = 0;
  LoadStringA(GetModuleHandleA(nullptr), id, buffer, size);
  return buffer;
}

// Shows string `id` in a message box under the shared caption and returns the button pressed, such
// as IDYES or IDOK.
int box(HWND owner, unsigned id, UINT flags) {
  char t[512];
  return MessageBoxA(owner, text(id, t, sizeof t), kCaption, flags);
}

// Shared by the name dialog's procedure and its caller. The import leaves body null and stores the
// name itself, while Save preset passes the record so the dialog stores it before closing.
struct NameDialog {
  const char* proposed;             // filled in and selected; may be empty
  char name[kPresetNameSize];       // what the user typed, on OK
  const void* body;                 // stored on OK unless null
  uint32_t size;
  bool stored;
};

INT_PTR CALLBACK nameProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: {
      // The NameDialog pointer handed to DialogBoxParamA is kept in the dialog's user slot, so
      // each later WM_COMMAND can reach it.
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      auto* d = reinterpret_cast<NameDialog*>(lp);
      HWND edit = GetDlgItem(dialog, IDC_PRESET_NAME);
      // The edit takes at most kPresetNameMax characters, and the proposal is then selected whole
      // so typing replaces it.
      SendMessageA(edit, EM_LIMITTEXT, kPresetNameMax, 0);
      SetWindowTextA(edit, d->proposed ? d->proposed : "");
      SendMessageA(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      SetForegroundWindow(dialog);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      auto* d = reinterpret_cast<NameDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (LOWORD(wp) == IDOK) {
        d->name[0] = 0;
        GetDlgItemTextA(dialog, IDC_PRESET_NAME, d->name, sizeof d->name);
        // An empty name keeps the dialog open with an error and the focus back in the field, so OK
        // never closes with nothing typed.
        if (!d->name[0]) {
          box(dialog, kTextNameRequired, MB_OK | MB_ICONERROR);
          SetFocus(GetDlgItem(dialog, IDC_PRESET_NAME));
          return TRUE;
        }
        // The store's result goes into `stored` and the dialog closes with IDOK either way, so
        // callers must check `stored` as well.
        if (d->body) d->stored = savePreset(registryStore(), d->name, d->body, d->size);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

INT_PTR runNameDialog(HWND owner, NameDialog& d) {
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SAVE_PRESET), owner,
                         nameProc, reinterpret_cast<LPARAM>(&d));
}

// Answers the import's questions with message boxes and the name dialog, all owned by `owner_`,
// which may be null.
class WindowsPrompts : public PresetPrompts {
 public:
  explicit WindowsPrompts(HWND owner) : owner_(owner) {}

  void error(unsigned id) override { box(owner_, id, MB_OK | MB_ICONERROR); }

  // The other-version string is a format that receives the file's version first and the program's
  // second.
  bool acceptVersion(float fileVersion, float programVersion) override {
    char format[512], message[600];
    text(kTextOtherVersion, format, sizeof format);
    std::snprintf(message, sizeof message, format, double(fileVersion),
                  double(programVersion));
    return MessageBoxA(owner_, message, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

  bool acceptLongerBody(uint32_t) override {
    return box(owner_, kTextLongerBody, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

  bool chooseName(const char* proposed, char* name) override {
    // Stored by the caller, so that a failed store is reported rather than swallowed.
    NameDialog d{proposed, {}, nullptr, 0, false};
    // Anything but OK, including a dialog that could not be created, declines the name.
    if (runNameDialog(owner_, d) != IDOK) return false;
    std::memcpy(name, d.name, kPresetNameSize);
    return name[0] != 0;
  }

 private:
  HWND owner_;
};

}  // namespace

int import_preset_file(void* owner, const char* path) {
  WindowsPrompts prompts(static_cast<HWND>(owner));
  return import_preset_file(registryStore(), prompts, path);
}

int save_preset_dialog(void* owner) {
  // The whole Config record is the preset body; the result is 1 only when OK was pressed and the
  // registry store accepted it.
  NameDialog d{"", {}, &Config, uint32_t(kConfigSize), false};
  return runNameDialog(static_cast<HWND>(owner), d) == IDOK && d.stored ? 1 : 0;
}

namespace {

const char kFilter[] =
    "The Korvex Pellory Screensaver Preset files (*.kvp)\0*.kvp\0All files (*.*)\0*.*\0";

bool pickFile(HWND owner, unsigned titleId, char* file, bool save) {
  char title[256];
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  // The callers' path buffers hold kPresetNameSize characters, so the chosen path must fit that
  // size.
  ofn.nMaxFile = kPresetNameSize;
  ofn.lpstrTitle = text(titleId, title, sizeof title);
  ofn.lpstrDefExt = "kvp";
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY |
              (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  return save ? GetSaveFileNameA(&ofn) != 0 : GetOpenFileNameA(&ofn) != 0;
}

}  // namespace

int exportPresetDialog(void* owner, const char* name) {
  HWND w = static_cast<HWND>(owner);
  if (!name || !name[0]) {
    box(w, kTextSelectToExport, MB_OK | MB_ICONERROR);
    return 0;
  }
  // A file name has at most 255 characters; a longer preset name is proposed cut.
  char file[kPresetNameSize] = {};
  proposeExportName(name, file, 201);
  if (!pickFile(w, kTextExportTitle, file, true)) return 0;
  // A missing preset gets the same cannot-write message as a failed write; every outcome returns
  // 0.
  switch (exportPreset(registryStore(), name, file)) {
    case ExportResult::kWritten: break;
    case ExportResult::kTooLarge: box(w, kTextExportTooLarge, MB_OK | MB_ICONERROR); break;
    case ExportResult::kNoPreset:
    case ExportResult::kCannotWrite: box(w, kTextCannotWrite, MB_OK | MB_ICONERROR); break;
  }
  return 0;
}

int deletePresetDialog(void* owner, const char* name) {
  // No selection returns 0 without any message, unlike export.
  if (!name || !name[0]) return 0;
  char format[512], message[kPresetNameSize + 512];
  text(kTextPresetRemove, format, sizeof format);
  // The remove string is a format taking the preset's name; the buffer leaves 512 bytes beyond the
  // name for the format's text.
  std::snprintf(message, sizeof message, format, name);
  if (MessageBoxA(static_cast<HWND>(owner), message, kCaption,
                  MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return 0;
  // The delete's own result is not checked: once the user agreed, 1 asks the caller to refresh the
  // list.
  deletePreset(registryStore(), name);
  return 1;
}

int importPresetDialog(void* owner) {
  char file[kPresetNameSize] = {};
  if (!pickFile(static_cast<HWND>(owner), kTextImportTitle, file, false)) return 0;
  // The picked path goes through the same import as the command line's, with this window owning
  // the questions.
  return import_preset_file(owner, file);
}
