// A module without an initialiser of its own keeps its effect number taken, so the
// numbers of the others and of the keys never shift; starting it does nothing.
#include "effects/modules.h"

#include "effects/registry.h"

int (*const kModuleInitialisers[kModuleCount])() = {
    InitDejaVuModule, InitBurstsModule,   InitSmallBurstsModule, InitDropsModule,
    InitLightningModule, InitCrashModule, InitSupermanModule,
};

int InitCrashModule() {
  reserveEffect();
  return 0;
}
