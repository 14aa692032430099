// The version check's outside bytes: the server's reply, the endpoint text a user or the
// environment sets, and monitor texts (from EDID blocks and drivers) on their way into the
// request body.
#include <cstring>
#include <string>

#include "online/report.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

namespace {

void reply(const uint8_t* data, size_t size) {
  const online::Reply r = online::parseReply(reinterpret_cast<const char*>(data), size);
  KP_FUZZ_CHECK(!r.newer || r.version_read);
  KP_FUZZ_CHECK(r.address.empty() || (r.newer && online::isWebAddress(r.address)));
  KP_FUZZ_CHECK(r.address.size() < online::kReplyLimit);
}

void endpoint(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string host = "unchanged";
  uint16_t port = 0;
  if (online::parseEndpoint(text.c_str(), &host, &port)) {
    KP_FUZZ_CHECK(!host.empty() && host.find_first_of(" /:@\r\n") == std::string::npos);
    KP_FUZZ_CHECK(port != 0);
  } else {
    KP_FUZZ_CHECK(host == "unchanged");
  }
}

// Every value stays inside its pair: no byte of a text may end or split one.
void body(const uint8_t* data, size_t size) {
  DisplayRecord r = {};
  r.state_flags = kDisplayAttachedToDesktop;
  Bytes in(data, size);
  wchar_t* texts[] = {r.monitor_name, r.monitor_serial, r.device_string, r.monitor_string};
  const size_t caps[] = {edid::kTextChars, edid::kTextChars, 128, 128};
  for (int t = 0; t < 4; ++t) {
    for (size_t i = 0; i + 1 < caps[t]; ++i) {
      const uint32_t unit = uint32_t(in.u8()) | (uint32_t(in.u8()) << 8);
      texts[t][i] = wchar_t(unit);
      if (!unit) break;
    }
  }
  UsageStatistics stats;
  in.take(stats.gpu, sizeof stats.gpu - 1);
  online::HardwareFacts hw;
  online::ReportInput ri;
  ri.send_hardware = true;
  ri.stats = &stats;
  ri.hardware = &hw;
  ri.outputs = &r;
  ri.output_count = 1;
  const std::string b = online::buildReportBody(ri);
  for (unsigned char c : b) KP_FUZZ_CHECK(c >= 0x20 && c != 0x7F);
  // The fields the program writes are all there is (four of the machine, nineteen of the
  // monitor, the count and the version): a text cannot add a pair.
  size_t pairs = 0;
  for (char c : b) pairs += c == '&';
  KP_FUZZ_CHECK(pairs == 25);
}

}  // namespace

int http(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: reply(data + 1, size - 1); break;
    case 1: endpoint(data + 1, size - 1); break;
    default: body(data + 1, size - 1); break;
  }
  return 0;
}

}  // namespace kpfuzz
