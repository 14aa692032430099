// An in-memory canvas for the pattern tests: pixels start as a colour the pattern never
// uses, and every call is recorded.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixelfix/pattern.h"

struct MemoryCanvas : Canvas {
  static constexpr uint32_t kUnpainted = 0x00808080;
  struct Copy {
    int srcX, srcY, w, h, dstX, dstY;
  };

  MemoryCanvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kUnpainted) {}

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  void setPixel(int x, int y, uint32_t colour) override {
    ++pixel_calls;
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = colour;
  }

  // Clipped like BitBlt; a snapshot of the source keeps overlapping copies right.
  void copy(int sx, int sy, int w, int h, int dx, int dy) override {
    copies.push_back({sx, sy, w, h, dx, dy});
    std::vector<uint32_t> before = pixels;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int fx = sx + x, fy = sy + y, tx = dx + x, ty = dy + y;
        if (fx < 0 || fy < 0 || fx >= width || fy >= height) continue;
        if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
        pixels[static_cast<size_t>(ty) * width + tx] = before[static_cast<size_t>(fy) * width + fx];
      }
    }
  }

  int width, height;
  std::vector<uint32_t> pixels;
  std::vector<Copy> copies;
  int pixel_calls = 0;
};
