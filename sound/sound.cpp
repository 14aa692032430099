#include "sound/sound.h"

#include <cmath>
#include <memory>

#include "engine/random.h"
#include "settings/config.h"
#include "sound/mixer.h"

// Hooks this module calls, installed by the tests and the program's wiring.
void (*SoundObserver)(SoundCall, float) = nullptr;
void (*ClickPlayer)(int) = nullptr;

namespace {

constexpr int kAmbientId = 2000;
constexpr int kSetAFirst = 2001;
constexpr int kSetBFirst = 2011;
constexpr int kSetSize = 6;
constexpr int kClickId = 2021;
constexpr int kPageId = 2023;
constexpr float kTwoBy255 = 0.007843138f;

struct SoundState {
  Mixer mixer;
  int ambient = -1;  // sample indices, -1 when missing or refused
  int setA[kSetSize] = {-1, -1, -1, -1, -1, -1};
  int setB[kSetSize] = {-1, -1, -1, -1, -1, -1};
  VoiceHandle ambientVoice = 0;
  bool running = false;  // started and not stopped: the calls play
};

// Created by the start and kept for the process: the output thread may still be mixing
// when a stop comes, so the state is cleared but never freed under it. The output
// thread's mixing and the engine's hooks carry no context, so they reach it here.
SoundState* State = nullptr;

bool running() { return State && State->running; }

bool soundOn() { return LocalConfig.sound_enabled && int32_t(LocalConfig.volume) != 0; }

void notify(SoundCall c, float v) {
  if (SoundObserver) SoundObserver(c, v);
}

float columnPan(int column) {
  const int columns = Config.columns;
  if (columns <= 1) return 0.0f;
  const float pan = static_cast<float>(column * 2) / static_cast<float>(columns - 1) - 1.0f;
  return pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
}

float effectVolume() { return static_cast<float>(int32_t(LocalConfig.volume)) / 512.0f; }

void playSlot(int sample, float pan) {
  if (sample < 0) return;  // that sound failed to load: only it stays silent
  mixerPlay(State->mixer, sample, effectVolume(), pan);
}

void playRandom(bool setA, SoundCall call, int column) {
  if (!soundOn()) return;
  notify(call, float(column));
  if (!running()) return;
  // Drawn only when a sound can play, so a silent saver leaves the rain's sequence alone.
  const int slot = RandomInt(kSetSize);
  playSlot(setA ? State->setA[slot] : State->setB[slot], columnPan(column));
}

void playCentred(bool setA, SoundCall call) {
  if (!soundOn()) return;
  notify(call, -1.0f);
  if (!running()) return;
  playSlot(setA ? State->setA[0] : State->setB[kSetSize - 1], 0.0f);
}

void playResource(int id, SoundCall call) {
  if (!soundOn()) return;
  notify(call, -1.0f);
  if (ClickPlayer) ClickPlayer(id);
}

int loadSample(SoundResourceReader read, int id, bool loop, int playbacks, bool mono,
               SoundLoadReport& report) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  const char* why = "missing";
  WavSample pcm;
  if (read && read(id, "WAV", &data, &size)) why = parseWav(data, size, pcm);
  if (why) {
    if (report.failed < int(sizeof report.refused / sizeof report.refused[0]))
      report.refused[report.failed] = {id, why};
    ++report.failed;
    return -1;
  }
  ++report.loaded;
  return mixerAddSample(State->mixer, std::move(pcm), loop, playbacks, mono);
}

}  // namespace

SoundLoadReport startSoundCore(SoundResourceReader read, int rate) {
  stopSoundCore();
  if (!State) State = new SoundState;
  {
    std::lock_guard<std::mutex> g(State->mixer.lock);
    State->mixer.samples.clear();
    State->mixer.rate = rate > 0 ? rate : 44100;
  }
  SoundLoadReport report;
  State->ambient = loadSample(read, kAmbientId, true, 1, false, report);
  for (int i = 0; i < kSetSize; ++i) {
    State->setA[i] = loadSample(read, kSetAFirst + i, false, 4, true, report);
    State->setB[i] = loadSample(read, kSetBFirst + i, false, 4, true, report);
  }
  State->ambientVoice = mixerPlay(State->mixer, State->ambient, 0.0f, 0.0f);
  State->running = true;
  return report;
}

void stopSoundCore() {
  if (!State) return;
  State->running = false;
  mixerStopAll(State->mixer);
  State->ambientVoice = 0;
}

void renderSound(int16_t* out, size_t frames) {
  if (!State) {
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = 0;
    return;
  }
  mixerRender(State->mixer, out, frames);
}

void setAmbientVolume(float level) {
  if (!soundOn()) return;
  notify(SoundCall::AmbientVolume, level);
  if (!running() || !State->ambientVoice) return;
  float v = static_cast<float>(int32_t(LocalConfig.volume)) * kTwoBy255 * level;
  if (!(v < 1.0f)) v = std::isnan(v) ? 0.0f : 1.0f;
  mixerSetVolume(State->mixer, State->ambientVoice, v);
}

void setAmbientPan(float pan) {
  if (!soundOn()) return;
  notify(SoundCall::AmbientPan, pan);
  if (!running() || !State->ambientVoice) return;
  mixerSetPan(State->mixer, State->ambientVoice, pan);
}

void playEffectA(int column) { playRandom(true, SoundCall::EffectA, column); }
void playEffectB(int column) { playRandom(false, SoundCall::EffectB, column); }
void playConsoleSound() { playCentred(true, SoundCall::ConsoleStart); }
void playConsoleEndSound() { playCentred(false, SoundCall::ConsoleEnd); }
void playClick() { playResource(kClickId, SoundCall::Click); }
void playPageSound() { playResource(kPageId, SoundCall::Page); }
