// The setup window's formatted labels: for each label string, the values it shows and how
// they fill its format. Strings come from a lookup (the string table on Windows, a fixed
// table in tests), so this stays portable.
#pragma once
#include <cstddef>

#include "settings/config.h"
#include "setup/textformat.h"

// The text of string id, never null ("" when unknown).
using TextLookup = const char* (*)(unsigned id);

constexpr int kMaxLabelArgs = 3;

struct LabelArgs {
  unsigned formatId;  // the string holding the format
  int count;
  FormatArg args[kMaxLabelArgs];
};

// Every label the window re-formats, in no particular order.
extern const unsigned kFormattedLabels[];
extern const size_t kFormattedLabelCount;

// The arguments label id shows for the records; false for an id that is not a label.
bool labelArguments(unsigned id, const ConfigRecord& c, const LocalConfigRecord& l, TextLookup text,
                LabelArgs* out);

// Whether two argument sets would give the same text (so the label need not be redrawn).
bool sameLabelArguments(const LabelArgs& a, const LabelArgs& b);

// The label's text; empty for an unknown id.
size_t formatLabel(unsigned id, const ConfigRecord& c, const LocalConfigRecord& l,
                    TextLookup text, char* out, size_t size);
size_t formatLabelArguments(const LabelArgs& a, TextLookup text, char* out, size_t size);

// The word for "n screens" (IDS_SCREENS_1 .. IDS_SCREENS_MANY: one form each for 1, 2, 3, 4
// and 5 or more).
unsigned screenWordId(int n);
