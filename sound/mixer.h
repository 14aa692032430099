// A small software mixer: samples held in memory at the output rate, voices that play
// them (once or looping) with a volume and a pan each, mixed into interleaved 16-bit
// stereo. The window thread starts voices and changes their attributes while the output
// thread renders; a short lock keeps the two apart. A change takes effect from the next
// rendered frame, with the channel gains sliding there by at most 1/64 of full scale a
// frame (1.5 ms for the whole range), so a jump of volume or pan never clicks.
//
// Pan laws: a mono sample is placed with equal power (gains cos and sin of
// (pan + 1) x pi/4, so the centre is -3 dB on each side and the loudness stays even across
// the screen); a stereo sample is balanced (the far side falls linearly to 0 at the edge,
// the near side stays at 1), so a centred stereo loop plays as recorded.
//
// The sum goes through a soft saturator: unchanged up to 0.75 of full scale, then bending
// smoothly towards full scale, which it never passes, so many sounds at once get louder
// and denser but never wrap or click.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sound/wav.h"

constexpr int kMixerVoices = 64;
constexpr float kGainSlew = 1.0f / 64.0f;  // largest change of a channel gain per frame

// A voice handle: 0 means none. Stale handles (the voice ended or was taken over) are
// ignored by the attribute calls.
using VoiceHandle = uint32_t;

struct MixerSample {
  WavSample pcm;         // at the mixer's rate
  bool loop = false;
  int maxPlaybacks = 1;  // overlapping voices of this sample
};

struct MixerVoice {
  int sample = -1;  // -1: free
  size_t position = 0;
  float volume = 1.0f;
  float pan = 0.0f;
  float left = 0.0f, right = 0.0f;  // channel gains applied to the last mixed frame
  uint32_t started = 0;     // start order, to find the oldest
  uint32_t generation = 0;  // part of the handle, so an old handle misses a reused voice
};

struct Mixer {
  int rate = 44100;
  std::vector<MixerSample> samples;
  MixerVoice voices[kMixerVoices];
  uint32_t starts = 0;
  std::mutex lock;
};

// Adds a parsed sample (resampled to the mixer's rate, mono when asked). Returns its index.
// Not to be called while another thread renders.
int mixerAddSample(Mixer& m, WavSample pcm, bool loop, int maxPlaybacks, bool mono);

// Starts a voice of the sample with the given volume and pan. When the sample already has
// its maximum of voices playing, the oldest of them is cut and restarted with the new
// call: the latest event is always heard. Returns 0 for an unknown sample or when all
// voices of the mixer are busy with other samples.
VoiceHandle mixerPlay(Mixer& m, int sample, float volume, float pan);

// Attributes of a playing voice (volume clamped to 0..1, pan to -1..+1).
void mixerSetVolume(Mixer& m, VoiceHandle v, float volume);
void mixerSetPan(Mixer& m, VoiceHandle v, float pan);

// Stops every voice.
void mixerStopAll(Mixer& m);

// Number of voices playing the sample (all samples when -1).
int mixerPlaying(Mixer& m, int sample);

// Mixes the next frames into out (interleaved left/right, frames x 2 values).
void mixerRender(Mixer& m, int16_t* out, size_t frames);

// The channel gains of the pan laws above.
void panGains(float pan, int channels, float& left, float& right);

// The saturator: a mixed value (any size) to -1 .. +1; NaN and infinities give 0.
float softClip(float x);
