// Modules without an initialiser of their own keep their effect numbers taken, so the
// numbers of the others and of the keys never shift; starting one does nothing.
#include "effects/modules.h"

#include "effects/registry.h"

int (*const kModuleInitialisers[kModuleCount])() = {
    InitDejaVuModule, InitBurstsModule,   InitSmallBurstsModule, InitDropsModule,
    InitLightningModule, InitCrashModule, InitSupermanModule,
};

int InitLightningModule() {
  reserveEffect();
  return 0;
}

int InitCrashModule() {
  reserveEffect();
  return 0;
}

int InitSupermanModule() {
  reserveEffect();
  return 0;
}
