/*
 * Works out, for each formatted label of the setup window, the values its format string shows,
 * taking them from the two config records, and renders the label text from them. labelArguments
 * clears its output and then offers the id to three switch tables in turn: page labels, interval
 * labels and effect values. It keeps the format id only if one of the tables fills the arguments.
 * formatLabelArguments fills the looked-up format through formatText. sameLabelArguments lets a
 * caller skip a redraw when a fresh argument set equals the old one. Every string lookup goes
 * through safe, so a missing lookup or string reads as empty text.
 */
#include "setup/labels.h"

#include <cstring>

#include "resources/resource.h"
#include "setup/easypage.h"

namespace {

// The stored interval value that intervalArgs treats specially: it is shown as 0 together with the
// effect's key-only text instead of as a number of screens.
constexpr int kOnlyByKey = 255;

// Resolves a string id through the lookup. A null lookup function or a null result both give "",
// so callers can hand the result to argText or strcmp without checking.
const char* safe(TextLookup text, unsigned id) {
  const char* s = text ? text(id) : nullptr;
  return s ? s : "";
}

// "st" for 1, "nd" for 2, "th" otherwise: release every 1st, 2nd, 4th, 8th ... tick.
unsigned powerSuffix(int64_t n) { return n == 1 ? IDS_SUFFIX_ST : n == 2 ? IDS_SUFFIX_ND : IDS_SUFFIX_TH; }

// "st", "nd", "rd" for 1, 2, 3 and "th" otherwise.
unsigned ordinalSuffix(int64_t n) {
  // Compares the whole value, so only exactly 1, 2 and 3 get their own suffix. Every other value,
  // including 0, gets the TH id.
  return n == 1 ? IDS_SUFFIX_ST : n == 2 ? IDS_SUFFIX_ND : n == 3 ? IDS_SUFFIX_RD : IDS_SUFFIX_TH;
}

// As ordinalSuffix, but a level of 0 (off) gets no suffix at all.
const char* levelSuffix(TextLookup text, int64_t n) {
  // Returns the literal "" for level 0 without calling the lookup at all.
  return n == 0 ? "" : safe(text, ordinalSuffix(n));
}

// Used to bound values before they are narrowed to int or used as a shift or id offset.
int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Percent of a 0..1 (or larger) float, truncated; a NaN reads as 0.
int64_t hundredths(float v) {
  // Multiplies in double, so the float product is not rounded again. For example, 0.25f gives 25
  // and 0.999f truncates to 99.
  const double d = double(v) * 100.0;
  // A NaN is the only value that compares unequal to itself.
  if (!(d == d)) return 0;
  // Clamps to plus or minus 1e12 before the conversion, because converting a double outside int64
  // range is undefined. An infinity therefore shows as 1e12.
  return static_cast<int64_t>(d > 1e12 ? 1e12 : d < -1e12 ? -1e12 : d);
}


// Effect intervals: value + 1 screens, or 0 and the effect's key-only text.
void intervalArgs(int64_t v, unsigned keyOnly, TextLookup text, LabelArgs* out) {
  // Always produces two arguments. For example, v = 2 gives 3 and the screen word for 3. v = 255
  // gives 0 and the effect's key-only text.
  out->count = 2;
  if (v == kOnlyByKey) {
    out->args[0] = argInt(0);
    out->args[1] = argText(safe(text, keyOnly));
  } else {
    out->args[0] = argInt(v + 1);
    // The clamp keeps the int cast in range. screenWordId maps every value other than 1..4 to the
    // MANY form anyway.
    out->args[1] = argText(safe(text, screenWordId(int(clamp64(v + 1, -1, 1000)))));
  }
}

// Only count and args[0] are written. The slots after it keep whatever labelArguments zeroed them
// to.
void one(LabelArgs* out, FormatArg a) {
  out->count = 1;
  out->args[0] = a;
}

void two(LabelArgs* out, FormatArg a, FormatArg b) {
  out->count = 2;
  out->args[0] = a;
  out->args[1] = b;
}

}  // namespace

// Each id here has a case in exactly one of the three switch tables below: 21 page labels, 10
// intervals and 12 effect values, 43 in all.
const unsigned kFormattedLabels[] = {
    IDS_CHARACTERS,          IDS_DENSITY,           IDS_SPEED,
    IDS_GRID,                IDS_RELEASE,           IDS_SPLASH,
    IDS_ROTATORS,            IDS_STREAM_LENGTH,     IDS_POSITIVE_DENSITY,
    IDS_NEGATIVE_DENSITY,    IDS_GLOW,              IDS_CHAR_BLUR,
    IDS_SPEED_VARIABILITY,   IDS_CHAR_SIZE,         IDS_COLOR_VARIANCE,
    IDS_INTENSITY_VARIANCE,  IDS_TEXT_INTERVAL,     IDS_MOTION_BLUR_DEPTH,
    IDS_VERTICAL_BLUR_LEVEL, IDS_HALO,              IDS_RADIAL_DIFFUSE,
    IDS_TEXTURE_FILTER,      IDS_DEJAVU_INTERVAL,   IDS_BURSTS_INTERVAL_E,
    IDS_BURSTS_INTERVAL_R,   IDS_BURSTS_INTERVAL_T, IDS_SMALLB_INTERVAL,
    IDS_DROPS_INTERVAL,      IDS_LIGHTNINGS_INTERVAL, IDS_SUPERMAN_INTERVAL,
    IDS_CRASH_INTERVAL,      IDS_DEJAVU_LENGTH,     IDS_DEJAVU_BARS,
    IDS_BURSTS_LENGTH,       IDS_BURSTS_WIDTH,      IDS_SMALLB_WIDTH,
    IDS_SMALLB_LENGTH,       IDS_SMALLB_BURSTS,     IDS_SMALLB_SIZE,
    IDS_DROPS_NUMBER,        IDS_LIGHTNINGS_SPEED,  IDS_SUPERMAN_SPEED,
    IDS_CRASH_EFFECTS,
};
// Derived from the array size, so adding an id to the table keeps the count right.
const size_t kFormattedLabelCount = sizeof kFormattedLabels / sizeof kFormattedLabels[0];

// Relies on the ids for 2, 3 and 4 screens following IDS_SCREENS_1 directly. For example, n = 3
// gives IDS_SCREENS_1 + 2, while 0, negative values and 5 or more all give IDS_SCREENS_MANY.
unsigned screenWordId(int n) {
  if (n == 1) return IDS_SCREENS_1;
  if (n >= 2 && n <= 4) return IDS_SCREENS_1 + unsigned(n - 1);
  return IDS_SCREENS_MANY;
}

namespace {

// The intervals: value + 1 screens, or for the special effects 0 and the key-only text.
bool intervalArguments(unsigned id, const ConfigRecord& c, TextLookup text, LabelArgs* out) {
  switch (id) {
    case IDS_TEXT_INTERVAL: {
      // The text interval has no key-only value, so 255 is shown as 256 screens. The addition is
      // done in int64 so it cannot overflow.
      const int64_t n = int64_t(c.text_interval) + 1;
      two(out, argInt(n), argText(safe(text, screenWordId(int(clamp64(n, -1, 1000))))));
      return true;
    }
    // The three burst keys share one key-only string; each key reads its own interval field.
    case IDS_DEJAVU_INTERVAL: intervalArgs(c.dejavu_interval, IDS_DEJAVU_ONLY_KEY, text, out); return true;
    case IDS_BURSTS_INTERVAL_E: intervalArgs(c.bursts_interval_e, IDS_BURSTS_ONLY_KEY, text, out); return true;
    case IDS_BURSTS_INTERVAL_R: intervalArgs(c.bursts_interval_r, IDS_BURSTS_ONLY_KEY, text, out); return true;
    case IDS_BURSTS_INTERVAL_T: intervalArgs(c.bursts_interval_t, IDS_BURSTS_ONLY_KEY, text, out); return true;
    case IDS_SMALLB_INTERVAL: intervalArgs(c.smallb_interval, IDS_SMALLB_ONLY_KEY, text, out); return true;
    case IDS_DROPS_INTERVAL: intervalArgs(c.drops_interval, IDS_DROPS_ONLY_KEY, text, out); return true;
    case IDS_LIGHTNINGS_INTERVAL: intervalArgs(c.lightnings_interval, IDS_LIGHTNINGS_ONLY_KEY, text, out); return true;
    case IDS_SUPERMAN_INTERVAL: intervalArgs(c.superman_interval, IDS_SUPERMAN_ONLY_KEY, text, out); return true;
    case IDS_CRASH_INTERVAL: intervalArgs(c.crash_interval, IDS_CRASH_ONLY_KEY, text, out); return true;
    default: return false;
  }
}

// The special effects' labels of one value.
bool effectValueArguments(unsigned id, const ConfigRecord& c, LabelArgs* out) {
  // Each of these labels takes one argument. Only the small-burst size is passed as a real; the
  // rest are integers.
  switch (id) {
    case IDS_DEJAVU_LENGTH: one(out, argInt(c.dejavu_length)); return true;
    case IDS_DEJAVU_BARS: one(out, argInt(c.dejavu_bars)); return true;
    case IDS_BURSTS_LENGTH: one(out, argInt(c.bursts_length)); return true;
    case IDS_BURSTS_WIDTH: one(out, argInt(c.bursts_width)); return true;
    case IDS_SMALLB_WIDTH: one(out, argInt(c.smallb_width)); return true;
    case IDS_SMALLB_LENGTH: one(out, argInt(c.smallb_length)); return true;
    case IDS_SMALLB_BURSTS: one(out, argInt(c.smallb_bursts)); return true;
    case IDS_SMALLB_SIZE: one(out, argReal(c.smallb_size)); return true;
    case IDS_DROPS_NUMBER: one(out, argInt(c.drops_number)); return true;
    case IDS_LIGHTNINGS_SPEED: one(out, argInt(c.lightnings_speed)); return true;
    case IDS_SUPERMAN_SPEED: one(out, argInt(c.superman_speed)); return true;
    case IDS_CRASH_EFFECTS: one(out, argInt(c.crash_effects)); return true;
    default: return false;
  }
}

// The other pages' labels.
bool pageArguments(unsigned id, const ConfigRecord& c, const LocalConfigRecord& l, TextLookup text,
                   LabelArgs* out) {
  switch (id) {
    case IDS_CHARACTERS:
    // Both labels show columns and then rows.
    case IDS_GRID: two(out, argInt(c.columns), argInt(c.rows)); return true;
    case IDS_DENSITY:
      // The density word is chosen as an offset from IDS_DENSITY_LOWEST by the level that
      // densityLevelOf computes from the record.
      one(out, argText(safe(text, IDS_DENSITY_LOWEST + unsigned(densityLevelOf(c)))));
      return true;
    case IDS_SPEED: one(out, argReal(c.speed)); return true;
    case IDS_RELEASE: {
      // The shift is clamped to 0..30, so the shift is never negative and the result fits easily.
      // For example, shift 0 gives every 1 with "st", shift 1 gives 2 with "nd", and shift 3 gives
      // 8 with "th".
      const int64_t every = int64_t(1) << clamp64(c.release_shift, 0, 30);
      out->count = 3;
      out->args[0] = argInt(every);
      out->args[1] = argText(safe(text, powerSuffix(every)));
      out->args[2] = argInt(c.release_count);
      return true;
    }
    case IDS_SPLASH:
      out->count = 3;
      out->args[0] = argInt(c.splash_every);
      // The third value is computed in int64 so the product cannot overflow. For example,
      // release_count 4 times splash_factor 3 gives 12.
      out->args[1] = argText(safe(text, ordinalSuffix(uint32_t(c.splash_every))));
      out->args[2] = argInt(int64_t(c.release_count) * int64_t(c.splash_factor));
      return true;
    // The slider value is shown multiplied by 10.
    case IDS_ROTATORS: one(out, argInt(int64_t(c.rotators) * 10)); return true;
    case IDS_STREAM_LENGTH: {
      const int64_t rows = c.rows, length = c.stream_length;
      // Integer division truncates. With rows 30 and length 2 the two values are 60 + 15 = 75 and
      // 15 + 30 = 45. With rows 25 and length 1 they are 25 + 12 = 37 and 12 + 12 = 24.
      two(out, argInt(length * rows + rows / 2), argInt(rows / 2 + length * rows / 2));
      return true;
    }
    case IDS_POSITIVE_DENSITY: one(out, argInt(c.positive_density)); return true;
    case IDS_NEGATIVE_DENSITY: one(out, argInt(c.negative_density)); return true;
    case IDS_GLOW:
      // The tracer count is shown times 10, and the intensity as a truncated percentage.
      two(out, argInt(int64_t(c.glowing_tracers) * 10), argInt(hundredths(c.glow_intensity)));
      return true;
    case IDS_CHAR_BLUR:
      out->count = 3;
      out->args[0] = argInt(c.char_blur_level);
      // At level 0 the suffix is empty, so the label reads just the number.
      out->args[1] = argText(levelSuffix(text, c.char_blur_level));
      out->args[2] = argReal(c.char_englow);
      return true;
    case IDS_SPEED_VARIABILITY: one(out, argInt(int64_t(c.speed_variability) * 10)); return true;
    case IDS_CHAR_SIZE: one(out, argInt(hundredths(c.char_size))); return true;
    case IDS_COLOR_VARIANCE: one(out, argInt(hundredths(c.color_variance))); return true;
    case IDS_INTENSITY_VARIANCE: one(out, argInt(hundredths(c.intensity_variance))); return true;
    case IDS_MOTION_BLUR_DEPTH: one(out, argInt(c.motion_blur_depth)); return true;
    case IDS_VERTICAL_BLUR_LEVEL:
      two(out, argInt(c.vertical_blur_level), argText(levelSuffix(text, c.vertical_blur_level)));
      return true;
    // The stored halo value is shown divided by 96 as a real number.
    case IDS_HALO: one(out, argReal(c.halo / 96.0)); return true;
    case IDS_RADIAL_DIFFUSE: one(out, argReal(c.radial_diffuse)); return true;
    case IDS_TEXTURE_FILTER:
      // The clamp keeps the index within the four consecutive filter names that start at
      // IDS_FILTER_NEAREST.
      one(out, argText(safe(text, IDS_FILTER_NEAREST + unsigned(clamp64(l.texture_filter, 0, 3)))));
      return true;
    default: return false;
  }
}

}  // namespace

// Sets formatId before the helpers run, because none of them sets it. The case sets of the three
// helpers do not overlap, so the order in which they are tried never changes the result.
bool labelArguments(unsigned id, const ConfigRecord& c, const LocalConfigRecord& l, TextLookup text,
                    LabelArgs* out) {
  *out = LabelArgs{};
  out->formatId = id;
  if (pageArguments(id, c, l, text, out) || intervalArguments(id, c, text, out) ||
      effectValueArguments(id, c, out))
    return true;
  // An unknown id leaves formatId 0 and count 0. formatLabelArguments turns that into empty text.
  out->formatId = 0;
  return false;
}

bool sameLabelArguments(const LabelArgs& a, const LabelArgs& b) {
  // A different format or argument count always counts as a change. After that, each argument is
  // compared by kind and value, up to count only.
  if (a.formatId != b.formatId || a.count != b.count) return false;
  for (int k = 0; k < a.count; ++k) {
    const FormatArg &x = a.args[k], &y = b.args[k];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case FormatArg::kInt: if (x.i != y.i) return false; break;
      case FormatArg::kReal:
        // Bit-for-bit, so that a NaN that stays a NaN is "unchanged".
        if (std::memcmp(&x.d, &y.d, sizeof x.d) != 0) return false;
        break;
      case FormatArg::kText:
        // Text is compared by content, not by pointer, and a null string is treated as equal to
        // "".
        if (std::strcmp(x.s ? x.s : "", y.s ? y.s : "") != 0) return false;
        break;
    }
  }
  return true;
}

size_t formatLabelArguments(const LabelArgs& a, TextLookup text, char* out, size_t size) {
  // Writes nothing when there is no buffer or no room.
  if (!out || size == 0) return 0;
  if (a.formatId == 0) {
    out[0] = 0;
    return 0;
  }
  // The format comes from the lookup, and the return value is whatever formatText reports.
  return formatText(out, size, safe(text, a.formatId), a.args, a.count);
}

size_t formatLabel(unsigned id, const ConfigRecord& c, const LocalConfigRecord& l,
                    TextLookup text, char* out, size_t size) {
  LabelArgs a;
  // The bool result is not needed: an unknown id leaves formatId 0, and formatLabelArguments
  // renders that as empty text.
  labelArguments(id, c, l, text, &a);
  return formatLabelArguments(a, text, out, size);
}
