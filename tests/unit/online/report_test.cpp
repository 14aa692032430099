/*
 * Tests for the online report code: building the form-encoded report body from usage statistics,
 * hardware facts and display records, converting wide text to UTF-8, reading the server's version
 * reply and reading a host with an optional port. The body tests share a fixture that fills one
 * fixed set of statistics and hardware facts; each test adds display records, then calls body(),
 * which wraps everything in a ReportInput for buildReportBody. Expected bodies are spelled out
 * whole, so any change in field order, number format or escaping fails as a mismatch.
 */
#include "online/report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using online::buildReportBody;
using online::parseReply;
using online::ReportInput;

// Every record has the same geometry and identity; only the state flags, the native width and the
// name vary, so tests tell outputs apart by their nw value in the body.
DisplayRecord monitor(uint32_t state, int nw, const wchar_t* name) {
  // Zero-filled first, so each wcsncpy bounded to kTextChars - 1 still leaves the last character
  // as the terminator.
  DisplayRecord r = {};
  r.state_flags = state;
  r.native_width = nw;
  r.native_height = 1080;
  r.native_density = 92;
  r.monitor_rect = {1920, -10, 3840, 1070};
  r.width_px = 1920;
  r.height_px = 1080;
  r.density = 92;
  r.effective_dpi = 96;
  r.diagonal_tenths = 240;
  r.width_mm = 531;
  r.height_mm = 299;
  r.product_code = 53464;
  std::wcsncpy(r.monitor_serial, L"3N9KH73", edid::kTextChars - 1);
  std::wcsncpy(r.manufacturer, L"DEL", 3);
  std::wcsncpy(r.monitor_name, name, edid::kTextChars - 1);
  std::wcsncpy(r.device_string, L"Wine Adapter", 127);
  std::wcsncpy(r.monitor_string, L"Generic Monitor", 127);
  return r;
}

// Holds the inputs a test may change before calling body(); the constructor's values are the ones
// the expected strings below are written from.
struct BodyFixture : ::testing::Test {
  UsageStatistics stats;
  online::HardwareFacts hw;
  std::vector<DisplayRecord> outputs;

  BodyFixture() {
    // Written in decimal in the body: 0xABCDEF is 11259375.
    stats.hash = 0xABCDEF;
    stats.fps = 19.5;
    stats.run_time = 12.25;
    stats.cpu_time = 3;
    stats.kernel_time = 0.5;
    stats.memory_peak = 88;
    stats.starts = 4;
    stats.starts_setup = 2;
    stats.starts_preview = 1;
    stats.last_nx = 120;
    stats.last_ny = 42;
    stats.peak_textures = 400;
    stats.peak_threads = 7;
    std::strcpy(stats.gpu, "llvmpipe (LLVM 15, 256 bits)");
    std::strcpy(stats.opengl, "4.5 Mesa");
    hw.has_winver = true;
    hw.major = 10;
    hw.minor = 0;
    hw.build = 19045;
    hw.cores = 2;
    hw.sse3 = true;
    hw.has_mhz = true;
    hw.mhz = 2400;
    hw.has_memory = true;
    hw.ram_mib = 24576;
    hw.swap_mib = 1024;
  }

  // The ReportInput only points at the fixture's members. With no outputs added, data() may be
  // null and the count is 0.
  std::string body(bool hardware, bool statistics) {
    ReportInput in;
    in.send_hardware = hardware;
    in.send_statistics = statistics;
    in.stats = &stats;
    in.hardware = &hw;
    in.outputs = outputs.data();
    in.output_count = int(outputs.size());
    return buildReportBody(in);
  }
};

// Each consent flag adds its own part; with neither set the body is empty, not just the hash.
TEST_F(BodyFixture, CarriesOnlyWhatTheUserAllowed) {
  outputs.push_back(monitor(kDisplayAttachedToDesktop, 1920, L"DELL P2419H"));
  EXPECT_EQ(body(false, false), "");

  const std::string stats_only = body(false, true);
  EXPECT_EQ(stats_only,
            "hash=11259375&stats[fps]=19.500000&stats[time][run]=12.250000"
            "&stats[time][cpu]=3.000000&stats[time][kernel]=0.500000&stats[memory][peak]=88"
            "&stats[starts][run]=4&stats[starts][setup]=2&stats[starts][preview]=1"
            "&stats[preset][nx]=120&stats[preset][ny]=42&stats[perf][textures]=400"
            "&stats[perf][threads]=7");

  const std::string hw_only = body(true, false);
  EXPECT_EQ(hw_only.find("stats["), std::string::npos);
  EXPECT_EQ(hw_only.rfind("hash=11259375&hw[winver]=10.0.19045&hw[amd64]=2", 0), 0u) << hw_only;

  const std::string both = body(true, true);
  // The hash appears once: the combined body is the hardware body followed by the statistics
  // fields that come after the hash.
  EXPECT_EQ(both, hw_only + stats_only.substr(std::strlen("hash=11259375")));
}

// Fixes the full order: hash, hw fields, one monitor block per output, then hw[screens] and
// version last. The state field is the flag word written in decimal.
TEST_F(BodyFixture, HardwareFieldsComeInTheirOrder) {
  outputs.push_back(monitor(kDisplayAttachedToDesktop | kDisplayPrimary, 1920, L"DELL P2419H"));
  EXPECT_EQ(body(true, false),
            "hash=11259375&hw[winver]=10.0.19045&hw[amd64]=2"
            "&hw[opengl]=4.5 Mesa&hw[gpu]=llvmpipe (LLVM 15, 256 bits)&hw[cores]=2&hw[sse3]=1"
            "&hw[hz]=2400&hw[ram]=24576&hw[swap]=1024"
            "&monitor[0][nw]=1920&monitor[0][nh]=1080&monitor[0][ndpi]=92&monitor[0][cx]=1920"
            "&monitor[0][cy]=-10&monitor[0][cw]=1920&monitor[0][ch]=1080&monitor[0][cdpi]=92"
            "&monitor[0][cscaling]=96&monitor[0][diagonal]=240&monitor[0][mmw]=531"
            "&monitor[0][mmh]=299&monitor[0][product]=53464&monitor[0][serial]=3N9KH73"
            "&monitor[0][manufacturer]=DEL&monitor[0][name]=DELL P2419H"
            "&monitor[0][device]=Wine Adapter&monitor[0][system]=Generic Monitor"
            "&monitor[0][state]=5&hw[screens]=1&version=62");
}

TEST_F(BodyFixture, MissingFactsAreLeftOutAndSkippedOutputsLeaveGaps) {
  // A default HardwareFacts clears every has_ flag and sse3, so those fields must be left out
  // entirely rather than sent as zero.
  hw = online::HardwareFacts();
  hw.cores = 1;
  outputs.push_back(monitor(kDisplayAttachedToDesktop, 1920, L"A"));
  // State 0 is not on the desktop: this output is skipped but keeps its index, so the next one is
  // monitor[2] and hw[screens] counts only the two sent.
  outputs.push_back(monitor(0, 1280, L"not on the desktop"));
  outputs.push_back(monitor(kDisplayMultiDriver, 1024, L"C"));
  const std::string b = body(true, false);
  EXPECT_EQ(b.find("winver"), std::string::npos);
  EXPECT_EQ(b.find("sse3"), std::string::npos);
  EXPECT_EQ(b.find("hw[hz]"), std::string::npos);
  EXPECT_EQ(b.find("hw[ram]"), std::string::npos);
  EXPECT_NE(b.find("&monitor[0][nw]=1920"), std::string::npos);
  EXPECT_EQ(b.find("monitor[1]"), std::string::npos);
  EXPECT_NE(b.find("&monitor[2][nw]=1024"), std::string::npos);
  EXPECT_NE(b.find("&hw[screens]=2&version=62"), std::string::npos);
}

// Characters that would start or split a field (&, =, +, %, #, CR, LF) are percent-escaped, a
// space stays literal and non-ASCII text goes out as raw UTF-8 bytes, so a crafted name cannot add
// a field.
TEST_F(BodyFixture, TextsAreUtf8AndCannotForgeFields) {
  outputs.push_back(monitor(kDisplayAttachedToDesktop, 1920, L"Z\u00e1\u0159\u00ed & Co=1+%#"));
  std::strcpy(stats.gpu, "GPU&hw[cores]=64\r\n");
  const std::string b = body(true, false);
  EXPECT_NE(b.find("&monitor[0][name]=Z\xc3\xa1\xc5\x99\xc3\xad %26 Co%3D1%2B%25%23&"), std::string::npos) << b;
  EXPECT_NE(b.find("&hw[gpu]=GPU%26hw[cores]%3D64%0D%0A&"), std::string::npos) << b;
  EXPECT_EQ(b.find("cores]=64"), std::string::npos);
}

// The count bounds the read, so text without a terminator stops at the bound. A surrogate without
// its partner becomes U+FFFD (EF BF BD) and decoding continues.
TEST(WideToUtf8, HandlesEveryRangeAndBrokenPairs) {
  struct Case {
    std::vector<wchar_t> in;
    std::string want;
  } cases[] = {
      {{L'A', 0}, "A"},
      {{0xE9, 0}, "\xc3\xa9"},
      {{0x20AC, 0}, "\xe2\x82\xac"},
      {{0xDC00, L'x', 0}, "\xef\xbf\xbdx"},  // lone low surrogate
      {{0xD800, 0}, "\xef\xbf\xbd"},         // lone high surrogate at the end
      {{L'a', L'b', L'c'}, "abc"},            // no terminator: the bound stops it
  };
  for (const auto& c : cases) EXPECT_EQ(online::wideToUtf8(c.in.data(), c.in.size()), c.want);
  // A surrogate pair combines into one four-byte sequence only where wchar_t is 16 bits.
  if (sizeof(wchar_t) == 2) {
    const wchar_t pair[] = {wchar_t(0xD83D), wchar_t(0xDE00), 0};
    EXPECT_EQ(online::wideToUtf8(pair, 3), "\xf0\x9f\x98\x80");
  }
  EXPECT_EQ(online::wideToUtf8(nullptr, 5), "");
}

// Leading blanks are skipped and the version is read as the number prefix of the line. An address
// is kept only for a newer version, and only when it is one http or https token with something
// after the scheme. The 27-byte case keeps its NUL, and nothing after the NUL is taken as the
// address.
TEST(Reply, ReadsTheVersionLine) {
  struct Case {
    std::string reply;
    bool read, newer;
    float version;
    std::string address;
  } cases[] = {
      {"0.63 http://example.net/kp.zip", true, true, 0.63f, "http://example.net/kp.zip"},
      {"0.62 http://example.net/kp.zip", true, false, 0.62f, ""},
      {"0.7", true, true, 0.7f, ""},
      {"0.621 http://example.net/x", true, false, 0.621f, ""},
      {"0.64\n", true, true, 0.64f, ""},
      {"0.63 https://example.net/a b", true, true, 0.63f, ""},  // a space inside is not one URL
      {"  0.63 http://example.net/x\r\nsecond line", true, true, 0.63f, "http://example.net/x"},
      {"0.63abc http://example.net/x", true, true, 0.63f, "http://example.net/x"},
      {"1.00  http://example.net/x  ", true, true, 1.0f, "http://example.net/x"},
      {"0.63 ftp://example.net/x", true, true, 0.63f, ""},
      {"0.63 file:///C:/Windows/system32/calc.exe", true, true, 0.63f, ""},
      {"0.63 http://", true, true, 0.63f, ""},
      {"-5 http://example.net/x", true, false, -5.0f, ""},
      {"1e30 http://example.net/x", true, false, 1e30f, ""},
      {"nan http://example.net/x", true, false, 0, ""},
      {"inf", true, false, 0, ""},
      {"", false, false, 0, ""},
      {"<html>404</html>", false, false, 0, ""},
      {std::string("0.63\0 http://example.net/x", 27), true, true, 0.63f, ""},
  };
  for (const auto& c : cases) {
    const online::Reply r = parseReply(c.reply.data(), c.reply.size());
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(r.version_read, c.read);
    EXPECT_EQ(r.newer, c.newer);
    // The nan and inf cases list version 0, so their parsed value is left unchecked.
    if (c.read && c.version != 0) {
      EXPECT_FLOAT_EQ(r.version, c.version);
    }
    EXPECT_EQ(r.address, c.address);
  }
}

// A 10 MiB reply is cut at kReplyLimit: the address gets what is left after the five bytes of
// "0.63 ".
TEST(Reply, LooksAtNoMoreThanTheReadLimit) {
  std::string big = "0.63 http://example.net/";
  big.append(10 * 1024 * 1024, 'a');
  const online::Reply r = parseReply(big.data(), big.size());
  EXPECT_TRUE(r.newer);
  EXPECT_EQ(r.address.size(), online::kReplyLimit - 5);
  // Null data reads as no reply, whatever size is given.
  EXPECT_FALSE(parseReply(nullptr, 10).version_read);
}

// A missing port means 80. Ports must be 1 to 65535 and all digits, and a scheme, a space or an
// empty host is refused.
TEST(Endpoint, AcceptsHostAndOptionalPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"127.0.0.1:8123", true, "127.0.0.1", 8123},
      {"updates.example.net", true, "updates.example.net", 80},
      {"host:65535", true, "host", 65535},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:", false, "", 0},
      {":80", false, "", 0},
      {"host:8x", false, "", 0},
      {"bad host:80", false, "", 0},
      {"http://host", false, "", 0},
      {"", false, "", 0},
      {nullptr, false, "", 0},
  };
  for (const auto& c : cases) {
    // Sentinel values show that a refused endpoint leaves the caller's host as it was.
    std::string host = "unchanged";
    uint16_t port = 1;
    EXPECT_EQ(online::parseEndpoint(c.text, &host, &port), c.ok) << (c.text ? c.text : "null");
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_EQ(host, "unchanged");
    }
  }
}

}  // namespace
