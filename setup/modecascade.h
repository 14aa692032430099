// The Properties page's three screen-mode lists as one cascade over the display-mode
// table: a resolution (entry 0 = the desktop's), then a bit depth available at it, then a
// refresh rate available at both. Entry 0 of the depth and rate lists is "Default" (let
// the system choose). Each choice writes its field and refills the lists below it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "display/displaymodes.h"
#include "settings/config.h"

// What the three lists hold and which entries are selected, for the page to show.
struct ModeLists {
  static constexpr int kMaxEntries = 257;  // "Default"/"desktop" and 256 values

  int resolutions;        // entries after "Use desktop resolution"
  int resolutionEntry;   // 0 = desktop
  int depths;             // entries after "Default"
  int depthValues[kMaxEntries];
  int depthEntry;
  int rates;
  int rateValues[kMaxEntries];
  int rateEntry;
  bool detailEnabled;    // the depth and rate lists are usable (a resolution is chosen)
};

// The lists as the stored record shows them; writes nothing. A stored resolution that the
// table lacks shows "Use desktop resolution"; a depth or rate it lacks shows "Default".
void showModeLists(const ModeTable& t, const LocalConfigRecord& l, ModeLists* out);

// The user picks entry `entry` of a list: the field is written and the lists below are
// refilled, each selecting the entry that equals its stored field (else "Default") and
// writing that choice in turn. Out-of-range entries are ignored.
void chooseResolution(const ModeTable& t, int entry, LocalConfigRecord& l, ModeLists* lists);
void chooseDepth(const ModeTable& t, int entry, LocalConfigRecord& l, ModeLists* lists);
void chooseRate(const ModeTable& t, int entry, LocalConfigRecord& l, ModeLists* lists);

// Entry texts: "1920 x 1080", "32", "60 Hz".
void resolutionText(const ModeTable& t, int index, char* out, size_t size);
