// The service's reader of report bodies (server/body): any bytes a client can POST, and
// bodies the program's own builder writes from damaged monitor and driver texts, which the
// reader must always take.
#include <cstring>
#include <string>

#include "online/report.h"
#include "server/body.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

namespace {

using online::kWireFields;
using online::WireKind;

// What a taken report promises: every value within its field's bounds.
void checkValues(const std::vector<server::FieldValue>& values, online::WirePart part) {
  for (size_t r = 0; r < online::kWireFieldCount; ++r) {
    const online::WireField& f = kWireFields[r];
    const server::FieldValue& v = values[r];
    if (f.part != part || !v.present) continue;
    if (f.kind == WireKind::Text) {
      KP_FUZZ_CHECK(int64_t(v.text.size()) <= f.max);
      KP_FUZZ_CHECK(v.text.find('\0') == std::string::npos);
    } else if (f.kind == WireKind::Real) {
      KP_FUZZ_CHECK(v.real >= double(f.min) && v.real <= double(f.max));
    } else if (f.kind != WireKind::Dotted) {
      KP_FUZZ_CHECK(v.number >= f.min && v.number <= f.max);
    }
  }
}

void anyBody(const uint8_t* data, size_t size) {
  const server::ParseResult p = server::parseBody(std::string(reinterpret_cast<const char*>(data), size));
  KP_FUZZ_CHECK(p.status == 200 || p.status == 400 || p.status == 413 || p.status == 422);
  KP_FUZZ_CHECK((p.status == 200) == p.error.empty());
  if (p.status != 200) {
    KP_FUZZ_CHECK(p.report.monitors.empty());
    return;
  }
  const server::Report& r = p.report;
  for (online::WirePart part : {online::WirePart::Head, online::WirePart::Hardware, online::WirePart::Statistics})
    checkValues(r.values, part);
  int last = -1;
  for (const server::MonitorValues& m : r.monitors) {
    KP_FUZZ_CHECK(m.index > last && m.index <= online::kMaxMonitorIndex);
    last = m.index;
    checkValues(m.values, online::WirePart::Monitor);
  }
  if (r.hardware) KP_FUZZ_CHECK(r[online::WireId::Screens].number == int64_t(r.monitors.size()));
}

// Whatever texts the machine holds, the body its program writes is one the service takes.
void programBody(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  DisplayRecord outputs[3] = {};
  for (DisplayRecord& r : outputs) {
    r.state_flags = in.u8() & 3;
    r.monitor_rect.left = int32_t(in.u32() % 200001) - 100000;
    wchar_t* texts[] = {r.monitor_name, r.monitor_serial, r.device_string, r.monitor_string, r.manufacturer};
    const size_t caps[] = {edid::kTextChars, edid::kTextChars, 128, 128, 4};
    for (int t = 0; t < 5; ++t) {
      // Texts filled to the last unit too: the builder bounds them itself.
      for (size_t i = 0; i < caps[t]; ++i) {
        const uint32_t unit = uint32_t(in.u8()) | (uint32_t(in.u8()) << 8);
        texts[t][i] = wchar_t(unit);
        if (!unit) break;
      }
    }
  }
  UsageStatistics stats;
  in.take(stats.gpu, sizeof stats.gpu);
  in.take(stats.opengl, sizeof stats.opengl - 1);
  stats.hash = in.u32() & 0xFFFFFF;
  online::HardwareFacts hw;
  hw.has_winver = in.u8() & 1;
  hw.build = in.u32() & 0x0FFFFFFF;
  online::ReportInput ri;
  const uint8_t parts = in.u8();
  ri.send_hardware = parts & 1;
  ri.send_statistics = parts & 2;
  ri.stats = &stats;
  ri.hardware = &hw;
  ri.outputs = outputs;
  ri.output_count = 3;
  const server::ParseResult p = server::parseBody(online::buildReportBody(ri));
  if (p.status != 200) std::fprintf(stderr, "refused: %s\n", p.error.c_str());
  KP_FUZZ_CHECK(p.status == 200);
}

}  // namespace

int report_body(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) programBody(data + 1, size - 1);
  else anyBody(data + 1, size - 1);
  return 0;
}

}  // namespace kpfuzz
