// The effects' one state object: the scheduler's table and every module's state. The
// module structs stay their own types (declared in each module's header); this header
// only gathers them, so a module's .cpp includes it after its own header.
#pragma once
#include "effects/bursts.h"
#include "effects/crash.h"
#include "effects/dejavu.h"
#include "effects/drops.h"
#include "effects/incomingtext.h"
#include "effects/lightning.h"
#include "effects/registry.h"
#include "effects/smallb.h"
#include "effects/superman.h"

struct EffectsState {
  EffectRegistry scheduler;  // reset alone by resetEffects()
  BurstState bursts;
  CrashState* crash;  // allocated by the crash's initialiser; null before it and after its shutdown
  DejaVuState dejaVu;
  DropsState drops;
  LightningState lightning;
  SmallBurstsState smallBursts;
  SupermanState superman;
  IncomingTextState incomingText = {1, 0, {}, 0, 0, 0, 0.0f, 0, {}};  // a text may start
};

// Keys, the evaluator's hooks and the crash's chain start and step effects without a
// context, and the engine's text hook reaches the incoming text the same way: process-wide.
extern EffectsState Effects;
