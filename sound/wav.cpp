/*
 * Turns a WAV file held in memory into float samples, which can then be brought to one channel and
 * the mixer's rate. parseWav walks the chunks, keeps the first fmt and data chunks, checks the
 * format and converts the samples to -1 .. +1. downmixToMono and resampleTo then work in place on
 * its result.
 */
#include "sound/wav.h"

#include <cmath>
#include <cstring>

namespace {

// The top byte is widened before its shift, so a byte above 127 cannot overflow int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Longest sample we accept: 60 s of 192 kHz stereo 16-bit. A larger size is damage.
constexpr uint32_t kMaxDataBytes = 60u * 192000u * 4u;

}  // namespace

const char* parseWav(const uint8_t* bytes, size_t size, WavSample& out) {
  out = WavSample();
  if (!bytes || size < 12) return "shorter than a RIFF header";
  if (memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) return "not a RIFF WAVE file";
  // The RIFF size may be wrong in files written by careless tools; the chunks decide.
  size_t pos = 12;
  const uint8_t* fmt = nullptr;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  while (pos + 8 <= size) {
    const uint8_t* chunk = bytes + pos;
    const uint32_t len = le32(chunk + 4);
    // The length is checked against what remains after the 8-byte header, not against pos + 8 +
    // len, so a huge len cannot wrap around.
    if (len > size - pos - 8) {
      if (memcmp(chunk, "data", 4) == 0) return "data chunk runs past the end";
      return "chunk runs past the end";
    }
    if (memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
      if (len < 16) return "format chunk too short";
      fmt = chunk + 8;
    } else if (memcmp(chunk, "data", 4) == 0 && !data) {
      data = chunk + 8;
      dataSize = len;
    }
    pos += 8 + size_t(len) + (len & 1);  // chunks are padded to even sizes
  }
  if (!fmt) return "no format chunk";
  if (!data) return "no data chunk";
  const uint16_t format = le16(fmt);
  const uint16_t channels = le16(fmt + 2);
  const uint32_t rate = le32(fmt + 4);
  const uint16_t blockAlign = le16(fmt + 12);
  const uint16_t bits = le16(fmt + 14);
  if (format != 1) return "not PCM";
  if (bits != 8 && bits != 16) return "not 8- or 16-bit";
  if (channels != 1 && channels != 2) return "not mono or stereo";
  if (rate < 4000 || rate > 192000) return "rate out of range";
  if (blockAlign != channels * bits / 8) return "block size does not match the format";
  if (dataSize > kMaxDataBytes) return "data too long";
  // A trailing partial frame is dropped: 10 bytes of stereo 16-bit give 2 frames.
  const size_t frames = dataSize / blockAlign;
  if (frames == 0) return "no sound data";
  out.channels = channels;
  out.rate = int(rate);
  out.data.resize(frames * channels);
  const size_t n = frames * channels;
  if (bits == 8) {
    // 8-bit WAV data is unsigned with 128 as silence; 16-bit data is signed.
    for (size_t i = 0; i < n; ++i) out.data[i] = (float(data[i]) - 128.0f) / 128.0f;
  } else {
    for (size_t i = 0; i < n; ++i) out.data[i] = float(int16_t(le16(data + 2 * i))) / 32768.0f;
  }
  return nullptr;
}

void downmixToMono(WavSample& s) {
  if (s.channels != 2) return;
  const size_t frames = s.frames();
  // The pass works in place: slot i is written only after its values at 2i and 2i+1 are read, and
  // no later frame reads below 2i+2.
  for (size_t i = 0; i < frames; ++i) s.data[i] = 0.5f * (s.data[2 * i] + s.data[2 * i + 1]);
  s.data.resize(frames);
  s.channels = 1;
}

void resampleTo(WavSample& s, int rate, bool loop) {
  const size_t inFrames = s.frames();
  if (s.rate == rate || inFrames == 0 || rate <= 0) {
    s.rate = rate > 0 ? rate : s.rate;
    return;
  }
  const int ch = s.channels;
  size_t outFrames;
  double step;
  if (loop) {
    // A loop keeps a rounded whole frame count and stretches the step to fit: 1000 frames going
    // from 22050 to 44100 give 2000 frames with step 0.5.
    outFrames = size_t(std::llround(double(inFrames) * rate / s.rate));
    if (outFrames == 0) outFrames = 1;
    step = double(inFrames) / double(outFrames);
  } else {
    step = double(s.rate) / rate;
    outFrames = size_t(std::ceil(double(inFrames) / step));
  }
  std::vector<float> out(outFrames * ch);
  for (size_t i = 0; i < outFrames; ++i) {
    const double at = i * step;
    size_t a = size_t(at);
    if (a >= inFrames) a = inFrames - 1;
    const float t = float(at - double(a));
    for (int c = 0; c < ch; ++c) {
      const float x0 = s.data[a * ch + c];
      // Past the last frame, a loop blends toward frame 0 and a one-shot blends toward silence.
      const float x1 = a + 1 < inFrames ? s.data[(a + 1) * ch + c] : (loop ? s.data[c] : 0.0f);
      out[i * ch + c] = x0 + (x1 - x0) * t;
    }
  }
  s.data.swap(out);
  s.rate = rate;
}
