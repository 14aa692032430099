// The glyph atlas's packing, images, boxes and trimmed quads. No OpenGL here.
#include "render/atlas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Places the slots in `order` on shelves of an atlas `width` texels wide; returns the height
// used, or -1 when an image is wider than the atlas. Writes the places when `place` is set.
int64_t shelve(AtlasSlot* slots, const std::vector<int>& order, int width, bool place) {
  // Greedy shelves in the given order: each image, padded by kAtlasPad on every side, goes left to
  // right, and a new shelf starts below the tallest image of the last one.
  int64_t shelfY = 0, shelfH = 0, x = 0;
  for (int i : order) {
    AtlasSlot& s = slots[i];
    const int64_t w = int64_t(s.w) + 2 * kAtlasPad, h = int64_t(s.h) + 2 * kAtlasPad;
    if (w > width) return -1;
    if (x + w > width) {  // the shelf is full: start the next one below it
      shelfY += shelfH;
      shelfH = 0;
      x = 0;
    }
    if (place) {
      s.x = int(x) + kAtlasPad;
      s.y = int(shelfY) + kAtlasPad;
    }
    x += w;
    shelfH = std::max(shelfH, h);
  }
  return shelfY + shelfH;
}

int64_t powerOfTwoAtLeast(int64_t v) {
  int64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Returns the end values themselves at f <= 0 and f >= 1, so an untrimmed edge keeps q's exact
// coordinate.
float lerpExact(float a, float b, float f) { return f <= 0.0f ? a : f >= 1.0f ? b : a + (b - a) * f; }

}  // namespace

bool packAtlas(AtlasSlot* slots, int n, int maxSide, int& width, int& height) {
  width = height = 0;
  std::vector<int> order;
  for (int i = 0; i < n; ++i) {
    slots[i].x = slots[i].y = -1;
    if (slots[i].w > 0 && slots[i].h > 0) order.push_back(i);
  }
  if (maxSide <= 0) return false;
  // Tallest first, then widest. stable_sort keeps equal slots in index order, so the same input
  // always packs the same way.
  std::stable_sort(order.begin(), order.end(), [slots](int a, int b) {
    return slots[a].h != slots[b].h ? slots[a].h > slots[b].h : slots[a].w > slots[b].w;
  });
  int64_t bestArea = -1, bestSide = 0;
  int bestW = 0, bestH = 0;
  // Tries each power-of-two width up to maxSide with the height rounded up to a power of two, and
  // keeps the smallest area, ties going to the smaller longer side: 64 x 16 and 32 x 32 both cover
  // 1024 texels, and 32 x 32 wins.
  for (int64_t w = 1; w <= maxSide; w <<= 1) {
    const int64_t used = shelve(slots, order, int(w), false);
    if (used < 0) continue;
    const int64_t h = powerOfTwoAtLeast(std::max<int64_t>(used, 1));
    if (h > maxSide) continue;
    const int64_t area = w * h, side = std::max(w, h);
    if (bestArea < 0 || area < bestArea || (area == bestArea && side < bestSide)) {
      bestArea = area;
      bestSide = side;
      bestW = int(w);
      bestH = int(h);
    }
  }
  if (bestArea < 0) return false;
  shelve(slots, order, bestW, true);
  width = bestW;
  height = bestH;
  return true;
}

void blitAtlasImage(uint8_t* atlas, int atlasW, const uint8_t* alpha, int w, int h, int x, int y) {
  if (!atlas || !alpha || w <= 0 || h <= 0) return;
  // Copies the image with kAtlasBorder extra texels on each side that repeat its edge texels, so
  // filtering at the edge samples the image itself; the caller must leave that margin around (x,
  // y) in the atlas.
  for (int row = -kAtlasBorder; row < h + kAtlasBorder; ++row) {
    const uint8_t* src = alpha + size_t(std::clamp(row, 0, h - 1)) * size_t(w);
    uint8_t* dst = atlas + size_t(y + row) * size_t(atlasW) + size_t(x);
    for (int col = -kAtlasBorder; col < w + kAtlasBorder; ++col) dst[col] = src[std::clamp(col, 0, w - 1)];
  }
}

TexelBox drawnBox(const uint8_t* alpha, int w, int h) {
  int minX = w, minY = h, maxX = -1, maxY = -1;
  for (int y = 0; alpha && y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (alpha[size_t(y) * size_t(w) + size_t(x)]) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX < 0) return TexelBox();
  TexelBox b;
  // A half-open box with one extra texel around the drawn ones, clipped to the image: a single
  // drawn texel at (3, 2) in an 8 x 8 image gives x from 2 to 5 and y from 1 to 4.
  b.x0 = std::max(0, minX - 1);
  b.y0 = std::max(0, minY - 1);
  b.x1 = std::min(w, maxX + 2);
  b.y1 = std::min(h, maxY + 2);
  return b;
}

AtlasEntry atlasEntryOf(const TexelBox& box, int w, int h, int x, int y, int atlasW, int atlasH) {
  AtlasEntry e;
  e.present = true;
  e.empty = box.empty() || w <= 0 || h <= 0 || atlasW <= 0 || atlasH <= 0;
  if (e.empty) return e;
  // The f values are the box as fractions of the image, used to trim the quad; s and t are the
  // same box in atlas texture coordinates, offset by the image's place.
  e.fx0 = float(box.x0) / float(w);
  e.fx1 = float(box.x1) / float(w);
  e.fy0 = float(box.y0) / float(h);
  e.fy1 = float(box.y1) / float(h);
  e.s0 = float(x + box.x0) / float(atlasW);
  e.s1 = float(x + box.x1) / float(atlasW);
  e.t0 = float(y + box.y0) / float(atlasH);
  e.t1 = float(y + box.y1) / float(atlasH);
  return e;
}

void trimmedQuad(const float q[8], const AtlasEntry& e, float X, float Y, float v[8], float tc[8]) {
  // Only q[0], q[2] (the x span) and q[1], q[5] (the y span) are read; the trimmed box sits at e's
  // fractions inside them and is moved by (X, Y).
  const float x0 = lerpExact(q[0], q[2], e.fx0) + X, x1 = lerpExact(q[0], q[2], e.fx1) + X;
  const float y0 = lerpExact(q[1], q[5], e.fy0) + Y, y1 = lerpExact(q[1], q[5], e.fy1) + Y;
  v[0] = x0; v[1] = y0;
  v[2] = x1; v[3] = y0;
  v[4] = x1; v[5] = y1;
  v[6] = x0; v[7] = y1;
  tc[0] = e.s0; tc[1] = e.t0;
  tc[2] = e.s1; tc[3] = e.t0;
  tc[4] = e.s1; tc[5] = e.t1;
  tc[6] = e.s0; tc[7] = e.t1;
}
