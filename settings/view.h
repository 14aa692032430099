// The settings as the running program reads them: one view over Config and LocalConfig.
//
// settings() is Config, or while an overlay is laid (the crash forces a few effect
// settings for its chain), Config with the overlay's values in place; Config itself is
// never written for the occasion. bounded() reads a slider-set field clamped into the range
// its slider gives, taken from the slider table (kFieldControls), so the bounds live in one
// place: a damaged stored value costs a plain picture, never an out-of-range index, a hang
// or a GL error. Fields no slider sets read as stored. Main thread for laying and lifting
// an overlay; any thread may read between those.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "settings/config.h"
#include "settings/field_controls.h"

// The values a slider gives, low <= high.
struct SettingRange {
  double low, high;
};

// The range of a slider's values (ends included); {0, 0} for a control that is no slider.
SettingRange sliderRange(const FieldControl& fc);
// The range of the named field's slider (its first control when it has several); false
// when no slider sets the field.
bool sliderRange(const char* field, SettingRange* range);

// Temporary values laid over Config. Owned by whoever lays it; only the fields set in it
// are laid over, every other field reads from Config as it is at that moment.
struct SettingsOverlay {
  ConfigRecord values;
  uint8_t laid[kConfigSize];  // 1 = this byte comes from values
  ConfigRecord merged;        // Config with values laid over it (kept by the view)

  template <typename T>
  void set(Unaligned<T> ConfigRecord::*field, T v) {
    values.*field = v;
    mark(&(values.*field), sizeof(Unaligned<T>));
  }
  void set(uint8_t ConfigRecord::*field, uint8_t v) {
    values.*field = v;
    mark(&(values.*field), 1);
  }
  // Forgets every value (the overlay then lays nothing).
  void clear();

 private:
  void mark(const void* at, size_t size);
};

// Config, or Config with the laid overlay in place.
const ConfigRecord& settings();
inline const LocalConfigRecord& localSettings() { return LocalConfig; }

// Lays overlay over Config until liftSettingsOverlay (one overlay at a time; laying another
// replaces it). The overlay must outlive its laying.
void laySettingsOverlay(SettingsOverlay* overlay);
void liftSettingsOverlay();
// Takes up changes to Config or to the laid overlay's values (a no-op without an overlay).
// The evaluator calls it before every step; whoever changes a laid overlay calls it too.
void refreshSettings();

namespace settingsdetail {
SettingRange configRange(size_t offset, bool* has);
SettingRange localRange(size_t offset, bool* has);
size_t configOffset(const void* field);
size_t localOffset(const void* field);
template <typename T>
T clampTo(T v, T fallback, SettingRange r, bool has) {
  if (!has) return v;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(v)) return fallback;
  }
  const double d = static_cast<double>(v);
  if (d < r.low) return static_cast<T>(r.low);
  if (d > r.high) return static_cast<T>(r.high);
  return v;
}
}  // namespace settingsdetail

// A field of settings() clamped into its slider's range: bounded(&ConfigRecord::bursts_width).
// A non-finite float gives the built-in default. Fields without a slider read as stored.
template <typename T>
T bounded(Unaligned<T> ConfigRecord::*field) {
  bool has = false;
  const SettingRange r =
      settingsdetail::configRange(settingsdetail::configOffset(&(kDefaultConfig.*field)), &has);
  return settingsdetail::clampTo<T>(settings().*field, kDefaultConfig.*field, r, has);
}
template <typename T>
T bounded(Unaligned<T> LocalConfigRecord::*field) {
  bool has = false;
  const SettingRange r =
      settingsdetail::localRange(settingsdetail::localOffset(&(kDefaultLocalConfig.*field)), &has);
  return settingsdetail::clampTo<T>(localSettings().*field, kDefaultLocalConfig.*field, r, has);
}
