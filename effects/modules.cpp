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

uint64_t EffectScreensOf(int effect) {
  const int screens = EffectScreenCount();
  uint64_t mask = 0;
  switch (effect) {
    case kEffectDejaVu:
      for (int k = 0; k < screens; ++k) mask |= bit(k);
      break;
    case kEffectMovementBurst:
    case kEffectStillBurst:
    case kEffectTraceBurst:
      mask = bit(Burst.screen);
      break;
    case kEffectSmallBursts:
      for (int i = 0; i < SmallBurstCount && i < kSmallBurstSlots; ++i) mask |= bit(SmallBursts[i].screen);
      break;
    case kEffectDrops:
      for (int i = 0; i < DropRun.slotCount && i < kDropSlots; ++i)
        if (Drops[i].active) mask |= bit(Drops[i].screen);
      break;
    case kEffectLightnings:
      mask = bit(Lightning.screen);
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
