// The start-up order of the module initialisers, which fixes the effect numbers.
#include "effects/modules.h"

#include "effects/bursts.h"
#include "effects/crash.h"
#include "effects/dejavu.h"
#include "effects/drops.h"
#include "effects/lightning.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "effects/smallb.h"
#include "effects/state.h"
#include "effects/superman.h"

// Deja Vu registers first and becomes effect 0; moving an entry renumbers every effect after it.
int (*const kModuleInitialisers[kModuleCount])() = {
    InitDejaVuModule, InitBurstsModule,   InitSmallBurstsModule, InitDropsModule,
    InitLightningModule, InitCrashModule, InitSupermanModule,
};

// Calls the shutdown of each of the seven modules once.
void shutdownEffectModules() {
  shutdownDejaVuModule();
  shutdownBurstsModule();
  shutdownSmallBurstsModule();
  shutdownDropsModule();
  shutdownLightningModule();
  shutdownSupermanModule();
  shutdownCrashModule();
}

namespace {

// Screens outside 0..63 give no bit, so the shift never reaches 64 or goes negative.
uint64_t bit(int screen) { return screen >= 0 && screen < 64 ? uint64_t(1) << screen : 0; }

}  // namespace

// Masks the screens of the effect's latest run, read from each module's run state. Drops count
// only active slots, Crash without state gives 0, an unknown effect gives 0. Example: drops on
// screens 0 and 2 give 0b101 = 5.
uint64_t effectScreensOf(int effect) {
  const int screens = effectScreenCount();
  uint64_t mask = 0;
  switch (effect) {
    case kEffectDejaVu:
      for (int k = 0; k < screens; ++k) mask |= bit(k);
      break;
    case kEffectMovementBurst:
    case kEffectStillBurst:
    case kEffectTraceBurst:
      mask = bit(Effects.bursts.run.screen);
      break;
    case kEffectSmallBursts:
      for (int i = 0; i < Effects.smallBursts.count && i < kSmallBurstSlots; ++i)
        mask |= bit(Effects.smallBursts.bursts[i].screen);
      break;
    case kEffectDrops:
      for (int i = 0; i < Effects.drops.slotCount && i < kDropSlots; ++i)
        if (Effects.drops.drops[i].active) mask |= bit(Effects.drops.drops[i].screen);
      break;
    case kEffectLightnings:
      mask = bit(Effects.lightning.run.screen);
      break;
    case kEffectCrash:
      if (Effects.crash)
        for (int k = 0; k < screens && k < kMaxOutputs; ++k)
          if (Effects.crash->screens[k].takesPart) mask |= bit(k);
      break;
    case kEffectSuperman:
      mask = bit(Effects.superman.screen);
      break;
    default:
      break;
  }
  return mask;
}
