#include "sound/sound_win32.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "settings/config.h"
#include "sound/sound.h"

namespace {

// This test program has no WAV resources, and the test machines usually no wave device:
// whichever of those holds, starting, playing, restarting and stopping must be safe and
// must not hang.
TEST(SoundWin32, StartPlayRestartStopWithoutResources) {
  LocalConfig = kDefaultLocalConfig;
  LocalConfig.sound_enabled = 1;
  LocalConfig.volume = 200;
  Config = kDefaultConfig;
  static int calls;
  calls = 0;
  SoundObserver = [](SoundCall, float) { ++calls; };
  ClickPlayer = playSoundResource;  // as the program's wiring hands it over
  for (int run = 0; run < 2; ++run) {
    initSound(nullptr);
    setAmbientVolume(0.5f);
    setAmbientPan(-0.5f);
    for (int i = 0; i < 10; ++i) playEffectA(i);
    playEffectB(3);
    playConsoleSound();
    playConsoleEndSound();
    playClick();  // no resource 2021 here: PlaySound fails quietly, no default beep
    Sleep(50);
  }
  shutdownSound();
  shutdownSound();
  EXPECT_EQ(calls, 2 * 16);
  SoundObserver = nullptr;
  ClickPlayer = nullptr;
}

TEST(SoundWin32, SoundOffKeepsTheDeviceClosed) {
  // Sound switched off, or its volume at zero: the device is not even looked for.
  const struct {
    uint8_t enabled;
    int32_t volume;
  } cases[] = {{0, 200}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    LocalConfig = kDefaultLocalConfig;
    LocalConfig.sound_enabled = c.enabled;
    LocalConfig.volume = c.volume;
    initSound(nullptr);
    EXPECT_EQ(soundDeviceState(), SoundDeviceState::Off) << int(c.enabled) << " " << c.volume;
    playEffectA(0);
    EXPECT_EQ(soundBuffersWritten(), 0u);
    shutdownSound();
    std::vector<int16_t> out(64, 7);
    renderSound(out.data(), 32);
    for (int16_t v : out) EXPECT_EQ(v, 0);
  }
}

}  // namespace

namespace {

// A 1 kHz tone for set A; nothing else.
std::vector<uint8_t> ToneWav;

bool toneOnly(int id, const char*, const uint8_t** data, size_t* size) {
  if (id < 2001 || id > 2006) return false;
  *data = ToneWav.data();
  *size = ToneWav.size();
  return true;
}

// Plays landing ticks at the left edge for about a second through the real device, when
// there is one. tests/e2e/test_sound.py runs this with a captured device and checks that
// the sound came out on the left only.
TEST(SoundWin32, LeftEdgeEffectsThroughTheDevice) {
  ToneWav.clear();
  const int frames = 22050 / 4;
  const char head[] = "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0data";
  ToneWav.assign(head, head + sizeof head - 1);
  const uint32_t bytes = frames * 2;
  for (int i = 0; i < 4; ++i) ToneWav.push_back(uint8_t(bytes >> (8 * i)));
  for (int i = 0; i < frames; ++i) {
    const int16_t v = int16_t(16000 * std::sin(2 * 3.14159265 * 1000 * i / 22050.0));
    ToneWav.push_back(uint8_t(v));
    ToneWav.push_back(uint8_t(uint16_t(v) >> 8));
  }
  const uint32_t riff = uint32_t(ToneWav.size() - 8);
  memcpy(&ToneWav[4], &riff, 4);
  LocalConfig = kDefaultLocalConfig;
  LocalConfig.sound_enabled = 1;
  LocalConfig.volume = 256;
  Config = kDefaultConfig;
  if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no wave device here (the e2e test gives it one)";
  initSoundWith(toneOnly);
  ASSERT_EQ(soundDeviceState(), SoundDeviceState::Open);
  for (int i = 0; i < 8; ++i) {
    playEffectA(0);
    Sleep(125);
  }
  // About a second of 23 ms buffers went to the device; half of them is plenty of margin
  // for a slow machine, none means the output thread never fed it.
  EXPECT_GE(soundBuffersWritten(), 20u);
  shutdownSound();
  EXPECT_EQ(soundBuffersWritten(), 0u);  // closed
}

}  // namespace
