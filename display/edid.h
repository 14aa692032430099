// EDID base-block decoding: identity, descriptor texts, physical size and native mode.
// Pure functions over bytes, so the rules can be checked against real monitors' blocks
// on the host; the Windows half only fetches the bytes from the registry.
#pragma once
#include <cstddef>
#include <cstdint>

namespace edid {

constexpr int kBlockSize = 128;
// Three 13-byte descriptors collapse to at most 39 characters plus the terminator.
constexpr int kTextChars = 40;

// Physical sizes outside these bounds are not sizes (aspect ratios, centimetres written
// as millimetres, junk bytes) and are treated as unknown.
constexpr int kMinPlausibleSideMm = 25;      // smaller than any screen a PC drives
constexpr int kMaxPlausibleSideMm = 10000;   // 10 m: video walls, not 12-bit garbage
constexpr float kMaxPlausibleAspect = 4.0f;  // long side / short side; 32:9 is 3.56
constexpr int kMinPlausibleDensity = 10;     // pixels per inch at the native mode
constexpr int kMaxPlausibleDensity = 800;
// A detailed timing smaller than this is not a real mode (a 1997 CRT ships 1 x 1).
constexpr int kMinNativeSide = 64;
// The maximum image size is rounded to whole centimetres; it only replaces the timing's
// millimetre size when it is larger by more than that rounding can explain.
constexpr int kMaxImageSlackMm = 10;
constexpr int kDefaultDensity = 96;

enum class Status {
  Ok,
  Truncated,  // fewer than 128 bytes
  NoHeader,   // the fixed 00 FF FF FF FF FF FF 00 header is missing
};

struct Info {
  Status status;
  bool checksum_ok;       // the 128 bytes sum to 0 mod 256 (decoded either way)
  uint8_t version, revision;

  uint16_t manufacturer_id;     // bytes 8-9, big-endian
  wchar_t manufacturer[4];      // three letters, each 5 bits or-ed with 0x40
  uint16_t product_code;        // bytes 10-11, little-endian
  uint32_t serial_number;       // bytes 12-15, little-endian
  wchar_t monitor_name[kTextChars];    // tag 0xFC, else 0xFE
  wchar_t monitor_serial[kTextChars];  // tag 0xFF

  // Raw fields as the block holds them.
  int dtd_width_mm, dtd_height_mm;   // image size of the first detailed timing
  int max_width_cm, max_height_cm;   // bytes 21 and 22
  int dtd_width_px, dtd_height_px;   // active pixels of the first detailed timing
  bool dtd_valid;                    // first descriptor is a real timing
  bool interlaced;

  // Decoded values (0 when unknown).
  int width_mm, height_mm;
  int diagonal_tenths;               // tenths of an inch
  int native_width, native_height;
  int native_density;                // pixels per inch at the native mode; 96 when unknown
};

// Decodes a block of `size` bytes. Never reads past `size`; a block that cannot be
// decoded leaves every field at its default (zeros, texts empty, native_density 96).
Info Decode(const uint8_t* data, size_t size);

// Human-readable reason for a status, for tools and logs.
const char* StatusText(Status s);

// Rounds half up the way the densities and sizes are rounded (add 0.5, truncate).
int Nearest(double v);

// Pixels per inch for a pixel size on a physical size; 96 when either is unknown.
int Density(int width_px, int height_px, int width_mm, int height_mm);

// Diagonal in tenths of an inch, 0 when the size is unknown.
int DiagonalTenths(int width_mm, int height_mm);

// Whether a physical size is believable; with a pixel size (> 0) the density it gives
// must be believable too.
bool PlausibleSize(int width_mm, int height_mm, int width_px, int height_px);

// Collects the text of every descriptor with `tag` (0xFC, 0xFE, 0xFF) at bytes 72, 90 and
// 108. Returns false (and an empty text) when no descriptor carries the tag.
bool DescriptorText(const uint8_t* block128, uint8_t tag, wchar_t* out, int capacity);

}  // namespace edid
