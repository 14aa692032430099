#include "setup/dpiscale.h"

#include <gtest/gtest.h>

#include "setup/pagelayout.h"

namespace {

using setupdpi::Place;

TEST(SetupDpi, LengthsScaleAndStayExactAt96) {
  const struct {
    int v, dpi, want;
  } cases[] = {
      {500, 96, 500}, {539, 96, 539}, {7, 96, 7},    {0, 192, 0},      {500, 192, 1000},
      {539, 192, 1078}, {539, 144, 809}, {7, 144, 11}, {-26, 144, -39}, {-7, 144, -11},
      {1, 120, 1},    {2, 120, 3},     {40, 0, 40},   {100, -5, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(setupdpi::scale(c.v, c.dpi), c.want) << c.v << " at " << c.dpi;
}

bool overlaps(const Place& a, const Place& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Rounding each control's size on its own would let neighbours run into each other at
// 150 %; scaled edges keep every gap of the table.
TEST(SetupDpi, ScaledTableKeepsItsGapsAndStaysInTheWindow) {
  size_t n;
  const ControlSpec* s = setupControls(&n);
  for (int dpi : {96, 120, 144, 168, 192, 240}) {
    const int width = setupdpi::scale(kSetupWidth, dpi), height = setupdpi::scale(kSetupHeight, dpi);
    for (size_t i = 0; i < n; ++i) {
      const Place a = setupdpi::scalePlace({s[i].x, s[i].y, s[i].w, s[i].h}, dpi);
      EXPECT_LE(a.x + a.w, width) << i << " at " << dpi;
      if (s[i].kind != CtlKind::kCombo) {
        EXPECT_LE(a.y + a.h, height) << i << " at " << dpi;
      }
      for (size_t j = i + 1; j < n; ++j) {
        if (s[i].page != s[j].page || s[i].sub != s[j].sub) continue;
        if (s[i].kind == CtlKind::kCombo || s[j].kind == CtlKind::kCombo) continue;
        const Place b0 = {s[j].x, s[j].y, s[j].w, s[j].h};
        const Place a0 = {s[i].x, s[i].y, s[i].w, s[i].h};
        if (overlaps(a0, b0)) continue;  // shown one at a time (the version line and its button)
        EXPECT_FALSE(overlaps(a, setupdpi::scalePlace(b0, dpi))) << i << " and " << j << " at " << dpi;
      }
    }
  }
}

TEST(SetupDpi, WindowFitsTheWorkArea) {
  const struct {
    int monitorDpi, workW, workH, want;
  } cases[] = {
      {96, 1920, 1080, 96},    // as always
      {192, 2560, 1440, 192},  // 1000 x 1078
      {192, 1920, 1080, 192},  // just fits
      {192, 1920, 1040, 185},  // a taskbar takes 40 rows: 964 x 1039
      {144, 1366, 728, 129},   // small laptop at 150 %
      {192, 1024, 768, 136},
      {96, 800, 480, 96},      // too small even unscaled: never below 96
      {72, 1920, 1080, 96},    // a monitor that claims less than 96
  };
  for (const auto& c : cases) {
    const int dpi = setupdpi::fittingDpi(c.monitorDpi, kSetupWidth, kSetupHeight, c.workW, c.workH);
    EXPECT_EQ(dpi, c.want) << c.monitorDpi << " on " << c.workW << "x" << c.workH;
    if (c.workW >= kSetupWidth && c.workH >= kSetupHeight) {
      EXPECT_LE(setupdpi::scale(kSetupWidth, dpi), c.workW);
      EXPECT_LE(setupdpi::scale(kSetupHeight, dpi), c.workH);
    }
  }
}

TEST(SetupDpi, WindowIsCentredThenKeptInTheWorkArea) {
  const struct {
    Place monitor, work;
    int w, h;
    Place want;
  } cases[] = {
      // The place of old: screen width / 2 - 250, screen height / 2 - 269.
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 500, 539, {710, 271, 500, 539}},
      {{0, 0, 2560, 1440}, {0, 0, 2560, 1400}, 1000, 1078, {780, 181, 1000, 1078}},
      // A taskbar at the top pushes it down; one at the bottom up.
      {{0, 0, 1920, 1080}, {0, 60, 1920, 1020}, 1000, 1020, {460, 60, 1000, 1020}},
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1030}, 1000, 1020, {460, 10, 1000, 1020}},
      // A monitor left of the primary, in negative coordinates.
      {{-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}, 750, 809, {-1015, 108, 750, 809}},
      // Larger than the work area: its top left (drag strip, pages) stays in view.
      {{0, 0, 800, 480}, {0, 0, 800, 450}, 500, 539, {150, 0, 500, 539}},
  };
  for (const auto& c : cases) {
    const Place p = setupdpi::placeWindow(c.monitor, c.work, c.w, c.h);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
    EXPECT_EQ(p.w, c.want.w);
    EXPECT_EQ(p.h, c.want.h);
  }
}

}  // namespace
