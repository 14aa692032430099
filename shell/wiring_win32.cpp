// The Windows program's wiring.
#include "shell/wiring_win32.h"

#include "engine/random.h"
#include "render/consolestart.h"
#include "render/crashoverlay_win32.h"
#include "render/render.h"
#include "shell/fatalbox_win32.h"
#include "shell/saver_win32.h"
#include "shell/wiring.h"
#include "sound/sound.h"
#include "sound/sound_win32.h"
#include "sys/fatal.h"

namespace {

void drawCrashOverlay() { DrawCrashOverlay(RandomInt); }

}  // namespace

void wireProgram(SaverApp& app) {
  wireModules();
  RenderCalls.drawConsoleStart = DrawConsoleStart;
  RenderCalls.drawCrashOverlay = drawCrashOverlay;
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
  if (soundDeviceState() == SoundDeviceState::Open) wireSound();
}

void stopSound() {
  unwireSound();
  shutdownSound();
}
