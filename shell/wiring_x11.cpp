#include "shell/wiring_x11.h"

#include <cstdio>
#include <cstring>

#include "effects/crash.h"
#include "effects/incomingtext.h"
#include "effects/modules.h"
#include "effects/registry.h"
#include "engine/eval.h"
#include "render/buffer.h"
#include "resources/embedded.h"
#include "shell/resstring.h"
#include "sound/sound_linux.h"
#include "sys/fatal.h"
#include "sys/testlog.h"
#include "shell/saver_x11.h"

namespace {

void traceEffect(const char* event, int index) {
  testlog::line("effect %s %d", event, index);
  if (std::strcmp(event, "start") != 0) return;
  // Which outputs it chose, so a test can look for its light there and nowhere else.
  char list[64 * 3 + 1] = "";
  size_t used = 0;
  const uint64_t mask = EffectScreensOf(index);
  for (int k = 0; k < 64 && used + 4 < sizeof list; ++k)
    if (mask >> k & 1) used += size_t(std::snprintf(list + used, sizeof list - used, used ? ",%d" : "%d", k));
  testlog::line("effect screens %d %s", index, used ? list : "none");
}

void traceCrash(const char* event, int value) { testlog::line("crash %s %d", event, value); }

void traceText(const char* event, int letters) { testlog::line("text %s letters=%d", event, letters); }

bool readEmbedded(int id, const char* type, const uint8_t** data, size_t* size) {
  return findEmbeddedFile(type, id, data, size);
}

}  // namespace

void installWiring() {
  installEffectHooks();
  EffectEvent = traceEffect;
  installIncomingText();
  TextEvent = traceText;
  CrashEvent = traceCrash;
  sys::fatalReporter = ShowFatalError;
}

void buildBuffers(const MonitorTable& t) {
  MonitorCount = t.count;
  for (int i = 0; i < t.count && i < kMaxOutputs; ++i) {
    Buffers[i] = new Buffer(t.sizes[i].columns, t.sizes[i].rows);
    testlog::line("buffer %d columns=%d rows=%d rect=%d,%d,%d,%d", i, t.sizes[i].columns, t.sizes[i].rows,
                  t.rects[i].left, t.rects[i].top, t.rects[i].right, t.rects[i].bottom);
  }
}

void initEngineAndEffects() {
  int ij = 0, kl = 0;
  if (testlog::seed(&ij, &kl))
    InitEvaluatorSeeded(ij, kl);
  else
    InitEvaluator();
  resetEffects();
  for (auto init : kModuleInitialisers) init();
}

bool startRenderer(X11Saver&) {
  // The renderer's GL code comes to this program with the portable renderer; until then
  // the frames stay black and everything else runs.
  return true;
}

void startSound() { initSound(readEmbedded); }
