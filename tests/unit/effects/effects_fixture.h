// A small world for the effect tests: default settings, a few seeded outputs with the
// tracer pool, an empty effect table and the work done on the test's thread.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "effects/bursts.h"
#include "effects/crash.h"
#include "effects/dejavu.h"
#include "effects/drops.h"
#include "effects/incomingtext.h"
#include "effects/lightning.h"
#include "effects/modules.h"
#include "effects/registry.h"
#include "effects/smallb.h"
#include "effects/state.h"
#include "effects/superman.h"
#include "render/render.h"
#include "tests/unit/engine/engine_fixture.h"

class EffectsTest : public EngineWorld {
 protected:
  void SetUp() override {
    EngineWorld::SetUp();
    ResetEffectTable();
  }
  void TearDown() override {
    shutdownEffectModules();
    EngineWorld::TearDown();
    ResetEffectTable();
  }

  void Clear() {
    for (int i = 0; i < MonitorCount; ++i) Buffers[i]->clearAll();
  }

  Cell& At(int x, int y, int b = 0) { return *Buffers[b]->at(x, y); }

  static uint8_t Byte(double v) { return Buffer::ColourByte(float(v)); }
  // The layer's texture, colour (from 0..1 values; a byte off for float rounding) and kind.
  static void ExpectQuad(const Layer& l, uint16_t name, double r, double g, double b, int kind) {
    EXPECT_EQ(l.name, name);
    EXPECT_NEAR(l.red, Byte(r), 1);
    EXPECT_NEAR(l.green, Byte(g), 1);
    EXPECT_NEAR(l.blue, Byte(b), 1);
    EXPECT_EQ(l.kind, kind);
  }

 private:
  static void ResetEffectTable() {
    resetEffects();
    resetEffectHooks();
    Effects.dejaVu.pace = 0;
    resetIncomingText();
  }
};
