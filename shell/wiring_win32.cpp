// The Windows program's wiring.
#include "shell/wiring_win32.h"

#include "shell/fatalbox_win32.h"
#include "shell/saver_win32.h"
#include "shell/wiring.h"
#include "sound/sound.h"
#include "sound/sound_win32.h"
#include "sys/fatal.h"

// The fatal reporter gets the address of app.mainWindow, so it sees the window made after wiring.
void wireProgram(SaverApp& app) {
  wireModules();
  ClickPlayer = playSoundResource;
  sys::setFatalReporter({showFatalBox, &app.mainWindow});
}

void unwireProgram() {
  sys::setFatalReporter({});
  ClickPlayer = nullptr;
  unwireModules();
}

void startSound(HWND window) {
  initSound(window);
  // Engine sound hooks are set only when the device opened.
  if (soundDeviceState() == SoundDeviceState::Open) wireSound();
}

void stopSound() {
  unwireSound();
  shutdownSound();
}
