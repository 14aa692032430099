// The setup window's two kinds of list: the Presets page's list with its buttons, and the
// Properties page's cascade of screen-mode lists.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "settings/config.h"
#include "settings/presets.h"
#include "settings/value_store.h"
#include "setup/controls_win32.h"
#include "setup/presetdialogs.h"
#include "setup/setupstate_win32.h"
#include "setup/setupwindow_win32.h"
#include "shell/resstring.h"

// The -1 leaves room for the terminating NUL in a row's buffer.
static_assert(kPresetNameMax <= size_t(ctl::list::kItemBytes) - 1,
              "a list row holds the whole name of every preset saved or imported here");

namespace {

// The list's extent while it is refilled: far more rows than a registry holds presets.
constexpr int kPresetRowsWhileFilling = 9999;

// The callback for list_presets: ctx must be the vector of names, which grows in the order the
// store reports them.
void addPresetRow(void* ctx, const char* name) {
  static_cast<std::vector<std::string>*>(ctx)->push_back(name);
}

// The selected preset's whole name (not the row's text, which may be cut); empty when
// nothing is selected.
const char* selectedPreset(const SetupState& s) {
  HWND list = controlWith(s, CtlAction::kPresetList);
  if (!list) return "";
  // The row indexes s.presetNames directly, so the list and the vector must be filled together.
  const LRESULT row = SendMessageA(list, ctl::list::kGetSelection, 0, 0);
  if (row < 0 || size_t(row) >= s.presetNames.size()) return "";
  // Points into s.presetNames, so it is valid only until the list is refilled; callers copy it
  // first.
  return s.presetNames[size_t(row)].c_str();
}

// Entry 0 is `first` and value k becomes entry k + 1, so `entry` counts that first item: values
// {16, 32} with "%d" give the entries first, "16" and "32". Each text is cut to 63 characters.
void fillCombo(HWND combo, const char* first, const int* values, int n, const char* format, int entry) {
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first));
  char item[64];
  for (int k = 0; k < n; ++k) {
    std::snprintf(item, sizeof item, format, values[k]);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendMessageA(combo, CB_SETCURSEL, WPARAM(entry), 0);
}

// Rebuilds the depth and rate lists from s.modes, which showModeLists and the choose calls update.
void showModeDetails(const SetupState& s) {
  const ModeLists& m = s.modes;
  HWND depth = controlWith(s, CtlAction::kDepth), rate = controlWith(s, CtlAction::kRate);
  fillCombo(depth, loadResString(IDS_DEFAULT_MODE), m.depthValues, m.depths, "%d", m.depthEntry);
  fillCombo(rate, loadResString(IDS_DEFAULT_MODE), m.rateValues, m.rates, "%d Hz", m.rateEntry);
  if (depth) EnableWindow(depth, m.detailEnabled);
  if (rate) EnableWindow(rate, m.detailEnabled);
}

}  // namespace

void fillPresetList(SetupState& s) {
  HWND list = controlWith(s, CtlAction::kPresetList);
  // Cleared before the null test, so selectedPreset finds no name even when the list is missing.
  s.presetNames.clear();
  if (!list) return;
  SendMessageA(list, ctl::list::kClear, 0, 0);
  // Widened first, so kSetItem can be sent for any row before the extent is narrowed to the real
  // count.
  SendMessageA(list, ctl::list::kSetLastRow, kPresetRowsWhileFilling, 0);
  list_presets(registryStore(), addPresetRow, &s.presetNames);
  const int rows = int(s.presetNames.size());
  for (int k = 0; k < rows; ++k)
    SendMessageA(list, ctl::list::kSetItem, WPARAM(k),
                 reinterpret_cast<LPARAM>(s.presetNames[size_t(k)].c_str()));
  if (rows > 1) SendMessageA(list, ctl::list::kSetLastRow, WPARAM(rows - 1), 0);
  InvalidateRect(list, nullptr, FALSE);
}

void activateSelected(SetupState& s) {
  // Copied: fillPresetList below clears the vector the selection points into.
  const std::string name = selectedPreset(s);
  if (name.empty()) return;
  // Any result other than kMissing goes on to the confirmation.
  if (activatePreset(registryStore(), name.c_str(), Config) == ActivateResult::kMissing) {
    // Gone since the list was filled (another instance deleted it): say so, and show
    // what is there now.
    MessageBoxA(s.window, loadResString(kTextPresetMissing), kSetupCaption, MB_OK | MB_ICONERROR);
    fillPresetList(s);
    return;
  }
  playSetupSound(IDR_SOUND_CONFIRM);
  MessageBoxA(s.window, loadResString(IDS_PRESET_ACTIVATED), kSetupCaption, MB_OK | MB_ICONINFORMATION);
  // With null nothing is skipped, so every control takes the activated values.
  afterChange(s, nullptr);
}

void presetButton(SetupState& s, CtlAction a) {
  // A copy: the dialogs below may refill the list.
  const std::string selected = selectedPreset(s);
  // Points into the local copy, so it stays valid while a dialog refills the list.
  const char* name = selected.c_str();
  switch (a) {
    case CtlAction::kSavePreset:
      playSetupSound(IDR_SOUND_CLICK);
      if (save_preset_dialog(s.window)) fillPresetList(s);
      break;
    case CtlAction::kDeletePreset:
      if (deletePresetDialog(s.window, name)) fillPresetList(s);
      break;
    case CtlAction::kExportPreset:
      // Exporting with nothing selected stays silent, but the dialog still opens with an empty
      // name.
      if (name[0]) playSetupSound(IDR_SOUND_CLICK);
      exportPresetDialog(s.window, name);
      break;
    case CtlAction::kImportPreset:
      playSetupSound(IDR_SOUND_CLICK);
      if (importPresetDialog(s.window)) fillPresetList(s);
      break;
    default: break;
  }
}

void fillModeLists(SetupState& s) {
  HWND res = controlWith(s, CtlAction::kResolution);
  // Fills s.modes with the counts and chosen entries the lists below show.
  showModeLists(modeTable(s), LocalConfig, &s.modes);
  if (res) {
    SendMessageA(res, CB_RESETCONTENT, 0, 0);
    // Entry 0 is the desktop resolution; table resolution k follows as entry k + 1.
    SendMessageA(res, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(loadResString(IDS_DESKTOP_RESOLUTION)));
    char item[64];
    for (int k = 0; k < s.modes.resolutions; ++k) {
      resolutionText(modeTable(s), k, item, sizeof item);
      SendMessageA(res, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendMessageA(res, CB_SETCURSEL, WPARAM(s.modes.resolutionEntry), 0);
  }
  showModeDetails(s);
}

void modeChosen(SetupState& s, CtlAction a, HWND combo) {
  const int entry = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  // CB_ERR (-1) when nothing is chosen: the records stay as they are and no sound plays.
  if (entry < 0) return;
  if (a == CtlAction::kResolution) chooseResolution(modeTable(s), entry, LocalConfig, &s.modes);
  if (a == CtlAction::kDepth) chooseDepth(modeTable(s), entry, LocalConfig, &s.modes);
  if (a == CtlAction::kRate) chooseRate(modeTable(s), entry, LocalConfig, &s.modes);
  // A rate choice leaves the depth and rate lists as they are, while a resolution or depth choice
  // can change what they offer.
  if (a != CtlAction::kRate) showModeDetails(s);
  playSetupSound(IDR_SOUND_CLICK);
}
