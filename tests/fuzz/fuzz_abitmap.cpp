// aBitmap images as the resource loader and the asset tools read them, then every pixel
// operation the program applies to a loaded picture. The operations' parameters come from
// reserved1/reserved2 of the header (bytes the reader copies and never interprets), so the
// real images serve as seeds unchanged.
#include <cstring>
#include <vector>

#include "render/abitmap.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

namespace {

// Pixel work on pictures larger than this only costs time: the code is the same.
constexpr size_t kMaxWorkPixels = size_t(1) << 16;

void checkRoundTrip(const aBitmap& img, int compression) {
  uint8_t* enc = nullptr;
  size_t encSize = 0;
  const int st = img.encode(compression, &enc, &encSize);
  KP_FUZZ_CHECK(st == ABM_OK);
  aBitmap back;
  KP_FUZZ_CHECK(back.loadMemory(enc, encSize) == ABM_OK);
  KP_FUZZ_CHECK(back.width() == img.width() && back.height() == img.height());
  KP_FUZZ_CHECK(std::memcmp(back.pixels(), img.pixels(), img.byteSize()) == 0);
  std::free(enc);
}

void exerciseUploads(const aBitmap& img) {
  const int tw = abmTextureSide(img.width()), th = abmTextureSide(img.height());
  KP_FUZZ_CHECK(tw >= 4 && tw <= 2048 && th >= 4 && th <= 2048);
  std::vector<uint8_t> tex(size_t(tw) * size_t(th) * 4);
  abmTextureImage(img, tex.data(), tw, th);
  std::vector<uint32_t> dib(size_t(img.width()) * size_t(img.height()));
  abmDibPixels(img, dib.data());
  // The alpha texture and its whole mipmap chain, as the glyph upload builds it.
  std::vector<uint8_t> plane(size_t(tw) * size_t(th));
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) plane[size_t(y) * tw + x] = tex[(size_t(y) * tw + x) * 4 + 3];
  int w = tw, h = th;
  const int levels = abmMipLevels(w, h);
  for (int level = 1; level < levels; ++level) {
    const int dw = w > 1 ? w / 2 : 1, dh = h > 1 ? h / 2 : 1;
    std::vector<uint8_t> down(size_t(dw) * size_t(dh));
    abmMipDown(plane.data(), w, h, down.data());
    plane.swap(down);
    w = dw;
    h = dh;
  }
  KP_FUZZ_CHECK(w == 1 && h == 1);
  std::vector<uint8_t> alpha(size_t(img.width()) * size_t(img.height()));
  abmAlphaPlane(img, alpha.data());
}

}  // namespace

int abitmap(const uint8_t* data, size_t size) {
  aBitmap img;
  const int st = img.loadMemory(data, size);
  if (st != ABM_OK) {
    // A refused image leaves the object as it was: still empty.
    KP_FUZZ_CHECK(img.pixels() == nullptr && img.width() == 0 && img.height() == 0);
    return 0;
  }
  KP_FUZZ_CHECK(img.pixels() != nullptr && img.width() > 0 && img.height() > 0);
  KP_FUZZ_CHECK(img.byteSize() <= kAbmMaxBytes);
  if (size_t(img.width()) * size_t(img.height()) > kMaxWorkPixels) return 0;

  // A second load of the same bytes into the loaded object reuses its buffer.
  KP_FUZZ_CHECK(img.loadMemory(data, size) == ABM_OK);
  checkRoundTrip(img, 0);
  checkRoundTrip(img, 1);
  exerciseUploads(img);

  const uint32_t p1 = uint32_t(img.reserved(1)), p2 = uint32_t(img.reserved(2));
  KP_FUZZ_CHECK(img.boxBlur(int(p1 & 7) + 1) == ABM_OK);
  float factor;
  std::memcpy(&factor, &p2, sizeof factor);
  const int sc = img.scaleChannels(factor);
  KP_FUZZ_CHECK(sc == ((factor > 0.0f) ? ABM_OK : ABM_ERR_ARGUMENT));
  const int l = int(p1 >> 8 & 15), t = int(p1 >> 12 & 15), r = int(p1 >> 16 & 15),
            b = int(p1 >> 20 & 15);
  const int w0 = img.width(), h0 = img.height();
  if (img.pad(l, t, r, b, p2) == ABM_OK) {
    KP_FUZZ_CHECK(img.width() == w0 + l + r && img.height() == h0 + t + b);
  }
  // Sizes nobody may ask for are refused, never wrapped.
  KP_FUZZ_CHECK(img.pad(-1, 0, 0, 0, 0) == ABM_ERR_ARGUMENT);
  KP_FUZZ_CHECK(img.pad(int(p1 | 0x40000000u) & 0x7fffffff, 0, 0x7fffffff, 0, 0) ==
                ABM_ERR_ARGUMENT);
  exerciseUploads(img);
  return 0;
}

}  // namespace kpfuzz
