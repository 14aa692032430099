#include "online/report.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace online {

namespace {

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
    if (c < 0x20 || c == 0x7F || c == '&' || c == '=' || c == '+' || c == '%' || c == '#') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
}

void field(std::string& out, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void field(std::string& out, const char* name, const char* format, ...) {
  char number[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(number, sizeof number, format, args);
  va_end(args);
  out += name;
  out += number;
}

void textField(std::string& out, const char* name, const std::string& text) {
  out += name;
  appendValue(out, text);
}

void monitorNumber(std::string& out, int index, const char* key, long long value) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "&monitor[%d][%s]=%lld", index, key, value);
  out += buf;
}

void monitorText(std::string& out, int index, const char* key, const wchar_t* text, size_t max) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "&monitor[%d][%s]=", index, key);
  out += buf;
  appendValue(out, wideToUtf8(text, max));
}

int appendMonitors(std::string& out, const ReportInput& in) {
  int emitted = 0;
  for (int i = 0; i < in.output_count; ++i) {
    const DisplayRecord& r = in.outputs[i];
    if ((r.state_flags & (kDisplayAttachedToDesktop | kDisplayMultiDriver)) == 0) continue;
    monitorNumber(out, i, "nw", r.native_width);
    monitorNumber(out, i, "nh", r.native_height);
    monitorNumber(out, i, "ndpi", r.native_density);
    monitorNumber(out, i, "cx", r.monitor_rect.left);
    monitorNumber(out, i, "cy", r.monitor_rect.top);
    monitorNumber(out, i, "cw", r.width_px);
    monitorNumber(out, i, "ch", r.height_px);
    monitorNumber(out, i, "cdpi", r.density);
    monitorNumber(out, i, "cscaling", r.effective_dpi);
    monitorNumber(out, i, "diagonal", r.diagonal_tenths);
    monitorNumber(out, i, "mmw", r.width_mm);
    monitorNumber(out, i, "mmh", r.height_mm);
    monitorNumber(out, i, "product", r.product_code);
    monitorText(out, i, "serial", r.monitor_serial, edid::kTextChars);
    monitorText(out, i, "manufacturer", r.manufacturer, 4);
    monitorText(out, i, "name", r.monitor_name, edid::kTextChars);
    monitorText(out, i, "device", r.device_string, 128);
    monitorText(out, i, "system", r.monitor_string, 128);
    monitorNumber(out, i, "state", r.state_flags);
    ++emitted;
  }
  return emitted;
}

void appendHardware(std::string& out, const ReportInput& in) {
  static const HardwareFacts kNone;
  const HardwareFacts& hw = in.hardware ? *in.hardware : kNone;
  if (hw.has_winver) field(out, "&hw[winver]=", "%u.%u.%u", hw.major, hw.minor, hw.build);
  out += "&hw[amd64]=2";
  textField(out, "&hw[opengl]=", in.stats ? std::string(in.stats->opengl) : std::string());
  textField(out, "&hw[gpu]=", in.stats ? std::string(in.stats->gpu) : std::string());
  field(out, "&hw[cores]=", "%u", hw.cores);
  if (hw.sse3) out += "&hw[sse3]=1";
  if (hw.cmpxchg16b) out += "&hw[cmpxchg16b]=1";
  if (hw.has_mhz) field(out, "&hw[hz]=", "%u", hw.mhz);
  if (hw.has_memory) {
    field(out, "&hw[ram]=", "%llu", static_cast<unsigned long long>(hw.ram_mib));
    field(out, "&hw[swap]=", "%llu", static_cast<unsigned long long>(hw.swap_mib));
  }
  const int screens = appendMonitors(out, in);
  field(out, "&hw[screens]=", "%d", screens);
  field(out, "&version=", "%u", kVersionHundredths);
}

void appendStatistics(std::string& out, const UsageStatistics& s) {
  field(out, "&stats[fps]=", "%f", s.fps);
  field(out, "&stats[time][run]=", "%f", s.run_time);
  field(out, "&stats[time][cpu]=", "%f", s.cpu_time);
  field(out, "&stats[time][kernel]=", "%f", s.kernel_time);
  field(out, "&stats[memory][peak]=", "%u", s.memory_peak);
  field(out, "&stats[starts][run]=", "%u", s.starts);
  field(out, "&stats[starts][setup]=", "%u", s.starts_setup);
  field(out, "&stats[starts][preview]=", "%u", s.starts_preview);
  field(out, "&stats[preset][nx]=", "%u", s.last_nx);
  field(out, "&stats[preset][ny]=", "%u", s.last_ny);
  field(out, "&stats[perf][textures]=", "%u", s.peak_textures);
  field(out, "&stats[perf][threads]=", "%u", s.peak_threads);
}

}  // namespace

std::string wideToUtf8(const wchar_t* text, size_t max) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; i < max && text[i]; ++i) {
    uint32_t u = uint32_t(text[i]);
    if (sizeof(wchar_t) == 2) u &= 0xFFFF;
    if (u >= 0xD800 && u <= 0xDBFF) {
      const uint32_t low = (i + 1 < max) ? uint32_t(text[i + 1]) & 0xFFFF : 0;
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

std::string buildReportBody(const ReportInput& in) {
  std::string out;
  // With neither part allowed the request is a bare version check.
  if (!in.send_hardware && !in.send_statistics) return out;
  field(out, "hash=", "%u", in.stats ? in.stats->hash : 0u);
  if (in.send_hardware) appendHardware(out, in);
  if (in.send_statistics && in.stats) appendStatistics(out, *in.stats);
  return out;
}

bool isWebAddress(const std::string& a) {
  const char* rest = nullptr;
  if (a.compare(0, 7, "http://") == 0) rest = a.c_str() + 7;
  else if (a.compare(0, 8, "https://") == 0) rest = a.c_str() + 8;
  if (!rest || !*rest || *rest == '/') return false;
  for (unsigned char c : a)
    if (c <= 0x20 || c == 0x7F || c == '"') return false;
  return true;
}

Reply parseReply(const char* data, size_t size) {
  Reply r;
  if (!data) return r;
  if (size > kReplyLimit) size = kReplyLimit;
  std::string text(data, strnlen(data, size));
  // The number may be led by blanks, as a " %f" read allows.
  const char* begin = text.c_str();
  const char* p = begin;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  char* end = nullptr;
  const float v = std::strtof(p, &end);
  if (end == p) return r;
  r.version_read = true;
  r.version = v;
  // A negative, infinite or absurd number must not read as a newer version.
  if (!std::isfinite(v) || v <= 0 || v >= 1e6f) return r;
  // In single precision, as the version is stored: 0.63f * 100 rounds to 63 there.
  if (uint32_t(v * 100.0f) <= kVersionHundredths) return r;
  r.newer = true;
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
  const size_t colon = s.rfind(':');
  if (colon != std::string::npos) {
    h = s.substr(0, colon);
    const std::string digits = s.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    p = std::strtoul(digits.c_str(), nullptr, 10);
    if (p < 1 || p > 65535) return false;
  }
  if (h.empty() || h.size() > 253) return false;
  for (unsigned char c : h)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
  *host = h;
  *port = uint16_t(p);
  return true;
}

}  // namespace online
