// The crash's error flashes as the renderer draws them: the crash effect publishes, per
// monitor, the kind of error flash and its intensity (1 at its start falling to 0); this
// half turns them into one sprite quad per monitor, crashoverlay_gl.cpp draws it.
#pragma once
#include <cstdint>

#include "render/render.h"

struct CrashOverlayScreen {
  int32_t kind;     // 0 zooming picture, 1 bar, 2 sliding band
  float intensity;  // 0..1; nothing is drawn at kCrashOverlayMin or below
  uint8_t fresh;    // a new error flash began: place the bar or band anew
  // The placement of kinds 1 and 2, kept for the flash's length.
  int32_t y, xa, xb;
  int32_t base, half, drift;
};
constexpr float kCrashOverlayMin = 0.01f;
// Written by the crash effect through the three calls below, read by the renderer's frame.
extern CrashOverlayScreen CrashOverlay[kMaxMonitors];

// Called by the crash: a new error flash of kind on monitor m, then its intensity per step.
void startCrashOverlay(int m, int kind);
void setCrashOverlayIntensity(int m, float intensity);
// Every monitor back to no overlay.
void clearCrashOverlay();

struct CrashQuad {
  int sprite;    // texture name
  float factor;  // multiplies the accent colour
  float v[8];    // (x, y) per vertex in the monitor's pixels, drawing order
  float tc[8];   // (s, t) per vertex
};

// The overlay quad of monitor m (W x H pixels), or false when it shows none. Places a bar
// or band with randomInt (an integer in [0, n)) on the first frame of its flash.
bool crashOverlayQuad(int m, int W, int H, int (*randomInt)(int), CrashQuad& out);
