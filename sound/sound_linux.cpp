// ALSA output of the mixer: a thread waits for room in the device's ring buffer and fills
// it period by period. A device that fails or stops taking samples ends the thread and the
// saver runs on in silence.
#include "sound/sound_linux.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "settings/config.h"
#include "sys/sys.h"
#include "sys/testlog.h"

namespace {

constexpr unsigned kRate = 44100;
constexpr snd_pcm_uframes_t kFrames = 1024;  // about 23 ms a period
constexpr unsigned kLatencyUs = 70000;       // at most about 70 ms queued
constexpr int kWaitMs = 100;                 // one wait for room before checking for quit
constexpr int kStalledWaits = 20;            // 2 s without room: the device is gone
constexpr int kShutdownWaitMs = 100;

struct Output {
  snd_pcm_t* pcm = nullptr;
  std::thread thread;
  std::atomic<bool> quit{false};
  std::atomic<bool> ended{false};
  std::atomic<uint32_t> underruns{0};
  std::atomic<uint32_t> written{0};
  int16_t period[kFrames * 2] = {};
};

// The one device of the run and what the last start found. The free functions of the sound
// module's interface are its only way in, so it stays at file scope.
struct SoundDevice {
  Output* active = nullptr;  // the output thread owns it until the thread ends
  SoundDeviceState state = SoundDeviceState::Off;
};
SoundDevice Device;

// Writes whole periods while the device has room; false when the device failed for good.
bool fillRoom(Output& o) {
  snd_pcm_sframes_t room = snd_pcm_avail_update(o.pcm);
  if (room < 0) {
    if (room == -EPIPE) o.underruns.fetch_add(1);
    return snd_pcm_recover(o.pcm, int(room), 1) == 0;
  }
  while (room >= snd_pcm_sframes_t(kFrames) && !o.quit.load()) {
    renderSound(o.period, kFrames);
    snd_pcm_sframes_t n = snd_pcm_writei(o.pcm, o.period, kFrames);
    if (n < 0) {
      if (n == -EPIPE) o.underruns.fetch_add(1);
      if (n == -EAGAIN) return true;
      return snd_pcm_recover(o.pcm, int(n), 1) == 0;
    }
    o.written.fetch_add(1);
    room -= n;
  }
  return true;
}

void outputThread(Output* o) {
  int stalled = 0;
  const char* why = nullptr;
  while (!o->quit.load()) {
    const int ready = snd_pcm_wait(o->pcm, kWaitMs);
    if (ready == 0) {
      if (++stalled >= kStalledWaits) {
        why = "stalled";
        break;
      }
      continue;
    }
    stalled = 0;
    if (ready < 0 && snd_pcm_recover(o->pcm, ready, 1) != 0) {
      why = "refused";
      break;
    }
    if (ready < 0) o->underruns.fetch_add(1);
    if (!fillRoom(*o)) {
      why = "refused";
      break;
    }
  }
  if (why) testlog::line("sound device failed: %s", why);
  snd_pcm_drop(o->pcm);
  snd_pcm_close(o->pcm);
  o->pcm = nullptr;
  o->ended.store(true);
}

// The default device for 44.1 kHz 16-bit stereo; null when there is none.
snd_pcm_t* openDevice() {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kRate, 1,
                         kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

// ALSA prints its own complaints (no card, a bad configuration) on stderr; the saver says
// "sound device=none" in its trace instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

SoundDeviceState soundDeviceState() { return Device.state; }
uint32_t soundBuffersWritten() { return Device.active ? Device.active->written.load() : 0; }
uint32_t soundUnderruns() { return Device.active ? Device.active->underruns.load() : 0; }

void initSound(SoundResourceReader read) {
  shutdownSound();
  if (!LocalConfig.sound_enabled || int32_t(LocalConfig.volume) == 0) {
    testlog::line("sound device=off");
    Device.state = SoundDeviceState::Off;
    return;
  }
  snd_lib_error_set_handler(quietAlsa);
  snd_pcm_t* pcm = openDevice();
  if (!pcm) {
    testlog::line("sound device=none");
    Device.state = SoundDeviceState::None;
    return;
  }
  const SoundLoadReport r = startSoundCore(read, int(kRate));
  testlog::line("sound device=open samples=%d failed=%d", r.loaded, r.failed);
  for (int i = 0; i < r.failed && i < int(sizeof r.refused / sizeof r.refused[0]); ++i)
    testlog::line("sound refused id=%d why=%s", r.refused[i].id, r.refused[i].why);
  Output* o = new Output;
  o->pcm = pcm;
  o->thread = std::thread(outputThread, o);
  Device.active = o;
  Device.state = SoundDeviceState::Open;
}

void shutdownSound() {
  stopSoundCore();
  Output* o = Device.active;
  Device.active = nullptr;
  if (!o) return;
  const uint32_t start = sys::tickMs();
  o->quit.store(true);
  while (!o->ended.load() && sys::tickMs() - start < uint32_t(kShutdownWaitMs))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const bool ended = o->ended.load();
  testlog::line("sound stopped wait=%s ms=%u", ended ? "done" : "abandoned", unsigned(sys::tickMs() - start));
  if (!ended) {
    o->thread.detach();  // the thread still owns o; the process end takes both
    return;
  }
  o->thread.join();
  delete o;
}
