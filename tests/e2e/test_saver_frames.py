"""The running picture and its frame log: the counters line after F12 (in a screenshot),
repeatable runs in the test mode, and one popup over side-by-side monitors with a buffer
per monitor sized by the physical-size rule."""
import os
import re

import pytest
from PIL import Image

import kpwine
import saverkit as sk


def bright_pixels(img, box):
    region = img.crop(box).convert("RGB")
    return sum(1 for p in region.getdata() if min(p) > 200)


def test_counters_line_appears_after_f12(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    # No streams at all: the picture stays black, so any white comes from the counters.
    sk.store_config(wine, sk.default_config(wine), positive_density=0, negative_density=0)
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/s", env=trace.env())
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(r"^frame n=5 ")
    before = Image.open(wine.screenshot(os.path.join(str(tmp_path), "before.png")))
    wine.key(w, "F12")
    trace.wait_for(r"^key 123 counters=1$")
    n = len(trace.frames())
    trace.wait_for(rf"^frame n={n + 5} ")
    after = Image.open(wine.screenshot(os.path.join(str(tmp_path), "after.png")))
    line = (5, 15, 500, 36)  # the counters strip on the first display
    assert bright_pixels(before, line) == 0
    assert bright_pixels(after, line) > 150
    # Only the strip changed: nothing white below it.
    assert bright_pixels(after, (5, 60, 500, 200)) == bright_pixels(before, (5, 60, 500, 200))
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0


def seeded_runs(w, tmp_path, frames=60):
    """The frame lines of two runs with the same seed and frame time."""
    sk.fresh_settings(w, fade_out=0)
    runs = []
    for i in range(2):
        d = os.path.join(str(tmp_path), str(i))
        os.makedirs(d)
        trace = sk.Trace(d)
        p = w.start(kpwine.SAVER, "/s", env=trace.env(KP_TEST_SEED="1802,9373", KP_TEST_FRAME_MS="40"))
        window = w.wait_window(sk.CAPTION, timeout=40)
        trace.wait_for(rf"^frame n={frames} ", timeout=120)
        w.key(window, "Escape")
        assert w.wait(p, 30) == 0
        runs.append(trace.frames()[:frames])
    return runs


def test_fixed_seed_and_frame_time_repeat_exactly(wine, tmp_path):
    runs = seeded_runs(wine, tmp_path)
    assert runs[0] == runs[1]
    assert runs[0][0][1] == 1                       # the first frame moves by one unit
    assert all(f[1] == 800 for f in runs[0][1:])    # 40 ms at speed 20
    assert runs[0][-1][3] > 0 and runs[0][-1][4] > 0


def test_fixed_seed_and_frame_time_repeat_exactly_on_two_monitors(monitors, tmp_path):
    # Each monitor's streams run on a thread of their own; the frames must not depend on
    # which thread comes first.
    w = monitors(*sk.LAYOUTS["tv_at_the_right"])
    runs = seeded_runs(w, tmp_path, frames=80)
    assert runs[0] == runs[1]
    assert runs[0][-1][3] > 0 and runs[0][-1][4] > 0


# layout: (desktop, buffers (columns, rows, rect), popup window, how the run is ended on
# the monitor that is not the primary, the saver's reason)
SIDE_BY_SIDE = {
    # The TV's 38 dpi against the panel's 93: glyphs of the same width in millimetres take
    # fewer pixels, so its grid has more columns than the 80 of equal densities.
    "tv_at_the_right": ("0,0,3200,1080",
                        ["buffer 0 columns=120 rows=42 rect=0,0,1920,1080",
                         "buffer 1 columns=196 rows=97 rect=1920,0,3200,1024"],
                        "window popup x=0 y=0 w=3200 h=1080", "key", "close key 27"),
    "left_of_the_primary": ("-1280,0,1920,1080",
                            ["buffer 0 columns=120 rows=42 rect=0,0,1920,1080",
                             "buffer 1 columns=78 rows=39 rect=-1280,0,0,1024"],
                            "window popup x=-1280 y=0 w=3200 h=1080", "click", "close mouse button"),
}


@pytest.mark.parametrize("layout", sorted(SIDE_BY_SIDE))
def test_side_by_side_monitors_one_popup_a_buffer_each(monitors, tmp_path, layout):
    desktop, buffers, window, ending, reason = SIDE_BY_SIDE[layout]
    w = monitors(*sk.LAYOUTS[layout])
    other = next(m for m in w.display.monitors if m is not w.display.primary)
    # The pointer rests on the other monitor from the start, so only the ending input counts.
    w.xdo("mousemove", str(other.x + other.width // 2), str(other.y + other.height // 2))
    sk.fresh_settings(w, fade_out=1)
    trace = sk.Trace(str(tmp_path))
    p = w.start(kpwine.SAVER, "/s", env=trace.env())
    trace.wait_for(r"^frame n=5 ", timeout=60)
    if ending == "key":
        w.xdo("key", "Escape")  # to whatever has the focus, no window named
    else:
        w.xdo("click", "1")
    assert w.wait(p, 30) == 0
    assert trace.has("^" + re.escape(reason) + "$"), trace.lines()[-10:]
    assert trace.has(rf"^monitors count=2 multi=1 desktop={desktop}$"), trace.lines()[:8]
    assert sorted(l for l in trace.lines() if l.startswith("buffer ")) == buffers
    assert [l for l in trace.lines() if l.startswith("window ")] == [window]
    assert trace.has(r"^fade window=1$")
