// The portable part of the saver's wiring: the engine, the effects, the incoming text, the
// renderer's call points and the sound, joined the same way on every platform.
#include "shell/wiring.h"

#include <cstdio>
#include <cstring>

#include "effects/crash.h"
#include "effects/incomingtext.h"
#include "effects/modules.h"
#include "effects/registry.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "render/render.h"
#include "sound/sound.h"
#include "sys/testlog.h"

namespace {

void traceEffect(const char* event, int index) {
  testlog::line("effect %s %d", event, index);
  if (std::strcmp(event, "start") != 0) return;
  // Which outputs it chose, so a test can look for its light there and nowhere else.
  char list[64 * 3 + 1] = "";
  size_t used = 0;
  const uint64_t mask = effectScreensOf(index);
  for (int k = 0; k < 64 && used + 4 < sizeof list; ++k)
    if (mask >> k & 1) used += size_t(std::snprintf(list + used, sizeof list - used, used ? ",%d" : "%d", k));
  testlog::line("effect screens %d %s", index, used ? list : "none");
}

void traceCrash(const char* event, int value) { testlog::line("crash %s %d", event, value); }

void traceText(const char* event, int letters) {
  testlog::line("text %s letters=%d", event, letters);
}

// A letter reaching its row lands with a tick of set A.
void playLanding(int column) { playEffectA(column); }

}  // namespace

void wireModules() {
  Hooks.stepEffectCounters = stepEffectCounters;
  Hooks.stepCrashCounter = stepCrashCounter;
  Hooks.text = &IncomingText.shared;
  Hooks.textStep = textStep;
  EffectCalls.textRunning = incomingTextRunning;
  EffectCalls.effectEvent = traceEffect;
  EffectCalls.textEvent = traceText;
  EffectCalls.crashEvent = traceCrash;
  // The console start and the crash draw with the engine's random numbers; the console
  // start's sounds come from the sound module.
  RenderCalls.randomInt = RandomInt;
  RenderCalls.playConsoleBeamSound = playConsoleSound;
  RenderCalls.playConsoleEndSound = playConsoleEndSound;
}

void wireRendererNames(const NameTables& names) {
  Hooks.glyphSets = names.glyphs;
  Hooks.letterFonts = names.letters;
}

void wireSound() {
  Hooks.playLanding = playLanding;
  Hooks.setTracerPan = setAmbientPan;
  Hooks.setTracerVolume = setAmbientVolume;
}

void unwireSound() {
  Hooks.playLanding = nullptr;
  Hooks.setTracerPan = nullptr;
  Hooks.setTracerVolume = nullptr;
}

void unwireModules() {
  resetEngineHooks();
  resetEffectHooks();
  RenderCalls = RenderCallPoints{};
}
