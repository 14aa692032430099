// A small world for the effect tests: default settings, a few seeded outputs with the
// tracer pool, an empty effect table and the work done on the test's thread.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "effects/dejavu.h"
#include "effects/registry.h"
#include "tests/unit/engine/engine_fixture.h"

class EffectsTest : public EngineWorld {
 protected:
  void SetUp() override {
    EngineWorld::SetUp();
    ResetEffectTable();
  }
  void TearDown() override {
    ShutdownDejaVuModule();
    EngineWorld::TearDown();
    ResetEffectTable();
  }

  void Clear() {
    for (int i = 0; i < MonitorCount; ++i) Buffers[i]->clearAll();
  }

  Cell& At(int x, int y, int b = 0) { return *Buffers[b]->at(x, y); }

 private:
  static void ResetEffectTable() {
    resetEffects();
    IncomingTextRunning = nullptr;
    EffectEvent = nullptr;
    DejaVuPace = 0;
  }
};
