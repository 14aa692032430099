// The version check's request body and the reading of its reply. Pure functions over
// plain inputs, so what leaves the machine can be checked byte for byte on the host; the
// Windows half (versioncheck_win32.cpp) only gathers the inputs and does the HTTP exchange.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "display/monitors.h"
#include "kp_version.h"
#include "stats/statistics.h"

namespace online {

// This program's version in hundredths, as the server compares it.
constexpr uint32_t kVersionHundredths = KP_VERSION_HUNDREDTHS;
// At most this much of a reply is read; the rest is never asked for.
constexpr size_t kReplyLimit = 1023;

// What the machine says about itself when the user allows the hardware part.
struct HardwareFacts {
  bool has_winver = false;
  uint32_t major = 0, minor = 0, build = 0;  // build already masked to 28 bits
  uint32_t cores = 0;
  bool sse3 = false;
  bool cmpxchg16b = false;
  bool has_mhz = false;
  uint32_t mhz = 0;
  bool has_memory = false;
  uint64_t ram_mib = 0;
  uint64_t swap_mib = 0;
};

// One display output in enumeration order; outputs that are not on the desktop are still
// listed, so the indices of the ones reported keep their gaps.
struct ReportInput {
  bool send_hardware = false;
  bool send_statistics = false;
  const UsageStatistics* stats = nullptr;  // hash, GPU/OpenGL strings and the figures
  const HardwareFacts* hardware = nullptr;
  const DisplayRecord* outputs = nullptr;
  int output_count = 0;
};

// The POST body, empty unless the user allowed the hardware or the statistics part: one line of name=value pairs joined by '&'. Texts are UTF-8; the bytes
// that would end or split a pair ('&', '=', '+', '%', '#' and control characters) are
// written as %XX, so a monitor named "A&B" cannot forge a field.
std::string buildReportBody(const ReportInput& in);

// Wide text (UTF-16 on Windows, UTF-32 elsewhere) as UTF-8; unpaired surrogates and
// values past U+10FFFF become U+FFFD. Stops at the terminator or after `max` units.
std::string wideToUtf8(const wchar_t* text, size_t max);

// Whether bytes are UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(const std::string& text);
// Bytes as UTF-8: valid sequences kept, every other byte replaced by U+FFFD.
std::string toUtf8(const char* bytes, size_t size);

struct Reply {
  bool version_read = false;  // a number led the reply
  float version = 0;
  bool newer = false;         // the number is above this version
  std::string address;        // the download address after the first space, http(s) only
};

// Reads the reply bytes (at most kReplyLimit are looked at; embedded NULs end the text).
// A version that is not a finite positive number is never newer; an address that is not
// an http:// or https:// URL without spaces or control characters is dropped.
Reply parseReply(const char* data, size_t size);

// Whether an address may be handed to the shell to open.
bool isWebAddress(const std::string& address);

// The endpoint: "host" or "host:port" (port 1-65535). Returns false and leaves the
// outputs alone for an empty or malformed text.
bool parseEndpoint(const char* text, std::string* host, uint16_t* port);

}  // namespace online
