// kp-sample: reports of made-up installations, written by the program's own report
// builder. It fills a store for a look at the dashboard, and feeds the load test bodies:
//   kp-sample bodies N [SEED]            N bodies, one a line
//   kp-sample fill TARGET DAYS N [SEED]  N installations reporting over the last DAYS days
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <random>
#include <string>

#include "online/report.h"
#include "server/service.h"

namespace {

// One monitor model for the generator. weight sets how often pick chooses it relative to the other
// rows of the table.
struct Panel {
  int w, h, mm_w, mm_h;
  const wchar_t* name;
  const wchar_t* maker;
  int weight;
};

// Rows with an empty name leave the monitor name empty. The last row has no size in millimetres,
// so makeMonitor gives it a density of 96.
const Panel kPanels[] = {
    {1920, 1080, 531, 299, L"DELL P2419H", L"DEL", 30},
    {2560, 1440, 597, 336, L"LG QHD", L"GSM", 14},
    {3840, 2160, 597, 336, L"DELL U2720Q", L"DEL", 9},
    {3440, 1440, 800, 335, L"DELL C3422WE", L"DEL", 5},
    {1366, 768, 344, 194, L"", L"AUO", 8},
    {1920, 1080, 344, 194, L"", L"BOE", 10},
    {2560, 1600, 286, 179, L"Color LCD", L"APP", 4},
    {3840, 2160, 698, 393, L"U32E850", L"SAM", 4},
    {1280, 1024, 376, 301, L"SyncMaster", L"SAM", 3},
    {1920, 1080, 0, 0, L"", L"", 3},
};

struct Gpu {
  const char* renderer;
  const char* version;
  double fps;
  int weight;
};

// fps is each adapter's typical frame rate, which nextBody varies for every report.
const Gpu kGpus[] = {
    {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "4.6.0 NVIDIA 546.33", 60, 20},
    {"Intel(R) UHD Graphics 630", "4.6.0 - Build 31.0.101.2115", 34, 18},
    {"AMD Radeon RX 6700 XT", "4.6.14761 Compatibility Profile Context 23.10.2", 58, 10},
    {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", "4.6.0 NVIDIA 537.58", 52, 12},
    {"Intel(R) Iris(R) Xe Graphics", "4.6.0 - Build 31.0.101.4502", 41, 9},
    {"llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6", 19.5, 4},
    {"GDI Generic", "1.1.0", 6, 2},
};

// Weighted choice. The panel weights sum to 90, so r is 0 to 89. With r = 40, the first row (30)
// is skipped, leaving 10, and 10 < 14 picks the second row.
template <typename T, size_t N>
const T& pick(const T (&table)[N], std::mt19937& rng) {
  int total = 0;
  for (const T& t : table) total += t.weight;
  int r = int(rng() % unsigned(total));
  for (const T& t : table) {
    if (r < t.weight) return t;
    r -= t.weight;
  }
  // Reached only if no row was chosen, which cannot happen while the weights are positive.
  return table[0];
}

struct Installation {
  UsageStatistics stats;
  online::HardwareFacts hw;
  // Holds up to four monitors; count says how many entries are filled.
  DisplayRecord outputs[4] = {};
  int count = 0;
  bool hardware = true, statistics = true;
};

void makeMonitor(DisplayRecord& r, const Panel& p, int left) {
  // The monitor at the left edge, x = 0, is the primary one.
  r.state_flags = kDisplayAttachedToDesktop | (left == 0 ? kDisplayPrimary : 0);
  r.native_width = r.width_px = p.w;
  r.native_height = r.height_px = p.h;
  r.width_mm = p.mm_w;
  r.height_mm = p.mm_h;
  // The diagonal comes from the physical size: 531 by 299 mm gives about 609 mm, 23.99 inches,
  // stored as 240 tenths.
  const double inches = std::sqrt(double(p.mm_w) * p.mm_w + double(p.mm_h) * p.mm_h) / 25.4;
  r.diagonal_tenths = int(inches * 10 + 0.5);
  // Pixels per inch across the width: 1920 px over 531 mm gives 91.8, rounded to 92. A width of 0
  // mm gets 96 instead of a division by zero.
  r.density = r.native_density = p.mm_w ? int(p.w * 25.4 / p.mm_w + 0.5) : 96;
  // Only panels above 140 ppi report 144 effective dpi, which is 150% scaling; the rest stay at
  // 96.
  r.effective_dpi = r.density > 140 ? 144 : 96;
  r.monitor_rect = {left, 0, left + p.w, p.h};
  // The product code is derived from the resolution, so panels with equal resolutions share one.
  r.product_code = uint16_t(p.w ^ p.h);
  std::wcsncpy(r.monitor_name, p.name, edid::kTextChars - 1);
  std::wcsncpy(r.manufacturer, p.maker, 3);
  std::wcsncpy(r.device_string, L"Display adapter", 127);
  std::wcsncpy(r.monitor_string, L"Generic PnP Monitor", 127);
}

Installation makeInstallation(std::mt19937& rng, uint32_t hash) {
  Installation in;
  const Gpu& gpu = pick(kGpus, rng);
  in.stats.hash = hash;
  std::strcpy(in.stats.gpu, gpu.renderer);
  std::strcpy(in.stats.opengl, gpu.version);
  in.hw.has_winver = true;
  in.hw.major = 10;
  // Two installations in three get build 19045.
  in.hw.build = rng() % 3 ? 19045 : 22631;
  // Gives 2, 4, 8 or 16 cores. The memory line below gives 4, 8, 16 or 32 GiB the same way.
  in.hw.cores = 2u << (rng() % 4);
  in.hw.sse3 = in.hw.cmpxchg16b = true;
  in.hw.has_mhz = true;
  in.hw.mhz = 2000 + 100 * (rng() % 25);
  in.hw.has_memory = true;
  in.hw.ram_mib = 4096u << (rng() % 4);
  in.hw.swap_mib = 2048;
  const unsigned r = rng() % 100;
  // Monitor counts come out as 62% one, 30% two, 6% three and 2% four.
  in.count = r < 62 ? 1 : r < 92 ? 2 : r < 98 ? 3 : 4;
  int left = 0;
  for (int i = 0; i < in.count; ++i) {
    makeMonitor(in.outputs[i], pick(kPanels, rng), left);
    // Monitors sit side by side: each starts where the previous one's width ended.
    left += in.outputs[i].width_px;
  }
  // Some users allow only one of the two parts.
  const unsigned share = rng() % 10;
  // One in ten sends only statistics and one in ten only hardware. No installation withholds both
  // parts.
  in.hardware = share != 0;
  in.statistics = share != 1;
  return in;
}

// A new run of figures since the last report, as the program sends them.
std::string nextBody(Installation& in, std::mt19937& rng, double gpu_fps) {
  UsageStatistics& s = in.stats;
  // The frame rate ranges from 70% to just under 130% of the adapter's typical figure.
  s.fps = gpu_fps * (0.7 + 0.6 * (rng() % 1000) / 1000.0);
  s.starts = rng() % 6;
  s.starts_setup = rng() % 3;
  s.starts_preview = rng() % 4;
  // Run time follows starts: 600 seconds per start plus up to 999 seconds. CPU and kernel time are
  // fixed shares of the run time.
  s.run_time = s.starts * 600.0 + (rng() % 1000);
  s.cpu_time = s.run_time * 0.2;
  s.kernel_time = s.run_time * 0.02;
  s.memory_peak = 90 + rng() % 60;
  s.last_nx = 120;
  s.last_ny = 42;
  s.peak_textures = 3000 + rng() % 4000;
  s.peak_threads = 4 + rng() % 8;
  online::ReportInput ri;
  ri.send_hardware = in.hardware;
  ri.send_statistics = in.statistics;
  // The report input points into the installation, so in must outlive the buildReportBody call.
  ri.stats = &in.stats;
  ri.hardware = &in.hw;
  ri.outputs = in.outputs;
  ri.output_count = in.count;
  return online::buildReportBody(ri);
}

// Finds the adapter's typical frame rate by matching the renderer string copied in
// makeInstallation, or uses 30 when nothing matches.
double fpsOf(const Installation& in) {
  for (const Gpu& g : kGpus)
    if (std::strcmp(g.renderer, in.stats.gpu) == 0) return g.fps;
  return 30;
}

int bodies(long n, unsigned seed) {
  std::mt19937 rng(seed);
  for (long i = 0; i < n; ++i) {
    // Hashes are kept to 24 bits.
    Installation in = makeInstallation(rng, uint32_t(rng() & 0xFFFFFF));
    std::printf("%s\n", nextBody(in, rng, fpsOf(in)).c_str());
  }
  return 0;
}

int fill(const char* target, int days, long n, unsigned seed) {
  std::string error;
  std::unique_ptr<server::Store> store = server::Store::open(target, 1, &error);
  if (!store) {
    std::fprintf(stderr, "kp-sample: %s\n", error.c_str());
    return 1;
  }
  std::mt19937 rng(seed);
  const int64_t today = server::dayOf(int64_t(std::time(nullptr)));
  long stored = 0;
  for (long i = 0; i < n; ++i) {
    Installation in = makeInstallation(rng, uint32_t(rng() & 0xFFFFFF));
    // Installed at some point in the window (more of them lately), then reporting on
    // about one day in four.
    const int first = int(days - 1 - std::sqrt(double(rng() % unsigned(days * days))));
    for (int age = first; age >= 0; --age) {
      // The first day always reports; later days report only on one draw in four.
      if (age != first && rng() % 4) continue;
      // About a third of the reporting days are stored as bare checks instead of reports.
      if (rng() % 3 == 0) {
        store->addCheck(today - age, &error);
        continue;
      }
      // Each body goes through the service's own parser, so the stored report is what a real
      // request would store.
      const server::ParseResult p = server::parseBody(nextBody(in, rng, fpsOf(in)));
      if (p.status != 200 || !store->addReport(p.report, today - age, &error)) {
        // Only one of the two messages is set in each failure case, so both are printed side by
        // side.
        std::fprintf(stderr, "kp-sample: %s%s\n", p.error.c_str(), error.c_str());
        return 1;
      }
      ++stored;
    }
  }
  std::printf("stored %ld reports of %ld installations over %d days\n", stored, n, days);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The seed defaults to 1, so runs repeat unless a seed is given.
  if (argc >= 3 && std::strcmp(argv[1], "bodies") == 0)
    return bodies(std::atol(argv[2]), argc > 3 ? unsigned(std::atol(argv[3])) : 1);
  if (argc >= 5 && std::strcmp(argv[1], "fill") == 0) {
    const int days = std::atoi(argv[3]);
    const long n = std::atol(argv[4]);
    if (days < 1 || days > 3650 || n < 1) {
      std::fprintf(stderr, "kp-sample: DAYS must be 1-3650 and N at least 1\n");
      return 2;
    }
    return fill(argv[2], days, n, argc > 5 ? unsigned(std::atol(argv[5])) : 1);
  }
  std::fprintf(stderr, "usage: kp-sample bodies N [SEED] | kp-sample fill TARGET DAYS N [SEED]\n");
  return 2;
}
