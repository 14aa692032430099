// Grid sizing per display, the monitor table and the display record's EDID fields.
#include "display/monitors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// Each row gives a configured grid on the primary and expects the secondary's grid. The expected
// values keep a glyph's physical size. For example, the 5:4 case gives 1280 * 120 / 1920 = 80
// columns and 1024 * 42 / 1080 = 39.8, expected as 40 rows. The portrait case gives 67.5 and 74.7,
// expected as 68 and 75.
TEST(SecondaryGridSize, KeepsGlyphSizeAndCellAspect) {
  struct Case {
    const char* what;
    int n, m, wp, hp, dp, wi, hi, di, want_c, want_r;
  } cases[] = {
      {"smaller 5:4 secondary", 120, 42, 1920, 1080, 93, 1280, 1024, 93, 80, 40},
      {"same display", 120, 42, 1920, 1080, 93, 1920, 1080, 93, 120, 42},
      {"twice as wide, same density", 120, 42, 1920, 1080, 96, 3840, 1080, 96, 240, 42},
      {"twice the density", 120, 42, 1920, 1080, 93, 3840, 2160, 185, 121, 42},
      {"portrait secondary", 120, 42, 1920, 1080, 93, 1080, 1920, 93, 68, 75},
      // Unknown densities count as 96 instead of dividing by zero.
      {"secondary density 0", 120, 42, 1920, 1080, 96, 1280, 1024, 0, 80, 40},
      {"primary density 0", 120, 42, 1920, 1080, 0, 1280, 1024, 96, 80, 40},
      {"negative density", 120, 42, 1920, 1080, -5, 1280, 1024, 96, 80, 40},
      // A display without a pixel size cannot be scaled.
      {"secondary without size", 120, 42, 1920, 1080, 93, 0, 0, 93, 120, 42},
      {"primary without size", 120, 42, 0, 1080, 93, 1280, 1024, 93, 120, 42},
      // Bounds: never below 8 x 6, never above 4 x the configured grid.
      {"tiny secondary", 120, 42, 1920, 1080, 93, 64, 48, 93, 8, 6},
      {"very dense secondary", 120, 42, 1920, 1080, 93, 1920, 1080, 3000, 8, 6},
      {"huge low-density wall", 120, 42, 1920, 1080, 93, 15360, 8640, 20, 480, 168},
      {"thin strip", 120, 42, 1920, 1080, 93, 1920, 20, 93, 120, 6},
      {"smallest configured grid", 8, 6, 1920, 1080, 93, 1280, 1024, 93, 8, 6},
  };
  // Each case goes through the same call, and its label is attached to any failure so the row can
  // be found in the table.
  for (const Case& c : cases) {
    GridSize g = SecondaryGridSize(c.n, c.m, c.wp, c.hp, c.dp, c.wi, c.hi, c.di);
    EXPECT_EQ(g.columns, c.want_c) << c.what;
    EXPECT_EQ(g.rows, c.want_r) << c.what;
  }
}

// The loop tries all 9 x 9 x 9 = 729 combinations of secondary width, secondary density and
// primary density, including INT_MIN + 1 and INT_MAX. Every result must fall inside the bounds.
TEST(SecondaryGridSize, ExtremeInputsStayInBounds) {
  const int big = std::numeric_limits<int>::max();
  const int vals[] = {-big, -1, 0, 1, 7, 96, 1080, 65535, big};
  // The upper bound is taken from MaxGridSize itself, so this test follows any change to the 4x
  // factor.
  GridSize max = MaxGridSize(120, 42);
  for (int wi : vals)
    for (int di : vals)
      for (int dp : vals) {
        // The primary's pixel size and the secondary's height stay fixed, so only the three looped
        // values can push the arithmetic out of range.
        GridSize g = SecondaryGridSize(120, 42, 1920, 1080, dp, wi, 1024, di);
        ASSERT_GE(g.columns, kMinGridColumns);
        ASSERT_GE(g.rows, kMinGridRows);
        ASSERT_LE(g.columns, max.columns);
        ASSERT_LE(g.rows, max.rows);
      }
  // 4 * 42 = 168; another part of the program sizes its state by this figure.
  EXPECT_EQ(max.rows, 4 * 42);  // the tracers' per-row state covers 4 x rows
}

TEST(SecondaryGridSize, HugeStoredGridOnALargerSecondaryStaysInRange) {
  // The secondary's columns come out above 2^31 as a float; the bound is INT_MAX itself.
  const int big = std::numeric_limits<int>::max();
  // A secondary twice as wide and twice as tall doubles about 1073741823 columns and rows. The
  // expected result is INT_MAX on both axes, not a wrapped or negative int.
  const GridSize g = SecondaryGridSize(big / 2, big / 2, 1920, 1080, 96, 3840, 2160, 96);
  EXPECT_EQ(g.columns, big);
  EXPECT_EQ(g.rows, big);
}

// MaxGridSize is expected to return four times the grid, floored at the minimum grid and
// saturating at INT_MAX instead of overflowing.
TEST(MaxGridSize, StoredGridsOfAnySizeSaturateInsteadOfOverflowing) {
  const int big = std::numeric_limits<int>::max();
  struct Case {
    int n, m;
    GridSize want;
  } cases[] = {
      {120, 42, {480, 168}},
      {0, -5, {kMinGridColumns, kMinGridRows}},
      {1, 1, {kMinGridColumns, kMinGridRows}},
      {big / 4, big / 4 + 1, {big / 4 * 4, big}},
      {1627409317, big, {big, big}},  // a damaged registry record, found by fuzzing
  };
  // Worked example from the cases: big / 4 = 536870911 times 4 is 2147483644, which still fits.
  // 536870912 times 4 is 2^31, which does not fit, so the rows saturate to INT_MAX.
  for (const Case& c : cases) {
    const GridSize g = MaxGridSize(c.n, c.m);
    EXPECT_EQ(g.columns, c.want.columns) << c.n;
    EXPECT_EQ(g.rows, c.want.rows) << c.m;
  }
}

// Builds a zeroed record with the given rectangle and flags. The monitor handle is a distinct
// non-null value derived from the left edge, so AddDisplay sees a monitor unless a test clears it.
DisplayRecord Display(int left, int top, int w, int h, uint32_t flags, int density = 96) {
  DisplayRecord r;
  std::memset(&r, 0, sizeof r);
  r.monitor = reinterpret_cast<void*>(uintptr_t(0x1000 + left));
  r.state_flags = flags;
  r.monitor_rect = KpRect{left, top, left + w, top + h};
  r.width_px = w;
  r.height_px = h;
  r.density = density;
  return r;
}

// ResetMonitorTable runs before every test, so counts and the primary index start from an empty
// table.
class Table : public ::testing::Test {
 protected:
  MonitorTable t;
  void SetUp() override { ResetMonitorTable(t); }
};

// These cases show three rejections: a display not attached to the desktop, one with a null
// monitor, and one of zero size. The multi-driver flag with the primary flag is accepted without
// the attached flag. The table stores rectangles as right and bottom edges: 1024 + 800 = 1824.
TEST_F(Table, KeepsOnlyOutputsOfTheDesktop) {
  EXPECT_EQ(AddDisplay(t, Display(0, 0, 1024, 768, 0)), -1);  // not attached
  DisplayRecord no_monitor = Display(0, 0, 1024, 768, kDisplayAttachedToDesktop);
  no_monitor.monitor = nullptr;
  EXPECT_EQ(AddDisplay(t, no_monitor), -1);
  EXPECT_EQ(AddDisplay(t, Display(0, 0, 0, 0, kDisplayAttachedToDesktop)), -1);
  EXPECT_EQ(AddDisplay(t, Display(0, 0, 1024, 768, kDisplayAttachedToDesktop)), 0);
  EXPECT_EQ(AddDisplay(t, Display(1024, 0, 800, 600, kDisplayMultiDriver | kDisplayPrimary)), 1);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.primary, 1);
  EXPECT_EQ(t.rects[1].left, 1024);
  EXPECT_EQ(t.rects[1].right, 1824);
}

// 70 displays are offered. Indices count up to kMaxMonitors, and after that each add returns -1.
// SizeGrids must not grow the count past the limit.
TEST_F(Table, SixtyFourDisplaysAtMost) {
  for (int i = 0; i < 70; ++i) {
    int k = AddDisplay(t, Display(i * 100, 0, 100, 100, kDisplayAttachedToDesktop));
    EXPECT_EQ(k, i < kMaxMonitors ? i : -1);
  }
  EXPECT_EQ(t.count, kMaxMonitors);
  t.multi_display = true;
  SizeGrids(t, 120, 42);
  EXPECT_EQ(t.count, kMaxMonitors);
}

// Here the primary is stored second and lies to the right of a secondary at negative x. The
// configured grid goes to index 1, and index 0 gets the 80 x 40 of the 5:4 case. max_columns and
// max_rows hold the largest grid.
TEST_F(Table, GridsFollowThePrimaryWhereverItIs) {
  AddDisplay(t, Display(-1280, 0, 1280, 1024, kDisplayAttachedToDesktop, 93));
  AddDisplay(t, Display(0, 0, 1920, 1080, kDisplayAttachedToDesktop | kDisplayPrimary, 93));
  t.multi_display = true;
  SizeGrids(t, 120, 42);
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.sizes[1].columns, 120);
  EXPECT_EQ(t.sizes[1].rows, 42);
  EXPECT_EQ(t.sizes[0].columns, 80);
  EXPECT_EQ(t.sizes[0].rows, 40);
  EXPECT_EQ(t.max_columns, 120);
  EXPECT_EQ(t.max_rows, 42);
}

// Without multi_display, SizeGrids leaves a single entry with the configured grid, even with two
// displays in the table.
TEST_F(Table, WithoutMultiDisplayLayoutOneConfiguredGrid) {
  AddDisplay(t, Display(0, 0, 1920, 1080, kDisplayAttachedToDesktop, 93));
  AddDisplay(t, Display(1920, 0, 3840, 2160, kDisplayAttachedToDesktop, 185));
  t.multi_display = false;
  SizeGrids(t, 120, 42);
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.sizes[0].columns, 120);
  EXPECT_EQ(t.sizes[0].rows, 42);

  // An empty table with multi_display still gets one entry, so later code always has a grid 0.
  ResetMonitorTable(t);
  t.multi_display = true;  // aware, but no display stayed
  SizeGrids(t, 120, 42);
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.sizes[0].columns, 120);
}

// The preview's table: one monitor over the host window whatever was in the table before,
// with the configured grid even where a secondary's sizing would differ.
TEST_F(Table, SingleMonitorOverAnArea) {
  // SingleMonitorTable replaces both displays with one monitor over the given rectangle and clears
  // multi_display. The 185-density secondary therefore plays no part in the sizing.
  AddDisplay(t, Display(0, 0, 1920, 1080, kDisplayAttachedToDesktop | kDisplayPrimary));
  AddDisplay(t, Display(1920, 0, 1280, 1024, kDisplayAttachedToDesktop, 185));
  t.multi_display = true;
  SingleMonitorTable(t, KpRect{0, 0, 152, 112});
  SizeGrids(t, 120, 42);
  ASSERT_EQ(t.count, 1);
  EXPECT_FALSE(t.multi_display);
  EXPECT_EQ(t.rects[0].right, 152);
  EXPECT_EQ(t.virtual_desktop.bottom, 112);
  EXPECT_EQ(t.sizes[0].columns, 120);
  EXPECT_EQ(t.sizes[0].rows, 42);
  EXPECT_EQ(t.max_columns, 120);
  EXPECT_EQ(t.max_rows, 42);
}

// The union starts from an empty rectangle, and each WidenRect extends its edges. A monitor at
// negative coordinates moves left and top below zero.
TEST(VirtualDesktop, UnionOfMonitorRectangles) {
  KpRect d = EmptyDesktopRect();
  EXPECT_TRUE(RectIsEmpty(d));
  WidenRect(d, KpRect{0, 0, 1024, 768});
  WidenRect(d, KpRect{1024, 0, 1824, 600});
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.right, 1824);
  EXPECT_EQ(d.bottom, 768);
  WidenRect(d, KpRect{-1280, -200, 0, 824});
  EXPECT_EQ(d.left, -1280);
  EXPECT_EQ(d.top, -200);
  EXPECT_EQ(d.bottom, 824);
}

// The Dell P2419H's EDID (tests/data/edid) at several current resolutions.
const uint8_t kP2419h[128] = {
    0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x10, 0xac, 0xd8, 0xd0, 0x42, 0x45, 0x4a,
    0x37, 0x2e, 0x1e, 0x01, 0x03, 0x80, 0x35, 0x1e, 0x78, 0xea, 0x05, 0x65, 0xa7, 0x56, 0x52,
    0x9c, 0x27, 0x0f, 0x50, 0x54, 0xa5, 0x4b, 0x00, 0x71, 0x4f, 0x81, 0x80, 0xa9, 0xc0, 0xd1,
    0xc0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x3a, 0x80, 0x18, 0x71, 0x38,
    0x2d, 0x40, 0x58, 0x2c, 0x45, 0x00, 0x0f, 0x28, 0x21, 0x00, 0x00, 0x1e, 0x00, 0x00, 0x00,
    0xff, 0x00, 0x33, 0x4e, 0x39, 0x4b, 0x48, 0x37, 0x33, 0x0a, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x00, 0x00, 0x00, 0xfc, 0x00, 0x44, 0x45, 0x4c, 0x4c, 0x20, 0x50, 0x32, 0x34, 0x31, 0x39,
    0x48, 0x0a, 0x20, 0x00, 0x00, 0x00, 0xfd, 0x00, 0x38, 0x4c, 0x1e, 0x53, 0x11, 0x00, 0x0a,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x01, 0x0d};

// The physical size of 527 mm stays the same, so the current density follows the resolution. 1280
// px gives 62, about two thirds of 93, and 3840 px gives 185. native_density stays at 93 in every
// case. A zero pixel size falls back to 96.
TEST(DisplayRecordEdid, DensityAtTheCurrentResolution) {
  struct Case {
    int w, h, density;
  } cases[] = {{1920, 1080, 93}, {3840, 2160, 185}, {1280, 720, 62}, {0, 0, 96}};
  for (const Case& c : cases) {
    DisplayRecord r;
    std::memset(&r, 0, sizeof r);
    r.width_px = c.w;
    r.height_px = c.h;
    ApplyEdid(r, kP2419h, sizeof kP2419h);
    EXPECT_EQ(r.density, c.density) << c.w;
    EXPECT_EQ(r.native_density, 93);
    EXPECT_EQ(r.width_mm, 527);
    EXPECT_EQ(r.diagonal_tenths, 238);
    EXPECT_EQ(r.product_code, 0xd0d8);
    EXPECT_EQ(std::wstring(r.manufacturer), L"DEL");
    EXPECT_EQ(std::wstring(r.monitor_name), L"DELL P2419H");
    EXPECT_EQ(std::memcmp(r.edid, kP2419h, 128), 0);
  }
}

// Only 100 of the 128 bytes are passed, so the block is refused. Every EDID-derived field stays at
// its default, and density is 96 even though the current pixel size is known.
TEST(DisplayRecordEdid, NoUsableBlockMeans96) {
  DisplayRecord r;
  std::memset(&r, 0, sizeof r);
  r.width_px = 1920;
  r.height_px = 1080;
  ApplyEdid(r, kP2419h, 100);
  EXPECT_EQ(r.density, 96);
  EXPECT_EQ(r.native_density, 96);
  EXPECT_EQ(r.width_mm, 0);
  EXPECT_EQ(r.manufacturer_id, 0);
  EXPECT_EQ(r.monitor_name[0], 0);
}

}  // namespace
