/*
 * Defines the report's field table and its lookup. Each bound comes from a named constant or from
 * the size of a statistics or display-record buffer, so resizing such a buffer in its own header
 * moves the matching limit here with no edit to this file. The table's order is the order fields
 * are sent. wireField searches it row by row and aborts when an id has no row.
 */
#include "online/wire.h"

#include <cstdlib>

#include "display/monitors.h"
#include "stats/statistics.h"

namespace online {

namespace {

// The largest 32-bit unsigned value: the bound for counters, peaks and monitor state flags, and
// the top of the dotted Windows version range.
constexpr int64_t kU32 = 0xFFFFFFFFll;
// Pixel counts, densities and millimetres: far beyond any display, short of nonsense.
constexpr int64_t kSize = 65535;
// The bound for desktop coordinates (used with both signs for cx and cy), clock speed, diagonals
// and millimetres.
constexpr int64_t kPlace = 1000000;
// Texts the program holds as bytes (the driver strings of the statistics); a byte that is
// not part of a UTF-8 character goes out as U+FFFD, three bytes.
constexpr int kDriverText = int(sizeof(UsageStatistics{}.gpu) - 1);
// Both driver strings are bounded by kDriverText, which is taken from gpu alone, so the two
// buffers must keep the same size.
static_assert(sizeof(UsageStatistics{}.gpu) == sizeof(UsageStatistics{}.opengl), "one bound for both");

// Turns a wide-character buffer's byte size into a unit count. With two-byte wchar_t, as on
// Windows, a 256-byte buffer gives 128 units, which utf8BytesFor turns into a limit of 384 UTF-8
// bytes.
constexpr int units(size_t bytes) { return int(bytes / sizeof(wchar_t)); }
constexpr int kSerialUnits = units(sizeof(DisplayRecord{}.monitor_serial));
constexpr int kMakerUnits = units(sizeof(DisplayRecord{}.manufacturer));
constexpr int kNameUnits = units(sizeof(DisplayRecord{}.monitor_name));
constexpr int kDeviceUnits = units(sizeof(DisplayRecord{}.device_string));
constexpr int kSystemUnits = units(sizeof(DisplayRecord{}.monitor_string));

using K = WireKind;
using P = WirePart;
using I = WireId;

}  // namespace

// The Hash row allows 24 bits (up to 0xFFFFFF). Amd64 has min and max both 2, so it can only carry
// 2. The optional Sse3 and Cmpxchg16b rows have min and max both 1, so when sent they are always
// 1. Screens allows kMaxMonitorIndex + 1, which is 64. Text rows keep min at 0 and put their byte
// bound in max and their unit bound in the last column.
const WireField kWireFields[] = {
    {I::Hash, P::Head, "hash", "hash", K::Unsigned, false, 0, 0xFFFFFF, 0},

    {I::WinVer, P::Hardware, "hw[winver]", "winver", K::Dotted, true, 0, kU32, 0},
    {I::Amd64, P::Hardware, "hw[amd64]", "amd64", K::Unsigned, false, 2, 2, 0},
    {I::OpenGl, P::Hardware, "hw[opengl]", "opengl", K::Text, false, 0, utf8BytesFor(kDriverText), kDriverText},
    {I::Gpu, P::Hardware, "hw[gpu]", "gpu", K::Text, false, 0, utf8BytesFor(kDriverText), kDriverText},
    {I::Cores, P::Hardware, "hw[cores]", "cores", K::Unsigned, false, 0, kSize, 0},
    {I::Sse3, P::Hardware, "hw[sse3]", "sse3", K::Unsigned, true, 1, 1, 0},
    {I::Cmpxchg16b, P::Hardware, "hw[cmpxchg16b]", "cmpxchg16b", K::Unsigned, true, 1, 1, 0},
    {I::Hz, P::Hardware, "hw[hz]", "hz", K::Unsigned, true, 0, kPlace, 0},
    {I::Ram, P::Hardware, "hw[ram]", "ram", K::Unsigned, true, 0, int64_t(1) << 40, 0},
    {I::Swap, P::Hardware, "hw[swap]", "swap", K::Unsigned, true, 0, int64_t(1) << 40, 0},

    {I::MonNw, P::Monitor, "[nw]", "nw", K::Signed, false, 0, kSize, 0},
    {I::MonNh, P::Monitor, "[nh]", "nh", K::Signed, false, 0, kSize, 0},
    {I::MonNdpi, P::Monitor, "[ndpi]", "ndpi", K::Signed, false, 0, kSize, 0},
    {I::MonCx, P::Monitor, "[cx]", "cx", K::Signed, false, -kPlace, kPlace, 0},
    {I::MonCy, P::Monitor, "[cy]", "cy", K::Signed, false, -kPlace, kPlace, 0},
    {I::MonCw, P::Monitor, "[cw]", "cw", K::Signed, false, 0, kSize, 0},
    {I::MonCh, P::Monitor, "[ch]", "ch", K::Signed, false, 0, kSize, 0},
    {I::MonCdpi, P::Monitor, "[cdpi]", "cdpi", K::Signed, false, 0, kSize, 0},
    {I::MonCscaling, P::Monitor, "[cscaling]", "cscaling", K::Signed, false, 0, kSize, 0},
    {I::MonDiagonal, P::Monitor, "[diagonal]", "diagonal", K::Signed, false, 0, kPlace, 0},
    {I::MonMmw, P::Monitor, "[mmw]", "mmw", K::Signed, false, 0, kPlace, 0},
    {I::MonMmh, P::Monitor, "[mmh]", "mmh", K::Signed, false, 0, kPlace, 0},
    {I::MonProduct, P::Monitor, "[product]", "product", K::Unsigned, false, 0, 0xFFFF, 0},
    {I::MonSerial, P::Monitor, "[serial]", "serial", K::Text, false, 0, utf8BytesFor(kSerialUnits), kSerialUnits},
    {I::MonManufacturer, P::Monitor, "[manufacturer]", "manufacturer", K::Text, false, 0, utf8BytesFor(kMakerUnits), kMakerUnits},
    {I::MonName, P::Monitor, "[name]", "name", K::Text, false, 0, utf8BytesFor(kNameUnits), kNameUnits},
    {I::MonDevice, P::Monitor, "[device]", "device", K::Text, false, 0, utf8BytesFor(kDeviceUnits), kDeviceUnits},
    {I::MonSystem, P::Monitor, "[system]", "system", K::Text, false, 0, utf8BytesFor(kSystemUnits), kSystemUnits},
    {I::MonState, P::Monitor, "[state]", "state", K::Unsigned, false, 0, kU32, 0},

    {I::Screens, P::Hardware, "hw[screens]", "screens", K::Unsigned, false, 0, kMaxMonitorIndex + 1, 0},
    {I::Version, P::Hardware, "version", "version", K::Unsigned, false, 1, 999999, 0},

    {I::Fps, P::Statistics, "stats[fps]", "fps", K::Real, false, 0, 1000000, 0},
    {I::TimeRun, P::Statistics, "stats[time][run]", "time_run", K::Real, false, 0, 1000000000000ll, 0},
    {I::TimeCpu, P::Statistics, "stats[time][cpu]", "time_cpu", K::Real, false, 0, 1000000000000ll, 0},
    {I::TimeKernel, P::Statistics, "stats[time][kernel]", "time_kernel", K::Real, false, 0, 1000000000000ll, 0},
    {I::MemoryPeak, P::Statistics, "stats[memory][peak]", "memory_peak", K::Unsigned, false, 0, kU32, 0},
    {I::StartsRun, P::Statistics, "stats[starts][run]", "starts_run", K::Unsigned, false, 0, kU32, 0},
    {I::StartsSetup, P::Statistics, "stats[starts][setup]", "starts_setup", K::Unsigned, false, 0, kU32, 0},
    {I::StartsPreview, P::Statistics, "stats[starts][preview]", "starts_preview", K::Unsigned, false, 0, kU32, 0},
    {I::PresetNx, P::Statistics, "stats[preset][nx]", "preset_nx", K::Unsigned, false, 0, kU32, 0},
    {I::PresetNy, P::Statistics, "stats[preset][ny]", "preset_ny", K::Unsigned, false, 0, kU32, 0},
    {I::PerfTextures, P::Statistics, "stats[perf][textures]", "perf_textures", K::Unsigned, false, 0, kU32, 0},
    {I::PerfThreads, P::Statistics, "stats[perf][threads]", "perf_threads", K::Unsigned, false, 0, kU32, 0},
};

// Derived from the array itself, so adding a row needs no change here or in wireField.
const size_t kWireFieldCount = sizeof kWireFields / sizeof kWireFields[0];

// A linear scan that returns the first row with a matching id.
const WireField& wireField(WireId id) {
  for (size_t i = 0; i < kWireFieldCount; ++i)
    if (kWireFields[i].id == id) return kWireFields[i];
  std::abort();  // every id has its row; a missing one is a build mistake caught by any test
}

}  // namespace online
