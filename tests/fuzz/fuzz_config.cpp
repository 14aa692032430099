// The two settings records as the registry holds them (any length, any type), through
// loading and validation, then every control of the setup window moved through every
// position, and a save and load that must give the same records back.
#include <cmath>
#include <cstring>

#include "settings/config.h"
#include "settings/field_controls.h"
#include "settings/memory_store.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

namespace {

bool sealed(const ConfigRecord& c) {
  return c.text_line1[127] == 0 && c.text_line2[127] == 0 && c.text_line3[127] == 0;
}

// Puts one stored value as the input describes it: a type selector, then its length.
void putValue(MemoryStore& store, const char* key, uint8_t how, Bytes& in) {
  uint16_t length = uint16_t(in.u8() | in.u8() << 8);
  std::vector<uint8_t> value(length);
  value.resize(in.take(value.data(), length));
  switch (how & 3) {
    case 0: store.put(key, nullptr, value.data(), uint32_t(value.size())); break;
    case 1: store.put(key, nullptr, value.data(), uint32_t(value.size()), MemoryStore::kString); break;
    case 2: store.refuseKey(key); break;
    default: break;  // missing
  }
}

void checkRecords() {
  KP_FUZZ_CHECK(configIsValid(Config));
  KP_FUZZ_CHECK(localConfigIsValid(LocalConfig));
  KP_FUZZ_CHECK(sealed(Config));
}

void moveEveryControl() {
  const ConfigRecord loaded = Config;
  const LocalConfigRecord loadedLocal = LocalConfig;
  for (size_t i = 0; i < kFieldControlCount; ++i) {
    const FieldControl& fc = kFieldControls[i];
    const int shown = positionOf(fc, Config, LocalConfig);
    if (isCheckBox(fc)) {
      KP_FUZZ_CHECK(shown == 0 || shown == 1);
    } else {
      KP_FUZZ_CHECK(shown >= 0 && shown <= kSliderMax);
    }
    if (!isSlider(fc) && !isCheckBox(fc)) continue;
    const int last = isCheckBox(fc) ? 1 : kSliderMax;
    for (int p = 0; p <= last; ++p) {
      ConfigRecord c = Config;
      LocalConfigRecord l = LocalConfig;
      KP_FUZZ_CHECK(setFromPosition(fc, c, l, p));
      // No control can make a record that loading would throw away.
      KP_FUZZ_CHECK(configIsValid(c) && localConfigIsValid(l));
      const int back = positionOf(fc, c, l);
      KP_FUZZ_CHECK(back >= 0 && back <= last);
    }
    // Positions outside a slider's range are clamped, never extrapolated.
    if (isSlider(fc)) {
      KP_FUZZ_CHECK(valueForPosition(fc, -1000000) == valueForPosition(fc, 0));
      KP_FUZZ_CHECK(valueForPosition(fc, 1000000) == valueForPosition(fc, last));
    }
  }
  KP_FUZZ_CHECK(std::memcmp(&loaded, &Config, kConfigSize) == 0);
  KP_FUZZ_CHECK(std::memcmp(&loadedLocal, &LocalConfig, kLocalConfigSize) == 0);
}

}  // namespace

int config(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const uint8_t how = in.u8();
  MemoryStore store;
  putValue(store, kMainKey, how, in);
  putValue(store, kGlobalKey, how >> 2, in);
  load_config(store);
  checkRecords();
  moveEveryControl();

  // What was loaded survives a save and a second load unchanged.
  const ConfigRecord c = Config;
  const LocalConfigRecord l = LocalConfig;
  MemoryStore again;
  save_config(again);
  load_config(again);
  KP_FUZZ_CHECK(std::memcmp(&c, &Config, kConfigSize) == 0);
  KP_FUZZ_CHECK(std::memcmp(&l, &LocalConfig, kLocalConfigSize) == 0);

  ConfigRecord probe;
  KP_FUZZ_CHECK(read_binary_value(store, nullptr, kMainKey, &probe, sizeof probe) <= int(0x7FFFFFFF));
  Config = kDefaultConfig;
  LocalConfig = kDefaultLocalConfig;
  return 0;
}

}  // namespace kpfuzz
