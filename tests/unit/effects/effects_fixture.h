// A small world for the effect tests: default settings, a few seeded outputs with the
// tracer pool, an empty effect table and the work done on the test's thread.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "effects/dejavu.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config = kDefaultConfig;
    ResetEngineHooks();
    EvalFanOut = FanOut::Direct;
    resetEffects();
    IncomingTextRunning = nullptr;
    EffectEvent = nullptr;
    DejaVuPace = 0;
  }
  void TearDown() override {
    ShutdownDejaVuModule();
    ShutdownEvaluator();
    for (int i = 0; i < kMaxOutputs; ++i) {
      delete Buffers[i];
      Buffers[i] = nullptr;
    }
    MonitorCount = 0;
    Config = kDefaultConfig;
    ResetEngineHooks();
    EvalFanOut = FanOut::Shared;
    resetEffects();
    IncomingTextRunning = nullptr;
    EffectEvent = nullptr;
  }

  void Outputs(int n, int columns, int rows, int seed = 7) {
    for (int i = 0; i < n; ++i) Buffers[i] = new Buffer(columns, rows);
    MonitorCount = n;
    InitEvaluatorSeeded(seed, seed * 3);
  }

  void Clear() {
    for (int i = 0; i < MonitorCount; ++i) Buffers[i]->clearAll();
  }

  Cell& At(int x, int y, int b = 0) { return *Buffers[b]->at(x, y); }
};
