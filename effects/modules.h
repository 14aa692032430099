// The seven effect module initialisers, called once at start-up in this order (the order
// fixes the effect numbers 0-8). Each returns 0.
#pragma once
#include <cstdint>

int InitDejaVuModule();      // 0
int InitBurstsModule();      // 1 movement, 2 still, 3 trace code
int InitSmallBurstsModule(); // 4
int InitDropsModule();       // 5
int InitLightningModule();   // 6
int InitCrashModule();       // 7
int InitSupermanModule();    // 8

constexpr int kModuleCount = 7;
extern int (*const kModuleInitialisers[kModuleCount])();
// Frees what every module took at start-up (the tests, the fuzzer and the benchmarks start
// and end them many times in one process).
void shutdownEffectModules();

// The outputs effect `effect` draws on as its last start chose them, one bit per output
// (bit k: output k); Deja Vu uses every output. For the trace, which the tests read.
uint64_t effectScreensOf(int effect);
