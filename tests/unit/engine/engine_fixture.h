// A small world for the engine tests: default settings, a few outputs, a seeded pool and
// the work done on the test's thread, so every run draws the same numbers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"

// The engine's world shared by the engine and effect fixtures: default settings and hooks,
// steps run on the test's thread, and everything torn down after each test.
class EngineWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Config = kDefaultConfig;
    resetEngineHooks();
    EvalFanOut = FanOut::Direct;
  }
  void TearDown() override {
    shutdownEvaluator();
    for (int i = 0; i < kMaxOutputs; ++i) {
      delete Buffers[i];
      Buffers[i] = nullptr;
    }
    MonitorCount = 0;
    Config = kDefaultConfig;
    resetEngineHooks();
    EvalFanOut = FanOut::Shared;
  }

  void Outputs(int n, int columns, int rows, int seed = 7) {
    for (int i = 0; i < n; ++i) Buffers[i] = new Buffer(columns, rows);
    MonitorCount = n;
    initEvaluatorSeeded(seed, seed * 3);
  }
};

class EngineTest : public EngineWorld {
 protected:
  void SetUp() override {
    EngineWorld::SetUp();
    // Random pauses only where a test wants them.
    Config.length_spread = 1 << 20;
  }

  // A running stream placed by hand: every row visible, glyph = row mod 55.
  Tracer& Place(int slot, int column, int head, int tail, int buffer = 0) {
    Tracer& t = Engine.tracers[slot];
    TraceCell* cells = t.cells;
    t = Tracer{};
    t.cells = cells;
    std::memset(cells, 0, sizeof(TraceCell) * Engine.cellRows);
    t.active = 1;
    t.id = slot;
    t.column = static_cast<int16_t>(column);
    t.buffer = static_cast<int16_t>(buffer);
    t.head = static_cast<int16_t>(head);
    t.tail = tail;
    t.speed_factor = 1;
    t.colour[0] = 0.2f;
    t.colour[1] = 0.6f;
    t.colour[2] = 0.4f;
    for (int r = 0; r < Engine.cellRows; ++r) {
      cells[r].visible = 1;
      cells[r].glyph = static_cast<uint8_t>(r % 55);
    }
    return t;
  }

  const Cell& At(int x, int y, int b = 0) { return *Buffers[b]->at(x, y); }

  void Frame(int units, bool quick = false) {
    for (int i = 0; i < MonitorCount; ++i) Buffers[i]->clearAll();
    EvaluateStep(units, quick);
  }
};
