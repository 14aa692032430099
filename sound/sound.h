// The saver's sounds as the rest of the program sees them: a looping ambient hum that
// follows the glowing heads, short effect sounds panned to the column where they happen,
// the console start's two sounds and the setup window's two clicks.
//
// Every call is safe at any time from the window thread: before the sound has been
// started (initSound, sound_win32.h), without an audio device, with a sample that failed
// to load, or with sound switched off (LocalConfig.sound_enabled 0 or volume 0) it does
// nothing. No call waits for the audio device.
#pragma once
#include <cstddef>
#include <cstdint>

// Ambient level: channel volume = min(1, volume x 2/255 x level).
void setAmbientVolume(float level);
// Ambient balance: -1 left .. +1 right.
void setAmbientPan(float pan);

// A random one of six landing ticks (set A) or leaving whooshes (set B), at volume/512,
// panned to the column: column 0 hard left, the last column (Config.columns - 1) hard right.
void playEffectA(int column);
void playEffectB(int column);

// The console start's beam and its closing sound, centred.
void playConsoleSound();
void playConsoleEndSound();

// The setup window's click (any control) and confirmation (page change, preset activated).
void playClick();
void playPageSound();

// What a call that passed the sound settings asked for, for tests and the trace; null by
// default. value is the level, the pan or the column (-1 for the centred sounds).
enum class SoundCall { AmbientVolume, AmbientPan, EffectA, EffectB, ConsoleStart, ConsoleEnd, Click, Page };
extern void (*SoundObserver)(SoundCall call, float value);

// ---- For the output layer (sound_win32) and tests --------------------------------------

// Reads a resource of the program: its bytes and size, false when it is missing.
using SoundResourceReader = bool (*)(int id, const char* type, const uint8_t** data, size_t* size);

struct SoundLoadReport {
  int loaded = 0;  // samples that play
  int failed = 0;  // missing or refused; their slots stay silent
  struct Refusal {
    int id;
    const char* why;
  } refused[13] = {};  // the first `failed` entries, in loading order
};

// Loads the ambient loop (WAV 2000), set A (2001-2006) and set B (2011-2016) for mixing at
// rate and starts the ambient voice at volume 0, centred. A second start replaces the first.
SoundLoadReport startSoundCore(SoundResourceReader read, int rate);
// Stops every voice and forgets the samples; the calls go back to doing nothing.
void stopSoundCore();
// Mixes the next frames (interleaved 16-bit stereo) for the device; silence when stopped.
void renderSound(int16_t* out, size_t frames);
// Plays a setup click resource (2021 or 2023); installed by the program's wiring.
extern void (*ClickPlayer)(int resourceId);
