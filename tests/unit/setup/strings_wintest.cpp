// Every text the setup window asks for by name is in the built program's string table:
// a name given a number the tables do not hold, or a string dropped from them, shows here
// instead of as an empty label. (That both languages carry the same ids is the shell's
// resource test.)
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resources/resource.h"
#include "settings/presets.h"
#include "setup/labels.h"
#include "setup/pagelayout.h"
#include "setup/swatch.h"

namespace {

HMODULE saver() {
  std::string p = "Z:";
  for (const char* c = KP_SAVER_PATH; *c; ++c) p += (*c == '/') ? '\\' : *c;
  return LoadLibraryExA(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Every string id the window, its pages, labels, menus and messages use.
std::set<unsigned> idsAskedFor() {
  std::set<unsigned> ids = {IDS_CLOSE_TIP,      IDS_WEB_ADDRESS_TIP,    IDS_VERSION_NEWER,
                            IDS_VERSION_FAILED, IDS_PRESET_ACTIVATED,   IDS_DEFAULT_MODE,
                            IDS_DESKTOP_RESOLUTION, kTextPresetMissing, kCustomColourText,
                            IDS_SUFFIX_ST, IDS_SUFFIX_ND, IDS_SUFFIX_RD, IDS_SUFFIX_TH};
  size_t n;
  const ControlSpec* s = setupControls(&n);
  for (size_t i = 0; i < n; ++i) {
    if (s[i].text) ids.insert(s[i].text);
    if (s[i].tip) ids.insert(s[i].tip);
  }
  for (unsigned k = 0; k < unsigned(kPageCount); ++k) ids.insert({kPageCaption + k, kPageTip + k});
  for (unsigned k = 0; k < unsigned(kSubPageCount); ++k) ids.insert({kSubCaption + k, kSubTip + k});
  for (size_t k = 0; k < kFormattedLabelCount; ++k) ids.insert(kFormattedLabels[k]);
  for (unsigned k = 0; k < 8; ++k) ids.insert(IDS_DENSITY_LOWEST + k);
  for (unsigned k = 0; k < 4; ++k) ids.insert(IDS_FILTER_NEAREST + k);
  for (int screens = 1; screens <= 6; ++screens) ids.insert(screenWordId(screens));
  for (size_t k = 0; k < kBaseColourCount; ++k) ids.insert(kBaseColours[k].textId);
  for (size_t k = 0; k < kAccentColourCount; ++k) ids.insert(kAccentColours[k].textId);
  return ids;
}

TEST(SetupStrings, EveryTextTheWindowAsksForIsInTheTable) {
  HMODULE program = saver();
  ASSERT_NE(program, nullptr);
  const std::set<unsigned> ids = idsAskedFor();
  ASSERT_GT(ids.size(), 150u);
  for (unsigned id : ids) {
    wchar_t text[512] = {};
    EXPECT_GT(LoadStringW(program, id, text, 512), 0) << "string " << id;
  }
  FreeLibrary(program);
}

}  // namespace
