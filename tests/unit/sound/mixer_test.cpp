#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

WavSample samples(int channels, std::vector<float> data) {
  WavSample s;
  s.channels = channels;
  s.rate = 44100;
  s.data = std::move(data);
  return s;
}

std::vector<int16_t> render(Mixer& m, size_t frames) {
  std::vector<int16_t> out(2 * frames, 12345);
  mixerRender(m, out.data(), frames);
  return out;
}

int16_t pcm(float x) { return int16_t(std::lrint(softClip(x) * 32767.0f)); }

TEST(Mixer, MixesKnownInputsSampleExactly) {
  Mixer m;
  const int a = mixerAddSample(m, samples(1, {0.25f, 0.5f, -0.25f}), false, 4, true);
  const int b = mixerAddSample(m, samples(2, {0.1f, 0.2f, 0.3f, 0.4f}), false, 4, false);
  mixerPlay(m, a, 0.5f, -1.0f);  // left only
  mixerPlay(m, b, 1.0f, 0.0f);   // stereo as recorded
  const auto out = render(m, 4);
  const std::vector<int16_t> want = {pcm(0.125f + 0.1f), pcm(0.2f), pcm(0.25f + 0.3f), pcm(0.4f),
                                     pcm(-0.125f), 0, 0, 0};
  EXPECT_EQ(out, want);
  EXPECT_EQ(mixerPlaying(m, -1), 0) << "one-shots free their voices when they end";
}

TEST(Mixer, PanLawsAtTheEdgesAndCentre) {
  struct Case {
    int channels;
    float pan, left, right;
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {1, -1.0f, 1.0f, 0.0f}, {1, 0.0f, h, h}, {1, 1.0f, 0.0f, 1.0f},
      {1, -5.0f, 1.0f, 0.0f}, {1, NAN, h, h},
      {2, -1.0f, 1.0f, 0.0f}, {2, 0.0f, 1.0f, 1.0f}, {2, 1.0f, 0.0f, 1.0f}, {2, 0.5f, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    float l, r;
    panGains(c.pan, c.channels, l, r);
    EXPECT_NEAR(l, c.left, 1e-6) << c.channels << " " << c.pan;
    EXPECT_NEAR(r, c.right, 1e-6) << c.channels << " " << c.pan;
  }
  // Equal power: the sum of squares is the same everywhere across the screen.
  for (float p = -1.0f; p <= 1.0f; p += 0.125f) {
    float l, r;
    panGains(p, 1, l, r);
    EXPECT_NEAR(l * l + r * r, 1.0f, 1e-5) << p;
  }
}

TEST(Mixer, LoopRepeatsWithoutASeamAcrossRenderCalls) {
  Mixer m;
  const int s = mixerAddSample(m, samples(1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}), true, 1, false);
  mixerPlay(m, s, 1.0f, -1.0f);
  auto first = render(m, 3);
  auto rest = render(m, 600);  // crosses the mixer's chunk size as well
  first.insert(first.end(), rest.begin(), rest.end());
  for (size_t i = 0; i < first.size() / 2; ++i) ASSERT_EQ(first[2 * i], pcm(0.1f * (1 + i % 5))) << i;
  EXPECT_EQ(mixerPlaying(m, s), 1);
}

// A fifth playback of a sample that already plays four times cuts the oldest and starts
// anew, so the latest event is always heard; its old handle no longer reaches anything.
TEST(Mixer, FifthPlaybackReplacesTheOldest) {
  Mixer m;
  std::vector<float> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = 0.001f * i;
  const int s = mixerAddSample(m, samples(1, ramp), false, 4, true);
  std::vector<VoiceHandle> h;
  for (int i = 0; i < 5; ++i) {
    h.push_back(mixerPlay(m, s, 1.0f, -1.0f));
    render(m, 10);
  }
  EXPECT_EQ(mixerPlaying(m, s), 4);
  for (VoiceHandle v : h) EXPECT_NE(v, 0u);
  // Voices now stand at 40, 30, 20 and 10 frames; the first (at 50) was replaced.
  mixerSetVolume(m, h[0], 0.0f);  // stale: changes nothing
  const auto out = render(m, 1);
  EXPECT_EQ(out[0], pcm(0.001f * (40 + 30 + 20 + 10)));
  // Other samples keep their own limit.
  const int other = mixerAddSample(m, samples(1, ramp), false, 4, true);
  EXPECT_NE(mixerPlay(m, other, 1.0f, 0.0f), 0u);
  EXPECT_EQ(mixerPlaying(m, s), 4);
}

// A change starts with the next frame and arrives within 64 frames (1.5 ms), sliding so that
// no frame steps by more than 1/64 of the gain range: at once to the ear, without a click.
TEST(Mixer, AttributeChangesStartAtOnceAndSlideWithoutAClick) {
  Mixer m;
  const int s = mixerAddSample(m, samples(1, std::vector<float>(1000, 0.5f)), false, 1, true);
  const VoiceHandle v = mixerPlay(m, s, 1.0f, -1.0f);
  EXPECT_EQ(render(m, 1)[0], pcm(0.5f)) << "a new voice starts at its gains";
  mixerSetVolume(m, v, 0.5f);
  mixerSetPan(m, v, 1.0f);  // gains (1, 0) -> (0, 0.5)
  const auto out = render(m, 64);
  EXPECT_EQ(out[0], pcm(0.5f * (1.0f - 1.0f / 64)));
  EXPECT_EQ(out[1], pcm(0.5f / 64));
  for (size_t i = 1; i < 64; ++i) {
    EXPECT_LE(std::abs(out[2 * i] - out[2 * i - 2]), 32767 / 128 + 1) << i;
    EXPECT_LE(std::abs(out[2 * i + 1] - out[2 * i - 1]), 32767 / 128 + 1) << i;
  }
  EXPECT_EQ(out[126], 0);
  EXPECT_EQ(out[127], pcm(0.25f));
  mixerSetVolume(m, v, 7.0f);  // clamped to 1
  EXPECT_EQ(render(m, 64)[127], pcm(0.5f));
}

TEST(Mixer, StaleHandleMissesAVoiceReusedByAnotherSample) {
  Mixer m;
  const int a = mixerAddSample(m, samples(1, {0.5f}), false, 1, true);
  const int b = mixerAddSample(m, samples(1, std::vector<float>(10, 0.5f)), false, 1, true);
  const VoiceHandle old = mixerPlay(m, a, 1.0f, -1.0f);
  render(m, 2);  // a ends; its voice is free
  mixerPlay(m, b, 1.0f, -1.0f);
  mixerSetVolume(m, old, 0.0f);
  EXPECT_EQ(render(m, 1)[0], pcm(0.5f));
}

TEST(Mixer, ManyLoudSoundsSaturateWithoutWrapping) {
  Mixer m;
  std::vector<int> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(mixerAddSample(m, samples(1, std::vector<float>(64, 1.0f)), false, 4, true));
  int16_t previous = 0;
  for (int n = 0; n < 48; ++n) {
    mixerStopAll(m);
    for (int k = 0; k <= n; ++k) mixerPlay(m, ids[k % 12], 1.0f, -1.0f);
    const int16_t left = render(m, 1)[0];
    EXPECT_GE(left, previous) << n;  // louder or equal, never folding back
    EXPECT_LE(left, 32767);
    previous = left;
  }
  EXPECT_GT(previous, 32000);
  // The saturator itself: continuous at the knee, odd, bounded, NaN-safe.
  EXPECT_FLOAT_EQ(softClip(0.75f), 0.75f);
  EXPECT_NEAR(softClip(0.7501f), 0.7501f, 1e-4);
  EXPECT_FLOAT_EQ(softClip(-3.0f), -softClip(3.0f));
  EXPECT_LE(softClip(1000.0f), 1.0f);
  EXPECT_EQ(softClip(NAN), 0.0f);
  EXPECT_EQ(softClip(INFINITY), 0.0f);
}

TEST(Mixer, ResamplesOnAddAndRefusesUnknownSamples) {
  Mixer m;
  WavSample s = samples(2, {1.0f, 0.0f, 0.0f, 1.0f});
  s.rate = 22050;
  const int i = mixerAddSample(m, s, false, 1, true);
  EXPECT_EQ(m.samples[i].pcm.channels, 1);
  EXPECT_EQ(m.samples[i].pcm.frames(), 4u);
  EXPECT_EQ(mixerPlay(m, 7, 1.0f, 0.0f), 0u);
  EXPECT_EQ(mixerPlay(m, -1, 1.0f, 0.0f), 0u);
  const std::vector<int16_t> silence(8, 0);
  EXPECT_EQ(render(m, 4), silence);
}

}  // namespace
