/*
 * Checks parseWav, resampleTo and downmixToMono against files built byte by byte with the WAV
 * fixture. Each parse reads from a heap copy sized exactly to the input. parseWav returns null on
 * success and a reason string on refusal, and a refused parse must leave the sample with no
 * frames. The cases cover each accepted PCM layout, foreign chunks and padding, a list of damaged
 * headers, every truncation of a good file, and linear resampling both for one-shots and for loops
 * whose end must meet their start.
 */
#include "sound/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/unit/sound/wav_fixture.h"

namespace {

// Parses from a heap copy of exactly the file's size, so a read past the end is caught.
const char* parse(const std::vector<uint8_t>& bytes, WavSample& out) {
  // Empty input still gets a one-byte block so the pointer is valid; parseWav is told the size is
  // 0.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
  return parseWav(copy.get(), bytes.size(), out);
}

TEST(Wav, ReadsEachPcmLayoutToTheSameScale) {
  struct Case {
    WavFormat format;
    std::vector<uint8_t> data;
    std::vector<float> want;
  };
  WavFormat mono8;
  mono8.bits = 8;
  mono8.rate = 8000;
  WavFormat stereo16;
  stereo16.channels = 2;
  stereo16.rate = 22050;
  WavFormat mono16;
  // 8-bit data is unsigned, with 128 as zero, and is scaled by 1/128, so 255 gives 127/128 and 64
  // gives -0.5; 16-bit data is signed and scaled by 1/32768.
  const Case cases[] = {
      {mono8, {0, 128, 255, 64}, {-1.0f, 0.0f, 127.0f / 128.0f, -0.5f}},
      {stereo16, pcm16({-32768, 32767, 16384, 0}), {-1.0f, 32767.0f / 32768.0f, 0.5f, 0.0f}},
      {mono16, pcm16({1, -1}), {1.0f / 32768.0f, -1.0f / 32768.0f}},
  };
  for (const Case& c : cases) {
    WavSample s;
    ASSERT_EQ(parse(riff({fmtChunk(c.format), chunk("data", c.data)}), s), nullptr);
    EXPECT_EQ(s.channels, c.format.channels);
    EXPECT_EQ(s.rate, int(c.format.rate));
    ASSERT_EQ(s.data.size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_FLOAT_EQ(s.data[i], c.want[i]) << i;
  }
}

// Real files carry LIST/fact chunks, odd-sized chunks with a pad byte, and an extended
// format chunk; none of that may shift the samples.
TEST(Wav, SkipsOtherChunksAndPadding) {
  WavFormat ext;
  ext.fmtSize = 18;
  WavSample s;
  // The three-byte LIST body gets a pad byte from chunk(), and fmtSize 18 adds two zero bytes to
  // the format chunk; the samples must still start at the data chunk.
  ASSERT_EQ(parse(riff({chunk("LIST", {'a', 'b', 'c'}), fmtChunk(ext), chunk("fact", {1, 0, 0, 0}),
                        chunk("data", pcm16({16384, -16384}))}),
                  s),
            nullptr);
  ASSERT_EQ(s.frames(), 2u);
  EXPECT_FLOAT_EQ(s.data[0], 0.5f);
  EXPECT_FLOAT_EQ(s.data[1], -0.5f);
}

TEST(Wav, RefusesEveryDamagedFileWithAReason) {
  WavFormat good;
  const auto data = chunk("data", pcm16({100, 200, 300}));
  auto changed = [](auto change) {
    WavFormat s;
    change(s);
    return s;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> notRiff = riff({fmtChunk(good), data});
  notRiff[0] = 'X';
  std::vector<uint8_t> hugeChunk = riff({fmtChunk(good), data});
  // Bytes 16 to 19 are the fmt chunk's length field, right after the 12-byte RIFF header and the
  // fmt tag; all 0xFF makes the chunk claim far more than the file holds.
  hugeChunk[16] = 0xFF, hugeChunk[17] = 0xFF, hugeChunk[18] = 0xFF, hugeChunk[19] = 0xFF;
  const Case cases[] = {
      {"empty", {}},
      {"header cut", {'R', 'I', 'F', 'F', 0, 0}},
      {"not RIFF", notRiff},
      {"no fmt", riff({data})},
      {"no data", riff({fmtChunk(good)})},
      {"fmt too short", riff({fmtChunk(changed([](WavFormat& s) { s.fmtSize = 12; })), data})},
      {"float format", riff({fmtChunk(changed([](WavFormat& s) { s.format = 3; s.bits = 32; })), data})},
      {"24-bit", riff({fmtChunk(changed([](WavFormat& s) { s.bits = 24; })), data})},
      {"three channels", riff({fmtChunk(changed([](WavFormat& s) { s.channels = 3; })), data})},
      {"zero channels", riff({fmtChunk(changed([](WavFormat& s) { s.channels = 0; })), data})},
      {"rate 0", riff({fmtChunk(changed([](WavFormat& s) { s.rate = 0; })), data})},
      {"rate 1 MHz", riff({fmtChunk(changed([](WavFormat& s) { s.rate = 1000000; })), data})},
      {"block size wrong", riff({fmtChunk(changed([](WavFormat& s) { s.blockAlign = 7; })), data})},
      {"data longer than file", riff({fmtChunk(good), chunk("data", pcm16({1, 2}), 4000)})},
      {"fmt length past the end", hugeChunk},
      {"empty data", riff({fmtChunk(good), chunk("data", {})})},
      {"half a frame", riff({fmtChunk(good), chunk("data", {7})})},
  };
  for (const Case& c : cases) {
    WavSample s;
    const char* why = parse(c.bytes, s);
    EXPECT_NE(why, nullptr) << c.name;
    // A refusal must also leave the sample empty, not partly filled.
    EXPECT_EQ(s.frames(), 0u) << c.name;
  }
}

// Every truncation of a good file either still parses or is refused; none reads past
// the end (the sanitizer build checks that).
TEST(Wav, EveryTruncationIsSafe) {
  WavFormat st;
  st.channels = 2;
  const auto full = riff({chunk("LIST", {1, 2, 3}), fmtChunk(st), chunk("data", pcm16({1, 2, 3, 4, 5, 6}))});
  // The data chunk ends the file, so every shorter prefix cuts into some part of the file, and
  // each one must be refused.
  for (size_t n = 0; n < full.size(); ++n) {
    WavSample s;
    const char* why = parse(std::vector<uint8_t>(full.begin(), full.begin() + n), s);
    EXPECT_NE(why, nullptr) << n;
  }
  WavSample s;
  EXPECT_EQ(parse(full, s), nullptr);
}

TEST(Wav, ResamplingKeepsLengthAndInterpolates) {
  WavSample s;
  s.channels = 1;
  s.rate = 22050;
  s.data = {0.0f, 1.0f, 0.0f, -1.0f};
  // Doubling the rate turns each input frame into two, the frame itself and a midpoint, so 0.5
  // lands between 0 and 1.
  resampleTo(s, 44100, false);
  EXPECT_EQ(s.rate, 44100);
  const std::vector<float> want = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f};
  ASSERT_EQ(s.data.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(s.data[i], want[i]) << i;

  WavSample d;
  d.channels = 2;
  d.rate = 48000;
  // One second at 48000 Hz must become exactly 44100 frames, and a constant must stay constant;
  // index 2001 is the right channel of frame 1000.
  d.data.assign(48000 * 2, 0.25f);
  resampleTo(d, 44100, false);
  EXPECT_EQ(d.frames(), 44100u);
  EXPECT_FLOAT_EQ(d.data[2 * 1000 + 1], 0.25f);
}

// A loop resampled by an odd ratio must still join its end to its start without a step
// bigger than the steps inside it.
TEST(Wav, LoopResamplingKeepsTheSeamSmooth) {
  WavSample s;
  s.channels = 1;
  s.rate = 32000;
  // 3200 samples at 32000 Hz last 0.1 s, which at 44100 Hz is 4410 frames, an odd ratio of
  // 1.378125.
  const int period = 320;  // 100 Hz, ten periods
  for (int i = 0; i < period * 10; ++i) s.data.push_back(std::sin(2 * 3.14159265358979 * i / period));
  resampleTo(s, 44100, true);
  EXPECT_EQ(s.frames(), 4410u);
  float inside = 0;
  for (size_t i = 1; i < s.frames(); ++i) inside = std::max(inside, std::fabs(s.data[i] - s.data[i - 1]));
  // The seam may exceed the largest step inside the loop by at most 1 percent.
  EXPECT_LE(std::fabs(s.data.front() - s.data.back()), inside * 1.01f);
}

TEST(Wav, DownmixAveragesChannels) {
  WavSample s;
  s.channels = 2;
  s.rate = 44100;
  s.data = {1.0f, 0.0f, -0.5f, -0.25f};
  // Each frame becomes the mean of its two channels: (1, 0) gives 0.5 and (-0.5, -0.25) gives
  // -0.375.
  downmixToMono(s);
  EXPECT_EQ(s.channels, 1);
  ASSERT_EQ(s.data.size(), 2u);
  EXPECT_FLOAT_EQ(s.data[0], 0.5f);
  EXPECT_FLOAT_EQ(s.data[1], -0.375f);
}

}  // namespace
