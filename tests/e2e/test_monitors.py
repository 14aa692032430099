"""Monitor enumeration on a real two-screen X server: the Windows half of the monitor
table (adapters, monitors, virtual desktop, per-display grids) run under Wine."""
import os

import kpwine

UNIT_WIN = os.path.join(kpwine.BUILD, "win64", "tests", "unit", "display", "unit_display_win.exe")


def test_two_screens_give_two_records_and_two_grids(make_display):
    d = make_display(((1024, 768), (800, 600)), extra_args=kpwine.MULTI_MONITOR)
    w = kpwine.Wine(d)
    w.wait_server_idle()
    try:
        # Xvfb puts both screens at (0, 0); the records must say exactly that.
        rc, out, err = w.run(UNIT_WIN, "--gtest_filter=MonitorTable.*:CountMonitors.*:FillDisplayRecord.*",
                             timeout=120, env={"KP_EXPECT_SCREENS": "0,0,1024,768;0,0,800,600"})
    finally:
        w.close()
        # Leave no wineserver behind that holds this layout for the next test.
        w.wait_server_idle()
    assert rc == 0, out + err
    assert "[  PASSED  ]" in out and "[  FAILED  ]" not in out, out
    # The primary keeps the configured 120 x 42; the 800 x 600 screen at the same
    # density gets nearest(120 * 800 / 1024) = 94 columns and the rows of the same cell
    # aspect: nearest(93.75 / ((120 / (42 * 1024 / 768)) * 800 / 600)) = 33.
    grids = sorted(line for line in out.splitlines() if line.startswith("grid "))
    assert len(grids) == 2, out
    assert any("120x42 at (0,0) 1024x768 px" in g for g in grids), grids
    assert any("94x33 at (0,0) 800x600 px" in g for g in grids), grids
