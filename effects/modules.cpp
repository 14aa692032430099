// The start-up order of the module initialisers, which fixes the effect numbers.
#include "effects/modules.h"

int (*const kModuleInitialisers[kModuleCount])() = {
    InitDejaVuModule, InitBurstsModule,   InitSmallBurstsModule, InitDropsModule,
    InitLightningModule, InitCrashModule, InitSupermanModule,
};
