/*
 * Reads the native saver's command line into a NativeOptions without touching any settings, and
 * later lays the collected setting overrides onto the loaded records. parseNativeOptions walks the
 * arguments with an ArgCursor and tries the mode options, then the run options, then the setting
 * table. The first refusal sets mode Invalid with an error text and ends parsing. Setting options
 * become SettingOverride entries holding numbers, colours or pointers into the argument vector, so
 * that vector must outlive the options until applyOverrides. applyOverrides maps each entry
 * through kOptions to a FieldControl and writes within its slider's range. formatUsage builds the
 * help text from the same table.
 */
#include "shell/xoptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/field_controls.h"
#include "setup/easypage.h"

namespace {

// Number takes any finite number, Density takes a whole 1 to 8, Colour takes RRGGBB and Text takes
// a line; On and Off are switches that take no value.
enum class Kind { Number, Density, Colour, Text, On, Off };

// The settings people change most, each with the field it sets. Numbers are in the field's
// own unit and kept within its setup slider's range.
struct OptionDef {
  const char* name;
  Kind kind;
  const char* field;   // Number, On, Off: the field; Colour: the red component; Text: the line
  const char* help;
};

// Each On entry has an Off twin spelled with "--no-"; formatUsage prints that twin from the On
// name, and Off entries have null help so they are skipped there.
const OptionDef kOptions[] = {
    {"--speed", Kind::Number, "speed", "rows a stream falls per second (0.2-51.2)"},
    {"--density", Kind::Density, nullptr, "how much code falls, 1-8"},
    {"--columns", Kind::Number, "columns", "characters across the main monitor (8-518)"},
    {"--base-color", Kind::Colour, "base_color_r", "colour of the code, RRGGBB"},
    {"--accent-color", Kind::Colour, "accent_color_r", "colour of the glow and the effects, RRGGBB"},
    {"--glow", Kind::Number, "glow_intensity", "glow of the streams' heads (0-1)"},
    {"--halo", Kind::Number, "halo", "halo around the code (0 = off, 255)"},
    {"--motion-blur", Kind::Number, "motion_blur_depth", "frames of motion blur (0 = off, 63)"},
    {"--text-interval", Kind::Number, "text_interval", "screens of code before the text (0-255)"},
    {"--line1", Kind::Text, "text_line1", "first line of the incoming text"},
    {"--line2", Kind::Text, "text_line2", "second line"},
    {"--line3", Kind::Text, "text_line3", "third line"},
    {"--volume", Kind::Number, "volume", "sound volume (0-255)"},
    {"--text", Kind::On, "text_enabled", "the incoming text"},
    {"--no-text", Kind::Off, "text_enabled", nullptr},
    {"--dejavu", Kind::On, "dejavu_enabled", "Deja Vu"},
    {"--no-dejavu", Kind::Off, "dejavu_enabled", nullptr},
    {"--bursts", Kind::On, "bursts_enabled", "code bursts"},
    {"--no-bursts", Kind::Off, "bursts_enabled", nullptr},
    {"--small-bursts", Kind::On, "smallb_enabled", "small bursts"},
    {"--no-small-bursts", Kind::Off, "smallb_enabled", nullptr},
    {"--drops", Kind::On, "drops_enabled", "drops"},
    {"--no-drops", Kind::Off, "drops_enabled", nullptr},
    {"--lightnings", Kind::On, "lightnings_enabled", "lightnings"},
    {"--no-lightnings", Kind::Off, "lightnings_enabled", nullptr},
    {"--crash", Kind::On, "crash_enabled", "crash"},
    {"--no-crash", Kind::Off, "crash_enabled", nullptr},
    {"--superman", Kind::On, "superman_enabled", "superman flashing"},
    {"--no-superman", Kind::Off, "superman_enabled", nullptr},
    {"--console-start", Kind::On, "console_start", "the boot animation at the start"},
    {"--no-console-start", Kind::Off, "console_start", nullptr},
    {"--sound", Kind::On, "sound_enabled", "sound"},
    {"--no-sound", Kind::Off, "sound_enabled", nullptr},
};
constexpr int kOptionCount = int(sizeof kOptions / sizeof kOptions[0]);

// Exact, case-sensitive match; -1 for an unknown name.
int findOption(const char* arg) {
  for (int i = 0; i < kOptionCount; ++i)
    if (std::strcmp(arg, kOptions[i].name) == 0) return i;
  return -1;
}

bool parseNumber(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtod sets errno on overflow but never clears it, so it is reset first. Trailing text ("3x"),
  // range errors ("1e400") and "inf" or "nan" are all refused.
  errno = 0;
  const double v = std::strtod(text, &end);
  if (errno || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parseColour(const char* text, uint8_t rgb[3]) {
  if (!text) return false;
  // One leading '#' is allowed, then exactly six hex digits. For example, "#00FF80" gives {0, 255,
  // 128}.
  if (*text == '#') ++text;
  if (std::strlen(text) != 6) return false;
  for (int i = 0; i < 3; ++i) {
    const int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    rgb[i] = uint8_t(hi * 16 + lo);
  }
  return true;
}

// The control's offset is a byte offset into whichever record it names.
uint8_t* fieldAddress(const FieldControl& fc, ConfigRecord& c, LocalConfigRecord& l) {
  return (fc.record == FieldRecord::kConfig ? reinterpret_cast<uint8_t*>(&c)
                                           : reinterpret_cast<uint8_t*>(&l)) + fc.offset;
}

// Writes v into the field, within the range its slider spans (integers rounded).
void writeNumber(const FieldControl& fc, ConfigRecord& c, LocalConfigRecord& l, double v) {
  // Fields that are not sliders are not range-clamped. A slider's ends may be in either order, so
  // they are sorted into lo and hi.
  if (isSlider(fc)) {
    const double a = valueForPosition(fc, 0), b = valueForPosition(fc, kSliderMax);
    const double lo = a < b ? a : b, hi = a < b ? b : a;
    v = v < lo ? lo : (v > hi ? hi : v);
  }
  uint8_t* p = fieldAddress(fc, c, l);
  switch (fc.type) {
    case FieldType::kU8: {
      // Clamped again to the byte's range; lround rounds halves away from zero, so 2.5 is stored
      // as 3.
      const uint8_t b = uint8_t(std::lround(v < 0 ? 0 : (v > 255 ? 255 : v)));
      std::memcpy(p, &b, 1);
      break;
    }
    case FieldType::kI32: {
      const int32_t i = int32_t(std::lround(v));
      std::memcpy(p, &i, 4);
      break;
    }
    case FieldType::kU32: {
      // Negative values become 0.
      const uint32_t u = uint32_t(std::lround(v < 0 ? 0 : v));
      std::memcpy(p, &u, 4);
      break;
    }
    case FieldType::kF32: {
      const float f = float(v);
      std::memcpy(p, &f, 4);
      break;
    }
    // Fields of other types are left unchanged.
    default:
      break;
  }
}

// Always returns false so callers can write "return fail(...)". b defaults to empty so a format
// may end with a %s that prints nothing.
bool fail(NativeOptions& o, const char* format, const char* a, const char* b = "") {
  o.mode = NativeMode::Invalid;
  std::snprintf(o.error, sizeof o.error, format, a, b);
  return false;
}

bool setMode(NativeOptions& o, NativeMode m, bool* modeGiven, const char* arg) {
  // Repeating the same mode is allowed; "-root -root" passes, while "-root -window" is refused.
  if (*modeGiven && o.mode != m) return fail(o, "%s cannot be combined with another mode", arg);
  *modeGiven = true;
  o.mode = m;
  return true;
}

// One setting option and its value; false (with the error set) when it is refused.
bool takeSetting(NativeOptions& o, int index, const char* value) {
  // The cap is checked before the value is read, so the 65th setting option is refused whatever
  // its value.
  if (o.overrideCount >= kMaxOverrides) return fail(o, "too many options (%s)", kOptions[index].name);
  SettingOverride s;
  s.option = index;
  const OptionDef& d = kOptions[index];
  switch (d.kind) {
    case Kind::On: s.number = 1; break;
    case Kind::Off: s.number = 0; break;
    case Kind::Number:
      // value is null when no argument follows; the error then shows it as empty.
      if (!parseNumber(value, &s.number)) return fail(o, "%s needs a number, not \"%s\"", d.name, value ? value : "");
      break;
    case Kind::Density:
      // "3.0" is taken as 3; "2.5", "0" and "9" are refused.
      if (!parseNumber(value, &s.number) || s.number < 1 || s.number > 8 || s.number != std::floor(s.number))
        return fail(o, "%s needs a whole number from 1 to 8, not \"%s\"", d.name, value ? value : "");
      break;
    case Kind::Colour:
      if (!parseColour(value, s.rgb)) return fail(o, "%s needs a colour as RRGGBB, not \"%s\"", d.name, value ? value : "");
      break;
    case Kind::Text:
      if (!value) return fail(o, "%s needs a text", d.name);
      // The limit leaves room for text_line1's terminator.
      if (std::strlen(value) > sizeof ConfigRecord::text_line1 - 1)
        return fail(o, "%s takes at most 127 characters%s", d.name);
      // Only the pointer into the argument vector is kept; the text is copied in applyOverrides.
      s.text = value;
      break;
  }
  o.overrides[o.overrideCount++] = s;
  return true;
}

bool takesValue(Kind k) { return k == Kind::Number || k == Kind::Density || k == Kind::Colour || k == Kind::Text; }

// Long options may be written --name=value as well as --name value.
bool splitValue(const char* arg, char* name, size_t size, const char** value) {
  const char* eq = std::strchr(arg, '=');
  // Only double-dash arguments are split, so "-display=x" stays whole. A name of 64 bytes or more
  // is not split. For example, "--speed=3" gives name "--speed" and value "3".
  if (!eq || arg[0] != '-' || arg[1] != '-' || size_t(eq - arg) >= size) return false;
  std::memcpy(name, arg, size_t(eq - arg));
  name[eq - arg] = 0;
  *value = eq + 1;
  return true;
}

}  // namespace

bool parseWindowId(const char* text, uint64_t* out) {
  if (!text || !*text) return false;
  // "0x" with no digits after it is refused by the next check.
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* p = hex ? text + 2 : text;
  if (!*p) return false;
  uint64_t v = 0;
  for (; *p; ++p) {
    const int d = hex ? hexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + uint64_t(d);
    // The bound is checked after each digit, so v never exceeds 32 bits before the next multiply
    // and the 64-bit arithmetic cannot wrap.
    if (v > 0xFFFFFFFFu) return false;
  }
  // A zero id is refused.
  if (v == 0) return false;
  *out = v;
  return true;
}

namespace {

// The argument being read: its name (without an "=value" part), that value if it came
// with one, and the way to the next argument.
struct ArgCursor {
  int argc;
  const char* const* args;
  int i;
  const char* name;
  const char* inlineValue;
  // The value after '=', or the next argument (null at the end).
  const char* value() {
    if (inlineValue) return inlineValue;
    // Taking the next argument advances i, and the main loop resumes after it. An inline value
    // takes precedence and consumes nothing.
    return i + 1 < argc ? args[++i] : nullptr;
  }
};

enum class Taken { No, Yes, Stop };

bool is(const char* arg, const char* a, const char* b = nullptr) {
  return !std::strcmp(arg, a) || (b && !std::strcmp(arg, b));
}

// Where the saver draws and what it does instead of drawing. Frameworks write their
// options with one dash; both spellings are taken. Stop: refused, or help / version.
Taken takeModeOption(NativeOptions& o, ArgCursor& c, bool* modeGiven) {
  const char* arg = c.name;
  if (is(arg, "-window-id", "--window-id")) {
    const char* v = c.value();
    // The comma expression records the error and mode Invalid, then yields Stop.
    if (!parseWindowId(v, &o.windowId)) return fail(o, "%s needs a window id, not \"%s\"", arg, v ? v : ""), Taken::Stop;
    return setMode(o, NativeMode::WindowId, modeGiven, arg) ? Taken::Yes : Taken::Stop;
  }
  if (is(arg, "-root", "--root")) return setMode(o, NativeMode::Root, modeGiven, arg) ? Taken::Yes : Taken::Stop;
  if (is(arg, "-window", "--window")) return setMode(o, NativeMode::Window, modeGiven, arg) ? Taken::Yes : Taken::Stop;
  if (is(arg, "--import", "--export")) {
    const char* v = c.value();
    if (!v || !*v) return fail(o, "%s needs a file name%s", arg), Taken::Stop;
    o.filePath = v;
    // The third character tells "--import" ('i') from "--export" ('e').
    return setMode(o, arg[2] == 'i' ? NativeMode::Import : NativeMode::Export, modeGiven, arg) ? Taken::Yes : Taken::Stop;
  }
  if (is(arg, "--list-presets")) return setMode(o, NativeMode::ListPresets, modeGiven, arg) ? Taken::Yes : Taken::Stop;
  if (is(arg, "-h", "--help")) {
    // Help and Version bypass the mode check, replace any earlier mode and end parsing, so later
    // arguments are not read.
    o.mode = NativeMode::Help;
    return Taken::Stop;
  }
  if (is(arg, "--version")) {
    o.mode = NativeMode::Version;
    return Taken::Stop;
  }
  return Taken::No;
}

// The options of the run that are not settings: preset, display, counters, and the
// requests older frameworks make that mean nothing to a GL saver.
Taken takeRunOption(NativeOptions& o, ArgCursor& c) {
  const char* arg = c.name;
  if (is(arg, "--preset")) {
    const char* v = c.value();
    if (!v || !*v) return fail(o, "%s needs a preset name%s", arg), Taken::Stop;
    o.presetName = v;
    return Taken::Yes;
  }
  if (is(arg, "-display", "--display")) {
    const char* v = c.value();
    if (!v) return fail(o, "%s needs a display name%s", arg), Taken::Stop;
    o.displayName = v;
    return Taken::Yes;
  }
  if (is(arg, "-fps", "--fps")) {
    o.showCounters = true;
    return Taken::Yes;
  }
  // Accepted and ignored.
  if (is(arg, "-install", "-nice")) return Taken::Yes;  // colour maps and priority
  if (is(arg, "-visual")) {
    // Its value is consumed so it is not read as an option.
    c.value();  // the window's own visual is always used
    return Taken::Yes;
  }
  return Taken::No;
}

bool takeSettingOption(NativeOptions& o, ArgCursor& c) {
  const int k = findOption(c.name);
  // The whole argument is quoted, including any "=value" part.
  if (k < 0) return fail(o, "unknown option \"%s\" (see --help)%s", c.args[c.i]);
  // Switches refuse an inline value such as "--sound=1".
  if (!takesValue(kOptions[k].kind) && c.inlineValue) return fail(o, "%s takes no value%s", c.name);
  // The next argument is consumed only for kinds that take a value.
  return takeSetting(o, k, takesValue(kOptions[k].kind) ? c.value() : nullptr);
}

}  // namespace

NativeOptions parseNativeOptions(int argc, const char* const* args,
                                 const char* (*lookup)(const char* name)) {
  NativeOptions o;
  bool modeGiven = false;
  for (int i = 0; i < argc; ++i) {
    if (!args[i]) continue;
    // c.name may point into this buffer, so it is used only within this pass.
    char name[64];
    ArgCursor c{argc, args, i, args[i], nullptr};
    if (splitValue(args[i], name, sizeof name, &c.inlineValue)) c.name = name;
    Taken t = takeModeOption(o, c, &modeGiven);
    if (t == Taken::No) t = takeRunOption(o, c);
    // Stop covers both refusals and help or version; o is returned as it stands.
    if (t == Taken::Stop) return o;
    if (t == Taken::No && !takeSettingOption(o, c)) return o;
    // Skips any argument that was consumed as a value.
    i = c.i;
  }
  // A framework names the window it made for its saver in the environment, and runs the
  // saver with -root or with no mode at all: its window stands in for the root window.
  if ((!modeGiven || o.mode == NativeMode::Root) && lookup) {
    const char* env = lookup("XSCREENSAVER_WINDOW");
    if (env && *env && parseWindowId(env, &o.windowId)) {
      o.mode = NativeMode::WindowId;
      o.windowIdFromEnvironment = true;
    }
  }
  return o;
}

void applyOverrides(const NativeOptions& o, ConfigRecord& c, LocalConfigRecord& l) {
  // Entries with an index outside the table are skipped.
  for (int i = 0; i < o.overrideCount && i < kMaxOverrides; ++i) {
    const SettingOverride& s = o.overrides[i];
    if (s.option < 0 || s.option >= kOptionCount) continue;
    const OptionDef& d = kOptions[s.option];
    if (d.kind == Kind::Density) {
      // The stored density 1 to 8 becomes level 0 to 7.
      applyDensityLevel(c, int(s.number) - 1);
      continue;
    }
    if (d.kind == Kind::Text) {
      // "text_line" is nine characters, so field[9] is the line's digit; "text_line2" selects
      // c.text_line2.
      char* line = d.field[9] == '1' ? c.text_line1 : d.field[9] == '2' ? c.text_line2 : c.text_line3;
      // snprintf truncates to the field's size and always terminates.
      std::snprintf(line, sizeof c.text_line1, "%s", s.text ? s.text : "");
      continue;
    }
    const FieldControl* fc = findFieldControl(d.field);
    // A field with no control is skipped.
    if (!fc) continue;
    if (d.kind == Kind::Colour) {
      // The three components follow each other in the record as floats 0..1.
      for (int k = 0; k < 3; ++k) {
        const float f = s.rgb[k] / 255.0f;
        // Green and blue lie 4 and 8 bytes past the red field. For example, 0x80 is stored as 128
        // / 255, about 0.502. Colours are not range-clamped.
        std::memcpy(fieldAddress(*fc, c, l) + 4 * k, &f, 4);
      }
      continue;
    }
    writeNumber(*fc, c, l, s.number);
  }
  // Runs once, after every override has been written.
  sealTextLines(c);
}

void formatUsage(char* out, size_t size) {
  // used is the length the header would have taken. If it was truncated, used reaches size and the
  // option loop does not run.
  size_t used = size_t(std::snprintf(out, size,
      "Usage: korvexpellory [mode] [options]\n"
      "Modes:\n"
      "  (none)             full screen over every monitor; a key, a click or moving the mouse ends it\n"
      "  -window-id ID      draw into window ID (also taken from $XSCREENSAVER_WINDOW)\n"
      "  -root              draw on the root window\n"
      "  -window            draw in an ordinary window\n"
      "  --import FILE.kvp  store the preset file's settings as a preset\n"
      "  --export FILE.kvp  write the current settings (or --preset NAME's) to a preset file\n"
      "  --list-presets     list the stored presets\n"
      "Options (for this run; the stored settings stay as they are):\n"
      "  --preset NAME      start from the stored preset NAME\n"
      "  -display NAME      the X display to use\n"
      "  -fps               show the counters line (F12 toggles it)\n"));
  // The check keeps out + used inside the buffer; a truncated line pushes used to size or past it
  // and ends the loop.
  for (int i = 0; i < kOptionCount && used < size; ++i) {
    const OptionDef& d = kOptions[i];
    if (!d.help) continue;
    char left[40];
    // On entries show both spellings; "--text" becomes "--text, --no-text" by taking the name
    // after its two dashes.
    if (d.kind == Kind::On)
      std::snprintf(left, sizeof left, "%s, --no-%s", d.name, d.name + 2);
    else
      std::snprintf(left, sizeof left, "%s %s", d.name, d.kind == Kind::Colour ? "RRGGBB" : d.kind == Kind::Text ? "TEXT" : "N");
    // The left column is padded to 30 characters so the help texts line up.
    used += size_t(std::snprintf(out + used, size - used, "  %-30s %s\n", left, d.help));
  }
}
