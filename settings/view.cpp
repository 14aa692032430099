#include "settings/view.h"

#include <cstring>

namespace {

// The slider range of every byte offset of both records, looked up on each bounded read.
struct RangeTable {
  SettingRange config[kConfigSize];
  uint8_t configHas[kConfigSize];
  SettingRange local[kLocalConfigSize];
  uint8_t localHas[kLocalConfigSize];
};

RangeTable buildRanges() {
  RangeTable t{};
  for (size_t i = 0; i < kFieldControlCount; ++i) {
    const FieldControl& fc = kFieldControls[i];
    if (!isSlider(fc) || fc.variant != nullptr) continue;  // a field's first control rules
    if (fc.record == FieldRecord::kConfig) {
      t.config[fc.offset] = sliderRange(fc);
      t.configHas[fc.offset] = 1;
    } else {
      t.local[fc.offset] = sliderRange(fc);
      t.localHas[fc.offset] = 1;
    }
  }
  return t;
}

// Built once from the slider table, which is constant-initialised before it.
const RangeTable kRanges = buildRanges();

// The overlay laid over Config while one is: every reader of a frame must see the crash's
// forced values without each being handed them, so the one laid overlay is process-wide.
SettingsOverlay* LaidOverlay = nullptr;

void merge(SettingsOverlay& o) {
  const auto* config = reinterpret_cast<const uint8_t*>(&Config);
  const auto* values = reinterpret_cast<const uint8_t*>(&o.values);
  auto* merged = reinterpret_cast<uint8_t*>(&o.merged);
  for (size_t i = 0; i < kConfigSize; ++i) merged[i] = o.laid[i] ? values[i] : config[i];
}

}  // namespace

SettingRange sliderRange(const FieldControl& fc) {
  if (!isSlider(fc)) return SettingRange{0.0, 0.0};
  const double a = valueForPosition(fc, 0), b = valueForPosition(fc, kSliderMax);
  return a <= b ? SettingRange{a, b} : SettingRange{b, a};
}

bool sliderRange(const char* field, SettingRange* range) {
  const FieldControl* fc = findFieldControl(field);
  if (!fc || !isSlider(*fc)) return false;
  *range = sliderRange(*fc);
  return true;
}

void SettingsOverlay::clear() { std::memset(laid, 0, sizeof laid); }

void SettingsOverlay::mark(const void* at, size_t size) {
  const size_t offset =
      static_cast<size_t>(static_cast<const uint8_t*>(at) - reinterpret_cast<const uint8_t*>(&values));
  std::memset(laid + offset, 1, size);
}

const ConfigRecord& settings() { return LaidOverlay ? LaidOverlay->merged : Config; }

void laySettingsOverlay(SettingsOverlay* overlay) {
  LaidOverlay = overlay;
  refreshSettings();
}

void liftSettingsOverlay() { LaidOverlay = nullptr; }

void refreshSettings() {
  if (LaidOverlay) merge(*LaidOverlay);
}

namespace settingsdetail {

SettingRange configRange(size_t offset, bool* has) {
  *has = offset < kConfigSize && kRanges.configHas[offset];
  return *has ? kRanges.config[offset] : SettingRange{0.0, 0.0};
}

SettingRange localRange(size_t offset, bool* has) {
  *has = offset < kLocalConfigSize && kRanges.localHas[offset];
  return *has ? kRanges.local[offset] : SettingRange{0.0, 0.0};
}

size_t configOffset(const void* field) {
  return static_cast<size_t>(static_cast<const uint8_t*>(field) -
                             reinterpret_cast<const uint8_t*>(&kDefaultConfig));
}

size_t localOffset(const void* field) {
  return static_cast<size_t>(static_cast<const uint8_t*>(field) -
                             reinterpret_cast<const uint8_t*>(&kDefaultLocalConfig));
}

}  // namespace settingsdetail
