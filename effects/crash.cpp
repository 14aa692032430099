/*
 * Runs the crash effect frame by frame. stepCrash first moves each participating screen's dark
 * rectangles and rolls flashes and error flashes at intervals counted in row steps. When no link
 * or pause is running it starts the next link of the chain, then darkens every screen and finally
 * advances the running link or pause. The darkness map is rebuilt from scratch for each screen in
 * turn, so it carries nothing from one frame to the next. Crash->done counts finished links,
 * pauses and block flashes alike, and the crash ends once done exceeds crash_effects times the
 * screen count and nothing is running. InitCrashModule must run first, and startCrash does nothing
 * while a crash is still going.
 */
#include "effects/crash.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "engine/eval.h"
#include "engine/random.h"
#include "engine/tracer.h"
#include "render/crashoverlay.h"
#include "resources/resource.h"
#include "settings/view.h"
#include "sys/fatal.h"

CrashState* Crash;

namespace {

// Pause before the first link; like every pause it counts as a finished link when it runs out.
constexpr int32_t kFirstPause = 6000;
// Pause that takes the place of a link whose starter refused to start.
constexpr int32_t kRefusedPause = 6000;
// Pause taken when none of chooseLink's draws found a runnable effect.
constexpr int32_t kEmptyPause = 3000;
// Flash lengths in units: a flash fades over its length after holding full for the rest
// of its time; the second kind of error flash is short and random.
constexpr int32_t kDirtyFlashTime = 7000, kDirtyFlashFade = 6000;
constexpr int32_t kCleanFlashTime = 4000, kCleanFlashFade = 3000;
constexpr int32_t kErrorFlashLength = 6000;
constexpr int32_t kShortErrorFlashMin = 1000, kShortErrorFlashSpread = 2000;
// Number of random effect numbers chooseLink tries before it settles for a pause.
constexpr int kLinkDraws = 64;
// Cap on a cell's summed rectangle darkness, so overlapping rectangles dim a glyph to 4% of its
// colour but never reach 1, the level at which applyDarkness deactivates the cell.
constexpr float kDarkest = 0.96f;

// Chain events go to the optional hook; with no hook set they are dropped.
void event(const char* what, int value) {
  if (EffectCalls.crashEvent) EffectCalls.crashEvent(what, value);
}

Buffer* screen(int j) { return effectScreen(j, Crash->darknessCapacity); }

// Computed in 64 bits and clamped: crash_effects = 3 on two screens gives 6, and a negative
// setting gives 0.
int32_t linksWanted() {
  const int64_t n = int64_t(int32_t(settings().crash_effects)) * effectScreenCount();
  return n > INT32_MAX ? INT32_MAX : n < 0 ? 0 : int32_t(n);
}

// Strictly greater, so with 6 wanted links the crash is over after the seventh finished link,
// pause or flash.
bool finished() { return Crash->done > linksWanted(); }

// The chain's effects run with some settings forced; the overrides are laid over the
// settings view and lifted when the chain ends, so Config itself is never written.
void forceSettings() {
  // Cleared first so that overrides from an earlier chain, such as a forced deja vu look, do not
  // linger.
  SettingsOverlay& o = Crash->overrides;
  o.clear();
  o.set(&ConfigRecord::dejavu_rewrite, uint8_t{0});
  o.set(&ConfigRecord::dejavu_length, int32_t{4000});
  o.set(&ConfigRecord::dejavu_randomize, uint8_t{0});
  o.set(&ConfigRecord::bursts_length, int32_t{12000});
  o.set(&ConfigRecord::smallb_length, int32_t{9200});
  o.set(&ConfigRecord::smallb_bursts, uint32_t{8});
  o.set(&ConfigRecord::smallb_solid, uint8_t{1});
  o.set(&ConfigRecord::drops_number, int32_t{8});
  o.set(&ConfigRecord::lightnings_speed, int32_t{1000});
  laySettingsOverlay(&o);
}

void scatterRectangles(CrashScreen& s, int C, int R) {
  // One rectangle per 50 cells, capped at kCrashRectangles: an 80 x 50 grid gets 80.
  int64_t n = int64_t(C) * R / 50;
  s.rectangleCount = int32_t(n > kCrashRectangles ? kCrashRectangles : n);
  for (int i = 0; i < s.rectangleCount; ++i) {
    CrashRectangle& r = s.rectangles[i];
    // Each rectangle is d + 4 columns by e + 2 rows, and its corner is drawn from -d and -e
    // onward, so it can begin partly off the left or top edge.
    const int d = RandomInt(C / 10 + 10), e = RandomInt(R / 10 + 10);
    r.left = float(RandomInt(C + d) - d);
    r.top = float(RandomInt(R + e) - e);
    r.right = r.left + float(d + 4);
    r.bottom = r.top + float(e + 2);
    r.rightward = uint8_t(RandomInt(2));
    r.downward = uint8_t(RandomInt(2));
  }
}

// A rectangle that left the screen comes back; each such turn may also flip its other
// direction, so the rectangles do not settle into fixed diagonals.
void turn(uint8_t& direction, uint8_t wanted, uint8_t& other) {
  if (direction == wanted) return;
  direction = wanted;
  if (RandomInt(4) == 0) other = uint8_t(!other);
}

void moveRectangles(CrashScreen& s, int C, int R, int dt) {
  // Both axes move one cell per 1000 units, so every rectangle travels diagonally.
  const float step = float(dt) * 0.001f;
  for (int i = 0; i < s.rectangleCount; ++i) {
    CrashRectangle& r = s.rectangles[i];
    // A rectangle turns only once it is wholly past an edge, so it drifts out of sight before it
    // comes back.
    if (r.right < 0) turn(r.rightward, 1, r.downward);
    if (r.left >= float(C)) turn(r.rightward, 0, r.downward);
    if (r.bottom < 0) turn(r.downward, 1, r.rightward);
    if (r.top >= float(R)) turn(r.downward, 0, r.rightward);
    const float h = r.rightward ? step : -step, v = r.downward ? step : -step;
    r.left += h;
    r.right += h;
    r.top += v;
    r.bottom += v;
  }
}

void startErrorFlash(CrashScreen& s, int j) {
  s.errorRunning = 1;
  s.errorKind = RandomInt(3);
  s.errorClock = 0;
  // Kinds 0 and 2 last 6000 units; kind 1 lasts 1000 to 2999.
  s.errorLength =
      s.errorKind == 1 ? kShortErrorFlashMin + RandomInt(kShortErrorFlashSpread) : kErrorFlashLength;
  startCrashOverlay(j, s.errorKind);
  event("error", s.errorKind);
}

// Returns whether the flash asks for an error flash.
bool startFlash(CrashScreen& s, int C) {
  // With both flash kinds enabled, r == 1 gives a dirty flash and r == 2 a patchy clean one. With
  // only dirty flashes enabled every flash is dirty, and with only clean ones none is.
  const int r = RandomInt(3);
  const bool flashes = settings().crash_flashes != 0, dirtyFlashes = settings().crash_dirty_flashes != 0;
  const bool dirty = flashes && dirtyFlashes ? r == 1 : !flashes;
  bool wantsError = false;
  s.flashRunning = 1;
  s.dirty = uint8_t(dirty);
  if (dirty) {
    // flashLeft starts above flashLength and the ratio is capped at 1, so flashBlocks holds full
    // strength for the first 1000 units and then fades over flashLength.
    s.flashLeft = kDirtyFlashTime;
    s.flashLength = kDirtyFlashFade;
    wantsError = settings().crash_error_flashes && RandomInt(2) != 0;
    // Dirty flashes look at the first C * 3 / 2 tracer records (120 for 80 columns), capped at
    // kCrashMaxGlare.
    s.glareCount = C * 3 / 2 < kCrashMaxGlare ? C * 3 / 2 : kCrashMaxGlare;
  } else {
    s.flashLeft = kCleanFlashTime;
    s.flashLength = kCleanFlashFade;
  }
  const bool patchy = !dirty && flashes && r == 2;
  // In a patchy flash each block has a one-in-six chance of a weight of 0, 0.25, 0.5, 0.75 or 1.
  // Every other flash lights all blocks fully.
  for (float& b : s.blocks) b = patchy && RandomInt(6) == 0 ? 0.25f * float(RandomInt(5)) : 1.0f;
  event(dirty ? "dirty" : "flash", 0);
  return wantsError;
}

void triggerFlashes(CrashScreen& s, int j, int C, int R, int32_t oldClock) {
  // Flash chances come once per R / 6 row steps of the crash clock, for example every 8 row steps
  // on 48 rows.
  int64_t period = int64_t(R / 6) * kUnitsPerRow;
  if (period < kUnitsPerRow) period = kUnitsPerRow;  // tiny screens: once per row step
  // Counting period boundaries crossed, rather than testing the clock, keeps the rate when one
  // frame spans several periods.
  const int64_t crossings = int64_t(Crash->clock) / period - int64_t(oldClock) / period;
  for (int64_t k = 0; k < crossings; ++k) {
    bool started = false, wantsError = false;
    // A screen runs one block flash at a time, and each period starts one with a one-in-three
    // chance.
    if (!s.flashRunning && RandomInt(3) == 0 && (settings().crash_flashes || settings().crash_dirty_flashes)) {
      started = true;
      wantsError = startFlash(s, C);
    }
    if (!settings().crash_error_flashes) continue;
    // An error flash requested by a new dirty flash starts even over one that is already running;
    // otherwise a new error flash needs the overlay idle and a coin toss.
    if (started && wantsError)
      startErrorFlash(s, j);
    else if (!s.errorRunning && RandomInt(2) == 0)
      startErrorFlash(s, j);
  }
}

bool includedLink(int a) {
  switch (a) {
    case kEffectDejaVu: return settings().crash_dejavu != 0;
    case kEffectMovementBurst:
    case kEffectStillBurst:
    case kEffectTraceBurst: return settings().crash_bursts != 0;
    case kEffectSmallBursts: return settings().crash_small_bursts != 0;
    case kEffectDrops: return settings().crash_drops != 0;
    case kEffectLightnings: return settings().crash_lightnings != 0;
    case kEffectSuperman: return settings().crash_superman != 0;
    default: return false;  // never the crash itself
  }
}

void forceDejaVuLook() {
  SettingsOverlay& o = Crash->overrides;
  o.set(&ConfigRecord::dejavu_solid, uint8_t{1});
  o.set(&ConfigRecord::dejavu_base_color, uint8_t(RandomInt(2) != 0));
  const bool sparse = RandomInt(4) != 0;
  o.set(&ConfigRecord::dejavu_sparse, uint8_t(sparse));
  o.set(&ConfigRecord::dejavu_bars, int32_t{sparse ? 8 : 24});
  refreshSettings();
}

void chooseLink() {
  for (int k = 0; k < kLinkDraws; ++k) {
    // Draws are made with replacement, so an excluded effect only costs a draw; 64 misses end in a
    // pause.
    const int a = RandomInt(kKnownEffects);
    // An effect missing from this build cannot be run: it counts as not included.
    if (!includedLink(a) || a >= Effects.count || !Effects.steppers[a]) continue;
    // The look is forced before the starter runs, since startDejaVu reads these settings when it
    // starts.
    if (a == kEffectDejaVu) forceDejaVuLook();
    Crash->subEffect = a;
    Crash->subRunning = 1;
    // A nonzero return from the starter refuses the link, which is then replaced by a pause that
    // still counts toward done.
    if (Effects.starters[a] && Effects.starters[a](0) != 0) {
      Crash->subRunning = 0;
      Crash->pause = kRefusedPause;
      event("refused", a);
    } else {
      event("link", a);
    }
    return;
  }
  Crash->pause = kEmptyPause;
  event("pause", kEmptyPause);
}

void buildDarkness(const CrashScreen& s, int C, int R) {
  float* map = Crash->darkness;
  // Zeroed for this screen's own C x R cells, so every screen reuses the front of the one map.
  std::fill(map, map + size_t(C) * R, 0.0f);
  for (int i = 0; i < s.rectangleCount; ++i) {
    const CrashRectangle& q = s.rectangles[i];
    // floor, not truncation: a rectangle reaching in from the left or top covers the
    // first column or row fully, never more than fully.
    const int c0 = int(std::floor(q.left)), c1 = int(std::floor(q.right));
    const int r0 = int(std::floor(q.top)), r1 = int(std::floor(q.bottom));
    if (c1 < 0 || r1 < 0 || c0 >= C || r0 >= R) continue;
    // Coverage of the partial edge cells. For left = 2.3 and right = 6.3, columns 2 to 6 are
    // touched; column 2 ends with 0.7 of the row weight and column 6 with 0.3.
    const float fl = 1 - (q.left - float(c0)), fr = q.right - float(c1);
    const float ft = 1 - (q.top - float(r0)), fb = q.bottom - float(r1);
    // Clipped to the grid; an edge column outside it needs no correction, hence the c0 >= 0 and c1
    // < C tests below.
    const int ca = c0 < 0 ? 0 : c0, cb = c1 >= C ? C - 1 : c1;
    const int ra = r0 < 0 ? 0 : r0, rb = r1 >= R ? R - 1 : r1;
    for (int r = ra; r <= rb; ++r) {
      // The top and bottom rows take their partial coverage as row weight; rows in between take
      // the full weight.
      const float cy = r == r0 ? ft : r == r1 ? fb : 1.0f;
      float* row = map + size_t(r) * C;
      for (int c = ca; c <= cb; ++c) row[c] += cy;
      // The two edge columns get their share instead of the full row weight.
      if (c0 >= 0) row[c0] += cy * (fl - 1);
      if (c1 < C) row[c1] += cy * (fr - 1);
    }
  }
  for (size_t k = 0, n = size_t(C) * R; k < n; ++k)
    if (map[k] > kDarkest) map[k] = kDarkest;
}

void flashBlocks(CrashScreen& s, int C, int R, int dt) {
  // Subtracting the flash can push darkness below zero, and applyDarkness then scales colours by 1
  // - m, above 1, which brightens them.
  const float share = std::fmin(float(s.flashLeft) / float(s.flashLength), 1.0f);
  for (int i = 0; i < kCrashBlocks; ++i) {
    const float f = share * s.blocks[i];
    // Block i covers column band i % 4 and row band i / 4. With integer division the bands meet
    // exactly, so 50 rows split at 12, 25 and 37.
    const int bx = i % 4, by = i / 4;
    for (int r = by * R / 4; r < (by + 1) * R / 4; ++r)
      for (int c = bx * C / 4; c < (bx + 1) * C / 4; ++c) Crash->darkness[size_t(r) * C + c] -= f;
  }
  s.flashLeft -= dt;
  if (s.flashLeft < 1) {
    s.flashRunning = 0;
    // A finished block flash counts as a link, so flashes also bring the end of the crash nearer.
    Crash->done += 1;
  }
}

uint8_t scaled(uint8_t v, float f) { return Buffer::ColourByte(float(v) / 255.0f * f); }

void applyDarkness(Buffer& b) {
  // The map was just built for this buffer's grid, so index k matches cell k.
  const int n = b.columns * b.rows;
  for (int k = 0; k < n; ++k) {
    const float m = Crash->darkness[k];
    if (m == 0.0f) continue;
    Cell& cell = b.cells[k];
    if (m >= 1.0f) {
      b.deactivate(k % b.columns, k / b.columns);
      continue;
    }
    if (!cell.active) continue;
    const float f = 1.0f - m;
    for (int l = 0; l < cell.count; ++l) {
      Layer& layer = cell.layers[l];
      layer.red = scaled(layer.red, f);
      layer.green = scaled(layer.green, f);
      layer.blue = scaled(layer.blue, f);
    }
  }
}

// The glare texture of a glyph found in a cell: plain, glow and rotator glyphs glare as the
// eraser set's glyph; anything else (letters, sprites) does not glare.
int glareName(uint16_t name) {
  // Eraser glyphs glare as themselves; a glyph from another set maps by its index, so glow glyph 5
  // glares as eraser glyph 5.
  if (glyphIn(kEraserSet, name) >= 0) return name;
  for (int set : {kPlainSet, kGlowSet, kRotatorSet}) {
    const int g = glyphIn(set, name);
    if (g >= 0) return glyphName(kEraserSet, g);
  }
  return -1;
}

void dirtyGlare(const CrashScreen& s, int j, Buffer& b) {
  // The glare follows the blocks' hold-then-fade share, doubled, so it starts at twice the top
  // layer's colour.
  const float f = std::fmin(float(s.flashLeft) / float(s.flashLength), 1.0f) * 2.0f;
  // Tracer records are walked by index, so only the first glareCount of them can glare.
  for (int t = 0; t < s.glareCount && t < kTracerCount; ++t) {
    const Tracer& tr = Engine.tracers[t];
    if (!tr.active || tr.buffer != j || !tr.cells) continue;
    if (tr.column < 0 || tr.column >= b.columns) continue;
    // Rows run from tail to head, clipped to both the buffer and the engine's cell rows, because
    // cells is indexed by row.
    int from = tr.tail < 0 ? 0 : tr.tail;
    int to = tr.head;
    if (to >= b.rows) to = b.rows - 1;
    if (to >= Engine.cellRows) to = Engine.cellRows - 1;
    for (int r = from; r <= to; ++r) {
      if (tr.cells[r].rotator != kPlain) continue;
      const Cell* cell = b.at(tr.column, r);
      if (!cell->active || cell->count == 0) continue;
      const Layer& top = cell->layers[cell->count - 1];
      const int name = glareName(top.name);
      if (name < 0) continue;
      // The glare is pushed as an extra layer after applyDarkness, so the darkness does not dim
      // it.
      b.pushLayer(tr.column, r, uint16_t(name), top.red / 255.0f * f, top.green / 255.0f * f,
                  top.blue / 255.0f * f, 1);
    }
  }
}

void errorFlash(CrashScreen& s, int j, int dt) {
  if (!s.errorRunning) return;
  // Intensity falls linearly from 1 to 0 over errorLength. It is set before the clock advances, so
  // the first frame shows the overlay at full strength.
  setCrashOverlayIntensity(j, 1.0f - float(s.errorClock) / float(s.errorLength));
  s.errorClock += dt;
  if (s.errorClock >= s.errorLength) {
    s.errorRunning = 0;
    setCrashOverlayIntensity(j, 0.0f);
  }
}

void stepScreen(CrashScreen& s, int j, Buffer& b, int dt) {
  // The order matters: the darkness is rebuilt, lowered by the flash and applied, and only then is
  // the glare added.
  buildDarkness(s, b.columns, b.rows);
  if (s.flashRunning) flashBlocks(s, b.columns, b.rows, dt);
  applyDarkness(b);
  if (s.flashRunning && s.dirty) dirtyGlare(s, j, b);
  errorFlash(s, j, dt);
}

void stepChain(int dt) {
  if (Crash->pause == 0 && Crash->subRunning) {
    const int a = Crash->subEffect;
    // The stepper was checked to be non-null when the link was chosen; a nonzero return ends the
    // link.
    if (Effects.steppers[a](dt) != 0) {
      Crash->subRunning = 0;
      Crash->done += 1;
      event("end", a);
    }
  } else if (Crash->pause > 0) {
    Crash->pause -= dt;
    // A pause that runs out exactly is over too: frames of whole row steps would otherwise
    // leave it at 0 uncounted, draw a new one, and the crash would never end.
    if (Crash->pause <= 0) {
      Crash->pause = 0;
      Crash->done += 1;
    }
  }
}

void freeAll() {
  if (!Crash) return;
  // A chain cut short must not leave its overrides laid over the settings.
  liftSettingsOverlay();
  std::free(Crash->darkness);
  std::free(Crash);
  Crash = nullptr;
}

}  // namespace

int InitCrashModule() {
  registerEffect(startCrash, stepCrash);
  // freeAll drops the state of any earlier initialisation before the new block is allocated.
  freeAll();
  Crash = static_cast<CrashState*>(effectCalloc(1, sizeof(CrashState)));
  if (!Crash)
    sys::fatal(sys::FatalSite::kCrashState);
  int columns, rows;
  largestGrid(columns, rows);
  // Sized for the largest grid so every screen's map fits; an empty grid still gets one cell, so
  // the pointer is never null.
  Crash->darknessCapacity = size_t(columns) * size_t(rows);
  const size_t cells = Crash->darknessCapacity;
  Crash->darkness = static_cast<float*>(effectCalloc(cells ? cells : 1, sizeof(float)));
  if (!Crash->darkness)
    sys::fatal(sys::FatalSite::kCrashDarkness);
  Crash->idle = 1;
  return 0;
}

void shutdownCrashModule() {
  freeAll();
  clearCrashOverlay();
}

int startCrash(int) {
  // Returns 0 without restarting while a crash is running or before initialisation.
  if (!Crash || !Crash->idle) return 0;
  Crash->clock = 0;
  Crash->done = 0;
  Crash->idle = 0;
  Crash->pause = kFirstPause;
  Crash->subRunning = 0;
  Crash->subEffect = 0;
  const int screens = effectScreenCount();
  for (int j = 0; j < screens; ++j) {
    CrashScreen& s = Crash->screens[j];
    Buffer* b = screen(j);
    // Flashes of an earlier crash do not carry over.
    s.flashRunning = 0;
    s.errorRunning = 0;
    setCrashOverlayIntensity(j, 0.0f);
    // With several screens and crash_stable off, each screen joins with a three-in-four chance. A
    // lone screen always joins, and a screen without a buffer never does.
    s.takesPart = uint8_t(b && (settings().crash_stable || screens == 1 || RandomInt(4) != 0));
    s.rectangleCount = 0;
    if (b) scatterRectangles(s, b->columns, b->rows);
  }
  forceSettings();
  return 0;
}

int stepCrash(int units) {
  if (!Crash) return 1;
  const int dt = units < 0 ? 0 : units;
  const int32_t oldClock = Crash->clock;
  // The add is done unsigned so it cannot overflow; a wrap below zero is held at INT32_MAX.
  Crash->clock = int32_t(uint32_t(Crash->clock) + uint32_t(dt));
  if (Crash->clock < 0) Crash->clock = INT32_MAX;
  const int screens = effectScreenCount();
  for (int j = 0; j < screens; ++j) {
    CrashScreen& s = Crash->screens[j];
    Buffer* b = screen(j);
    if (!s.takesPart || !b) continue;
    moveRectangles(s, b->columns, b->rows, dt);
    triggerFlashes(s, j, b->columns, b->rows, oldClock);
  }
  // New links are chosen only between links, after the flash rolls, and never once enough links
  // have finished.
  if (Crash->pause == 0 && !Crash->subRunning && !finished()) chooseLink();
  for (int j = 0; j < screens; ++j) {
    CrashScreen& s = Crash->screens[j];
    Buffer* b = screen(j);
    if (s.takesPart && b) stepScreen(s, j, *b, dt);
  }
  // The chain advances after this frame's darkening, so the running effect's step comes after
  // applyDarkness.
  stepChain(dt);
  const bool over = finished();
  Crash->idle = uint8_t(over);
  // The crash ends only when the last link or pause has also finished. Until then it returns 0 and
  // chooses no new link.
  if (over && !Crash->subRunning && Crash->pause == 0) {
    liftSettingsOverlay();
    clearCrashOverlay();
    for (int j = 0; j < screens; ++j) Crash->screens[j].flashRunning = Crash->screens[j].errorRunning = 0;
    event("over", Crash->done);
    return 1;
  }
  return 0;
}
