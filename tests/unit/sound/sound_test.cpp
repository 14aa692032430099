/*
 * Tests the sound module from end to end against in-memory WAV resources built by the fixture,
 * where every sample is a distinct constant, so the rendered output shows which sample played and
 * at what gain. Each test starts the sound core with the fixture reader at 44100 Hz and drives it
 * through the public play and volume calls. It then renders through renderSound and reads the last
 * frame once the gain slides have settled. SetUp resets the configuration to 120 columns and
 * volume 128, clears the engine hooks and the recorded calls, and refills the resources; TearDown
 * stops the core.
 */
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/hooks.h"
#include "settings/config.h"
#include "sound/mixer.h"
#include "tests/unit/sound/wav_fixture.h"

namespace {

// Resources names the fixture's static map, so a test that damages an entry changes what
// readResource hands over at the next start; SetUp refills the map, so damage lasts one test only.
std::map<int, std::vector<uint8_t>>& Resources = soundResources();
constexpr auto readResource = readSoundResource;

// Calls gathers each SoundCall the observer is given; record ignores the float argument.
std::vector<SoundCall> Calls;
void record(SoundCall c, float) { Calls.push_back(c); }

class SoundModule : public ::testing::Test {
 protected:
  void SetUp() override {
    fillDistinctSoundResources();
    Config = kDefaultConfig;
    Config.columns = 120;
    LocalConfig = kDefaultLocalConfig;
    LocalConfig.sound_enabled = 1;
    LocalConfig.volume = 128;
    resetEngineHooks();
    Calls.clear();
    SoundObserver = record;
  }
  // Stopping the core and clearing both hooks keeps voices and callbacks left by one test out of
  // the next.
  void TearDown() override {
    stopSoundCore();
    SoundObserver = nullptr;
    ClickPlayer = nullptr;
    resetEngineHooks();
  }
  static std::vector<int16_t> render(size_t frames) {
    std::vector<int16_t> out(2 * frames);
    renderSound(out.data(), frames);
    return out;
  }
  // Left and right as fractions of full scale once a change has settled (the mixer slides
  // gains over at most 64 frames).
  static std::pair<float, float> next() {
    // Indices 126 and 127 are the left and right of the 64th frame, the first frame sure to be
    // past any slide.
    const auto o = render(64);
    return {o[126] / 32767.0f, o[127] / 32767.0f};
  }
};

constexpr float kQ = 1.0f / 32768.0f;  // one step of the 16-bit samples and output

TEST_F(SoundModule, AmbientLevelFollowsVolumeAndClamps) {
  const SoundLoadReport report = startSoundCore(readResource, 44100);
  // Thirteen is the ambient loop plus six slots in each of sets A and B.
  EXPECT_EQ(report.loaded, 13);
  EXPECT_EQ(report.failed, 0);
  EXPECT_NEAR(next().first, 0.0f, kQ) << "the ambient loop starts silent";
  struct Case {
    int volume;
    float level, want;
  };
  // 128 x 2/255 x level, at most 1.
  const Case cases[] = {{128, 1.0f, 1.0f}, {128, 0.5f, 0.50196f}, {256, 0.25f, 0.50196f},
                        {64, 0.1f, 0.050196f}, {128, 9.0f, 1.0f}, {128, -1.0f, 0.0f}};
  for (const Case& c : cases) {
    LocalConfig.volume = c.volume;
    setAmbientVolume(c.level);
    const auto [l, r] = next();
    // The ambient sample is a constant 0.5 played as recorded, so each side carries half the gain;
    // with volume 64 and level 0.1 the gain is 64 x 2/255 x 0.1 = 0.050196, and each side should
    // read 0.0251.
    EXPECT_NEAR(l, 0.5f * c.want, 2 * kQ) << c.volume << " " << c.level;
    EXPECT_NEAR(r, 0.5f * c.want, 2 * kQ) << c.volume << " " << c.level;
  }
  setAmbientVolume(1.0f);
  setAmbientPan(1.0f);  // the stereo loop balances to the right
  const auto [l, r] = next();
  // The stereo loop panned fully right keeps nothing on the left, while the right still carries
  // the ambient 0.5 times the gain.
  EXPECT_NEAR(l, 0.0f, kQ);
  EXPECT_GT(r, 0.2f);
}

TEST_F(SoundModule, EffectsArePannedToTheirColumnAtAQuarterVolume) {
  startSoundCore(readResource, 44100);
  struct Case {
    int column;
    float left, right;  // gains of the equal-power law
  };
  // Column 59 of 120 maps to pan 59 x 2/119 - 1 = -1/119, just left of centre; the equal-power
  // angle is (pan + 1) times pi/4, and its cosine and sine are the left and right gains.
  const float p59 = (59 * 2.0f / 119.0f - 1.0f + 1.0f) * 0.78539816f;
  const Case cases[] = {{0, 1.0f, 0.0f}, {119, 0.0f, 1.0f}, {59, std::cos(p59), std::sin(p59)}};
  for (const Case& c : cases) {
    stopSoundCore();
    startSoundCore(readResource, 44100);
    playEffectA(c.column);
    const auto [l, r] = next();
    // Whichever of the six played, its value is 0.01 k at volume 128/512.
    const float k = std::round((l * l + r * r > 0 ? std::sqrt(l * l + r * r) : 0) / 0.0025f);
    // The root of l² + r² cancels the equal-power pan, and 0.0025 is set A's step of 0.01 at the
    // quarter volume, so k must come out as a whole slot from 1 to 6.
    EXPECT_GE(k, 1) << c.column;
    EXPECT_LE(k, 6) << c.column;
    EXPECT_NEAR(l, 0.0025f * k * c.left, 2 * kQ) << c.column;
    EXPECT_NEAR(r, 0.0025f * k * c.right, 2 * kQ) << c.column;
  }
}

TEST_F(SoundModule, RandomPickCoversAllSixAndConsoleSoundsUseTheirSlots) {
  startSoundCore(readResource, 44100);
  std::map<int, int> seen;
  for (int i = 0; i < 120; ++i) {
    // Restarting before each pick stops the previous effect, so only one sample reaches the
    // reading.
    stopSoundCore();
    startSoundCore(readResource, 44100);
    playEffectB(0);
    const float l = next().first / 0.25f;  // undo volume 128/512
    // Set B slot k holds 0.1 + 0.01 k and its full value is read from the left side, so a reading
    // of 0.13 decodes to slot 3.
    seen[int(std::lround((l - 0.1f) / 0.01f))] += 1;
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen.begin()->first, 1);
  EXPECT_EQ(seen.rbegin()->first, 6);

  stopSoundCore();
  startSoundCore(readResource, 44100);
  playConsoleSound();
  auto [l, r] = next();
  // A centred mono sample gets sqrt(0.5) on each side: 0.01 x 0.25 x 0.7071 is about 0.00177.
  EXPECT_NEAR(l, 0.01f * 0.25f * std::sqrt(0.5f), 2 * kQ) << "set A slot 1, centred";
  EXPECT_NEAR(r, l, kQ);
  stopSoundCore();
  startSoundCore(readResource, 44100);
  playConsoleEndSound();
  std::tie(l, r) = next();
  EXPECT_NEAR(l, 0.16f * 0.25f * std::sqrt(0.5f), 2 * kQ) << "set B slot 6, centred";
}

// Sound off, volume 0, or not started: every call is a silent no-op, and the observer
// hears only calls that passed the settings.
TEST_F(SoundModule, SilentWhenSwitchedOffOrNotStarted) {
  int clicks = 0;
  // The counter is static, so the lambda below reaches it without capturing anything.
  static int* clickCount;
  clickCount = &clicks;
  ClickPlayer = [](int) { ++*clickCount; };
  auto everything = [] {
    setAmbientVolume(1.0f);
    setAmbientPan(-1.0f);
    playEffectA(3);
    playEffectB(100);
    playConsoleSound();
    playConsoleEndSound();
    playClick();
    playPageSound();
  };
  const std::vector<int16_t> silence(2 * 64, 0);

  everything();  // before any start
  EXPECT_EQ(render(64), silence);
  // All eight calls in everything() pass the settings before any start; two of them reach
  // ClickPlayer.
  EXPECT_EQ(Calls.size(), 8u) << "settings allow it; there is simply nothing to play yet";
  EXPECT_EQ(clicks, 2);

  struct Case {
    uint8_t enabled;
    int volume;
  };
  // The core is started before the settings change, so the silence must come from checks made at
  // call time.
  for (const Case c : {Case{0, 128}, Case{1, 0}, Case{0, 0}}) {
    startSoundCore(readResource, 44100);
    LocalConfig.sound_enabled = c.enabled;
    LocalConfig.volume = c.volume;
    Calls.clear();
    clicks = 0;
    everything();
    EXPECT_EQ(render(64), silence) << int(c.enabled) << " " << c.volume;
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(clicks, 0);
    stopSoundCore();
  }
}

// A damaged sample silences only itself: the others, and the effects without the ambient
// loop, still play.
TEST_F(SoundModule, DamagedSamplesSilenceOnlyThemselves) {
  // Four entries are damaged: 2000 shrinks to a bare tag, 2003 loses 100 bytes, 2005 is removed,
  // and byte 20 of 2004 is the format field, which follows the 12-byte RIFF header and the fmt tag
  // and its length.
  auto truncated = Resources[2003];
  truncated.resize(truncated.size() - 100);
  auto badFormat = Resources[2004];
  badFormat[20] = 3;  // IEEE float
  Resources[2000] = {'R', 'I', 'F', 'F'};
  Resources[2003] = truncated;
  Resources[2004] = badFormat;
  Resources.erase(2005);
  const SoundLoadReport r = startSoundCore(readResource, 44100);
  // Thirteen resources minus the four damaged ones leaves nine.
  EXPECT_EQ(r.loaded, 9);
  EXPECT_EQ(r.failed, 4);
  const int ids[] = {2000, 2003, 2004, 2005};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.refused[i].id, ids[i]);
    EXPECT_NE(r.refused[i].why, nullptr);
  }
  setAmbientVolume(1.0f);
  int heard = 0;
  for (int i = 0; i < 60; ++i) {
    stopSoundCore();
    startSoundCore(readResource, 44100);
    playEffectA(0);
    const float l = next().first / 0.25f;
    const int k = int(std::lround(l / 0.01f));
    // Set A slots 3, 4 and 5 failed, so a pick plays slot 1, 2 or 6, or plays nothing; the ambient
    // loop failed too and adds nothing to the left side.
    EXPECT_TRUE(k == 0 || k == 1 || k == 2 || k == 6) << k;
    heard += k != 0;
  }
  // A count strictly between 20 and 60 shows that both audible and silent picks occur.
  EXPECT_GT(heard, 20);
  EXPECT_LT(heard, 60);
}

}  // namespace
