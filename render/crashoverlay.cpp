/*
 * Keeps one error-flash record per monitor in the shared CrashOverlay table and turns it into one
 * sprite quad per frame. The crash effect writes the kind and intensity through startCrashOverlay
 * and setCrashOverlayIntensity. crashOverlayQuad reads them, and on its first call after a start
 * it draws a random placement for a bar or band; that placement stays in the record until the next
 * start.
 */
#include "render/crashoverlay.h"

#include <cmath>
#include <cstring>

#include "render/texnames.h"

// Written by the crash effect and read by the renderer's frame, which know nothing of each
// other; the one place both reach.
CrashOverlayScreen CrashOverlay[kMaxMonitors];

namespace {

bool valid(int m) { return m >= 0 && m < kMaxMonitors; }

// randomInt of a bound below 1 would be asked for an empty range: tiny monitors get 0.
int draw(int (*randomInt)(int), int n) { return n > 0 ? randomInt(n) : 0; }

void setQuad(CrashQuad& q, float xa, float ya, float xb, float yb) {
  const float v[8] = {xa, ya, xa, yb, xb, yb, xb, ya};
  const float tc[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  std::memcpy(q.v, v, sizeof v);
  std::memcpy(q.tc, tc, sizeof tc);
}

// A random row, with the bar anchored either to the left edge or to the right edge. For W = 900, a
// left bar ends at xb in 300..899 and a right bar starts at xa in 1..600.
void placeBar(CrashOverlayScreen& s, int W, int H, int (*randomInt)(int)) {
  s.y = draw(randomInt, H);
  if (draw(randomInt, 2) == 0) {
    s.xa = 0;
    s.xb = W / 3 + draw(randomInt, 2 * W / 3);
  } else {
    s.xb = W;
    s.xa = 2 * W / 3 - draw(randomInt, 2 * W / 3);
  }
}

void placeBand(CrashOverlayScreen& s, int W, int H, int (*randomInt)(int)) {
  const int v = draw(randomInt, 6);
  // For H = 1000, base runs from 1500 down to -499 and half runs 100..349. Four bands in six
  // overhang both sides by W/8. The first drift draw is taken even when the coin replaces it with
  // a negative one.
  s.base = H * 3 / 2 - draw(randomInt, 2 * H);
  s.half = H / 10 + draw(randomInt, H / 4);
  if (v <= 3) {
    s.xa = -W / 8;
    s.xb = W * 9 / 8;
  } else if (v == 4) {
    s.xa = -W / 8;
    s.xb = W / 2 + draw(randomInt, W / 2);
  } else {
    s.xa = draw(randomInt, W / 2);
    s.xb = W * 9 / 8;
  }
  s.drift = draw(randomInt, H);
  if (draw(randomInt, 2) == 0) s.drift = -draw(randomInt, H);
}

}  // namespace

void startCrashOverlay(int m, int kind) {
  if (!valid(m)) return;
  CrashOverlay[m].kind = kind;
  CrashOverlay[m].intensity = 1.0f;
  CrashOverlay[m].fresh = 1;
}

void setCrashOverlayIntensity(int m, float intensity) {
  if (valid(m)) CrashOverlay[m].intensity = intensity;
}

void clearCrashOverlay() {
  // Kind and placement are kept; zero intensity alone stops drawing.
  for (CrashOverlayScreen& s : CrashOverlay) {
    s.intensity = 0;
    s.fresh = 0;
  }
}

bool crashOverlayQuad(int m, int W, int H, int (*randomInt)(int), CrashQuad& out) {
  if (!valid(m)) return false;
  CrashOverlayScreen& s = CrashOverlay[m];
  const float i = s.intensity;
  if (!(i > kCrashOverlayMin)) return false;
  // The placement is drawn once per flash even when the frame draws the overlay twice
  // (motion-blur capture and the last-frame pass).
  const bool place = s.fresh != 0;
  // Cleared on every call that passes the intensity test, kind 0 and unknown kinds included.
  s.fresh = 0;
  const float w = float(W), h = float(H);
  switch (s.kind) {
    case 0: {
      out.sprite = texname::kSprite1;
      out.factor = i;
      const float v[8] = {0, 0, 0, h, w, h, w, 0};
      // At intensity 1 the sampled window is s 0.25..0.75 and t 0.70..0.75. As intensity falls to
      // 0 it opens to s 0..1 and t 0.5..1, so the picture zooms out.
      const float lo = 0.25f * i, top = 0.5f + 0.2f * i, bottom = 1 - 0.25f * i;
      const float tc[8] = {lo, top, lo, bottom, 1 - lo, bottom, 1 - lo, top};
      std::memcpy(out.v, v, sizeof v);
      std::memcpy(out.tc, tc, sizeof tc);
      return true;
    }
    case 1:
      if (place) placeBar(s, W, H, randomInt);
      out.sprite = texname::kSprite2;
      out.factor = i;
      setQuad(out, float(s.xa), float(s.y - 3), float(s.xb), float(s.y + 3));
      return true;
    case 2: {
      if (place) placeBand(s, W, H, randomInt);
      out.sprite = texname::kSprite2;
      // Band brightness peaks at intensity 0.5 and is 0 at 0 and 1; i = 0.75 gives 0.5. As
      // intensity falls from 1 to 0, the band slides from base + drift to base.
      out.factor = (0.5f - std::fabs(i - 0.5f)) * 2;
      const float y = std::trunc(float(s.drift) * i + float(s.base));
      setQuad(out, float(s.xa), y - float(s.half), float(s.xb), y + float(s.half));
      return true;
    }
    default:
      return false;
  }
}
