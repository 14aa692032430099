/*
 * Implements the portable side of aBitmap: reading and writing the 32-byte little-endian header
 * format, three in-place image edits, and helpers that lay an image out as texture, DIB and mipmap
 * buffers. Every load and edit builds a fresh buffer first and hands it to adopt() only on
 * success, so a failure leaves the current pixels untouched. sizeAcceptable gates each size taken
 * from a header or an argument.
 */
#include "render/abitmap.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kMagic[8] = {'a', 'B', 'i', 't', 'm', 'a', 'p', 0};

// Little-endian whatever the host order: bytes 01 00 00 00 read as 1.
int32_t readI32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void writeI32(uint8_t* p, int32_t v) {
  uint32_t u = uint32_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

// Takes 64-bit sides so pad()'s widened sums are checked before any narrowing; 16384 x 16384
// passes the side test, but its 1 GiB of pixels fails the byte cap.
bool sizeAcceptable(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kAbmMaxSide && h <= kAbmMaxSide &&
         size_t(w) * size_t(h) * 4 <= kAbmMaxBytes;
}

uint8_t* allocPixels(int w, int h) {
  return static_cast<uint8_t*>(calloc(size_t(w) * size_t(h), 4));
}

}  // namespace

// Starts empty but with the magic already set, because loadMemory compares its input against
// magic_.
aBitmap::aBitmap()
    : width_(0), height_(0), compression_(0), reserved1_(0), reserved2_(0), reserved3_(0),
      pixels_(nullptr) {
  memcpy(magic_, kMagic, sizeof magic_);
}

aBitmap::aBitmap(int width, int height) : aBitmap() {
  if (!sizeAcceptable(width, height)) return;
  width_ = width;
  height_ = height;
  pixels_ = allocPixels(width, height);
}

aBitmap::aBitmap(aBitmap&& other) noexcept : aBitmap() { *this = static_cast<aBitmap&&>(other); }

aBitmap& aBitmap::operator=(aBitmap&& other) noexcept {
  if (this != &other) {
    release();
    memcpy(magic_, other.magic_, sizeof magic_);
    width_ = other.width_;
    height_ = other.height_;
    compression_ = other.compression_;
    reserved1_ = other.reserved1_;
    reserved2_ = other.reserved2_;
    reserved3_ = other.reserved3_;
    pixels_ = other.pixels_;
    other.pixels_ = nullptr;
    other.width_ = other.height_ = 0;
  }
  return *this;
}

void aBitmap::release() {
  free(pixels_);
  pixels_ = nullptr;
}

// Takes ownership of a malloc'd or calloc'd buffer of width * height * 4 bytes, freeing the
// previous one, since release() later frees it with free().
void aBitmap::adopt(uint8_t* buffer, int width, int height) {
  free(pixels_);
  pixels_ = buffer;
  width_ = width;
  height_ = height;
}

int aBitmap::loadMemory(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || size < size_t(kAbmHeaderSize)) return ABM_ERR_SHORT;
  // Compared as a zero-terminated string, so bytes after the first zero do not matter.
  if (strncmp(reinterpret_cast<const char*>(p), magic_, sizeof magic_) != 0) return ABM_ERR_MAGIC;
  int32_t w = readI32(p + 8), h = readI32(p + 12), comp = readI32(p + 16);
  // The whole header is checked before anything changes, so a refused image never
  // leaves the object half-updated.
  if (comp < 0 || comp > 1) return ABM_ERR_COMPRESSION;
  if (!sizeAcceptable(w, h)) return ABM_ERR_ARGUMENT;
  size_t bytes = size_t(w) * size_t(h) * 4;
  const uint8_t* body = p + kAbmHeaderSize;
  size_t bodySize = size - kAbmHeaderSize;
  // A raw body may carry trailing bytes; only a short one is refused. zlib checks compressed
  // bodies below.
  if (comp == 0 && bodySize < bytes) return ABM_ERR_SHORT;

  // Decode into a fresh buffer: a stream that fails half-way must not leave a
  // half-overwritten picture behind.
  uint8_t* fresh = static_cast<uint8_t*>(malloc(bytes));
  if (!fresh) return ABM_ERR_MEMORY;
  if (comp == 0) {
    memcpy(fresh, body, bytes);
  } else {
    // outLen starts at the expected size, so a stream that inflates past it fails with Z_BUF_ERROR
    // instead of overrunning fresh, and a shorter result is caught as ABM_ERR_SIZE.
    uLongf outLen = uLongf(bytes);
    // uncompress takes a uLong (32 bits on Windows); a body beyond that is damaged anyway.
    uLong inLen = bodySize > 0x7fffffffu ? uLong(0x7fffffff) : uLong(bodySize);
    int z = uncompress(fresh, &outLen, body, inLen);
    int st = ABM_OK;
    if (z == Z_MEM_ERROR) st = ABM_ERR_MEMORY;
    else if (z == Z_BUF_ERROR) st = ABM_ERR_SHORT;
    else if (z == Z_DATA_ERROR) st = ABM_ERR_CORRUPT;
    else if (z != Z_OK) st = ABM_ERR_CORRUPT;
    else if (outLen != bytes) st = ABM_ERR_SIZE;
    if (st != ABM_OK) {
      free(fresh);
      return st;
    }
  }

  // When the size changes the fresh buffer is swapped in instead, so pointers taken earlier from
  // pixels() must be fetched again.
  if (pixels_ && w == width_ && h == height_) {
    memcpy(pixels_, fresh, bytes);  // same size: keep the caller's buffer
    free(fresh);
  } else {
    adopt(fresh, w, h);
  }
  // The remaining header fields are copied only once the pixels are in place; the reserved values
  // are kept as read.
  compression_ = comp;
  reserved1_ = readI32(p + 20);
  reserved2_ = readI32(p + 24);
  reserved3_ = readI32(p + 28);
  return ABM_OK;
}

int aBitmap::loadFile(const char* path) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return ABM_ERR_FILE;
  int st = ABM_ERR_FILE;
  long len = -1;
  if (fseek(f, 0, SEEK_END) == 0) len = ftell(f);
  if (len >= 0 && fseek(f, 0, SEEK_SET) == 0) {
    // Anything larger than the largest raw image plus a header cannot be an aBitmap
    // we would accept; refuse it rather than read it all.
    if (size_t(len) > kAbmMaxBytes + kAbmHeaderSize + 1024) {
      st = ABM_ERR_ARGUMENT;
    } else {
      // An empty file gets a one-byte buffer, so it fails in loadMemory as ABM_ERR_SHORT and not
      // as out of memory.
      uint8_t* buf = static_cast<uint8_t*>(malloc(len > 0 ? size_t(len) : 1));
      if (!buf) {
        st = ABM_ERR_MEMORY;
      } else {
        size_t got = fread(buf, 1, size_t(len), f);
        st = loadMemory(buf, got);
        free(buf);
      }
    }
  }
  fclose(f);
  return st;
}

int aBitmap::encode(int compression, uint8_t** out, size_t* outSize) const {
  if (!out || !outSize || compression < 0 || compression > 1) return ABM_ERR_ARGUMENT;
  *out = nullptr;
  *outSize = 0;
  if (!pixels_ || !sizeAcceptable(width_, height_)) return ABM_ERR_ARGUMENT;
  size_t bytes = byteSize();
  // compressBound is zlib's worst-case output for this input size, so the body buffer fits
  // whatever compress2 produces.
  size_t cap = compression ? size_t(compressBound(uLong(bytes))) : bytes;
  uint8_t* buf = static_cast<uint8_t*>(malloc(kAbmHeaderSize + cap));
  if (!buf) return ABM_ERR_MEMORY;
  // The header comes from the object's fields except compression, which is the one requested here,
  // so an image loaded compressed can be saved raw.
  memcpy(buf, magic_, 8);
  writeI32(buf + 8, width_);
  writeI32(buf + 12, height_);
  writeI32(buf + 16, compression);
  writeI32(buf + 20, reserved1_);
  writeI32(buf + 24, reserved2_);
  writeI32(buf + 28, reserved3_);
  size_t bodyLen = bytes;
  if (compression == 0) {
    memcpy(buf + kAbmHeaderSize, pixels_, bytes);
  } else {
    uLongf len = uLongf(cap);
    int z = compress2(buf + kAbmHeaderSize, &len, pixels_, uLong(bytes), Z_BEST_COMPRESSION);
    if (z != Z_OK) {
      free(buf);
      return z == Z_MEM_ERROR ? ABM_ERR_MEMORY : z == Z_BUF_ERROR ? ABM_ERR_SHORT : ABM_ERR_STREAM;
    }
    bodyLen = len;
  }
  *out = buf;
  *outSize = kAbmHeaderSize + bodyLen;
  return ABM_OK;
}

int aBitmap::saveFile(const char* path, int compression) const {
  uint8_t* data = nullptr;
  size_t size = 0;
  int st = encode(compression, &data, &size);
  if (st != ABM_OK) return st;
  FILE* f = path ? fopen(path, "wb") : nullptr;
  if (!f) {
    free(data);
    return ABM_ERR_FILE;
  }
  bool ok = fwrite(data, 1, size, f) == size;
  // fclose runs even after a short fwrite, and its own failure counts too, so data that never
  // reached the disk reports ABM_ERR_FILE.
  ok = fclose(f) == 0 && ok;
  free(data);
  return ok ? ABM_OK : ABM_ERR_FILE;
}

int aBitmap::boxBlur(int radius) {
  if (radius < 1) return ABM_ERR_ARGUMENT;
  if (!pixels_) return ABM_OK;
  const int w = width_, h = height_;
  uint8_t* out = allocPixels(w, h);
  // Column sums of horizontal window sums: the same integer total as summing the
  // (2r+1)^2 square directly, in O(w * h) instead of O(w * h * r^2).
  uint32_t* rows = static_cast<uint32_t*>(malloc(size_t(w) * size_t(h) * 4 * sizeof(uint32_t)));
  if (!out || !rows) {
    free(out);
    free(rows);
    return ABM_ERR_MEMORY;
  }
  // Outside the image a sample is (255, 255, 255, 0).
  const uint32_t outside[4] = {255, 255, 255, 0};
  const int64_t r = radius;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = pixels_ + size_t(y) * size_t(w) * 4;
    uint32_t* dst = rows + size_t(y) * size_t(w) * 4;
    for (int c = 0; c < 4; ++c) {
      // Initial window for x = 0: [-r, r].
      uint64_t sum = 0;
      for (int64_t i = -r; i <= r; ++i)
        sum += (i < 0 || i >= w) ? outside[c] : src[i * 4 + c];
      for (int x = 0; x < w; ++x) {
        dst[x * 4 + c] = uint32_t(sum);
        // Slides the window one step: the sample at x - r leaves and the one at x + r + 1 enters,
        // each read as the outside value beyond either edge.
        int64_t leave = x - r, enter = x + r + 1;
        sum -= (leave < 0 || leave >= w) ? outside[c] : src[leave * 4 + c];
        sum += (enter < 0 || enter >= w) ? outside[c] : src[enter * 4 + c];
      }
    }
  }
  // Example at radius 1, area 9, on a 1 x 1 image with red 0 and alpha 255: the row window holds
  // red 0 + 2 * 255 = 510, the two outside rows add 765 each, so red becomes 2040 / 9 = 226; alpha
  // becomes 255 / 9 = 28.
  const uint64_t area = uint64_t(2 * r + 1) * uint64_t(2 * r + 1);
  // A row entirely outside the image sums 2r + 1 outside samples: 255 * (2r + 1) for the colour
  // channels, 0 for alpha.
  const uint64_t rowOutside[4] = {255 * uint64_t(2 * r + 1), 255 * uint64_t(2 * r + 1),
                                  255 * uint64_t(2 * r + 1), 0};
  for (int x = 0; x < w; ++x) {
    for (int c = 0; c < 4; ++c) {
      auto rowAt = [&](int64_t y) -> uint64_t {
        return (y < 0 || y >= h) ? rowOutside[c] : rows[(size_t(y) * size_t(w) + size_t(x)) * 4 + c];
      };
      uint64_t sum = 0;
      for (int64_t i = -r; i <= r; ++i) sum += rowAt(i);
      for (int y = 0; y < h; ++y) {
        // Integer division truncates the mean; the largest possible total, 255 * area, divides to
        // exactly 255, so the cast never wraps.
        out[(size_t(y) * size_t(w) + size_t(x)) * 4 + c] = uint8_t(sum / area);
        sum -= rowAt(y - r);
        sum += rowAt(y + r + 1);
      }
    }
  }
  free(rows);
  adopt(out, w, h);
  return ABM_OK;
}

int aBitmap::scaleChannels(float factor) {
  if (!(factor > 0.0f)) return ABM_ERR_ARGUMENT;  // also refuses NaN
  if (!pixels_) return ABM_OK;
  // Any factor of 256 or more already saturates every non-zero channel; capping it keeps
  // 0 * infinity out of the arithmetic.
  if (factor > 256.0f) factor = 256.0f;
  size_t bytes = byteSize();
  uint8_t* out = static_cast<uint8_t*>(malloc(bytes));
  if (!out) return ABM_ERR_MEMORY;
  for (size_t i = 0; i < bytes; ++i) {
    // Truncated, then clamped: 3 * 0.5 = 1.5 becomes 1, 100 * 1.5 gives 150, and 200 * 2 saturates
    // at 255.
    float v = float(pixels_[i]) * factor;
    out[i] = v >= 255.0f ? 255 : uint8_t(v);
  }
  adopt(out, width_, height_);
  return ABM_OK;
}

int aBitmap::pad(int left, int top, int right, int bottom, uint32_t fill) {
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return ABM_ERR_ARGUMENT;
  int64_t nw = int64_t(width_) + left + right, nh = int64_t(height_) + top + bottom;
  if (!sizeAcceptable(nw, nh)) return ABM_ERR_ARGUMENT;
  uint8_t* out = allocPixels(int(nw), int(nh));
  if (!out) return ABM_ERR_MEMORY;
  // fill's bytes go into each pixel in memory order: 0xFF000000 gives channel 3 the value 255 and
  // channels 0 to 2 the value 0.
  const uint8_t f[4] = {uint8_t(fill), uint8_t(fill >> 8), uint8_t(fill >> 16), uint8_t(fill >> 24)};
  for (size_t i = 0; i < size_t(nw) * size_t(nh); ++i) memcpy(out + i * 4, f, 4);
  if (pixels_) {
    // Each old row moves down by top and right by left: pad(2, 1, 0, 0) on a 3 x 3 image copies
    // row 0 to row 1 at x = 2 of a 5 x 4 canvas.
    for (int y = 0; y < height_; ++y)
      memcpy(out + ((size_t(y) + top) * size_t(nw) + size_t(left)) * 4,
             pixels_ + size_t(y) * size_t(width_) * 4, size_t(width_) * 4);
  }
  adopt(out, int(nw), int(nh));
  return ABM_OK;
}

// For example, 5 gives 8, 1 gives 4, and 3000 stops at 2048.
int abmTextureSide(int n) {
  int s = 4;
  while (s < n && s < 2048) s *= 2;
  return s;
}

void abmTextureImage(const aBitmap& img, uint8_t* out, int texW, int texH) {
  memset(out, 0, size_t(texW) * size_t(texH) * 4);
  if (!img.pixels()) return;
  int cw = img.width() < texW ? img.width() : texW;
  int ch = img.height() < texH ? img.height() : texH;
  for (int y = 0; y < ch; ++y)
    memcpy(out + size_t(y) * size_t(texW) * 4, img.pixel(0, y), size_t(cw) * 4);
}

void abmDibPixels(const aBitmap& img, uint32_t* out) {
  const int w = img.width(), h = img.height();
  if (!img.pixels()) {
    memset(out, 0, size_t(w) * size_t(h) * 4);
    return;
  }
  for (int y = 0; y < h; ++y) {
    // Rows are reversed into bottom-up order, and channels 0 to 2 go to bits 16, 8 and 0: bytes
    // (10, 20, 30, 40) become 0x000A141E, with alpha dropped.
    uint32_t* row = out + size_t(h - 1 - y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = img.pixel(x, y);
      row[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
}

// Counts halvings until both sides reach 1: 8 x 2 steps through 4 x 1, 2 x 1 and 1 x 1, so 4
// levels.
int abmMipLevels(int w, int h) {
  int n = 1;
  while (w > 1 || h > 1) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++n;
  }
  return n;
}

void abmMipDown(const uint8_t* src, int w, int h, uint8_t* dst) {
  const int dw = w > 1 ? w / 2 : 1, dh = h > 1 ? h / 2 : 1;
  // A side that is already 1 is not halved and is sampled once, and an odd side leaves out its
  // last source row or column; adding n / 2 rounds the mean half up, so texels 1, 2, 2, 2 give (7
  // + 2) / 4 = 2.
  const int sx = w > 1 ? 2 : 1, sy = h > 1 ? 2 : 1;
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      unsigned sum = 0;
      for (int j = 0; j < sy; ++j)
        for (int i = 0; i < sx; ++i) sum += src[size_t(y * sy + j) * size_t(w) + size_t(x * sx + i)];
      unsigned n = unsigned(sx * sy);
      dst[size_t(y) * size_t(dw) + size_t(x)] = uint8_t((sum + n / 2) / n);
    }
  }
}

void abmAlphaPlane(const aBitmap& img, uint8_t* out) {
  size_t n = size_t(img.width()) * size_t(img.height());
  if (!img.pixels()) {
    memset(out, 0, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) out[i] = img.pixels()[i * 4 + 3];
}
