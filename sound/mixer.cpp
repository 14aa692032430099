/*
 * Mixes in-memory samples through a fixed table of voices. mixerAddSample converts a sample and
 * appends it; its index is how mixerPlay names it. mixerPlay claims a voice slot and returns a
 * handle that packs the slot with the slot's generation, and the setters find the voice again only
 * while that generation still matches. mixerRender works in chunks of kChunk frames: it adds every
 * active voice into a float accumulator under the lock, frees voices that ended, then converts the
 * chunk outside the lock.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace {

// The level up to which softClip passes values through unchanged.
constexpr float kKnee = 0.75f;
constexpr size_t kChunk = 256;  // frames mixed per pass through the voices

float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

VoiceHandle handleOf(int index, uint32_t generation) {
  // The low 8 bits hold slot + 1, so a handle is never 0; the upper 24 bits hold the generation.
  // Slot 3 with generation 5 gives (5 << 8) | 4 = 1284.
  return (generation << 8) | uint32_t(index + 1);
}

MixerVoice* voiceOf(Mixer& m, VoiceHandle h) {
  const int index = int(h & 0xFF) - 1;
  if (index < 0 || index >= kMixerVoices) return nullptr;
  MixerVoice& v = m.voices[index];
  // A free voice, or one restarted since the handle was made, returns null.
  if (v.sample < 0 || (v.generation & 0xFFFFFF) != (h >> 8)) return nullptr;
  return &v;
}

// Moves a gain towards its target by at most one slew step.
float slide(float current, float target) {
  if (current < target - kGainSlew) return current + kGainSlew;
  if (current > target + kGainSlew) return current - kGainSlew;
  return target;
}

// Adds one voice's next frames into the accumulator; returns false when it ended.
bool mixVoice(const MixerSample& s, MixerVoice& v, float* acc, size_t frames) {
  const size_t total = s.pcm.frames();
  // An empty sample ends the voice at once.
  if (total == 0) return false;
  float tl, tr;
  // Target gains are recomputed on every render pass from the current volume and pan, so the
  // setters take effect here.
  panGains(v.pan, s.pcm.channels, tl, tr);
  tl *= v.volume;
  tr *= v.volume;
  const int ch = s.pcm.channels;
  const float* d = s.pcm.data.data();
  size_t i = 0;
  while (i < frames) {
    if (v.position >= total) {
      if (!s.loop) return false;
      v.position = 0;
    }
    const size_t n = std::min(frames - i, total - v.position);
    const float* p = d + v.position * ch;
    float* a = acc + 2 * i;
    size_t k = 0;
    // Frames are mixed one slide step at a time until both gains reach their targets. Channel ch -
    // 1 is the right channel for stereo and the same sample for mono.
    for (; k < n && (v.left != tl || v.right != tr); ++k) {
      v.left = slide(v.left, tl);
      v.right = slide(v.right, tr);
      a[2 * k] += p[k * ch] * v.left;
      a[2 * k + 1] += p[k * ch + ch - 1] * v.right;
    }
    const float gl = v.left, gr = v.right;
    if (ch == 1) {
      for (; k < n; ++k) {
        a[2 * k] += p[k] * gl;
        a[2 * k + 1] += p[k] * gr;
      }
    } else {
      for (; k < n; ++k) {
        a[2 * k] += p[2 * k] * gl;
        a[2 * k + 1] += p[2 * k + 1] * gr;
      }
    }
    v.position += n;
    i += n;
  }
  // A one-shot voice that ran exactly to its end reports false here, so it is freed now rather
  // than on the next chunk.
  return s.loop || v.position < total;
}

}  // namespace

void panGains(float pan, int channels, float& left, float& right) {
  // A NaN or infinite pan is centred.
  pan = clampf(std::isfinite(pan) ? pan : 0.0f, -1.0f, 1.0f);
  if (channels == 1) {
    const float a = (pan + 1.0f) * 0.78539816f;  // pi/4
    left = std::cos(a);
    right = std::sin(a);
    // cos of pi/2 in float is not exactly 0, so the edges are forced to silence.
    if (pan <= -1.0f) right = 0.0f;  // exact silence at the edges
    if (pan >= 1.0f) left = 0.0f;
  } else {
    // Pan -0.5 gives left 1 and right 0.5.
    left = std::min(1.0f, 1.0f - pan);
    right = std::min(1.0f, 1.0f + pan);
  }
}

float softClip(float x) {
  if (!std::isfinite(x)) return 0.0f;
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  // Above the knee, values bend towards 1. An input of 1.0 gives 0.75 + 0.25 x tanh(1), about
  // 0.94.
  const float y = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
  return x < 0 ? -y : y;
}

int mixerAddSample(Mixer& m, WavSample pcm, bool loop, int maxPlaybacks, bool mono) {
  // The conversion work is done before the lock is taken.
  if (mono) downmixToMono(pcm);
  resampleTo(pcm, m.rate, loop);
  std::lock_guard<std::mutex> g(m.lock);
  MixerSample s;
  s.pcm = std::move(pcm);
  s.loop = loop;
  s.maxPlaybacks = std::max(1, maxPlaybacks);
  m.samples.push_back(std::move(s));
  return int(m.samples.size()) - 1;
}

VoiceHandle mixerPlay(Mixer& m, int sample, float volume, float pan) {
  std::lock_guard<std::mutex> g(m.lock);
  if (sample < 0 || sample >= int(m.samples.size()) || m.samples[sample].pcm.frames() == 0) return 0;
  int count = 0, oldest = -1, free = -1;
  for (int i = 0; i < kMixerVoices; ++i) {
    const MixerVoice& v = m.voices[i];
    if (v.sample == sample) {
      ++count;
      // Comparing the difference as signed keeps "oldest" right after the start counter wraps.
      if (oldest < 0 || int32_t(v.started - m.voices[oldest].started) < 0) oldest = i;
    } else if (v.sample < 0 && free < 0) {
      free = i;
    }
  }
  // With its maximum reached, the sample's oldest voice is reused; that voice exists, because
  // maxPlaybacks is at least 1. Otherwise the first free slot is used, and -1 means every voice is
  // busy.
  const int slot = count >= m.samples[sample].maxPlaybacks ? oldest : free;
  if (slot < 0) return 0;
  MixerVoice& v = m.voices[slot];
  v.sample = sample;
  v.position = 0;
  v.volume = clampf(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  v.pan = clampf(std::isfinite(pan) ? pan : 0.0f, -1.0f, 1.0f);
  // A new voice starts at its gains: its sample's own start is its attack.
  panGains(v.pan, m.samples[sample].pcm.channels, v.left, v.right);
  v.left *= v.volume;
  v.right *= v.volume;
  v.started = ++m.starts;
  // A new generation makes any older handle to this slot miss.
  v.generation = (v.generation + 1) & 0xFFFFFF;
  return handleOf(slot, v.generation);
}

void mixerSetVolume(Mixer& m, VoiceHandle h, float volume) {
  std::lock_guard<std::mutex> g(m.lock);
  if (MixerVoice* v = voiceOf(m, h)) v->volume = clampf(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
}

void mixerSetPan(Mixer& m, VoiceHandle h, float pan) {
  std::lock_guard<std::mutex> g(m.lock);
  if (MixerVoice* v = voiceOf(m, h)) v->pan = clampf(std::isfinite(pan) ? pan : 0.0f, -1.0f, 1.0f);
}

void mixerStopAll(Mixer& m) {
  std::lock_guard<std::mutex> g(m.lock);
  // Voices are freed at once, without a gain slide.
  for (MixerVoice& v : m.voices) v.sample = -1;
}

int mixerPlaying(Mixer& m, int sample) {
  std::lock_guard<std::mutex> g(m.lock);
  int n = 0;
  for (const MixerVoice& v : m.voices)
    if (v.sample >= 0 && (sample < 0 || v.sample == sample)) ++n;
  return n;
}

void mixerRender(Mixer& m, int16_t* out, size_t frames) {
  float acc[2 * kChunk];
  while (frames > 0) {
    // Each chunk is at most kChunk frames, the size of acc.
    const size_t n = std::min(frames, kChunk);
    std::fill(acc, acc + 2 * n, 0.0f);
    {
      std::lock_guard<std::mutex> g(m.lock);
      for (MixerVoice& v : m.voices) {
        if (v.sample < 0) continue;
        if (!mixVoice(m.samples[v.sample], v, acc, n)) v.sample = -1;
      }
    }
    // softClip keeps each value within -1 to +1, so the scaled result fits int16.
    for (size_t i = 0; i < 2 * n; ++i) out[i] = int16_t(std::lrint(softClip(acc[i]) * 32767.0f));
    out += 2 * n;
    frames -= n;
  }
}
