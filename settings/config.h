// The two settings records every part of the saver reads: Config (how the code rain and
// its effects look and behave; also the body of a preset) and LocalConfig (what belongs
// to this computer only). Both are stored whole as binary registry values, so their byte
// layout is a stored format: packed, little-endian, every offset fixed below.
//
// Fields are read by name on the one process-wide instance of each record:
//   Config.speed, Config.rows, LocalConfig.texture_filter ...
// The layout leaves most 32-bit fields unaligned, and a plain int or float member there
// is a trap: std::min(Config.rows, n), EXPECT_EQ(Config.rows, 42) or any other binding of
// a reference to it is undefined behaviour (and aborts the sanitizer build). So 32-bit
// fields are Unaligned<T>: they convert to T wherever a T is expected (arithmetic,
// comparisons, initialising a local, static_cast), take assignments and compound
// assignments of T, and each read is one ordinary load that x86 does at full speed.
// Where a template would deduce the wrapper type, say what you mean:
// std::min<int>(Config.rows, n) or std::min(int(Config.rows), n). Byte fields and text are
// plain (they cannot be misaligned). custom_colors must be copied into an aligned
// COLORREF array before the colour chooser gets a pointer to it.
//
// Booleans are bytes holding 0 or 1. Effect intervals count "screens": v means v + 1
// screens and 255 means "only by key". Values that only the setup window's sliders bound
// arrive as stored: a reader that indexes or allocates with a field clamps it itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

// A 32-bit value at any byte address; see above. Trivially copyable and one byte aligned,
// so the records stay plain bytes that can be copied, compared and stored whole.
template <typename T>
struct Unaligned {
  static_assert(std::is_arithmetic_v<T> && sizeof(T) == 4, "32-bit fields only");
  unsigned char raw[sizeof(T)];

  Unaligned() = default;
  constexpr explicit Unaligned(T v) : raw{} { *this = v; }
  constexpr operator T() const { return __builtin_bit_cast(T, raw); }
  constexpr Unaligned& operator=(T v) {
    struct Bytes {
      unsigned char b[sizeof(T)];
    };
    const Bytes bytes = __builtin_bit_cast(Bytes, v);
    for (size_t i = 0; i < sizeof(T); ++i) raw[i] = bytes.b[i];
    return *this;
  }
  constexpr Unaligned& operator+=(T v) { return *this = T(*this) + v; }
  constexpr Unaligned& operator-=(T v) { return *this = T(*this) - v; }
  constexpr Unaligned& operator*=(T v) { return *this = T(*this) * v; }
  constexpr Unaligned& operator/=(T v) { return *this = T(*this) / v; }
  constexpr Unaligned& operator++() { return *this += T(1); }
  constexpr Unaligned& operator--() { return *this -= T(1); }
  constexpr T operator++(int) { T old = *this; *this += T(1); return old; }
  constexpr T operator--(int) { T old = *this; *this -= T(1); return old; }
};

// Lets streams (and test failure messages) print the value rather than its bytes.
template <typename S, typename T>
auto operator<<(S& s, const Unaligned<T>& v) -> decltype(s << T()) {
  return s << T(v);
}

using f32u = Unaligned<float>;
using i32u = Unaligned<int32_t>;
using u32u = Unaligned<uint32_t>;

#pragma pack(push, 1)

struct ConfigRecord {
  f32u speed;                     // rows a tracer passes per second; never 0
  uint8_t reserved_04;
  i32u columns;                   // > 7
  i32u rows;                      // > 5
  u32u reserved_0d;
  i32u char_blur_level;           // 0 = off
  f32u char_englow;
  i32u rotators;                  // tenths
  i32u positive_density;          // percent
  i32u negative_density;          // percent
  f32u base_color_r;
  f32u base_color_g;
  f32u base_color_b;
  i32u glowing_tracers;           // tenths
  uint8_t allow_overwrite;
  uint8_t reserved_36;
  i32u stream_length;             // screen heights
  i32u length_spread;
  i32u release_shift;             // release every 2^v-th tick
  i32u release_count;
  u32u splash_every;
  i32u splash_factor;
  i32u motion_blur_depth;         // frames; 0 = off
  i32u vertical_blur_level;       // 0 = off
  i32u speed_variability;         // tenths
  uint8_t fade_out_bottom;
  f32u glow_intensity;            // 0..1
  uint8_t halo;                   // 0 = off
  uint8_t simple_erasers;
  uint8_t keep_pattern;
  uint8_t text_enabled;
  uint8_t text_hide_trailer;
  uint8_t text_double_speed_in;
  uint8_t text_repeat;
  i32u text_interval;             // screens
  char text_line1[128];           // NUL-terminated
  char text_line2[128];
  char text_line3[128];
  uint8_t text_double_speed_out;
  uint8_t reserved_1ec[5];
  uint8_t dejavu_enabled;
  uint8_t dejavu_key;
  i32u dejavu_interval;           // screens; 255 = only by key
  uint8_t dejavu_rewrite;
  i32u dejavu_length;
  u32u reserved_1fc;
  uint8_t plain_rotators;
  uint8_t reserved_201[64];
  uint8_t bursts_enabled;
  uint8_t bursts_key_e;
  uint8_t bursts_key_r;
  uint8_t bursts_key_t;
  uint8_t bursts_random_position;
  i32u bursts_width;
  i32u bursts_length;
  i32u bursts_interval_e;
  i32u bursts_interval_r;
  i32u bursts_interval_t;
  i32u dejavu_bars;
  uint8_t bursts_random_screen;
  f32u accent_color_r;
  f32u accent_color_g;
  f32u accent_color_b;
  uint8_t text_zoom;
  uint8_t render_last_frame;
  uint8_t sharper_vertical_blur;
  uint8_t sharper_halo;
  uint8_t smallb_enabled;
  uint8_t smallb_key;
  uint8_t smallb_random_screen;
  i32u smallb_width;
  i32u smallb_interval;
  i32u smallb_length;
  u32u smallb_bursts;
  f32u smallb_size;
  uint8_t smallb_random_sizes;
  uint8_t smallb_blend_out;
  uint8_t smallb_solid;
  uint8_t console_start;
  uint8_t jumpin_start;
  uint8_t radial_blur;
  f32u radial_diffuse;
  uint8_t dejavu_base_color;
  uint8_t dejavu_solid;
  uint8_t dejavu_randomize;
  uint8_t drops_enabled;
  uint8_t drops_key;
  i32u drops_interval;
  i32u drops_number;
  uint8_t lightnings_enabled;
  uint8_t lightnings_key;
  i32u lightnings_interval;
  i32u lightnings_speed;
  uint8_t reserved_2a7;
  uint8_t crash_enabled;
  uint8_t crash_key;
  uint8_t crash_stable;
  uint8_t reserved_2ab;
  i32u crash_interval;
  i32u crash_effects;
  uint8_t crash_flashes;
  uint8_t crash_dirty_flashes;
  uint8_t crash_dejavu;
  uint8_t crash_drops;
  uint8_t crash_lightnings;
  uint8_t crash_bursts;
  uint8_t crash_small_bursts;
  uint8_t dejavu_sparse;
  uint8_t crash_error_flashes;
  f32u char_size;
  uint8_t superman_enabled;
  uint8_t superman_key;
  i32u superman_interval;
  i32u superman_speed;
  uint8_t crash_superman;
  f32u intensity_variance;        // 0..1
  f32u reserved_2d0;
  f32u color_variance;            // 0..1
};

struct LocalConfigRecord {
  uint8_t reduce_hw_usage;        // keep the frame rate under 30
  uint8_t show_fps;               // F12 toggles it at run time
  uint8_t sound_enabled;
  i32u volume;                    // <= 256
  uint8_t detect_media_player;
  uint8_t low_textures;
  uint8_t allow_keyboard;
  uint8_t allow_mouse;
  u32u custom_colors[16];         // COLORREF 0x00BBGGRR
  i32u texture_filter;            // 0 nearest, 1 nearest mipmap, 2 bilinear, 3 trilinear
  uint8_t anisotropic;
  u32u screen_width;              // 0 = keep the desktop resolution
  u32u screen_height;
  u32u screen_bits;
  u32u screen_frequency;
  uint8_t reserved_60;
  uint8_t reserved_61;
  uint8_t compressed_blur_textures;
  uint8_t always_on_top;
  uint8_t fade_out;
  uint8_t check_version;
  uint8_t send_hardware;
  uint8_t send_statistics;
};

#pragma pack(pop)

constexpr size_t kConfigSize = 728;
constexpr size_t kLocalConfigSize = 104;
static_assert(sizeof(ConfigRecord) == kConfigSize, "Config is a stored format of 728 bytes");
static_assert(sizeof(LocalConfigRecord) == kLocalConfigSize,
              "LocalConfig is a stored format of 104 bytes");

#define KP_AT(rec, field, off) \
  static_assert(offsetof(rec, field) == (off), #rec "." #field " must stay at byte " #off)
KP_AT(ConfigRecord, speed, 0);
KP_AT(ConfigRecord, reserved_04, 4);
KP_AT(ConfigRecord, columns, 5);
KP_AT(ConfigRecord, rows, 9);
KP_AT(ConfigRecord, reserved_0d, 13);
KP_AT(ConfigRecord, char_blur_level, 17);
KP_AT(ConfigRecord, char_englow, 21);
KP_AT(ConfigRecord, rotators, 25);
KP_AT(ConfigRecord, positive_density, 29);
KP_AT(ConfigRecord, negative_density, 33);
KP_AT(ConfigRecord, base_color_r, 37);
KP_AT(ConfigRecord, base_color_g, 41);
KP_AT(ConfigRecord, base_color_b, 45);
KP_AT(ConfigRecord, glowing_tracers, 49);
KP_AT(ConfigRecord, allow_overwrite, 53);
KP_AT(ConfigRecord, reserved_36, 54);
KP_AT(ConfigRecord, stream_length, 55);
KP_AT(ConfigRecord, length_spread, 59);
KP_AT(ConfigRecord, release_shift, 63);
KP_AT(ConfigRecord, release_count, 67);
KP_AT(ConfigRecord, splash_every, 71);
KP_AT(ConfigRecord, splash_factor, 75);
KP_AT(ConfigRecord, motion_blur_depth, 79);
KP_AT(ConfigRecord, vertical_blur_level, 83);
KP_AT(ConfigRecord, speed_variability, 87);
KP_AT(ConfigRecord, fade_out_bottom, 91);
KP_AT(ConfigRecord, glow_intensity, 92);
KP_AT(ConfigRecord, halo, 96);
KP_AT(ConfigRecord, simple_erasers, 97);
KP_AT(ConfigRecord, keep_pattern, 98);
KP_AT(ConfigRecord, text_enabled, 99);
KP_AT(ConfigRecord, text_hide_trailer, 100);
KP_AT(ConfigRecord, text_double_speed_in, 101);
KP_AT(ConfigRecord, text_repeat, 102);
KP_AT(ConfigRecord, text_interval, 103);
KP_AT(ConfigRecord, text_line1, 107);
KP_AT(ConfigRecord, text_line2, 235);
KP_AT(ConfigRecord, text_line3, 363);
KP_AT(ConfigRecord, text_double_speed_out, 491);
KP_AT(ConfigRecord, reserved_1ec, 492);
KP_AT(ConfigRecord, dejavu_enabled, 497);
KP_AT(ConfigRecord, dejavu_key, 498);
KP_AT(ConfigRecord, dejavu_interval, 499);
KP_AT(ConfigRecord, dejavu_rewrite, 503);
KP_AT(ConfigRecord, dejavu_length, 504);
KP_AT(ConfigRecord, reserved_1fc, 508);
KP_AT(ConfigRecord, plain_rotators, 512);
KP_AT(ConfigRecord, reserved_201, 513);
KP_AT(ConfigRecord, bursts_enabled, 577);
KP_AT(ConfigRecord, bursts_key_e, 578);
KP_AT(ConfigRecord, bursts_key_r, 579);
KP_AT(ConfigRecord, bursts_key_t, 580);
KP_AT(ConfigRecord, bursts_random_position, 581);
KP_AT(ConfigRecord, bursts_width, 582);
KP_AT(ConfigRecord, bursts_length, 586);
KP_AT(ConfigRecord, bursts_interval_e, 590);
KP_AT(ConfigRecord, bursts_interval_r, 594);
KP_AT(ConfigRecord, bursts_interval_t, 598);
KP_AT(ConfigRecord, dejavu_bars, 602);
KP_AT(ConfigRecord, bursts_random_screen, 606);
KP_AT(ConfigRecord, accent_color_r, 607);
KP_AT(ConfigRecord, accent_color_g, 611);
KP_AT(ConfigRecord, accent_color_b, 615);
KP_AT(ConfigRecord, text_zoom, 619);
KP_AT(ConfigRecord, render_last_frame, 620);
KP_AT(ConfigRecord, sharper_vertical_blur, 621);
KP_AT(ConfigRecord, sharper_halo, 622);
KP_AT(ConfigRecord, smallb_enabled, 623);
KP_AT(ConfigRecord, smallb_key, 624);
KP_AT(ConfigRecord, smallb_random_screen, 625);
KP_AT(ConfigRecord, smallb_width, 626);
KP_AT(ConfigRecord, smallb_interval, 630);
KP_AT(ConfigRecord, smallb_length, 634);
KP_AT(ConfigRecord, smallb_bursts, 638);
KP_AT(ConfigRecord, smallb_size, 642);
KP_AT(ConfigRecord, smallb_random_sizes, 646);
KP_AT(ConfigRecord, smallb_blend_out, 647);
KP_AT(ConfigRecord, smallb_solid, 648);
KP_AT(ConfigRecord, console_start, 649);
KP_AT(ConfigRecord, jumpin_start, 650);
KP_AT(ConfigRecord, radial_blur, 651);
KP_AT(ConfigRecord, radial_diffuse, 652);
KP_AT(ConfigRecord, dejavu_base_color, 656);
KP_AT(ConfigRecord, dejavu_solid, 657);
KP_AT(ConfigRecord, dejavu_randomize, 658);
KP_AT(ConfigRecord, drops_enabled, 659);
KP_AT(ConfigRecord, drops_key, 660);
KP_AT(ConfigRecord, drops_interval, 661);
KP_AT(ConfigRecord, drops_number, 665);
KP_AT(ConfigRecord, lightnings_enabled, 669);
KP_AT(ConfigRecord, lightnings_key, 670);
KP_AT(ConfigRecord, lightnings_interval, 671);
KP_AT(ConfigRecord, lightnings_speed, 675);
KP_AT(ConfigRecord, reserved_2a7, 679);
KP_AT(ConfigRecord, crash_enabled, 680);
KP_AT(ConfigRecord, crash_key, 681);
KP_AT(ConfigRecord, crash_stable, 682);
KP_AT(ConfigRecord, reserved_2ab, 683);
KP_AT(ConfigRecord, crash_interval, 684);
KP_AT(ConfigRecord, crash_effects, 688);
KP_AT(ConfigRecord, crash_flashes, 692);
KP_AT(ConfigRecord, crash_dirty_flashes, 693);
KP_AT(ConfigRecord, crash_dejavu, 694);
KP_AT(ConfigRecord, crash_drops, 695);
KP_AT(ConfigRecord, crash_lightnings, 696);
KP_AT(ConfigRecord, crash_bursts, 697);
KP_AT(ConfigRecord, crash_small_bursts, 698);
KP_AT(ConfigRecord, dejavu_sparse, 699);
KP_AT(ConfigRecord, crash_error_flashes, 700);
KP_AT(ConfigRecord, char_size, 701);
KP_AT(ConfigRecord, superman_enabled, 705);
KP_AT(ConfigRecord, superman_key, 706);
KP_AT(ConfigRecord, superman_interval, 707);
KP_AT(ConfigRecord, superman_speed, 711);
KP_AT(ConfigRecord, crash_superman, 715);
KP_AT(ConfigRecord, intensity_variance, 716);
KP_AT(ConfigRecord, reserved_2d0, 720);
KP_AT(ConfigRecord, color_variance, 724);

KP_AT(LocalConfigRecord, reduce_hw_usage, 0);
KP_AT(LocalConfigRecord, show_fps, 1);
KP_AT(LocalConfigRecord, sound_enabled, 2);
KP_AT(LocalConfigRecord, volume, 3);
KP_AT(LocalConfigRecord, detect_media_player, 7);
KP_AT(LocalConfigRecord, low_textures, 8);
KP_AT(LocalConfigRecord, allow_keyboard, 9);
KP_AT(LocalConfigRecord, allow_mouse, 10);
KP_AT(LocalConfigRecord, custom_colors, 11);
KP_AT(LocalConfigRecord, texture_filter, 75);
KP_AT(LocalConfigRecord, anisotropic, 79);
KP_AT(LocalConfigRecord, screen_width, 80);
KP_AT(LocalConfigRecord, screen_height, 84);
KP_AT(LocalConfigRecord, screen_bits, 88);
KP_AT(LocalConfigRecord, screen_frequency, 92);
KP_AT(LocalConfigRecord, reserved_60, 96);
KP_AT(LocalConfigRecord, reserved_61, 97);
KP_AT(LocalConfigRecord, compressed_blur_textures, 98);
KP_AT(LocalConfigRecord, always_on_top, 99);
KP_AT(LocalConfigRecord, fade_out, 100);
KP_AT(LocalConfigRecord, check_version, 101);
KP_AT(LocalConfigRecord, send_hardware, 102);
KP_AT(LocalConfigRecord, send_statistics, 103);
#undef KP_AT

// The process-wide instances. They hold the built-in defaults from program start (before
// load_config), so code and tests that never load settings see a sensible record.
extern ConfigRecord Config;
extern LocalConfigRecord LocalConfig;

// The program's built-in defaults; reserved bytes are 0.
extern const ConfigRecord kDefaultConfig;
extern const LocalConfigRecord kDefaultLocalConfig;

void fillDefaultConfig(ConfigRecord& c);
void fillDefaultLocalConfig(LocalConfigRecord& l);

// Registry layout, all under HKEY_CURRENT_USER.
constexpr const char* kMainKey = "Software\\Halvek\\The Korvex Pellory Screensaver";
constexpr const char* kGlobalKey = "Software\\Halvek\\The Korvex Pellory Screensaver\\Global";
constexpr const char* kDefaultPresetName = "Default preset";

class ValueStore;

// Validation at load. Config is invalid when columns <= 7, rows <= 5 or speed is not a
// positive finite number; LocalConfig when volume > 256, texture_filter is outside 0..3,
// screen_bits > 64, screen_width > 65535 or screen_height >= 65536 (signed comparisons,
// so a "negative" width or volume passes and its reader copes).
bool configIsValid(const ConfigRecord& c);
bool localConfigIsValid(const LocalConfigRecord& l);

// Forces a NUL into the last byte of each incoming-text line, so a damaged record can never
// send a string reader past its buffer. Call after filling Config from outside.
void sealTextLines(ConfigRecord& c);

// Fills Config and LocalConfig from the store: a value shorter than its record overrides
// only its leading bytes; a missing, oversized, non-binary or invalid value is replaced by
// the defaults and written back; a key that cannot be opened leaves the defaults without
// writing. Rewrites "Default preset" with the defaults every time. Returns 0.
int load_config(ValueStore& store);

// Writes Config to the main key's default value and LocalConfig to the "Global" key's,
// each on its own; a failure of one does not stop the other and is not reported.
void save_config(ValueStore& store);

// Reads HKCU\subkey\value_name (nullptr or "" = the default value) into buffer, offering
// size bytes. A shorter value fills only its own length and leaves the rest of the buffer
// as it was. Returns 0 when the value was read; otherwise the buffer is untouched and the
// result is the stored length when the value is larger than offered, or -1 when the key
// or the value is missing, not binary or unreadable.
int read_binary_value(ValueStore& store, const char* value_name, const char* subkey,
                      void* buffer, uint32_t size);

// The same three on the registry of the current user (Windows only: config_win32.cpp).
int load_config();
void save_config();
int read_binary_value(const char* value_name, const char* subkey, void* buffer, uint32_t size);
