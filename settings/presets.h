// Presets: named copies of Config kept as binary values beside the current settings in the
// main key, and the ".kvp" files that carry one preset between users.
//
// A preset file (little-endian):
//   0   38  "The Korvex Pellory Screensaver Preset" and its NUL, compared byte for byte
//   38   4  float32 version of the program that wrote it
//   42   4  uint32 body length
//   46   8  two uint32 words, written 0, ignored on reading
//   54   n  the body: a Config image, normally 728 bytes
//
// Everything here is portable; the dialogs and message boxes are behind PresetPrompts
// (setup/presetdialogs_win32.cpp puts the real ones in front of it).
#pragma once
#include <cstddef>
#include <cstdint>

#include "settings/config.h"
#include "resources/resource.h"
#include "kp_version.h"

class ValueStore;

constexpr char kPresetFileMagic[] = "The Korvex Pellory Screensaver Preset";
constexpr size_t kPresetMagicSize = sizeof kPresetFileMagic;  // 38, the NUL included
constexpr size_t kPresetHeaderSize = 54;
constexpr float kProgramVersion = KP_VERSION_HUNDREDTHS / 100.0f;  // 0.62f for 0.62
constexpr size_t kPresetNameSize = 2048;       // a stored name and its NUL: what a listing reads
// The longest name a preset is saved or imported under: what a row of the Presets page's
// list holds, so that every row a user picks shows, and stands for, one whole name.
constexpr size_t kPresetNameMax = 1023;
constexpr size_t kMaxPresetBody = 32768;       // what an import or export buffer holds
constexpr int kMaxListedPresets = 10000;
static_assert(kPresetMagicSize == 38, "the file header text is 37 characters and a NUL");

// String-table ids of the preset messages.
enum PresetText : unsigned {
  kTextPresetActivated = IDS_PRESET_ACTIVATED,
  kTextPresetRemove = IDS_PRESET_REMOVE,
  kTextSelectToExport = IDS_PRESET_SELECT_TO_EXPORT,
  kTextExportTitle = IDS_PRESET_EXPORT_TITLE,
  kTextImportTitle = IDS_PRESET_IMPORT_TITLE,
  kTextNameRequired = IDS_PRESET_NAME_REQUIRED,
  kTextCannotOpen = IDS_PRESET_CANNOT_OPEN,
  kTextNotPresetFile = IDS_PRESET_NOT_PRESET_FILE,
  kTextOtherVersion = IDS_PRESET_OTHER_VERSION,
  kTextLongerBody = IDS_PRESET_LONGER_BODY,
  kTextDamagedFile = IDS_PRESET_DAMAGED_FILE,
  kTextBodyTooLarge = IDS_PRESET_BODY_TOO_LARGE,
  kTextCannotStore = IDS_PRESET_CANNOT_STORE,
  kTextCannotWrite = IDS_PRESET_CANNOT_WRITE,
  kTextExportTooLarge = IDS_PRESET_EXPORT_TOO_LARGE,
  kTextPresetMissing = IDS_PRESET_MISSING,
};

// Stores a Config image under name. Refuses an empty name, one longer than kPresetNameMax
// characters, and nullptr. Returns false when refused or the store failed.
bool savePreset(ValueStore& store, const char* name, const void* body, uint32_t size);

// Calls add(ctx, name) for every preset (each named value of the main key) in the store's
// order, at most kMaxListedPresets of them; the default value is not a preset. Returns the
// number listed (0 also when the key cannot be opened).
int list_presets(ValueStore& store, void (*add)(void* ctx, const char* name), void* ctx);

// Deletes the named preset; false when it is not there or cannot be deleted.
bool deletePreset(ValueStore& store, const char* name);

enum class ActivateResult : uint8_t {
  kActivated,   // config holds the preset over the built-in defaults
  kMissing,     // no such preset (deleted since it was listed): config untouched
  kUnreadable,  // there, but not binary data or too long to read: config holds the defaults
  kInvalid,     // the preset would make an unusable record: config holds the defaults
  kIgnored,     // empty name: config untouched
};

// Fills config from "Default preset" (the built-in defaults when that cannot be read whole)
// and then from the named preset. A body shorter than a Config overrides its leading fields;
// a longer one (written by a later version) gives its first 728 bytes. Text lines are
// always sealed. A preset that is not there changes nothing: the settings are never
// replaced by the defaults in the name of a preset that was not found.
ActivateResult activatePreset(ValueStore& store, const char* name, ConfigRecord& config);

// The file name proposed when exporting: name with " ' * / : < > ? \ | and control
// characters replaced by '_'. out holds at most out_size - 1 characters and its NUL.
void proposeExportName(const char* name, char* out, size_t out_size);

// The preset name proposed when importing path: the last part of the path without its
// extension (the last four characters when they are a dot and three more).
void proposeImportName(const char* path, char* out, size_t out_size);

// The 54-byte file header for a body of the given length.
void makePresetHeader(uint32_t body_length, uint8_t out[kPresetHeaderSize]);

enum class ExportResult : uint8_t { kWritten, kNoPreset, kTooLarge, kCannotWrite };

// Writes the named preset to a preset file at path. A file that cannot be written whole is
// removed rather than left half-written.
ExportResult exportPreset(ValueStore& store, const char* name, const char* path);

// The questions and messages of an import, answered by the user.
class PresetPrompts {
 public:
  virtual ~PresetPrompts() = default;
  // An error box with string id; the import stops.
  virtual void error(unsigned text_id) = 0;
  // Yes/No questions; true = go on.
  virtual bool acceptVersion(float file_version, float program_version) = 0;
  virtual bool acceptLongerBody(uint32_t length) = 0;
  // The name dialog, with proposed filled in. Returns true with a non-empty name in
  // name (kPresetNameSize bytes) on OK, false on Cancel. A name longer than kPresetNameMax
  // is refused like a failed store.
  virtual bool chooseName(const char* proposed, char* name) = 0;
};

// Imports the preset file at path: checks it, asks what needs asking, proposes a name and
// stores the body under the chosen name. Returns 1 when a preset was stored, 0 when the
// file was refused, the user declined or the store failed.
int import_preset_file(ValueStore& store, PresetPrompts& prompts, const char* path);
