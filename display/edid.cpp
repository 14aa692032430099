/*
 * Decodes a 128-byte EDID base block into an Info. Decode checks length and header, then
 * decodeIdentity, decodeTiming and decodeSize fill the fields in that order; decodeSize depends on
 * the native size and raw sizes decodeTiming stored. Density, DiagonalTenths, PlausibleSize and
 * DescriptorText are also public, so the size and text rules can be checked alone.
 */
#include "display/edid.h"

#include <cmath>
#include <cstring>

namespace edid {
namespace {

const uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
const int kDescriptorOffsets[3] = {72, 90, 108};

// Early returns from Decode hand back this: zero sizes, empty texts, density 96.
Info Empty() {
  Info info;
  std::memset(&info, 0, sizeof info);
  info.status = Status::Ok;
  info.native_density = kDefaultDensity;
  return info;
}

bool IsTextDescriptor(const uint8_t* d, uint8_t tag) {
  return d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == tag && d[4] == 0;
}

}  // namespace

int Nearest(double v) { return static_cast<int>(v + 0.5); }

// Example: 1920x1080 on 527x296 mm is 2202.9 px over 604.4 mm, and times 25.4 that is about 92.57,
// rounded to 93. A result of 0 also falls back to 96.
int Density(int width_px, int height_px, int width_mm, int height_mm) {
  if (width_px <= 0 || height_px <= 0 || width_mm <= 0 || height_mm <= 0) return kDefaultDensity;
  double px = std::sqrt(double(width_px) * width_px + double(height_px) * height_px);
  double mm = std::sqrt(double(width_mm) * width_mm + double(height_mm) * height_mm);
  int d = Nearest(px / mm * 25.4);
  return d > 0 ? d : kDefaultDensity;
}

// Example: a 527x296 mm screen has a 604.4 mm diagonal, giving 237.97, so 238.
int DiagonalTenths(int width_mm, int height_mm) {
  if (width_mm <= 0 || height_mm <= 0) return 0;
  return Nearest(std::sqrt(double(width_mm) * width_mm + double(height_mm) * height_mm) *
                 0.3937008);
}

bool PlausibleSize(int width_mm, int height_mm, int width_px, int height_px) {
  if (width_mm < kMinPlausibleSideMm || height_mm < kMinPlausibleSideMm) return false;
  if (width_mm > kMaxPlausibleSideMm || height_mm > kMaxPlausibleSideMm) return false;
  int lo = width_mm < height_mm ? width_mm : height_mm;
  int hi = width_mm < height_mm ? height_mm : width_mm;
  // Example: 400x90 mm fails, since 400 exceeds 4 x 90 = 360.
  if (float(hi) > float(lo) * kMaxPlausibleAspect) return false;
  if (width_px > 0 && height_px > 0) {
    int d = Density(width_px, height_px, width_mm, height_mm);
    if (d < kMinPlausibleDensity || d > kMaxPlausibleDensity) return false;
  }
  return true;
}

bool DescriptorText(const uint8_t* b, uint8_t tag, wchar_t* out, int capacity) {
  if (capacity <= 0) return false;
  int len = 0;
  bool found = false;
  bool in_space = false;  // a run of blanks is pending; it may span descriptors
  auto put = [&](wchar_t c) {
    // Stops at capacity - 1, leaving room for the terminator; longer text is cut.
    if (len < capacity - 1) out[len++] = c;
  };
  for (int off : kDescriptorOffsets) {
    const uint8_t* d = b + off;
    if (!IsTextDescriptor(d, tag)) continue;
    found = true;
    // These are the 13 text bytes. Control bytes and spaces collapse into one space, so a name
    // ended by a newline and padding leaves one trailing space, trimmed below.
    for (int i = 5; i <= 17; ++i) {
      uint8_t c = d[i];
      bool blank = c <= 32 || (i == 17 && c == '_');
      if (blank) {
        if (!in_space) put(L' ');
        in_space = true;
      } else {
        put(static_cast<wchar_t>(c));
        in_space = false;
      }
    }
  }
  if (len > 0 && out[len - 1] == L' ') --len;
  out[len] = 0;
  // True even when the text came out empty.
  return found;
}

const char* StatusText(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::Truncated: return "shorter than a 128-byte EDID base block";
    case Status::NoHeader: return "no EDID header (00 FF FF FF FF FF FF 00)";
  }
  return "unknown";
}

namespace {

// Maker, product, serial and the two texts of the base block `b`.
void decodeIdentity(const uint8_t* b, Info& info) {
  // Five bits per letter from the big-endian id: 0x0421 gives 1, 1, 1, each or-ed with 0x40, so
  // AAA.
  info.manufacturer_id = uint16_t((b[8] << 8) | b[9]);
  info.manufacturer[0] = wchar_t(((info.manufacturer_id >> 10) & 31) | 0x40);
  info.manufacturer[1] = wchar_t(((info.manufacturer_id >> 5) & 31) | 0x40);
  info.manufacturer[2] = wchar_t((info.manufacturer_id & 31) | 0x40);
  info.manufacturer[3] = 0;
  info.product_code = uint16_t(b[10] | (b[11] << 8));
  info.serial_number = uint32_t(b[12]) | (uint32_t(b[13]) << 8) | (uint32_t(b[14]) << 16) |
                       (uint32_t(b[15]) << 24);

  // When 0xFC is absent the first call leaves monitor_name empty, so 0xFE fills a clean buffer.
  if (!DescriptorText(b, 0xFC, info.monitor_name, kTextChars))
    DescriptorText(b, 0xFE, info.monitor_name, kTextChars);
  DescriptorText(b, 0xFF, info.monitor_serial, kTextChars);
}

// The first detailed timing (bytes 54..71), the maximum image size and the native mode.
void decodeTiming(const uint8_t* b, Info& info) {
  // Twelve-bit values: the high four bits come from a shared byte, e.g. b[68] = 0x21 and b[66] =
  // 15 give 2*256+15 = 527 mm.
  info.dtd_width_mm = (b[68] >> 4) * 256 + b[66];
  info.dtd_height_mm = (b[68] & 15) * 256 + b[67];
  info.dtd_width_px = (b[58] >> 4) * 256 + b[56];
  info.dtd_height_px = (b[61] >> 4) * 256 + b[59];
  info.interlaced = (b[71] & 0x80) != 0;
  info.max_width_cm = b[21];
  info.max_height_cm = b[22];

  // A zero pixel clock marks a display descriptor, not a timing; a timing of a few
  // pixels is filler bytes.
  bool clock = b[54] != 0 || b[55] != 0;
  info.dtd_valid = clock && info.dtd_width_px >= kMinNativeSide &&
                   info.dtd_height_px >= kMinNativeSide;
  if (info.dtd_valid) {
    info.native_width = info.dtd_width_px;
    // An interlaced timing counts the lines of one field.
    info.native_height = info.interlaced ? info.dtd_height_px * 2 : info.dtd_height_px;
  }
}

// Physical size: the timing's millimetres, unless the maximum image size (both bytes
// set; one zero byte is an aspect ratio in EDID 1.4) is clearly larger or the timing's
// size is not believable.
void decodeSize(Info& info) {
  int w = 0, h = 0;
  if (info.dtd_valid && PlausibleSize(info.dtd_width_mm, info.dtd_height_mm, info.native_width,
                                      info.native_height)) {
    w = info.dtd_width_mm;
    h = info.dtd_height_mm;
  }
  if (info.max_width_cm > 0 && info.max_height_cm > 0) {
    int mw = info.max_width_cm * 10, mh = info.max_height_cm * 10;
    // Example: a timing of 527x296 mm and a maximum of 53x30 cm give 530 < 537 and 300 < 306, so
    // the timing's size stays.
    bool larger = mw >= w + kMaxImageSlackMm || mh >= h + kMaxImageSlackMm;
    if ((w == 0 || larger) && PlausibleSize(mw, mh, info.native_width, info.native_height)) {
      w = mw;
      h = mh;
    }
  }
  info.width_mm = w;
  info.height_mm = h;
  info.diagonal_tenths = DiagonalTenths(w, h);
  // With no believable size both stay 0, so the diagonal is 0 and the density 96.
  info.native_density = Density(info.native_width, info.native_height, w, h);
}

}  // namespace

Info Decode(const uint8_t* data, size_t size) {
  Info info = Empty();
  // Length is checked before any byte is read, so the decoders below may index up to byte 127.
  if (data == nullptr || size < size_t(kBlockSize)) {
    info.status = Status::Truncated;
    return info;
  }
  if (std::memcmp(data, kHeader, sizeof kHeader) != 0) {
    info.status = Status::NoHeader;
    return info;
  }
  unsigned sum = 0;
  for (int i = 0; i < kBlockSize; ++i) sum += data[i];
  info.checksum_ok = (sum & 0xFF) == 0;
  info.version = data[18];
  info.revision = data[19];
  decodeIdentity(data, info);
  decodeTiming(data, info);
  decodeSize(info);
  return info;
}

}  // namespace edid
