"""Monitor enumeration on real side-by-side monitors (Xorg with the dummy driver): the
Windows half of the monitor table (adapters, monitors, virtual desktop, EDID densities,
per-display grids) run under Wine."""
import os
import re

import pytest

import kpwine
import saverkit as sk

UNIT_WIN = os.path.join(kpwine.BUILD, "win64", "tests", "unit", "display", "unit_display_win.exe")

# grid <i>: <columns>x<rows> at (<left>,<top>) <w>x<h> px density <dpi>
GRID = re.compile(r"^grid \d+: (\d+)x(\d+) at \((-?\d+),(-?\d+)\) (\d+)x(\d+) px density (\d+)\r?$", re.M)


@pytest.mark.parametrize("layout", sorted(sk.LAYOUTS))
def test_each_monitor_gets_its_record_and_grid(monitors, layout):
    screens = sk.LAYOUTS[layout]
    wine = monitors(*screens)
    primary = wine.display.primary
    rects = [m.windows_rect(primary) for m in screens]
    # Wine lists the primary first.
    rects.sort(key=lambda r: r != primary.windows_rect(primary))
    expect = ";".join(",".join(map(str, r)) for r in rects)
    rc, out, err = wine.run(UNIT_WIN, "--gtest_filter=MonitorTable.*:CountMonitors.*:FillDisplayRecord.*",
                            timeout=120, env={"KP_EXPECT_SCREENS": expect})
    assert rc == 0, out + err
    assert "[  PASSED  ]" in out and "[  FAILED  ]" not in out, out
    grids = {(int(g[2]), int(g[3])): tuple(int(v) for v in (g[0], g[1], g[6])) for g in GRID.findall(out)}
    assert len(grids) == 2, out
    # The primary keeps the configured 120 x 42, at the density of its EDID (93 dpi) or 96.
    assert grids[(0, 0)] == (120, 42, 93), grids
    if layout == "tv_at_the_right":
        # 1280 x 1024 on the TV's 43 inches is 38 dpi: glyphs of the primary's width in
        # millimetres are fewer pixels wide there, so more columns fit than the 80 of a
        # monitor as dense as the primary: nearest(120 * (1280 / 38) / (1920 / 93)) = 196.
        assert grids[(1920, 0)] == (196, 97, 38), grids
    else:
        # No EDID: 96 dpi, a little denser than the primary's 93, so slightly fewer
        # columns than the 80 of equal densities: nearest(120 * (1280 / 96) / (1920 / 93)).
        assert grids[(-1280, 0)] == (78, 39, 96), grids
