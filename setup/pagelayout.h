// Where every control of the setup window's nine pages sits, what it shows and what it
// edits. The window creates its children from this table; tests check it without a window
// (inside the page area, no overlaps, every bound field has a control mapping).
#pragma once
#include <cstddef>
#include <cstdint>

#include "resources/resource.h"
#include "settings/config.h"

constexpr int kSetupWidth = 500;
constexpr int kSetupHeight = 539;
constexpr int kPageCount = 9;
constexpr int kSubPageCount = 6;
constexpr int kSpecialPage = 5;
// Page buttons down the left, the content to the right of the divider, between the banners.
constexpr int kPageButtonWidth = 140, kPageButtonHeight = 50, kPageButtonTop = 43;
constexpr int kContentLeft = 160, kContentRight = 488, kContentTop = 46, kContentBottom = 496;

enum class CtlKind : uint8_t {
  kTitle,      // heading ("ZorTitleClass")
  kText,       // static text
  kCheck,      // "ZorCheckClass"
  kSlider,     // "ZorTickClass", horizontal
  kVSlider,    // "ZorTickClass", vertical
  kEdit,       // "ZorEditClass"
  kButton,     // "aCCtrlButtonClass"
  kSubButton,  // "aCCtrlButtonClass" choosing a sub-page
  kSwatch,     // owner-drawn colour button
  kCombo,      // drop-down list
  kList,       // "ZorListClass"
  kDivider,    // "ZorDividerClass"
  kLink,       // static text that opens an address
};

// What a control does beyond showing text.
enum class CtlAction : uint8_t {
  kNone,
  kField,          // a check box or slider bound to `field` through the field-control table
  kTextLine,       // edit field of incoming-text line `arg` (0..2)
  kCharacters,     // Easy: columns and rows
  kDensity,        // Easy: density level
  kLowQuality,     // Easy: low quality code
  kBootEffect,     // Easy: console and jump-in start
  kCheckNow,       // Easy: start the version check, or open the download address
  kVersionLatest,  // Easy: "This is the latest version :)"
  kBaseSwatch,
  kAccentSwatch,
  kResolution,
  kDepth,
  kRate,
  kPresetList,
  kSavePreset,
  kDeletePreset,
  kExportPreset,
  kImportPreset,
  kSubPage,        // sub-page button `arg`
  kMail,           // author entry `arg`
  kVersion,        // "Version %03.2f"
};

// Greying: controls that follow another setting's state.
enum CtlGrey : uint8_t {
  kGreyNever = 0,
  kGreyWithoutText = 1,   // disabled while the incoming text is switched off
  kGreyWithoutSound = 2,  // disabled while sound is off
  kGreyWithoutCheck = 4,  // disabled while the version check is not allowed
};

struct ControlSpec {
  int8_t page;       // 0..8
  int8_t sub;        // sub-page 0..5 of the Special effects page, or -1
  CtlKind kind;
  CtlAction action;
  const char* field;    // CtlAction::kField: the field's name in the field-control table
  const char* variant;  // its variant, or null
  uint16_t text;        // caption or label string; for a formatted label its format id
  uint16_t tip;         // tip string, 0 for none
  int16_t x, y, w, h;
  uint8_t grey;         // CtlGrey
  uint8_t arg;
  bool formatted;       // a label refresh_labels re-formats
};

// The table, built once. Control ids are the index plus kFirstControlId.
const ControlSpec* setupControls(size_t* count);
constexpr int kFirstControlId = 1000;

// Strings of the page buttons and their tips, one after the other from the first page's.
constexpr unsigned kPageCaption = IDS_PAGE_EASY, kPageTip = IDS_PAGE_EASY_TIP;
// Sub-page buttons likewise.
constexpr unsigned kSubCaption = IDS_SUB_DEJAVU, kSubTip = IDS_SUB_DEJAVU_TIP;

// Whether a control is usable with the records as they are.
bool controlEnabled(const ControlSpec& s, const ConfigRecord& c, const LocalConfigRecord& l);

// The product's web address (bottom right) and the two author addresses of the About page.
extern const char kProductAddress[];
extern const char* const kAuthorAddresses[2];
