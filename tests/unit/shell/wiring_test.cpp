// The portable wiring: what it hands from one module to another reaches the other while it
// is installed, and nothing does once it is removed.
#include "shell/wiring.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/incomingtext.h"
#include "effects/registry.h"
#include "engine/hooks.h"
#include "settings/config.h"
#include "sound/sound.h"
#include "tests/unit/sound/wav_fixture.h"

namespace {

std::vector<SoundCall> Calls;
void record(SoundCall c, float) { Calls.push_back(c); }

constexpr float kQ = 1.0f / 32768.0f;  // one step of the 16-bit output

class Wiring : public ::testing::Test {
 protected:
  void SetUp() override {
    Config = kDefaultConfig;
    Config.columns = 120;
    LocalConfig = kDefaultLocalConfig;
    LocalConfig.sound_enabled = 1;
    LocalConfig.volume = 128;
    unwireModules();
    Calls.clear();
    SoundObserver = record;
  }
  void TearDown() override {
    stopSoundCore();
    SoundObserver = nullptr;
    unwireModules();
    resetEffects();
    resetIncomingText();
  }
  // Left and right as fractions of full scale once a change has settled.
  static std::pair<float, float> next() {
    std::vector<int16_t> out(2 * 64);
    renderSound(out.data(), 64);
    return {out[126] / 32767.0f, out[127] / 32767.0f};
  }
};

TEST_F(Wiring, EngineHooksReachTheSoundWhileItRuns) {
  fillDistinctSoundResources();
  startSoundCore(readSoundResource, 44100);
  wireSound();
  ASSERT_NE(Hooks.setTracerVolume, nullptr);
  Hooks.setTracerVolume(1.0f);
  Hooks.setTracerPan(-1.0f);
  auto [l, r] = next();
  EXPECT_NEAR(l, 0.5f, 2 * kQ);
  EXPECT_NEAR(r, 0.0f, kQ);
  Hooks.playLanding(0);
  EXPECT_EQ(Calls.back(), SoundCall::EffectA);
  unwireSound();
  stopSoundCore();
  EXPECT_EQ(Hooks.setTracerVolume, nullptr);
  EXPECT_EQ(Hooks.playLanding, nullptr);
}

int Starts = 0;
int countStart(int) { return ++Starts, 0; }
int neverEnds(int) { return 0; }

// A running incoming text holds the effects back only while the two are wired together.
TEST_F(Wiring, ARunningTextHoldsTheEffectsBackOnlyWhenWired) {
  for (bool wired : {true, false}) {
    SCOPED_TRACE(wired);
    resetEffects();
    resetIncomingText();
    Starts = 0;
    if (wired) wireModules(); else unwireModules();
    const int effect = registerEffect(countStart, neverEnds);
    IncomingText.running = 1;
    startEffect(effect);
    EXPECT_EQ(Starts, wired ? 0 : 1);
    EXPECT_EQ(&textShared() == &IncomingText.shared, wired);
  }
}

}  // namespace
