// The code rain, its effects and the incoming text driven from a damaged Config for a few
// frames. The input starts with the run's shape (generator seeds, outputs, frame times,
// which effect a key starts, or whether the text starts at once, and when) and goes on with a Config image laid over the defaults, as a shorter or
// damaged registry value or preset body would be; a record that loading would refuse is
// replaced by the defaults, as loading does. Automatic starts run as in the saver.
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
#include "effects/superman.h"
#include "engine/eval.h"
#include "engine/hooks.h"
#include "engine/tracer.h"
#include "render/buffer.h"
#include "settings/config.h"
#include "shell/frameloop.h"
#include "tests/fuzz/harnesses.h"
#include "tests/unit/effects/wiring.h"

namespace kpfuzz {

namespace {

// Twice what the sliders reach. Taller grids cost the fuzzer time and memory without
// new paths (every tracer gets 4 x rows cells), and far larger ones end the program with
// the out-of-memory box by design.
constexpr int kMaxFuzzColumns = 1024;
constexpr int kMaxFuzzRows = 512;
constexpr int kFrames = 8;
constexpr uint32_t kMaxQuick = 2;

}  // namespace

int engine(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const int ij = in.u8() | (in.u8() & 0x7f) << 8, kl = in.u8() | (in.u8() & 0x7f) << 8;
  const int outputs = 1 + in.u8() % 3;
  const uint8_t frameShape = in.u8();
  // An effect number; 10 starts the text's lines at once; above that nothing is pressed.
  const uint8_t keyEffect = in.u8();
  const uint8_t keyFrame = in.u8();

  Config = kDefaultConfig;
  in.take(&Config, kConfigSize);
  if (!configIsValid(Config)) Config = kDefaultConfig;
  sealTextLines(Config);
  const int columns = Config.columns, rows = Config.rows;
  if (columns > kMaxFuzzColumns || rows > kMaxFuzzRows) {
    Config = kDefaultConfig;
    return 0;
  }

  resetEngineHooks();
  // On this thread, so that a kept input replays the same run.
  Engine.fanOut = FanOut::Direct;
  MonitorCount = outputs;
  for (int i = 0; i < outputs; ++i) {
    // Secondary outputs get grids of other sizes, as the monitor table gives them.
    const int c = i == 0 ? columns : 8 + (columns * (i + 1)) % (4 * columns);
    const int r = i == 0 ? rows : 6 + (rows * (2 * i + 1)) % (4 * rows);
    Buffers[i] = new Buffer(c, r);
  }
  initEvaluatorSeeded(ij % 31329, kl % 30082);
  resetEffects();
  for (auto init : kModuleInitialisers) init();
  wireEffectCounters();
  resetIncomingText();
  wireIncomingText();

  for (int frame = 0; frame < kFrames; ++frame) {
    // Mostly ordinary frames, now and then a stall that is caught up in quick slices.
    const uint32_t ms = ((frameShape >> (frame % 8)) & 1) ? 1500u + 997u * frame : 16u;
    const FrameUnits u = computeFrameUnits(ms, Config.speed);
    for (int i = 0; i < MonitorCount; ++i) Buffers[i]->clearAll();
    if (frame == keyFrame % kFrames && keyEffect < 10) startEffect(keyEffect);
    if (frame == keyFrame % kFrames && keyEffect == 10)
      startText(Config.text_line1, Config.text_line2, Config.text_line3);
    for (uint32_t q = 0; q < u.quickSlices && q < kMaxQuick; ++q) {
      EvaluateStep(1000, true);
      stepEffects(1000);
    }
    EvaluateStep(int(u.lastSlice), false);
    stepEffects(int(u.lastSlice));
    KP_FUZZ_CHECK(tracersInUse() >= 0 && tracersInUse() <= kTracerCount);
  }

  shutdownEffectModules();
  resetEffects();
  resetIncomingText();
  EffectCalls.textRunning = nullptr;
  resetEngineHooks();
  shutdownEvaluator();
  for (int i = 0; i < outputs; ++i) {
    delete Buffers[i];
    Buffers[i] = nullptr;
  }
  MonitorCount = 0;
  Config = kDefaultConfig;
  Engine.fanOut = FanOut::Shared;
  return 0;
}

}  // namespace kpfuzz
