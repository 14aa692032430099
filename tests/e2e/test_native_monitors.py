"""The native saver on real side-by-side monitors (Xorg's dummy driver, with EDID blocks on
the outputs): one grid per monitor, sized as on Windows so glyphs keep their physical size,
one window over the whole layout, the root window, and a layout change ending the run."""
import os

import pytest

import kpwine
import nativekit as nk
import saverkit as sk


@pytest.fixture
def layout_display(request):
    made = []

    def make(name):
        d = kpwine.MonitorDisplay(sk.LAYOUTS[name])
        made.append(d)
        return d

    yield make
    for d in made:
        d.close()


@pytest.fixture
def native_on(layout_display, tmp_path):
    runs = []

    def make(name):
        d = layout_display(name)
        n = nk.Native(d.name, tmp_path)
        runs.append(n)
        return d, n

    yield make
    for n in runs:
        n.stop()


# The grids the Windows saver gives the same layouts (tests/e2e/test_monitors.py): the
# 24-inch primary keeps 120 x 42 at 93 dpi; the 43-inch TV at 38 dpi gets more, larger
# cells' worth of columns; a monitor without EDID counts as 96 dpi.
EXPECTED = {
    "tv_at_the_right": {(0, 0, 1920, 1080): (120, 42, 93), (1920, 0, 3200, 1024): (196, 97, 38)},
    "left_of_the_primary": {(1280, 0, 3200, 1080): (120, 42, 93), (0, 0, 1280, 1024): (78, 39, 96)},
}


@pytest.mark.parametrize("layout", sorted(EXPECTED))
def test_each_monitor_gets_its_grid_from_its_edid(native_on, layout):
    display, native = native_on(layout)
    native.start()
    desktop = "0,0,3200,1080"
    assert native.has(rf"^monitors count=2 multi=1 desktop={desktop}$")
    assert native.has(rf"^window saver id=0x[0-9a-f]+ w=3200 h=1080$")
    densities = {}
    for line in native.lines():
        if line.startswith("monitor "):
            fields = dict(f.split("=", 1) for f in line.split()[2:])
            densities[tuple(int(v) for v in fields["rect"].split(","))] = int(fields["density"])
    grids = {rect: (c, r, densities[rect]) for c, r, rect in native.buffers().values()}
    assert grids == EXPECTED[layout]
    # The primary comes first, as on Windows.
    assert native.buffers()[0][2] == next(r for r, g in EXPECTED[layout].items() if g[:2] == (120, 42))
    native.key("Escape")
    assert native.wait() == 0


def test_the_root_window_spans_every_monitor(native_on):
    display, native = native_on("tv_at_the_right")
    native.start("-root")
    assert native.has(r"^window root id=0x[0-9a-f]+ w=3200 h=1080$")
    assert sorted(b[:2] for b in native.buffers().values()) == [(120, 42), (196, 97)]
    native.proc.send_signal(15)
    assert native.wait() == 0


def test_a_monitor_switched_off_ends_the_run(native_on):
    display, native = native_on("tv_at_the_right")
    native.start()
    display.xrandr("--output", "DUMMY1", "--off")
    assert native.wait() == 0
    assert native.has(r"^close display change monitors=1 ")
