// Modules that are not part of this build yet keep their effect numbers taken, so the
// numbers of the others and of the keys never shift; starting one does nothing.
#include "effects/modules.h"

#include "effects/registry.h"

int (*const kModuleInitialisers[kModuleCount])() = {
    InitDejaVuModule, InitBurstsModule,   InitSmallBurstsModule, InitDropsModule,
    InitLightningModule, InitCrashModule, InitSupermanModule,
};

int InitBurstsModule() {
  for (int i = 0; i < 3; ++i) reserveEffect();
  return 0;
}

int InitSmallBurstsModule() {
  reserveEffect();
  return 0;
}

int InitDropsModule() {
  reserveEffect();
  return 0;
}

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
