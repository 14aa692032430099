// edid-dump FILE... [--size WxH]
// Decodes EDID base blocks the way the saver does and prints one key=value line per
// field, a blank line between files. A block that cannot be decoded prints error=REASON
// and the tool carries on with the next file; the exit code is 1 if any file failed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/edid.h"

namespace {

constexpr size_t kReadMax = 32768;  // a base block with every extension block

// Prints a decoded text as ASCII: printable characters as they are, anything else (and
// the backslash) as \xNN, so damaged texts cannot garble a terminal or a parser.
void PrintText(const char* key, const wchar_t* text) {
  std::printf("%s=", key);
  for (const wchar_t* p = text; *p; ++p) {
    unsigned c = unsigned(*p);
    if (c >= 0x20 && c < 0x7F && c != '\\')
      std::putchar(int(c));
    else
      std::printf("\\x%02X", c & 0xFFu);
  }
  std::putchar('\n');
}

bool ParseSize(const char* s, int* w, int* h) {
  char* end = nullptr;
  errno = 0;
  long a = std::strtol(s, &end, 10);
  if (end == s || (*end != 'x' && *end != 'X') || errno) return false;
  const char* t = end + 1;
  long b = std::strtol(t, &end, 10);
  if (end == t || *end != 0 || errno) return false;
  if (a <= 0 || b <= 0 || a > 65535 || b > 65535) return false;
  *w = int(a);
  *h = int(b);
  return true;
}

bool DumpFile(const char* path, int size_w, int size_h) {
  std::printf("file=%s\n", path);
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::printf("error=cannot open: %s\n", std::strerror(errno));
    return false;
  }
  static unsigned char buf[kReadMax];
  size_t n = std::fread(buf, 1, kReadMax, f);
  bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) {
    std::printf("error=cannot read\n");
    return false;
  }
  edid::Info e = edid::Decode(buf, n);
  if (e.status != edid::Status::Ok) {
    std::printf("error=%s (%zu bytes)\n", edid::StatusText(e.status), n);
    return false;
  }
  int dw = size_w > 0 ? size_w : e.native_width;
  int dh = size_h > 0 ? size_h : e.native_height;
  PrintText("manufacturer", e.manufacturer);
  std::printf("manufacturer_id=%u\n", unsigned(e.manufacturer_id));
  std::printf("product_code=%u\n", unsigned(e.product_code));
  std::printf("serial_number=%u\n", unsigned(e.serial_number));
  PrintText("monitor_name", e.monitor_name);
  PrintText("monitor_serial", e.monitor_serial);
  std::printf("width_mm=%d\nheight_mm=%d\ndiagonal_tenths=%d\n", e.width_mm, e.height_mm,
              e.diagonal_tenths);
  std::printf("native_width=%d\nnative_height=%d\nnative_density=%d\n", e.native_width,
              e.native_height, e.native_density);
  std::printf("density_size=%dx%d\n", dw, dh);
  std::printf("density=%d\n", edid::Density(dw, dh, e.width_mm, e.height_mm));
  std::printf("edid_version=%u.%u\n", unsigned(e.version), unsigned(e.revision));
  std::printf("checksum=%s\n", e.checksum_ok ? "ok" : "bad");
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: edid-dump FILE... [--size WxH]\n"
               "  Prints the decoded fields of each EDID file as key=value lines.\n"
               "  --size WxH  pixel size for the density line (default: the native mode)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int w = 0, h = 0, files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0) {
      if (i + 1 >= argc || !ParseSize(argv[i + 1], &w, &h)) {
        std::fprintf(stderr, "edid-dump: --size needs WIDTHxHEIGHT, e.g. 1920x1080\n");
        return Usage();
      }
      ++i;
    } else if (std::strncmp(argv[i], "--size=", 7) == 0) {
      if (!ParseSize(argv[i] + 7, &w, &h)) {
        std::fprintf(stderr, "edid-dump: --size needs WIDTHxHEIGHT, e.g. 1920x1080\n");
        return Usage();
      }
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      Usage();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "edid-dump: unknown option %s\n", argv[i]);
      return Usage();
    } else {
      ++files;
    }
  }
  if (files == 0) return Usage();
  int failed = 0, first = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0) {
      ++i;
      continue;
    }
    if (argv[i][0] == '-' && argv[i][1] == '-') continue;
    if (!first) std::putchar('\n');
    first = 0;
    if (!DumpFile(argv[i], w, h)) ++failed;
  }
  return failed ? 1 : 0;
}
