/*
 * Maps each field of the two settings records to a setup-window control, and converts between
 * slider or check-box positions and stored field values. typeOf, Meta and the C and L macros take
 * a field's name, record, byte offset, size and storage type from the record declarations. make,
 * islider and fslider then add the control kind and mapping parameters for the constant table.
 * findFieldControl looks entries up by name and variant, and valueForPosition and positionForValue
 * do the arithmetic on their own. positionOf and setFromPosition read or write a field's bytes at
 * the table's offset, either in a given record pair or in the process-wide Config and LocalConfig.
 */
#include "settings/field_controls.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Chooses the FieldType at compile time from a member's declared type, with f32u, i32u and u32u
// matched as they stand. The tests run in order, so char[128] is taken as text before the array
// test. An array of u32u of any length becomes kU32Array, and anything else falls to kBytes, which
// readField and writeField leave untouched.
template <typename T>
constexpr FieldType typeOf() {
  if constexpr (std::is_same_v<T, f32u>) return FieldType::kF32;
  else if constexpr (std::is_same_v<T, i32u>) return FieldType::kI32;
  else if constexpr (std::is_same_v<T, u32u>) return FieldType::kU32;
  else if constexpr (std::is_same_v<T, uint8_t>) return FieldType::kU8;
  else if constexpr (std::is_same_v<T, char[128]>) return FieldType::kText;
  else if constexpr (std::is_same_v<std::remove_extent_t<T>, u32u>) return FieldType::kU32Array;
  else return FieldType::kBytes;
}

// One field's placement, used only while the table is built; make copies it into a FieldControl.
struct Meta {
  const char* field;
  FieldRecord record;
  // Every offset and size must stay under 65536, because the braced initializers in C and L refuse
  // a narrowing conversion whose constant does not fit.
  uint16_t offset;
  uint16_t size;
  FieldType type;
};

// Builds a Meta from a member name alone. The stringized name becomes the key that
// findFieldControl compares, and offsetof, sizeof and decltype keep offset, size and type in step
// with the ConfigRecord declaration. L does the same for LocalConfigRecord.
#define C(name)                                                                         \
  Meta {                                                                                \
    #name, FieldRecord::kConfig, offsetof(ConfigRecord, name), sizeof(ConfigRecord::name), \
        typeOf<decltype(ConfigRecord::name)>()                                         \
  }
#define L(name)                                                                       \
  Meta {                                                                              \
    #name, FieldRecord::kLocal, offsetof(LocalConfigRecord, name),                     \
        sizeof(LocalConfigRecord::name), typeOf<decltype(LocalConfigRecord::name)>() \
  }

// The defaults leave variant null. They make the integer mapping the identity (pAdd 0, mul 1, div
// 1, base 0, posAdd 0) and the float mapping scale 1 with base 0, so entries that are not sliders
// never hold a zero divisor.
constexpr FieldControl make(Meta m, ControlKind k) {
  return FieldControl{m.field, nullptr, m.record, m.offset, m.size, m.type, k,
                      0,       1,       1,        0,        0,      1.0,    0.0};
}
constexpr FieldControl none(Meta m) { return make(m, ControlKind::kNone); }
constexpr FieldControl check(Meta m) { return make(m, ControlKind::kCheckBox); }
constexpr FieldControl checkNot(Meta m) { return make(m, ControlKind::kCheckBoxNot); }

// v = (p + pAdd) * mul / div + base;  p = (v - base) * div / mul + posAdd
constexpr FieldControl islider(Meta m, int32_t pAdd, int32_t mul, int32_t div, int32_t base,
                               int32_t posAdd, const char* variant = nullptr) {
  // posAdd affects only the way back from value to position. For splash_every (div 2, base 1,
  // posAdd 1), positions 4 and 5 both give 4/2+1 = 5/2+1 = 3, and 3 maps back to (3-1)*2/1+1 = 5.
  // Without posAdd it would map back to 4.
  FieldControl f = make(m, ControlKind::kIntSlider);
  f.variant = variant;
  f.pAdd = pAdd;
  f.mul = mul;
  f.div = div;
  f.base = base;
  f.posAdd = posAdd;
  return f;
}
// v = p (0..255), the plain sliders of intervals, halo and volume.
constexpr FieldControl direct(Meta m) { return islider(m, 0, 1, 1, 0, 0); }

// v = (p + pAdd) / scale + base;  p = (v - base) * scale - pAdd
constexpr FieldControl fslider(Meta m, int32_t pAdd, double scale, double base) {
  // For speed (pAdd 1, scale 5, base 0), position 4 gives (4+1)/5 = 1.0, and 1.0 maps back to
  // 1.0*5-1 = 4 before the small bias and truncation.
  FieldControl f = make(m, ControlKind::kFloatSlider);
  f.pAdd = pAdd;
  f.scale = scale;
  f.fBase = base;
  return f;
}

}  // namespace

// Every field once, in record order (a test checks that the table tiles both records),
// followed by second controls of a field.
const FieldControl kFieldControls[] = {
    fslider(C(speed), 1, 5.0, 0.0),                  // (p+1) x 0.2;  5v - 1
    none(C(reserved_04)),
    islider(C(columns), 0, 2, 1, 8, 0),              // Easy slider: 2p + 8;  (v - 8) / 2
    islider(C(rows), 0, 1, 1, 6, 0),                 // p + 6
    none(C(reserved_0d)),
    islider(C(char_blur_level), 0, 1, 31, 0, 0),     // p / 31;  31v
    fslider(C(char_englow), 0, 127.5, 1.0),          // 1 + p / 127.5
    islider(C(rotators), 0, 1, 25, 0, 0),            // p x 0.04 truncated;  25v
    islider(C(positive_density), 0, 100, 255, 0, 0), // p x 100/255 truncated;  v x 2.55
    islider(C(negative_density), 0, 100, 255, 0, 0),
    make(C(base_color_r), ControlKind::kColourMenu),
    make(C(base_color_g), ControlKind::kColourMenu),
    make(C(base_color_b), ControlKind::kColourMenu),
    islider(C(glowing_tracers), 0, 1, 25, 0, 0),
    checkNot(C(allow_overwrite)),                   // "Overwrite testing"
    none(C(reserved_36)),
    islider(C(stream_length), 0, 1, 16, 0, 0),       // p / 16;  16v
    none(C(length_spread)),
    islider(C(release_shift), 1, 1, 33, 0, 0),       // (p + 1) / 33;  33v
    islider(C(release_count), 0, 2, 33, 1, 0),       // 1 + p / 16.5 truncated;  (v - 1) x 16.5
    islider(C(splash_every), 0, 1, 2, 1, 1),         // p / 2 + 1;  2v - 1
    islider(C(splash_factor), 0, 1, 16, 1, 15),      // p / 16 + 1;  16v - 1
    islider(C(motion_blur_depth), 0, 1, 4, 0, 0),    // p / 4;  4v
    islider(C(vertical_blur_level), 0, 1, 17, 0, 0), // p / 17;  17v
    islider(C(speed_variability), 0, 1, 25, 0, 0),
    check(C(fade_out_bottom)),
    fslider(C(glow_intensity), 0, 255.0, 0.0),       // p / 255;  255v
    direct(C(halo)),
    checkNot(C(simple_erasers)),                    // "Dissolving erasers"
    check(C(keep_pattern)),
    check(C(text_enabled)),
    check(C(text_hide_trailer)),
    check(C(text_double_speed_in)),
    check(C(text_repeat)),
    direct(C(text_interval)),
    make(C(text_line1), ControlKind::kEditText),
    make(C(text_line2), ControlKind::kEditText),
    make(C(text_line3), ControlKind::kEditText),
    check(C(text_double_speed_out)),
    none(C(reserved_1ec)),
    check(C(dejavu_enabled)),
    check(C(dejavu_key)),
    direct(C(dejavu_interval)),
    check(C(dejavu_rewrite)),
    islider(C(dejavu_length), 0, 40, 1, 2000, 0),    // 40p + 2000;  (v - 2000) / 40
    none(C(reserved_1fc)),
    checkNot(C(plain_rotators)),                    // "Crossfading rotators"
    none(C(reserved_201)),
    check(C(bursts_enabled)),
    check(C(bursts_key_e)),
    check(C(bursts_key_r)),
    check(C(bursts_key_t)),
    check(C(bursts_random_position)),
    islider(C(bursts_width), 0, 1, 8, 1, 7),         // p / 8 + 1;  8v - 1
    islider(C(bursts_length), 0, 100, 1, 2000, 0),   // 100p + 2000;  (v - 2000) / 100
    direct(C(bursts_interval_e)),
    direct(C(bursts_interval_r)),
    direct(C(bursts_interval_t)),
    islider(C(dejavu_bars), 0, 1, 1, 4, 0),          // p + 4
    check(C(bursts_random_screen)),
    make(C(accent_color_r), ControlKind::kColourMenu),
    make(C(accent_color_g), ControlKind::kColourMenu),
    make(C(accent_color_b), ControlKind::kColourMenu),
    check(C(text_zoom)),
    check(C(render_last_frame)),
    check(C(sharper_vertical_blur)),
    check(C(sharper_halo)),
    check(C(smallb_enabled)),
    check(C(smallb_key)),
    check(C(smallb_random_screen)),
    islider(C(smallb_width), 0, 1, 8, 1, 7),
    direct(C(smallb_interval)),
    islider(C(smallb_length), 0, 100, 1, 2000, 0),
    islider(C(smallb_bursts), 0, 1, 4, 2, 3),        // p / 4 + 2;  4v - 5
    fslider(C(smallb_size), 0, 64.0, 1.0),           // 1 + p / 64
    check(C(smallb_random_sizes)),
    check(C(smallb_blend_out)),
    check(C(smallb_solid)),
    check(C(console_start)),
    check(C(jumpin_start)),
    check(C(radial_blur)),
    fslider(C(radial_diffuse), 0, 255.0, 0.0),
    check(C(dejavu_base_color)),
    check(C(dejavu_solid)),
    check(C(dejavu_randomize)),
    check(C(drops_enabled)),
    check(C(drops_key)),
    direct(C(drops_interval)),
    islider(C(drops_number), 0, 1, 1, 1, 0),         // p + 1
    check(C(lightnings_enabled)),
    check(C(lightnings_key)),
    direct(C(lightnings_interval)),
    islider(C(lightnings_speed), 0, 10, 1, 500, 0),  // 10p + 500
    none(C(reserved_2a7)),
    check(C(crash_enabled)),
    check(C(crash_key)),
    none(C(crash_stable)),
    none(C(reserved_2ab)),
    direct(C(crash_interval)),
    islider(C(crash_effects), 0, 1, 1, 2, 0),        // p + 2
    check(C(crash_flashes)),
    check(C(crash_dirty_flashes)),
    check(C(crash_dejavu)),
    check(C(crash_drops)),
    check(C(crash_lightnings)),
    check(C(crash_bursts)),
    check(C(crash_small_bursts)),
    check(C(dejavu_sparse)),
    check(C(crash_error_flashes)),
    fslider(C(char_size), 0, 170.0, 0.5),            // 0.5 + p / 170
    check(C(superman_enabled)),
    check(C(superman_key)),
    direct(C(superman_interval)),
    islider(C(superman_speed), 0, 50, 1, 1000, 0),   // 50p + 1000
    check(C(crash_superman)),
    fslider(C(intensity_variance), 0, 255.0, 0.0),
    none(C(reserved_2d0)),
    fslider(C(color_variance), 0, 255.0, 0.0),

    check(L(reduce_hw_usage)),
    check(L(show_fps)),
    check(L(sound_enabled)),
    direct(L(volume)),
    check(L(detect_media_player)),
    check(L(low_textures)),
    check(L(allow_keyboard)),
    check(L(allow_mouse)),
    make(L(custom_colors), ControlKind::kColourChooser),
    islider(L(texture_filter), 0, 1, 80, 0, 0),      // p / 80;  80v
    check(L(anisotropic)),
    make(L(screen_width), ControlKind::kModeList),
    make(L(screen_height), ControlKind::kModeList),
    make(L(screen_bits), ControlKind::kModeList),
    make(L(screen_frequency), ControlKind::kModeList),
    none(L(reserved_60)),
    none(L(reserved_61)),
    none(L(compressed_blur_textures)),
    check(L(always_on_top)),
    check(L(fade_out)),
    check(L(check_version)),
    check(L(send_hardware)),
    check(L(send_statistics)),

    // The Code metrics page has its own columns slider, in steps that start at 16 columns.
    // It is shown at (v - 16) / 2 so that it gives back what it shows; the Easy slider then
    // sits 4 positions further right, at (v - 8) / 2.
    islider(C(columns), 0, 2, 1, 16, 0, "code_metrics"),
};
#undef C
#undef L

// Counts table entries, the variant entry included, so columns is counted twice.
const size_t kFieldControlCount = sizeof kFieldControls / sizeof kFieldControls[0];

// Searches in table order and returns the first entry whose name matches and whose variant agrees.
// A null variant only matches entries without one, so a lookup of "columns" finds the Easy slider
// and never the "code_metrics" entry. A named variant never matches a plain entry. Names compare
// case-sensitively, and field must not be null.
const FieldControl* findFieldControl(const char* field, const char* variant) {
  for (const FieldControl& fc : kFieldControls) {
    if (std::strcmp(fc.field, field) != 0) continue;
    if ((variant == nullptr) != (fc.variant == nullptr)) continue;
    if (variant && std::strcmp(variant, fc.variant) != 0) continue;
    return &fc;
  }
  return nullptr;
}

bool isSlider(const FieldControl& fc) {
  return fc.kind == ControlKind::kIntSlider || fc.kind == ControlKind::kFloatSlider;
}

// Both check-box kinds count, because positionOf and setFromPosition treat them alike and only the
// mappings differ.
bool isCheckBox(const FieldControl& fc) {
  return fc.kind == ControlKind::kCheckBox || fc.kind == ControlKind::kCheckBoxNot;
}

namespace {

// Clamps in 64 bits, so a value far outside int still lands at 0 or hi instead of wrapping.
int clampPosition(int64_t p, int hi) { return p < 0 ? 0 : p > hi ? hi : static_cast<int>(p); }

}  // namespace

// A check box takes any nonzero p as ticked. kCheckBoxNot stores the opposite, so ticking
// allow_overwrite writes 0. Kinds without a mapping give 0.
double valueForPosition(const FieldControl& fc, int p) {
  switch (fc.kind) {
    case ControlKind::kCheckBox: return p != 0 ? 1.0 : 0.0;
    case ControlKind::kCheckBoxNot: return p != 0 ? 0.0 : 1.0;
    case ControlKind::kIntSlider: {
      const int64_t q = clampPosition(p, kSliderMax);
      // Computed in 64 bits, so 255 plus pAdd times a multiplier such as 100 cannot overflow.
      // Division truncates: positive_density at position 200 gives 200*100/255 = 78.
      return static_cast<double>((q + fc.pAdd) * fc.mul / fc.div + fc.base);
    }
    // For speed at position 0 this gives (0+1)/5 = 0.2, which is then stored as the nearest float.
    case ControlKind::kFloatSlider: {
      const int q = clampPosition(p, kSliderMax);
      // Rounded to the stored single precision, so what is shown is what gets stored.
      return static_cast<float>((q + fc.pAdd) / fc.scale + fc.fBase);
    }
    default: return 0.0;
  }
}

// Places a control for a stored value, as the inverse of valueForPosition. Both check-box kinds
// treat any nonzero value as set, and kCheckBoxNot shows the opposite state.
int positionForValue(const FieldControl& fc, double v) {
  switch (fc.kind) {
    case ControlKind::kCheckBox: return v != 0.0 ? 1 : 0;
    case ControlKind::kCheckBoxNot: return v != 0.0 ? 0 : 1;
    case ControlKind::kIntSlider: {
      // Values outside the int32 to uint32 range go to an end before the cast to int64. NaN fails
      // both comparisons, and since it is not greater than 0 it goes to position 0.
      if (!(v >= -2147483648.0 && v <= 4294967295.0)) return v > 0 ? kSliderMax : 0;
      const int64_t iv = static_cast<int64_t>(v);
      // Both directions truncate, so a round trip can move the control. positive_density stored as
      // 78 gives 78*255/100 = 198, not the 200 it came from. dejavu_length at 2039 gives
      // (2039-2000)*1/40 = 0.
      return clampPosition((iv - fc.base) * fc.div / fc.mul + fc.posAdd, kSliderMax);
    }
    case ControlKind::kFloatSlider: {
      if (!std::isfinite(v)) return v > 0 ? kSliderMax : 0;  // NaN lands at the left end
      // Truncated like every other mapping; the small bias keeps a stored float that is a
      // hair under its exact value (0.6f is 0.59999996) on the position it came from.
      const double p = (v - fc.fBase) * fc.scale - fc.pAdd + 1e-3;
      // Both ends are tested on the double before the cast, so a large value cannot overflow int.
      if (p <= 0.0) return 0;
      if (p >= kSliderMax) return kSliderMax;
      return static_cast<int>(p);
    }
    default: return 0;
  }
}

namespace {

// Chooses the record by fc.record and adds the table's byte offset. The const overload below
// differs only in constness.
uint8_t* fieldBytes(const FieldControl& fc, ConfigRecord& c, LocalConfigRecord& l) {
  uint8_t* base = fc.record == FieldRecord::kConfig ? reinterpret_cast<uint8_t*>(&c)
                                                   : reinterpret_cast<uint8_t*>(&l);
  return base + fc.offset;
}

const uint8_t* fieldBytes(const FieldControl& fc, const ConfigRecord& c,
                           const LocalConfigRecord& l) {
  const uint8_t* base = fc.record == FieldRecord::kConfig
                            ? reinterpret_cast<const uint8_t*>(&c)
                            : reinterpret_cast<const uint8_t*>(&l);
  return base + fc.offset;
}

// Copies with memcpy so the read does not depend on the offset's alignment. Each 4-byte type
// converts exactly into a double, and text, byte and array fields read as 0.
double readField(const FieldControl& fc, const uint8_t* at) {
  switch (fc.type) {
    case FieldType::kU8: return *at;
    case FieldType::kI32: { int32_t v; std::memcpy(&v, at, 4); return v; }
    case FieldType::kU32: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    case FieldType::kF32: { float v; std::memcpy(&v, at, 4); return v; }
    default: return 0.0;
  }
}

// Narrows with plain casts, so a u8 field takes the integral 0..255 values of direct() unchanged.
// Text, byte and array fields are left as they are.
void writeField(const FieldControl& fc, uint8_t* at, double v) {
  switch (fc.type) {
    case FieldType::kU8: *at = static_cast<uint8_t>(v); break;
    case FieldType::kI32: { int32_t x = static_cast<int32_t>(v); std::memcpy(at, &x, 4); break; }
    case FieldType::kU32: { uint32_t x = static_cast<uint32_t>(v); std::memcpy(at, &x, 4); break; }
    case FieldType::kF32: { float x = static_cast<float>(v); std::memcpy(at, &x, 4); break; }
    default: break;
  }
}

}  // namespace

// Kinds other than sliders and check boxes return 0 without reading the record, which looks the
// same as a slider at 0. Callers tell them apart with isSlider or isCheckBox.
int positionOf(const FieldControl& fc, const ConfigRecord& c, const LocalConfigRecord& l) {
  if (!isSlider(fc) && !isCheckBox(fc)) return 0;
  return positionForValue(fc, readField(fc, fieldBytes(fc, c, l)));
}

// The position is clamped inside valueForPosition, so any p above 255 writes the value for 255.
bool setFromPosition(const FieldControl& fc, ConfigRecord& c, LocalConfigRecord& l, int p) {
  if (!isSlider(fc) && !isCheckBox(fc)) return false;
  writeField(fc, fieldBytes(fc, c, l), valueForPosition(fc, p));
  return true;
}

// Reads the same process-wide records that setFromPosition below writes. A moved control that is
// read back therefore shows the position its truncated value maps to, which may differ, as with
// positive_density.
int positionOf(const FieldControl& fc) { return positionOf(fc, Config, LocalConfig); }

bool setFromPosition(const FieldControl& fc, int p) {
  return setFromPosition(fc, Config, LocalConfig, p);
}
