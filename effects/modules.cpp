// The start-up order of the module initialisers, which fixes the effect numbers.
#include "effects/modules.h"

#include "effects/bursts.h"
#include "effects/crash.h"
#include "effects/drops.h"
#include "effects/lightning.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "effects/smallb.h"
#include "effects/superman.h"

int (*const kModuleInitialisers[kModuleCount])() = {
    InitDejaVuModule, InitBurstsModule,   InitSmallBurstsModule, InitDropsModule,
    InitLightningModule, InitCrashModule, InitSupermanModule,
};

namespace {

uint64_t bit(int screen) { return screen >= 0 && screen < 64 ? uint64_t(1) << screen : 0; }

}  // namespace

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
      mask = bit(Bursts.run.screen);
      break;
    case kEffectSmallBursts:
      for (int i = 0; i < SmallBursts.count && i < kSmallBurstSlots; ++i) mask |= bit(SmallBursts.bursts[i].screen);
      break;
    case kEffectDrops:
      for (int i = 0; i < Drops.slotCount && i < kDropSlots; ++i)
        if (Drops.drops[i].active) mask |= bit(Drops.drops[i].screen);
      break;
    case kEffectLightnings:
      mask = bit(Lightning.run.screen);
      break;
    case kEffectCrash:
      if (Crash)
        for (int k = 0; k < screens && k < kMaxOutputs; ++k)
          if (Crash->screens[k].takesPart) mask |= bit(k);
      break;
    case kEffectSuperman:
      mask = bit(Superman.screen);
      break;
    default:
      break;
  }
  return mask;
}
