// The preset dialogs and message boxes of the program, over the registry store (Windows
// only): the naming dialog of an import, and the Presets page's buttons.
#pragma once

// Imports a preset file with the real questions and the naming dialog; owner may be null
// (the import mode of the command line). Non-zero when a preset was stored.
int import_preset_file(void* owner, const char* path);
// Runs the "Save preset" dialog and stores Config under the typed name; non-zero when saved.
int save_preset_dialog(void* owner);
// The Presets page's buttons. Each returns non-zero when the preset list
// needs refreshing. Export asks for the file and says so when it cannot be written; delete
// asks first; import asks for the file and then runs import_preset_file.
int exportPresetDialog(void* owner, const char* name);
int deletePresetDialog(void* owner, const char* name);
int importPresetDialog(void* owner);
