/*
 * Colour arithmetic on COLORREF-style values, fixed-step animation progress and the geometry of
 * the framed button, the slider and the progress strip, all as functions of their arguments only.
 * buttonPicture reads the hover-in, hover-out and click animations that stepAnimation advances and
 * turns their progress into bracket lengths, positions and colours. The slider helpers map mouse
 * points and keys onto 0..255, and that position onto a marker box.
 */
#include "setup/ctrlpaint.h"

#include <cmath>

#include "setup/controls.h"

namespace ctl {
namespace {

constexpr double kPi = 3.14159265358979323846;

int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Masking with 0x7F stops a channel's low bit from falling into the next: 0x00FF80 becomes
// 0x007F40.
uint32_t halfIntensity(uint32_t colour) { return (colour >> 1) & 0x7F7F7Fu; }

uint32_t scaleColour(uint32_t colour, double f) {
  // 0x404040 at 0.25 gives 0x101010; only the low three bytes are kept.
  if (!(f > 0)) return 0;  // also catches NaN
  if (f > 1) f = 1;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double c = double((colour >> shift) & 0xFF) * f;
    out |= uint32_t(c) << shift;
  }
  return out;
}

uint32_t brighten(uint32_t colour, int add) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Each channel is clamped separately, so a negative add darkens down to 0.
    const int c = clampInt(int((colour >> shift) & 0xFF) + add, 0, 255);
    out |= uint32_t(c) << shift;
  }
  return out;
}

void startAnimation(Animation& a) {
  a.progress = 0;
  a.running = true;
}

bool stepAnimation(Animation& a, double step) {
  if (!a.running) return false;
  a.progress += step;
  // A small tolerance so that 24 steps of 1/24 end on the 24th tick despite rounding.
  if (a.progress >= 1 - 1e-9) {
    // Progress is pinned to exactly 1 so the last frame matches the finished state.
    a.progress = 1;
    a.running = false;
  }
  return a.running;
}

ButtonPicture buttonPicture(int width, int height, const ButtonState& s, uint32_t colour) {
  ButtonPicture p = {};
  p.outer = {12, 12, width - 11, height - 11};
  p.outerColour = colour;

  // |2p - 1| runs 1, 0, 1 over a click, so the brackets dim to black halfway and come back;
  // without a click they are at full colour.
  const double clickFade = s.click.running ? std::fabs(2 * s.click.progress - 1) : 1.0;
  // Arms swell to three times their length at mid-click: width 90 gives 30, then 90 at progress
  // 0.5.
  const double grow = s.click.running ? 1 + 2 * std::sin(kPi * s.click.progress) : 1.0;
  const int armX = int(width / 3 * grow);
  const int armY = int(height / 3 * grow);

  // While hovering in, the fixed brackets fade out as the sliding pair brightens.
  const uint32_t main = scaleColour(colour, s.hoverIn.running ? 1 - s.hoverIn.progress : clickFade);
  p.brackets[0] = {10, 10, armX, armY, main};
  p.brackets[1] = {width - 11, height - 11, -armX, -armY, main};
  p.bracketCount = 2;

  if (s.hoverIn.running) {
    const double t = s.hoverIn.progress;
    // The sliding pair starts at the window's corners and moves 10 px inward as progress reaches
    // 1.
    const int offset = int(10 * t);
    const uint32_t sliding = scaleColour(colour, s.click.running ? clickFade : t);
    p.brackets[2] = {offset, offset, armX, armY, sliding};
    p.brackets[3] = {width - 1 - offset, height - 1 - offset, -armX, -armY, sliding};
    p.bracketCount = 4;
  }

  // Inner frame strength: rising to 70% on hover-in, falling from it on hover-out, held at 70%
  // while hot or focused.
  double inner = 0;
  if (s.hoverIn.running) {
    inner = 0.7 * s.hoverIn.progress;
  } else if (s.hoverOut.running) {
    inner = 0.7 * (1 - s.hoverOut.progress);
  } else if (s.hot || s.focused) {
    inner = 0.7;
  }
  p.hasInner = inner > 0;
  p.inner = {14, 14, width - 13, height - 13};
  p.innerColour = scaleColour(colour, inner);
  p.textColour = s.pressed ? brighten(colour, 64) : colour;
  return p;
}

int sliderPositionFromMouse(bool vertical, int x, int y, int width, int height) {
  const int span = (vertical ? height : width) - 4;
  if (span <= 0) return 0;
  // Vertically the top is 255 and the bottom 0. Horizontally, width 104: span 100, x 52 gives 50 *
  // 255 / 100 = 127.
  const int p = vertical ? (510 - 255 * y) / span + 255 : (x - 2) * 255 / span;
  return clampInt(p, 0, 255);
}

int sliderPositionFromKey(int k, int position) {
  switch (k) {
    case key::kHome: return 0;
    case key::kEnd: return 255;
    case key::kRight: case key::kUp: return clampInt(position + 1, 0, 255);
    case key::kLeft: case key::kDown: return clampInt(position - 1, 0, 255);
    case key::kPrior: return clampInt(position + 16, 0, 255);
    case key::kNext: return clampInt(position - 16, 0, 255);
    default: return -1;
  }
}

SliderMarker sliderMarker(uint32_t style, int position, int width, int height) {
  SliderMarker m = {};
  position = clampInt(position, 0, 255);
  m.frame = (style & tick::kStyleFrame) != 0;
  m.frameBox = {0, 0, width, height};
  const int inset = m.frame ? 2 : 0;
  const Box area = {inset, inset, width - inset, height - inset};
  const bool vertical = (style & tick::kStyleVertical) != 0;
  const int length = vertical ? area.bottom - area.top : area.right - area.left;
  if (length <= 0) {
    m.marker = {area.left, area.top, area.left, area.top};
    return m;
  }

  // Marker extent along the slider, measured from its start (left, or bottom if vertical).
  int from = 0, to = 0;
  if (style & tick::kStyleMarker) {
    const int size = (style & tick::kStyleWideMarker) ? (length / 10 > 0 ? length / 10 : 1) : 1;
    // Scaled over length - size so a marker at 255 ends exactly at the far end: length 100 with a
    // wide marker gives 90..100.
    from = position * (length - size) / 255;
    to = from + size;
  } else {
    // A bar grows from the start instead: position 128 over 100 pixels reaches 50.
    to = position * length / 255;
    m.striped = vertical;
  }
  if (vertical) {
    // Vertical extents are measured up from the area's bottom.
    m.marker = {area.left, area.bottom - to, area.right, area.bottom - from};
  } else {
    m.marker = {area.left + from, area.top, area.left + to, area.bottom};
  }
  return m;
}

Box progressBlock(int width, int height, unsigned step) {
  const int inner = width - 4;
  if (inner <= 0 || height <= 4) return {0, 0, 0, 0};
  const int block = inner / 5 > 1 ? inner / 5 : 1;
  const double turn = double(step % kProgressSteps) / kProgressSteps;  // 0..1, once round
  // Cosine easing: step 0 puts the block at x 2, step 32 at the right end, step 48 halfway back.
  const double along = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * turn);
  const int x = 2 + int(along * (inner - block) + 0.5);
  return {x, 2, x + block, height - 2};
}

}  // namespace ctl
