// How every settings field meets its control in the setup window: one table that names,
// for each field of Config and LocalConfig, the kind of control and, for sliders, the
// parameters of the mapping between a slider position (0..255) and the stored value.
// The setup window moves fields through setFromPosition and places its controls with
// positionOf, so no page carries its own arithmetic.
#pragma once
#include <cstddef>
#include <cstdint>

#include "settings/config.h"

enum class FieldRecord : uint8_t { kConfig, kLocal };
enum class FieldType : uint8_t { kU8, kI32, kU32, kF32, kText, kBytes, kU32Array };

enum class ControlKind : uint8_t {
  kNone,           // no control edits the field
  kCheckBox,       // the box shows v
  kCheckBoxNot,    // the box shows NOT v (the field stores the opposite sense)
  kIntSlider,      // v = (p + pAdd) * mul / div + base;  p = (v - base) * div / mul + posAdd
  kFloatSlider,    // v = (p + pAdd) / scale + fBase;     p = (v - fBase) * scale - pAdd
  kColourMenu,     // one component of a colour picked from the colour menu
  kEditText,       // an edit field
  kColourChooser,  // the colour chooser's custom colours
  kModeList,       // resolution, bit-depth or frequency list
};

struct FieldControl {
  const char* field;    // the field's name in the record
  const char* variant;  // nullptr, or which of several controls of one field
  FieldRecord record;
  uint16_t offset;
  uint16_t size;
  FieldType type;
  ControlKind kind;
  // IntSlider (integer arithmetic; divisions truncate toward zero)
  int32_t pAdd, mul, div, base, posAdd;
  // FloatSlider
  double scale, fBase;
};

extern const FieldControl kFieldControls[];
extern const size_t kFieldControlCount;

constexpr int kSliderMax = 255;

// The control of a field by name; variant picks a second control of the same field
// ("code_metrics" for the Code metrics columns slider). nullptr when there is none.
const FieldControl* findFieldControl(const char* field, const char* variant = nullptr);

bool isSlider(const FieldControl& fc);
bool isCheckBox(const FieldControl& fc);

// The value a slider at position p (clamped to 0..255) or a check box in state p (0/1)
// stands for. Integer fields give integral results.
double valueForPosition(const FieldControl& fc, int p);

// The position (0..255, or 0/1 for a check box) shown for stored value v. Results are
// truncated, like the value mappings, and clamped into the slider's range.
int positionForValue(const FieldControl& fc, double v);

// The same on a record pair: read the field and place the control, or move the control
// and write the field. Fields without a slider or check box are left alone (returns false).
int positionOf(const FieldControl& fc, const ConfigRecord& c, const LocalConfigRecord& l);
bool setFromPosition(const FieldControl& fc, ConfigRecord& c, LocalConfigRecord& l, int p);

// On the process-wide records, for the setup window.
int positionOf(const FieldControl& fc);
bool setFromPosition(const FieldControl& fc, int p);
