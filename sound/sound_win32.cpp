#include "sound/sound_win32.h"

#include <mmsystem.h>

#include <atomic>

#include "settings/config.h"
#include "sound/output.h"
#include "sys/testlog.h"
#include "sound/sound.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBuffers = 3;
constexpr int kFrames = 1024;          // about 23 ms a buffer, under 70 ms queued in all
constexpr DWORD kWaitMs = 100;         // one wait for the device before checking for quit
constexpr int kStalledWaits = 20;      // 2 s without a finished buffer: the device is gone
constexpr DWORD kShutdownWaitMs = 100;

// Everything the output thread touches. Freed only when the thread has ended: a device
// that hangs keeps it (and its buffers, which the driver may still hold) to the process end.
struct Output {
  HWAVEOUT device = nullptr;
  HANDLE event = nullptr;
  HANDLE thread = nullptr;
  std::atomic<bool> quit{false};
  std::atomic<uint32_t> underruns{0};
  std::atomic<uint32_t> written{0};
  WAVEHDR headers[kBuffers] = {};
  int16_t pcm[kBuffers][kFrames * 2] = {};
};

// The device the output thread feeds, and what the last start found. The setup window
// and the saver start and stop the sound from their window procedures, which carry no
// context of the sound's.
struct SoundOutput {
  Output* active = nullptr;
  SoundDeviceState lastState = SoundDeviceState::Off;
};
SoundOutput Device;

bool readResource(int id, const char* type, const uint8_t** data, size_t* size) {
  wchar_t wtype[16] = {};
  for (int i = 0; i < 15 && type[i]; ++i) wtype[i] = wchar_t(type[i]);
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC r = FindResourceW(self, MAKEINTRESOURCEW(id), wtype);
  if (!r) return false;
  HGLOBAL g = LoadResource(self, r);
  const void* p = g ? LockResource(g) : nullptr;
  if (!p) return false;
  *data = static_cast<const uint8_t*>(p);
  *size = SizeofResource(self, r);
  return true;
}

bool submitBuffer(void* context, int b) {
  Output& o = *static_cast<Output*>(context);
  WAVEHDR& h = o.headers[b];
  h.dwFlags &= ~WHDR_DONE;
  if (waveOutWrite(o.device, &h, sizeof h) != MMSYSERR_NOERROR) return false;
  o.written.fetch_add(1);
  return true;
}

bool bufferFinished(void* context, int b) {
  // Set by the driver's thread.
  return static_cast<volatile DWORD&>(static_cast<Output*>(context)->headers[b].dwFlags) & WHDR_DONE;
}

void waitForDevice(void* context) { WaitForSingleObject(static_cast<Output*>(context)->event, kWaitMs); }

DWORD WINAPI outputThread(void* arg) {
  Output& o = *static_cast<Output*>(arg);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  bool prepared = true;
  for (int i = 0; i < kBuffers; ++i) {
    WAVEHDR& h = o.headers[i];
    h.lpData = reinterpret_cast<LPSTR>(o.pcm[i]);
    h.dwBufferLength = sizeof o.pcm[i];
    prepared = prepared && waveOutPrepareHeader(o.device, &h, sizeof h) == MMSYSERR_NOERROR;
  }
  OutputDevice d;
  d.context = &o;
  d.buffers = kBuffers;
  d.frames = kFrames;
  d.submit = submitBuffer;
  d.finished = bufferFinished;
  d.wait = waitForDevice;
  d.underruns = &o.underruns;
  const OutputEnd end = prepared ? runOutput(d, &o.pcm[0][0], renderSound, o.quit, kStalledWaits) : OutputEnd::Refused;
  if (end != OutputEnd::Quit) testlog::line("sound device failed: %s", end == OutputEnd::Refused ? "refused" : "stalled");
  waveOutReset(o.device);
  for (WAVEHDR& h : o.headers)
    if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(o.device, &h, sizeof h);
  waveOutClose(o.device);
  return 0;
}

// Opens the default device for 44.1 kHz 16-bit stereo; null when there is none.
Output* openOutput() {
  if (waveOutGetNumDevs() == 0) return nullptr;
  Output* o = new Output;
  o->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = kRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = kRate * 4;
  if (!o->event || waveOutOpen(&o->device, WAVE_MAPPER, &f, DWORD_PTR(o->event), 0, CALLBACK_EVENT) !=
                       MMSYSERR_NOERROR) {
    if (o->event) CloseHandle(o->event);
    delete o;
    return nullptr;
  }
  return o;
}

}  // namespace

void initSound(HWND) { initSoundWith(readResource); }

void playSoundResource(int id) {
  PlaySoundW(MAKEINTRESOURCEW(id), GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
}

SoundDeviceState soundDeviceState() { return Device.lastState; }

uint32_t soundBuffersWritten() { return Device.active ? Device.active->written.load() : 0; }

uint32_t soundUnderruns() { return Device.active ? Device.active->underruns.load() : 0; }

void initSoundWith(SoundResourceReader read) {
  shutdownSound();
  // Settings do not change during a saver run, so with sound off the device stays closed
  // (the setup window's clicks go through PlaySound and need none of this).
  if (!LocalConfig.sound_enabled || int32_t(LocalConfig.volume) == 0) {
    testlog::line("sound device=off");
    Device.lastState = SoundDeviceState::Off;
    return;
  }
  Output* o = openOutput();
  if (!o) {
    testlog::line("sound device=none");
    Device.lastState = SoundDeviceState::None;
    return;
  }
  const SoundLoadReport r = startSoundCore(read, kRate);
  testlog::line("sound device=open samples=%d failed=%d", r.loaded, r.failed);
  for (int i = 0; i < r.failed && i < int(sizeof r.refused / sizeof r.refused[0]); ++i)
    testlog::line("sound refused id=%d why=%s", r.refused[i].id, r.refused[i].why);
  o->thread = CreateThread(nullptr, 0, outputThread, o, 0, nullptr);
  if (!o->thread) {
    stopSoundCore();
    waveOutClose(o->device);
    CloseHandle(o->event);
    delete o;
    Device.lastState = SoundDeviceState::None;
    return;
  }
  Device.active = o;
  Device.lastState = SoundDeviceState::Open;
}

void shutdownSound() {
  stopSoundCore();
  Output* o = Device.active;
  Device.active = nullptr;
  if (!o) return;
  const DWORD start = GetTickCount();
  o->quit.store(true);
  SetEvent(o->event);
  const bool ended = WaitForSingleObject(o->thread, kShutdownWaitMs) == WAIT_OBJECT_0;
  testlog::line("sound stopped wait=%s ms=%u", ended ? "done" : "abandoned", unsigned(GetTickCount() - start));
  if (!ended) return;  // the thread still owns o
  CloseHandle(o->thread);
  CloseHandle(o->event);
  delete o;
}
