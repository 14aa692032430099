// EDID blocks as the registry hands them over, then the display records and the grid
// sizing built on them. The input is the EDID value; its bytes from 128 on (the first
// extension block in a real sample) also give the layout: the configured grid, a second
// monitor's pixel size and which display is primary.
#include <cwchar>
#include <initializer_list>

#include "display/edid.h"
#include "display/monitors.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

namespace {

// The text tags, and two that no descriptor text carries.
const uint8_t kTags[] = {0xFC, 0xFE, 0xFF, 0x00, 0x10};

bool terminated(const wchar_t* text, int capacity) {
  for (int i = 0; i < capacity; ++i)
    if (text[i] == 0) return true;
  return false;
}

void checkInfo(const edid::Info& e, size_t size) {
  if (size < size_t(edid::kBlockSize)) KP_FUZZ_CHECK(e.status == edid::Status::Truncated);
  KP_FUZZ_CHECK(terminated(e.monitor_name, edid::kTextChars));
  KP_FUZZ_CHECK(terminated(e.monitor_serial, edid::kTextChars));
  KP_FUZZ_CHECK(e.manufacturer[3] == 0);
  if (e.status != edid::Status::Ok) {
    KP_FUZZ_CHECK(e.width_mm == 0 && e.native_width == 0 && e.native_density == 96);
    return;
  }
  // Sizes that survive decoding are believable ones; unknown ones are all zero.
  if (e.width_mm || e.height_mm) {
    KP_FUZZ_CHECK(edid::PlausibleSize(e.width_mm, e.height_mm, 0, 0));
    KP_FUZZ_CHECK(e.diagonal_tenths > 0);
  } else {
    KP_FUZZ_CHECK(e.diagonal_tenths == 0);
  }
  KP_FUZZ_CHECK((e.native_width == 0) == (e.native_height == 0));
  KP_FUZZ_CHECK(e.native_density == 96 ||
                (e.native_density >= edid::kMinPlausibleDensity &&
                 e.native_density <= edid::kMaxPlausibleDensity));
}

DisplayRecord makeRecord(void* monitor, uint32_t flags, KpRect rect) {
  DisplayRecord r{};
  r.monitor = monitor;
  r.state_flags = flags;
  r.monitor_rect = rect;
  r.width_px = rect.right - rect.left;
  r.height_px = rect.bottom - rect.top;
  return r;
}

void checkGrids(const MonitorTable& t, int n, int m) {
  const GridSize max = MaxGridSize(n, m);
  KP_FUZZ_CHECK(max.columns >= kMinGridColumns && max.rows >= kMinGridRows);
  for (int i = 0; i < t.count; ++i) {
    const GridSize g = t.sizes[i];
    KP_FUZZ_CHECK(g.columns >= kMinGridColumns && g.rows >= kMinGridRows);
    KP_FUZZ_CHECK(g.columns <= max.columns && g.rows <= max.rows);
    KP_FUZZ_CHECK(g.columns <= t.max_columns && g.rows <= t.max_rows);
  }
}

}  // namespace

int edid(const uint8_t* data, size_t size) {
  const edid::Info e = edid::Decode(data, size);
  checkInfo(e, size);
  wchar_t text[edid::kTextChars];
  if (size >= size_t(edid::kBlockSize)) {
    for (const uint8_t tag : kTags) {
      edid::DescriptorText(data, tag, text, edid::kTextChars);
      KP_FUZZ_CHECK(terminated(text, edid::kTextChars));
    }
  }

  Bytes layout(size > 128 ? data + 128 : data, size > 128 ? size - 128 : 0);
  // The configured grid as loading lets it through (columns > 7, rows > 5) ...
  const int n = int(layout.u32() & 0x7fffffff), m = int(layout.u32() & 0x7fffffff);
  // ... a second monitor of any pixel size to the right of the first ...
  const int w2 = int(layout.u32() & 0x7fffffff) % 20000, h2 = int(layout.u32() & 0x7fffffff) % 20000;
  const uint8_t choice = layout.u8();

  const KpRect r1{0, 0, e.native_width ? e.native_width : 1920,
                  e.native_height ? e.native_height : 1080};
  DisplayRecord a = makeRecord(reinterpret_cast<void*>(1), kDisplayAttachedToDesktop, r1);
  ApplyEdid(a, data, unsigned(size > 0xffffffffu ? 0xffffffffu : size));
  KP_FUZZ_CHECK(a.density > 0 && a.native_density > 0);
  DisplayRecord b = makeRecord(reinterpret_cast<void*>(2), kDisplayAttachedToDesktop,
                               KpRect{r1.right, 0, r1.right + w2, h2});
  // The second monitor reports the same block (two of a kind) or none at all.
  if (choice & 1) ApplyEdid(b, data, unsigned(size > 0xffffffffu ? 0xffffffffu : size));
  else UpdateDensities(b);

  MonitorTable t;
  ResetMonitorTable(t);
  t.multi_display = (choice & 2) != 0;
  if (AddDisplay(t, a) >= 0) WidenRect(t.virtual_desktop, a.monitor_rect);
  if (AddDisplay(t, b) >= 0) WidenRect(t.virtual_desktop, b.monitor_rect);
  t.primary = (choice & 4) ? 1 : 0;
  if (n <= 7 || m <= 5) return 0;
  SizeGrids(t, n, m);
  checkGrids(t, n, m);
  // The sizing rule on its own, with densities straight from the block and the layout.
  const GridSize g = SecondaryGridSize(n, m, r1.right, r1.bottom, e.native_density, w2, h2,
                                       int(layout.u32()));
  const GridSize max = MaxGridSize(n, m);
  KP_FUZZ_CHECK(g.columns >= kMinGridColumns && g.columns <= max.columns);
  KP_FUZZ_CHECK(g.rows >= kMinGridRows && g.rows <= max.rows);
  return 0;
}

}  // namespace kpfuzz
