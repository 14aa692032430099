// Report bodies as the program writes them: made by its own report builder (online/), so
// the service is tested against exactly what leaves the machine.
#pragma once
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "online/report.h"

namespace kptest {

// Builds one display record from fixed panel figures. Only the state flags, pixel size, millimetre
// size, name and maker vary, so a test can add monitors that differ just where it needs. Each text
// copy stops one unit short of its buffer: the maker copy takes 3 of 4 units and the others 127 of
// 128 or kTextChars - 1.
inline DisplayRecord monitor(uint32_t state, int width, int height, int mm_w, int mm_h,
                             const wchar_t* name, const wchar_t* maker = L"DEL") {
  // Zeroing the record first means every wcsncpy below leaves a terminating NUL, because none of
  // them fills its whole buffer.
  DisplayRecord r = {};
  r.state_flags = state;
  r.native_width = width;
  r.native_height = height;
  r.native_density = 92;
  // The rectangle starts at the origin, so the first monitor goes out with cx=0, which the refusal
  // cases edit.
  r.monitor_rect = {0, 0, width, height};
  r.width_px = width;
  r.height_px = height;
  r.density = 92;
  r.effective_dpi = 96;
  r.diagonal_tenths = 240;
  r.width_mm = mm_w;
  r.height_mm = mm_h;
  r.product_code = 53464;
  std::wcsncpy(r.monitor_serial, L"3N9KH73", edid::kTextChars - 1);
  std::wcsncpy(r.manufacturer, maker, 3);
  std::wcsncpy(r.monitor_name, name, edid::kTextChars - 1);
  std::wcsncpy(r.device_string, L"Wine Adapter", 127);
  std::wcsncpy(r.monitor_string, L"Generic Non-PnP Monitor", 127);
  return r;
}

// One installation: its statistics, hardware and monitors, and the body it sends.
struct Machine {
  UsageStatistics stats;
  online::HardwareFacts hw;
  std::vector<DisplayRecord> outputs;

  // The defaults give a complete statistics and hardware record and one primary monitor on the
  // desktop. The default hash 0xABCDEF is written in the body as hash=11259375.
  explicit Machine(uint32_t hash = 0xABCDEF) {
    stats.hash = hash;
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
    std::strcpy(stats.gpu, "llvmpipe (LLVM 15.0.6, 256 bits)");
    std::strcpy(stats.opengl, "4.5 (Compatibility Profile) Mesa 22.3.6");
    hw.has_winver = true;
    hw.major = 10;
    hw.build = 19045;
    hw.cores = 2;
    hw.sse3 = true;
    hw.cmpxchg16b = true;
    hw.has_mhz = true;
    hw.mhz = 2400;
    hw.has_memory = true;
    hw.ram_mib = 24576;
    hw.swap_mib = 1024;
    // This output carries both the attached and the primary flag, so the body sends it as
    // monitor[0].
    outputs.push_back(monitor(kDisplayAttachedToDesktop | kDisplayPrimary, 1920, 1080, 531, 299, L"DELL P2419H"));
  }

  // The report input points into this object's own members, so the body must be built while the
  // Machine is alive. buildReportBody writes the text, and the two flags decide whether the
  // hardware part and the statistics part go in.
  std::string body(bool hardware = true, bool statistics = true) const {
    online::ReportInput in;
    in.send_hardware = hardware;
    in.send_statistics = statistics;
    in.stats = &stats;
    in.hardware = &hw;
    in.outputs = outputs.data();
    in.output_count = int(outputs.size());
    return online::buildReportBody(in);
  }
};

}  // namespace kptest
