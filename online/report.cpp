/*
 * Builds the version check's POST body from hardware facts, display records and usage statistics,
 * and checks the text that comes back or is configured. buildReportBody walks kWireFields in table
 * order and hands each field to the formatter for its part. The first Monitor field it meets emits
 * every output's group as one block. Text values are percent-escaped by appendValue, while numbers
 * are written raw. toUtf8 and isUtf8 share sequenceAt's validation, and parseReply, isWebAddress
 * and parseEndpoint vet incoming or configured text before it is used.
 */
#include "online/report.h"

#include "online/wire.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace online {

namespace {

// Encodes one code point as 1 to 4 bytes, for example U+00E9 as 0xC3 0xA9 (0xC0|3, 0x80|0x29).
// Callers pass no surrogates and nothing past U+10FFFF, because wideToUtf8 replaces those first.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// A pair's value, with the bytes that would end or split it written as %XX.
void appendValue(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    // Space and bytes of 0x80 and above pass through, so multi-byte UTF-8 stays intact; '&'
    // (0x26), for example, becomes "%26".
    if (c < 0x20 || c == 0x7F || c == '&' || c == '=' || c == '+' || c == '%' || c == '#') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string printed(const char* format, ...) {
  // Output longer than 63 characters is cut by vsnprintf, which leaves room only for the short
  // numbers formatted here.
  char number[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(number, sizeof number, format, args);
  va_end(args);
  return number;
}

// A driver string as the statistics hold it: bytes as the driver gave them, perhaps cut in
// the middle of a character. Sent as UTF-8 all the same, anything else as U+FFFD.
std::string driverText(const char* text, int units) {
  // strnlen bounds the read by the field's unit count, so a driver buffer without a terminator is
  // read only up to that limit.
  return toUtf8(text, strnlen(text, size_t(units)));
}

// One field's value as sent (texts not yet escaped); false when the machine does not know
// it and the field is left out.
bool hardwareValue(const WireField& f, const ReportInput& in, int screens, std::string* v) {
  // Without hardware facts every has_ flag is false, so those fields are omitted, while Cores
  // still goes out as 0.
  static const HardwareFacts kNone;
  const HardwareFacts& hw = in.hardware ? *in.hardware : kNone;
  switch (f.id) {
    case WireId::WinVer:
      if (!hw.has_winver) return false;
      *v = printed("%u.%u.%u", hw.major, hw.minor, hw.build);
      return true;
    case WireId::Amd64: *v = "2"; return true;
    // The OpenGL and GPU fields are sent even without statistics, with an empty value.
    case WireId::OpenGl: *v = in.stats ? driverText(in.stats->opengl, f.units) : ""; return true;
    case WireId::Gpu: *v = in.stats ? driverText(in.stats->gpu, f.units) : ""; return true;
    case WireId::Cores: *v = printed("%u", hw.cores); return true;
    // The value is always "1"; the returned flag decides whether the field appears at all, so a
    // missing feature drops the field rather than sending 0.
    case WireId::Sse3: *v = "1"; return hw.sse3;
    case WireId::Cmpxchg16b: *v = "1"; return hw.cmpxchg16b;
    case WireId::Hz: *v = printed("%u", hw.mhz); return hw.has_mhz;
    case WireId::Ram: *v = printed("%llu", (unsigned long long)hw.ram_mib); return hw.has_memory;
    case WireId::Swap: *v = printed("%llu", (unsigned long long)hw.swap_mib); return hw.has_memory;
    case WireId::Screens: *v = printed("%d", screens); return true;
    case WireId::Version: *v = printed("%u", kVersionHundredths); return true;
    default: return false;
  }
}

std::string monitorValue(const WireField& f, const DisplayRecord& r) {
  switch (f.id) {
    case WireId::MonNw: return printed("%d", r.native_width);
    case WireId::MonNh: return printed("%d", r.native_height);
    case WireId::MonNdpi: return printed("%d", r.native_density);
    case WireId::MonCx: return printed("%d", r.monitor_rect.left);
    case WireId::MonCy: return printed("%d", r.monitor_rect.top);
    case WireId::MonCw: return printed("%d", r.width_px);
    case WireId::MonCh: return printed("%d", r.height_px);
    case WireId::MonCdpi: return printed("%d", r.density);
    case WireId::MonCscaling: return printed("%d", r.effective_dpi);
    case WireId::MonDiagonal: return printed("%d", r.diagonal_tenths);
    case WireId::MonMmw: return printed("%d", r.width_mm);
    case WireId::MonMmh: return printed("%d", r.height_mm);
    case WireId::MonProduct: return printed("%u", unsigned(r.product_code));
    // Wide texts are capped at the field's unit count, counted before conversion, so one unit may
    // yield up to 3 bytes.
    case WireId::MonSerial: return wideToUtf8(r.monitor_serial, size_t(f.units));
    case WireId::MonManufacturer: return wideToUtf8(r.manufacturer, size_t(f.units));
    case WireId::MonName: return wideToUtf8(r.monitor_name, size_t(f.units));
    case WireId::MonDevice: return wideToUtf8(r.device_string, size_t(f.units));
    case WireId::MonSystem: return wideToUtf8(r.monitor_string, size_t(f.units));
    case WireId::MonState: return printed("%u", r.state_flags);
    default: return std::string();
  }
}

std::string statisticsValue(const WireField& f, const UsageStatistics& s) {
  switch (f.id) {
    case WireId::Fps: return printed("%f", s.fps);
    case WireId::TimeRun: return printed("%f", s.run_time);
    case WireId::TimeCpu: return printed("%f", s.cpu_time);
    case WireId::TimeKernel: return printed("%f", s.kernel_time);
    case WireId::MemoryPeak: return printed("%u", s.memory_peak);
    case WireId::StartsRun: return printed("%u", s.starts);
    case WireId::StartsSetup: return printed("%u", s.starts_setup);
    case WireId::StartsPreview: return printed("%u", s.starts_preview);
    case WireId::PresetNx: return printed("%u", s.last_nx);
    case WireId::PresetNy: return printed("%u", s.last_ny);
    case WireId::PerfTextures: return printed("%u", s.peak_textures);
    case WireId::PerfThreads: return printed("%u", s.peak_threads);
    default: return std::string();
  }
}

void appendPair(std::string& out, const std::string& name, const WireField& f, const std::string& value) {
  // The separator goes only between pairs, so the body never starts with '&'.
  if (!out.empty()) out += '&';
  out += name;
  out += '=';
  // Only Text fields are escaped; other values come from printed and hold no separator bytes.
  if (f.kind == WireKind::Text) appendValue(out, value);
  else out += value;
}

bool reported(const DisplayRecord& r) {
  // An output counts when either flag is set, whether or not it is attached to the desktop.
  return (r.state_flags & (kDisplayAttachedToDesktop | kDisplayMultiDriver)) != 0;
}

// Every reported output's group, in output order; skipped outputs leave their index unused.
void appendMonitors(std::string& out, const ReportInput& in) {
  // The kMaxMonitorIndex bound matches countReported's, so Screens equals the number of groups.
  // With outputs 0 and 2 reported, the groups are monitor[0] and monitor[2] and Screens is 2.
  for (int i = 0; i < in.output_count && i <= kMaxMonitorIndex; ++i) {
    const DisplayRecord& r = in.outputs[i];
    if (!reported(r)) continue;
    const std::string prefix = printed("monitor[%d]", i);
    for (size_t k = 0; k < kWireFieldCount; ++k) {
      const WireField& f = kWireFields[k];
      if (f.part == WirePart::Monitor) appendPair(out, prefix + f.name, f, monitorValue(f, r));
    }
  }
}

int countReported(const ReportInput& in) {
  int n = 0;
  for (int i = 0; i < in.output_count && i <= kMaxMonitorIndex; ++i) n += reported(in.outputs[i]);
  return n;
}

}  // namespace

std::string wideToUtf8(const wchar_t* text, size_t max) {
  std::string out;
  if (!text) return out;
  // Stops at the first NUL or after max units, whichever comes first.
  for (size_t i = 0; i < max && text[i]; ++i) {
    uint32_t u = uint32_t(text[i]);
    // Masks off sign extension when wchar_t is 16 bits wide.
    if (sizeof(wchar_t) == 2) u &= 0xFFFF;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The low half is read only inside max, so a pair cut by the limit becomes U+FFFD.
      const uint32_t low = (i + 1 < max) ? uint32_t(text[i + 1]) & 0xFFFF : 0;
      // Pairs combine only with 16-bit wchar_t; with 32-bit wchar_t any surrogate is U+FFFD. For
      // example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      if (sizeof(wchar_t) == 2 && low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
      u = 0xFFFD;
    } else if ((u >= 0xDC00 && u <= 0xDFFF) || u > 0x10FFFF) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
  return out;
}

namespace {

// The length of the UTF-8 sequence at p (at most `left` bytes), 0 when none starts there:
// no overlong forms, surrogates or values past U+10FFFF.
size_t sequenceAt(const unsigned char* p, size_t left) {
  const unsigned c = p[0];
  if (c < 0x80) return 1;
  size_t more;
  uint32_t cp;
  // Lead bytes C0, C1 and F5 to FF are rejected here; C0 and C1 could only start overlong two-byte
  // forms.
  if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
  else return 0;
  // A sequence needs more + 1 bytes, so a truncated one at the end is invalid.
  if (left <= more) return 0;
  for (size_t k = 1; k <= more; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, values past U+10FFFF and encoded surrogates.
  if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return more + 1;
}

}  // namespace

bool isUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // Advances by each sequence's length; an empty string counts as UTF-8.
  for (size_t i = 0, n; i < text.size(); i += n)
    if ((n = sequenceAt(p + i, text.size() - i)) == 0) return false;
  return true;
}

std::string toUtf8(const char* bytes, size_t size) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size;) {
    const size_t n = sequenceAt(p + i, size - i);
    // A bad byte becomes EF BF BD and only one byte is skipped, so decoding resumes at the next
    // byte. A lone trailing 0xC3, for example, yields one U+FFFD.
    if (n) out.append(bytes + i, n), i += n;
    else out += "\xef\xbf\xbd", ++i;
  }
  return out;
}

std::string buildReportBody(const ReportInput& in) {
  std::string out;
  // With neither part allowed the request is a bare version check.
  if (!in.send_hardware && !in.send_statistics) return out;
  // Statistics need both the user's consent and a statistics record.
  const bool statistics = in.send_statistics && in.stats;
  const int screens = countReported(in);
  bool monitors_done = false;
  for (size_t k = 0; k < kWireFieldCount; ++k) {
    const WireField& f = kWireFields[k];
    std::string value;
    switch (f.part) {
      case WirePart::Head:
        // The Head pair is sent whenever the body is non-empty, with hash 0 when there are no
        // statistics.
        appendPair(out, f.name, f, printed("%u", in.stats ? in.stats->hash : 0u));
        break;
      case WirePart::Hardware:
        if (in.send_hardware && hardwareValue(f, in, screens, &value)) appendPair(out, f.name, f, value);
        break;
      case WirePart::Monitor:
        // monitors_done makes the groups appear once, at the first Monitor field's place in the
        // table, however many Monitor fields follow.
        if (in.send_hardware && !monitors_done) appendMonitors(out, in);
        monitors_done = true;
        break;
      case WirePart::Statistics:
        if (statistics) appendPair(out, f.name, f, statisticsValue(f, *in.stats));
        break;
    }
  }
  return out;
}

bool isWebAddress(const std::string& a) {
  const char* rest = nullptr;
  if (a.compare(0, 7, "http://") == 0) rest = a.c_str() + 7;
  else if (a.compare(0, 8, "https://") == 0) rest = a.c_str() + 8;
  // At least one host character must follow the scheme, and it may not be '/'.
  if (!rest || !*rest || *rest == '/') return false;
  // Checks the whole address, scheme included, for spaces, control bytes and '"'.
  for (unsigned char c : a)
    if (c <= 0x20 || c == 0x7F || c == '"') return false;
  return true;
}

Reply parseReply(const char* data, size_t size) {
  Reply r;
  if (!data) return r;
  if (size > kReplyLimit) size = kReplyLimit;
  // strnlen stops at an embedded NUL inside the clamped size.
  std::string text(data, strnlen(data, size));
  // The number may be led by blanks, as a " %f" read allows.
  const char* begin = text.c_str();
  const char* p = begin;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  char* end = nullptr;
  const float v = std::strtof(p, &end);
  // Without a leading number the reply keeps all its defaults, including newer = false.
  if (end == p) return r;
  r.version_read = true;
  r.version = v;
  // A negative, infinite or absurd number must not read as a newer version.
  if (!std::isfinite(v) || v <= 0 || v >= 1e6f) return r;
  // In single precision, as the version is stored: 0.63f * 100 rounds to 63 there.
  if (uint32_t(v * 100.0f) <= kVersionHundredths) return r;
  r.newer = true;
  // The rest of the first line after the number is where the address is looked for.
  std::string line(end);
  line = line.substr(0, line.find_first_of("\r\n"));
  const size_t space = line.find(' ');
  if (space == std::string::npos) return r;
  std::string address = line.substr(space + 1);
  while (!address.empty() && (address.back() == ' ' || address.back() == '\t')) address.pop_back();
  const size_t lead = address.find_first_not_of(" \t");
  address = lead == std::string::npos ? std::string() : address.substr(lead);
  if (isWebAddress(address)) r.address = address;
  return r;
}

bool parseEndpoint(const char* text, std::string* host, uint16_t* port) {
  if (!text || !*text) return false;
  std::string s(text);
  std::string h = s;
  unsigned long p = 80;
  // The last colon splits off the port, so "a:b:80" leaves host "a:b", which the character check
  // then rejects; without a colon the port stays 80.
  const size_t colon = s.rfind(':');
  if (colon != std::string::npos) {
    h = s.substr(0, colon);
    const std::string digits = s.substr(colon + 1);
    // At most five digits keep strtoul far from overflow; the range check follows.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    p = std::strtoul(digits.c_str(), nullptr, 10);
    if (p < 1 || p > 65535) return false;
  }
  // Host names longer than 253 characters are rejected.
  if (h.empty() || h.size() > 253) return false;
  for (unsigned char c : h)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
  *host = h;
  *port = uint16_t(p);
  return true;
}

}  // namespace online
