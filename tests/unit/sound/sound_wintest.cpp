#include "sound/sound_win32.h"

#include <gtest/gtest.h>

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
}

TEST(SoundWin32, SoundOffKeepsTheDeviceClosed) {
  LocalConfig = kDefaultLocalConfig;
  LocalConfig.sound_enabled = 0;
  initSound(nullptr);
  playEffectA(0);
  shutdownSound();
  std::vector<int16_t> out(64, 7);
  renderSound(out.data(), 32);
  for (int16_t v : out) EXPECT_EQ(v, 0);
}

}  // namespace
