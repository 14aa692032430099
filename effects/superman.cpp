#include "effects/superman.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effects/glyphs.h"
#include "effects/registry.h"
#include "effects/screens.h"
#include "effects/state.h"
#include "engine/random.h"
#include "render/buffer.h"
#include "render/texnames.h"
#include "settings/view.h"
#include "sys/fatal.h"


namespace {


// Units per frame as the setup window's slider bounds it.
int32_t framePeriod() { return bounded(&ConfigRecord::superman_speed); }

Buffer* screen() {
  Buffer* b = effectScreen(Effects.superman.screen, size_t(-1));
  return b && b->columns <= Effects.superman.bandColumns ? b : nullptr;
}

// One band of one frame: a sine-shaped line around the middle of the screen with a wavy
// thickness; the first and the last frame have none.
void shapeBand(BandSpan* spans, int j, bool flat, int columns, int rows) {
  const int a = RandomInt(1000), b = RandomInt(6283), c = RandomInt(1000);
  // A zero period would leave the sine undefined: the periods start at 1.
  const int d = 1 + RandomInt(4999), e = RandomInt(8000), f = 1 + RandomInt(999);
  const float R = float(rows);
  for (int k = 0; k < columns; ++k) {
    const float x = float(k + 60 * j);
    const float wave = std::sin(99.99999f / float(d) * x + float(b) * 0.001f);
    const int centre = int(float(a) * float(c) * 1.0000001e-6f * R * wave + R) / 2;
    int h = 0;
    if (!flat && RandomInt(4) != 0) h = int(float(e) * 0.001f * std::sin(99.99999f / float(f) * x) + 1.0f) + 1;
    int top = centre - h, bottom = centre + h;
    top = top < 0 ? 0 : top > rows ? rows : top;
    bottom = bottom < 0 ? 0 : bottom > rows ? rows : bottom;
    spans[k] = BandSpan{top, bottom};
  }
}

// The code of a cell under the glare: every glyph again in its glow form, at the glare's
// colour times its own brightness, then the top glyph plain in the glare's colour.
void drawCell(Buffer& b, int x, int y, const PathValue& p, int blurred) {
  Cell* cell = b.at(x, y);
  if (!cell || !cell->active || cell->count < 1) return;
  const int n = cell->count;
  int top = -1;
  for (int l = 0; l < n; ++l) {
    const Layer layer = cell->layers[l];
    top = -1;
    if (!texname::isGlyph(layer.name) || texname::setOf(layer.name) > kGlowSet) continue;
    top = texname::glyphOf(layer.name);
    const float k = float(layer.red + layer.green + layer.blue) / (3.0f * 255.0f);
    b.pushLayer(x, y, glyphName(kGlowSet, top), float(p.a) * k, float(p.b) * k, float(p.c) * k, 1);
  }
  // A letter on top has no glyph to repeat.
  if (top >= 0) b.pushLayer(x, y, glyphName(kPlainSet, top), float(p.a), float(p.b), float(p.c), blurred);
}

void drawFrame(Buffer& b, int f, double t) {
  if (f < 0 || f >= kSupermanFrames) return;
  const PathValue p = Effects.superman.path.evaluate(t);
  if (p.a <= 0 && p.b <= 0 && p.c <= 0) return;  // black layers would change nothing
  const int blurred = settings().char_blur_level != 0 ? 1 : 0;
  for (int j = 0; j < kSupermanBands; ++j) {
    const BandSpan* spans = Effects.superman.frames[f].bands[j];
    for (int k = 0; k < b.columns; ++k)
      for (int y = spans[k].top; y < spans[k].bottom; ++y) drawCell(b, k, y, p, blurred);
  }
}

void freeBands() {
  for (SupermanFrame& f : Effects.superman.frames)
    for (BandSpan*& s : f.bands) std::free(s);
  std::memset(Effects.superman.frames, 0, sizeof Effects.superman.frames);
  Effects.superman.bandColumns = 0;
}

}  // namespace

int InitSupermanModule() {
  registerEffect(startSuperman, stepSuperman);
  buildFlashPath(Effects.superman.path, settings().accent_color_r, settings().accent_color_g,
                 settings().accent_color_b);
  freeBands();
  int columns, rows;
  largestGrid(columns, rows);
  for (SupermanFrame& f : Effects.superman.frames)
    for (BandSpan*& s : f.bands) {
      s = static_cast<BandSpan*>(effectCalloc(columns > 0 ? size_t(columns) : 1, sizeof(BandSpan)));
      if (!s)
        sys::fatal(sys::FatalSite::kSupermanMemory);
    }
  Effects.superman.bandColumns = columns;
  return 0;
}

void shutdownSupermanModule() {
  freeBands();
  Effects.superman.path.resize(0);
}

int startSuperman(int) {
  const int screens = effectScreenCount();
  Effects.superman.screen = RandomInt(screens);
  Effects.superman.currentFrame = 1;
  Effects.superman.frameCount = 48 + RandomInt(48);
  const Buffer* b = screen();
  const int32_t period = framePeriod();
  for (int i = 0; i < kSupermanFrames; ++i) {
    SupermanFrame& f = Effects.superman.frames[i];
    f.timeLeft = period;
    const bool flat = i == 0 || i == Effects.superman.frameCount - 1;
    for (int j = 0; j < kSupermanBands; ++j) {
      if (b) {
        shapeBand(f.bands[j], j, flat, b->columns, b->rows);
      } else if (f.bands[j]) {
        std::memset(f.bands[j], 0, size_t(Effects.superman.bandColumns) * sizeof(BandSpan));
      }
    }
  }
  return 0;
}

int stepSuperman(int units) {
  if (units < 0) units = 0;
  const int F = Effects.superman.currentFrame;
  if (F < 1 || F >= kSupermanFrames || F >= Effects.superman.frameCount) return 1;
  SupermanFrame& frame = Effects.superman.frames[F];
  frame.timeLeft -= units;
  const double p = double(frame.timeLeft) / framePeriod();
  if (Buffer* b = screen()) {
    drawFrame(*b, F - 1, 2 - p);
    drawFrame(*b, F, 1 - p);
  }
  if (frame.timeLeft <= 0) Effects.superman.currentFrame++;
  return Effects.superman.currentFrame >= Effects.superman.frameCount ? 1 : 0;
}
