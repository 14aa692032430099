#include "settings/config.h"

#include <cmath>
#include <cstring>

#include "settings/value_store.h"

namespace {

template <size_t N>
constexpr void copyText(char (&dst)[N], const char* src) {
  size_t i = 0;
  for (; src[i] != '\0' && i + 1 < N; ++i) dst[i] = src[i];
  for (; i < N; ++i) dst[i] = '\0';
}

// The defaults in record order, in four spans so each reads as one page.
constexpr void setRainDefaults(ConfigRecord& c) {
  c.speed = 20.0f;
  c.columns = 120;
  c.rows = 42;
  c.char_blur_level = 0;
  c.char_englow = 1.0f;
  c.rotators = 2;
  c.positive_density = 90;
  c.negative_density = 8;
  c.base_color_r = 0.298f;
  c.base_color_g = 0.6468f;
  c.base_color_b = 0.306f;
  c.glowing_tracers = 10;
  c.allow_overwrite = 0;
  c.stream_length = 1;
  c.length_spread = 2;
  c.release_shift = 1;
  c.release_count = 4;
  c.splash_every = 10;
  c.splash_factor = 3;
  c.motion_blur_depth = 0;
  c.vertical_blur_level = 0;
  c.speed_variability = 0;
  c.fade_out_bottom = 0;
  c.glow_intensity = 0.5f;
  c.halo = 72;
  c.simple_erasers = 0;
  c.keep_pattern = 1;
}

constexpr void setTextAndDejaVuDefaults(ConfigRecord& c) {
  c.text_enabled = 1;
  c.text_hide_trailer = 1;
  c.text_double_speed_in = 1;
  c.text_repeat = 0;
  c.text_interval = 15;
  copyText(c.text_line1, "THE KORVEX PELLORY");
  copyText(c.text_line2, "SCREENSAVER ");
  copyText(c.text_line3, "");
  c.text_double_speed_out = 0;
  c.dejavu_enabled = 1;
  c.dejavu_key = 1;
  c.dejavu_interval = 60;
  c.dejavu_rewrite = 1;
  c.dejavu_length = 4000;
  c.plain_rotators = 0;
}

constexpr void setBurstDefaults(ConfigRecord& c) {
  c.bursts_enabled = 1;
  c.bursts_key_e = 1;
  c.bursts_key_r = 1;
  c.bursts_key_t = 1;
  c.bursts_random_position = 0;
  c.bursts_width = 8;
  c.bursts_length = 12000;
  c.bursts_interval_e = 30;
  c.bursts_interval_r = 50;
  c.bursts_interval_t = 70;
  c.dejavu_bars = 96;
  c.bursts_random_screen = 1;
  c.accent_color_r = 0.7f;
  c.accent_color_g = 0.9f;
  c.accent_color_b = 1.0f;
  c.text_zoom = 1;
  c.render_last_frame = 1;
  c.sharper_vertical_blur = 0;
  c.sharper_halo = 0;
  c.smallb_enabled = 1;
  c.smallb_key = 1;
  c.smallb_random_screen = 1;
  c.smallb_width = 8;
  c.smallb_interval = 40;
  c.smallb_length = 9200;
  c.smallb_bursts = 32;
  c.smallb_size = 3.0f;
  c.smallb_random_sizes = 1;
  c.smallb_blend_out = 0;
  c.smallb_solid = 0;
}

constexpr void setEffectDefaults(ConfigRecord& c) {
  c.console_start = 0;
  c.jumpin_start = 0;
  c.radial_blur = 1;
  c.radial_diffuse = 0.3f;
  c.dejavu_base_color = 0;
  c.dejavu_solid = 0;
  c.dejavu_randomize = 0;
  c.drops_enabled = 1;
  c.drops_key = 1;
  c.drops_interval = 80;
  c.drops_number = 24;
  c.lightnings_enabled = 1;
  c.lightnings_key = 1;
  c.lightnings_interval = 60;
  c.lightnings_speed = 1000;
  c.crash_enabled = 1;
  c.crash_key = 1;
  c.crash_stable = 0;
  c.crash_interval = 120;
  c.crash_effects = 24;
  c.crash_flashes = 1;
  c.crash_dirty_flashes = 1;
  c.crash_dejavu = 1;
  c.crash_drops = 1;
  c.crash_lightnings = 1;
  c.crash_bursts = 0;
  c.crash_small_bursts = 0;
  c.dejavu_sparse = 0;
  c.crash_error_flashes = 1;
  c.char_size = 0.97f;
  c.superman_enabled = 1;
  c.superman_key = 1;
  c.superman_interval = 80;
  c.superman_speed = 1500;
  c.crash_superman = 0;
  c.intensity_variance = 0.1f;
  c.reserved_2d0 = 0.0f;
  c.color_variance = 0.0f;
}

constexpr ConfigRecord makeDefaultConfig() {
  ConfigRecord c{};
  setRainDefaults(c);
  setTextAndDejaVuDefaults(c);
  setBurstDefaults(c);
  setEffectDefaults(c);
  return c;
}

constexpr LocalConfigRecord makeDefaultLocalConfig() {
  LocalConfigRecord l{};
  l.reduce_hw_usage = 1;
  l.show_fps = 0;
  l.sound_enabled = 0;
  l.volume = 128;
  l.detect_media_player = 0;
  l.low_textures = 0;
  l.allow_keyboard = 0;
  l.allow_mouse = 0;
  l.custom_colors[0] = 0x004E964Cu;  // RGB(76, 150, 78), the default code green
  l.texture_filter = 3;
  l.anisotropic = 1;
  l.screen_width = 0;
  l.screen_height = 0;
  l.screen_bits = 32;
  l.screen_frequency = 60;
  l.reserved_60 = 1;
  l.reserved_61 = 0;
  l.compressed_blur_textures = 0;
  l.always_on_top = 0;
  l.fade_out = 1;
  l.check_version = 1;
  l.send_hardware = 0;
  l.send_statistics = 0;
  return l;
}

}  // namespace

// Constant-initialised, so any reader sees the defaults even before load_config runs.
constexpr ConfigRecord kDefaultConfig = makeDefaultConfig();
constexpr LocalConfigRecord kDefaultLocalConfig = makeDefaultLocalConfig();

// The one copy of the stored settings, which loading, the setup window and every reader
// (through settings/view.h) share: process-wide.
ConfigRecord Config = makeDefaultConfig();
LocalConfigRecord LocalConfig = makeDefaultLocalConfig();

void fillDefaultConfig(ConfigRecord& c) { std::memcpy(&c, &kDefaultConfig, sizeof c); }

void fillDefaultLocalConfig(LocalConfigRecord& l) {
  std::memcpy(&l, &kDefaultLocalConfig, sizeof l);
}

bool configIsValid(const ConfigRecord& c) {
  const float speed = c.speed;
  // A NaN or infinite speed would poison every engine clock computation, and a negative
  // one runs time backwards; neither can come from the slider or the speed keys.
  if (!(speed > 0.0f) || !std::isfinite(speed)) return false;
  return c.columns > 7 && c.rows > 5;
}

bool localConfigIsValid(const LocalConfigRecord& l) {
  // The width/height/bits comparisons are signed on purpose: stored "negative" values have
  // always passed and their readers fall back to the desktop mode.
  if (l.volume > 256) return false;
  // The filter picks one of four fixed modes; a negative one would index before them.
  if (l.texture_filter > 3 || l.texture_filter < 0) return false;
  if (static_cast<int32_t>(l.screen_bits) > 64) return false;
  if (static_cast<int32_t>(l.screen_width) > 65535) return false;
  if (static_cast<int32_t>(l.screen_height) >= 65536) return false;
  return true;
}

void sealTextLines(ConfigRecord& c) {
  c.text_line1[sizeof c.text_line1 - 1] = '\0';
  c.text_line2[sizeof c.text_line2 - 1] = '\0';
  c.text_line3[sizeof c.text_line3 - 1] = '\0';
}

namespace {

enum class Loaded { kRead, kFailed, kNoKey };

// Reads one record image over the defaults already in place: a shorter (older) image
// overrides only its leading fields.
Loaded loadRecord(ValueStore& store, const char* subkey, void* record, uint32_t size) {
  ReadResult r = store.read(subkey, nullptr, record, size);
  switch (r.status) {
    case ReadStatus::kOk: return Loaded::kRead;
    case ReadStatus::kNoKey: return Loaded::kNoKey;
    default: return Loaded::kFailed;
  }
}

}  // namespace

int load_config(ValueStore& store) {
  fillDefaultConfig(Config);
  fillDefaultLocalConfig(LocalConfig);

  const Loaded main = loadRecord(store, kMainKey, &Config, kConfigSize);
  const Loaded global = loadRecord(store, kGlobalKey, &LocalConfig, kLocalConfigSize);

  if (main == Loaded::kFailed || !configIsValid(Config)) {
    fillDefaultConfig(Config);
    store.write(kMainKey, nullptr, &Config, kConfigSize);
  }
  sealTextLines(Config);

  // The built-in preset always exists and always matches this program's defaults.
  store.write(kMainKey, kDefaultPresetName, &kDefaultConfig, kConfigSize);

  if (global == Loaded::kFailed || !localConfigIsValid(LocalConfig)) {
    fillDefaultLocalConfig(LocalConfig);
    store.write(kGlobalKey, nullptr, &LocalConfig, kLocalConfigSize);
  }
  return 0;
}

void save_config(ValueStore& store) {
  store.write(kMainKey, nullptr, &Config, kConfigSize);
  store.write(kGlobalKey, nullptr, &LocalConfig, kLocalConfigSize);
}

int read_binary_value(ValueStore& store, const char* value_name, const char* subkey,
                      void* buffer, uint32_t size) {
  ReadResult r = store.read(subkey, value_name, buffer, size);
  switch (r.status) {
    case ReadStatus::kOk: return 0;
    case ReadStatus::kTooLarge: return r.size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(r.size);
    default: return -1;
  }
}
