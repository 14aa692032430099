/*
 * Computes the console start's quads for each monitor as plain geometry plus a little state,
 * leaving all GL work to the drawing side. initConsoleStart must run first: it fills every
 * monitor's scan-line slots from the caller's random source. consoleQuads later reads one slot at
 * a time and moves its position, so it changes the state it is given. Each phase is a time window
 * on the clock t, tested on its own, so phases overlap and their quads are appended in a fixed
 * drawing order.
 */
#include "render/consolestart.h"

#include <cmath>
#include <initializer_list>

namespace {

// Marks a scan-line position as unset; positions are compared with it exactly, so a slot with
// neither position set yields no quad.
constexpr float kNone = -1.0f;

// Fills a quad from four (x, y, s, t) corners in drawing order.
ConsoleQuad makeQuad(int sprite, float factor, const float (&c)[4][4]) {
  ConsoleQuad q;
  q.sprite = sprite;
  q.factor = factor;
  for (int i = 0; i < 4; ++i) {
    q.v[2 * i] = c[i][0];
    q.v[2 * i + 1] = c[i][1];
    q.tc[2 * i] = c[i][2];
    q.tc[2 * i + 1] = c[i][3];
  }
  return q;
}

// The dot's brightness rises from 0 at kConsoleStart to 1/3 at t = 36, goes on from 0.5 up to 1 at
// t = 46, then falls to 0 at t = 50, where the dot stops being drawn; t = 40 gives 0.5 + 0.05 * 4
// = 0.7.
float dotFactor(float t) {
  if (t <= 36) return (t - kConsoleStart) / 18;
  if (t <= 46) return 0.5f + 0.05f * (t - 36);
  return 1 - 0.25f * (t - 46);
}

// A vertical scan line from x0 to x1 over the full height.
ConsoleQuad verticalLine(float x0, float x1, float H) {
  return makeQuad(texname::kSprite2, 0.5f, {{x0, 0, 0, 0.2f}, {x0, H, 0, 0.8f}, {x1, H, 1, 0.8f}, {x1, 0, 1, 0.2f}});
}

// A horizontal scan line from y0 to y1 over the full width.
ConsoleQuad horizontalLine(float y0, float y1, float W) {
  return makeQuad(texname::kSprite2, 0.5f, {{0, y0, 0.2f, 0}, {0, y1, 0.2f, 1}, {W, y1, 0.8f, 1}, {W, y0, 0.8f, 0}});
}

// The scan line of the slot shown at t; its position drifts by its velocity.
int scanLineQuads(ScanLine& s, float W, float H, ConsoleQuad* out) {
  // o is half the line's thickness as a share of the side. With p = 0.5, o = 0.2 and W = 1000, a
  // single line spans x 300..700. A double line is two strips, 400..460 and 600..540; the second
  // has x0 above x1, so its texture runs mirrored.
  const float o = s.size;
  // A horizontal position is tested first. The velocity is added before drawing, so on its first
  // shown frame a slot is already one step along.
  if (s.horizontalPos != kNone) {
    const float p = s.horizontalPos += s.velocity;
    if (!s.doubleLine) {
      out[0] = verticalLine((p - o) * W, (p + o) * W, H);
      return 1;
    }
    out[0] = verticalLine((p - 0.5f * o) * W, (p - 0.2f * o) * W, H);
    out[1] = verticalLine((p + 0.5f * o) * W, (p + 0.2f * o) * W, H);
    return 2;
  }
  if (s.verticalPos != kNone) {
    const float q = s.verticalPos += s.velocity;
    if (!s.doubleLine) {
      out[0] = horizontalLine((q - o) * H, (q + o) * H, W);
      return 1;
    }
    out[0] = horizontalLine((q - 0.5f * o) * H, (q - 0.2f * o) * H, W);
    out[1] = horizontalLine((q + 0.5f * o) * H, (q + 0.2f * o) * H, W);
    return 2;
  }
  return 0;
}

}  // namespace

void initConsoleStart(ConsoleStartState& console, int monitors, int (*randomInt)(int)) {
  console.beamSoundPlayed = false;
  if (monitors > kMaxMonitors) monitors = kMaxMonitors;
  for (int m = 0; m < monitors; ++m)
    for (ScanLine& s : console.lines[m]) {
      s = ScanLine{kNone, kNone, 0, 0, 0};
      s.doubleLine = randomInt(8) == 0;
      // One slot in three keeps both positions at kNone and draws nothing; its doubleLine draw has
      // already been taken.
      if (randomInt(3) == 0) continue;
      if (randomInt(2) != 0)
        s.verticalPos = randomInt(101) * 0.01f;
      else
        s.horizontalPos = randomInt(101) * 0.01f;
      // Size is 0.20..0.79 of the side. Velocity is zero half the time, otherwise 0.01 * (10 - k)
      // for k in 0..20, that is -0.10..+0.10 per frame; randomInt(21) is drawn only when the coin
      // is non-zero.
      s.size = (randomInt(60) + 20) * 0.01f;
      s.velocity = randomInt(2) != 0 ? 0.01f * (10 - randomInt(21)) : 0.0f;
    }
}

// Clamps the scaled channel to 0..1; a NaN product also gives 0.
float consoleChannel(float c, float factor) {
  const float v = c * factor;
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

int consoleQuads(ConsoleStartState& console, float t, int m, float W, float H, float cw, float ch,
                 ConsoleQuad* out) {
  // Nothing outside the open interval between start and end, or for a monitor index outside the
  // table.
  if (!(t > kConsoleStart && t < kConsoleEnd) || m < 0 || m >= kMaxMonitors) return 0;
  int n = 0;
  // The centre is truncated to whole pixels: W = 1365 gives cx = 682.
  const float cx = float(int(W) / 2), cy = float(int(H) / 2);
  if (t < 50) {
    const float s = ch;
    out[n++] = makeQuad(texname::kSprite1, dotFactor(t),
                    {{cx - s, cy - s, 0, 0}, {cx - s, cy + s, 0, 1}, {cx + s, cy + s, 1, 1}, {cx + s, cy - s, 1, 0}});
  }
  if (t > 46 && t < 52) {
    // The flag lives in the state, so the sound plays once per initConsoleStart, however many
    // monitors or frames pass through here.
    if (!console.beamSoundPlayed) {
      console.beamSoundPlayed = true;
      if (RenderCalls.playConsoleBeamSound) RenderCalls.playConsoleBeamSound();
    }
    // The beam stays at 1.2 until t = 50 and fades to 0 at t = 52. Its half-height b grows half
    // the screen per clock unit, reaching full height at t = 48; it is 2.2 cells wide.
    const float a = t <= 50 ? 1.2f : 1.2f - 0.6f * (t - 50);
    const float b = 0.5f * (t - 46), h = 1.1f * cw;
    out[n++] = makeQuad(texname::kSprite1, a,
                    {{cx - h, cy * (1 - b), 0, 0}, {cx - h, cy * (1 + b), 0, 1},
                     {cx + h, cy * (1 + b), 1, 1}, {cx + h, cy * (1 - b), 1, 0}});
  }
  if (t > 50 && t <= 58) {
    // The glow's factor ramps to 1 by t = 52 while b widens it to full width at t = 53; vertically
    // it overhangs both edges.
    const float a = 0.5f * (t - 50) < 1 ? 0.5f * (t - 50) : 1.0f;
    const float b = (t - 50) / 3;
    out[n++] = makeQuad(texname::kSprite1, a,
                    {{cx * (1 - b), -1.4f * cy, 0, 0}, {cx * (1 - b), 3.4f * cy, 0, 1},
                     {cx * (1 + b), 3.4f * cy, 1, 1}, {cx * (1 + b), -1.4f * cy, 1, 0}});
  }
  // Each flash shows within two clock units of its centre c, peaking at 1 at t = c. b lifts the
  // quad's top texture coordinate: about 0.33 at t = c and 0.17 at c + 2.
  for (const float c : {54.0f, 74.0f, 94.0f}) {
    const float a = 1 - 0.5f * std::fabs(t - c);
    if (a <= 0) continue;
    const float b = t <= c - 2 ? 0.5f : (c - 2 - t) / 12 + 0.5f;
    out[n++] = makeQuad(texname::kSprite1, a, {{0, 0, 0, b}, {0, H, 0, 1}, {W, H, 1, 1}, {W, 0, 1, b}});
  }
  if (t > 108) {
    // The curtain's alpha falls from 1 at t = 108 to 0 at t = 114. It is drawn before the glow, so
    // the glow stays on top while the code beneath appears.
    out[n++] = makeQuad(0, 1 - (t - 108) / 6, {{0, 0, 0, 0}, {0, H, 0, 1}, {W, H, 1, 1}, {W, 0, 1, 0}});
  }
  if (t > 58) {
    const float g = t <= 108 ? 0.5f : 0.5f * (1 - (t - 108) / 6);
    out[n++] = makeQuad(texname::kSprite1, g,
                    {{0, 0, 0.2f, 0.2f}, {0, H, 0.2f, 0.8f}, {W, H, 0.8f, 0.8f}, {W, 0, 0.8f, 0.2f}});
  }
  if (t > 52 && t < 108) {
    // The slot advances every two clock units: t = 60.5 gives int(8.5) >> 1 = 4.
    int j = int(t - 52) >> 1;
    if (j > 28) j = 28;
    n += scanLineQuads(console.lines[m][j], W, H, out + n);
  }
  return n;
}
