// aBitmap: the 32-bit RGBA image the saver draws its glyphs, letters, sprites and setup
// strips from, and the small file/resource format it is stored in:
//
//   0  char[8]  "aBitmap\0"
//   8  i32      width
//   12 i32      height
//   16 i32      compression (0 raw, 1 one zlib stream made by compress2)
//   20 i32      reserved1   (copied, never interpreted)
//   24 i32      reserved2   (copied, never interpreted)
//   28 i32      reserved3   (copied, never checked: old writers left garbage here)
//   32 ...      pixels, 4 bytes each, top row first, no row padding
//
// Everything here is portable; the resource loader, the OpenGL upload and the drawing
// into a device context live in abitmap_win32.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

// Status codes of every operation (0 is success).
enum aBitmapStatus : int {
  ABM_OK = 0,
  ABM_ERR_FILE = -1,         // file cannot be opened or created
  ABM_ERR_MAGIC = -2,        // not an aBitmap
  ABM_ERR_COMPRESSION = -3,  // compression above 1
  ABM_ERR_SHORT = -4,        // shorter than a header, raw data short, or zlib buffer error
  ABM_ERR_CORRUPT = -5,      // zlib data error
  ABM_ERR_SIZE = -6,         // stream inflated to the wrong size
  ABM_ERR_STREAM = -7,       // zlib stream error while compressing
  ABM_ERR_MEMORY = -9,       // out of memory (buffer or zlib)
  ABM_ERR_ARGUMENT = -10,    // resource missing, or a bad argument or size
};

constexpr int kAbmHeaderSize = 32;
// Largest side accepted from a header or produced by pad(); far above any image the
// program ships, low enough that width * height * 4 cannot overflow.
constexpr int kAbmMaxSide = 16384;
// Largest pixel buffer accepted (bytes), so a damaged header cannot ask for gigabytes.
constexpr size_t kAbmMaxBytes = size_t(256) << 20;

class aBitmap {
 public:
  aBitmap();
  // Zero-filled image; a bad size or failed allocation leaves it without pixels.
  aBitmap(int width, int height);
  // Owners release() explicitly when they are done; the destructor frees whatever is
  // still held, so an early return cannot leak a picture.
  ~aBitmap() { release(); }
  aBitmap(const aBitmap&) = delete;
  aBitmap& operator=(const aBitmap&) = delete;
  aBitmap(aBitmap&& other) noexcept;
  aBitmap& operator=(aBitmap&& other) noexcept;
  void release();

  int width() const { return width_; }
  int height() const { return height_; }
  int compression() const { return compression_; }
  int reserved(int i) const { return i == 1 ? reserved1_ : i == 2 ? reserved2_ : reserved3_; }
  uint8_t* pixels() { return pixels_; }
  const uint8_t* pixels() const { return pixels_; }
  size_t byteSize() const { return pixels_ ? size_t(width_) * size_t(height_) * 4 : 0; }
  uint8_t* pixel(int x, int y) { return pixels_ + (size_t(y) * size_t(width_) + size_t(x)) * 4; }
  const uint8_t* pixel(int x, int y) const {
    return pixels_ + (size_t(y) * size_t(width_) + size_t(x)) * 4;
  }

  // Reads an image from a complete resource or file body of `size` bytes. On any failure
  // the image is left exactly as it was. When the size is unchanged the existing pixel
  // buffer is reused.
  int loadMemory(const void* data, size_t size);
  // The ABITMAP resource with this ordinal from the program's own module (Windows only).
  int loadResource(int id);
  int loadFile(const char* path);

  // Encodes the image (compression 0 or 1) into a malloc'd buffer the caller frees.
  // The header is written from the object's own fields; compression 1 uses compress2
  // at the best level so that tools produce the same bytes every time.
  int encode(int compression, uint8_t** out, size_t* outSize) const;
  int saveFile(const char* path, int compression) const;

  // Square box blur of radius r >= 1; samples outside the image count as white with
  // zero alpha.
  int boxBlur(int radius);
  // Every channel times factor (> 0), truncated, clamped at 255.
  int scaleChannels(float factor);
  // Grows the canvas; fill is RGBA with byte 0 of a pixel in its low 8 bits.
  int pad(int left, int top, int right, int bottom, uint32_t fill);

  // OpenGL upload: power-of-two RGBA texture, name 0 asks GL for a new one; returns
  // the texture name (0 when there is nothing to upload). Windows only.
  unsigned toTexture(unsigned name) const;
  // Copies the image 1:1 into a device context (an HDC) at (x, y). Windows only.
  int drawTo(void* hdc, int x, int y) const;

 private:
  void adopt(uint8_t* buffer, int width, int height);

  // The first 32 bytes mirror the file header.
  char magic_[8];
  int32_t width_;
  int32_t height_;
  int32_t compression_;
  int32_t reserved1_;
  int32_t reserved2_;
  int32_t reserved3_;
  uint8_t* pixels_;
};

// Side of the texture that holds an image side of n pixels: the smallest power of two
// >= n, at least 4 and at most 2048.
int abmTextureSide(int n);

// Fills `out` (texW x texH RGBA, caller-allocated) with the image in its top-left corner
// and zeros elsewhere; an image larger than the texture is cropped.
void abmTextureImage(const aBitmap& img, uint8_t* out, int texW, int texH);

// The 32-bit bottom-up device-independent-bitmap rows drawTo() puts on screen:
// out[(h - 1 - y) * w + x] = byte2 << 16 | byte1 << 8 | byte0 of pixel (x, y).
void abmDibPixels(const aBitmap& img, uint32_t* out);

// Number of mipmap levels down to 1 x 1 for a w x h texture (w, h >= 1).
int abmMipLevels(int w, int h);
// One mipmap step of a single-channel plane: dst is max(1, w/2) x max(1, h/2), each
// texel the rounded mean of the (up to) 2 x 2 source texels it covers.
void abmMipDown(const uint8_t* src, int w, int h, uint8_t* dst);
// The alpha bytes of the image (what a GL_ALPHA8 texture keeps), w * h bytes.
void abmAlphaPlane(const aBitmap& img, uint8_t* out);
