"""The running picture and its frame log: the counters line after F12 (in a screenshot),
repeatable runs in the test mode, and one popup over a two-screen desktop with a buffer per
screen sized by the physical-size rule."""
import os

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


def test_fixed_seed_and_frame_time_repeat_exactly(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    runs = []
    for i in range(2):
        d = os.path.join(str(tmp_path), str(i))
        os.makedirs(d)
        trace = sk.Trace(d)
        p = wine.start(kpwine.SAVER, "/s", env=trace.env(KP_TEST_SEED="1802,9373", KP_TEST_FRAME_MS="40"))
        w = wine.wait_window(sk.CAPTION, timeout=40)
        trace.wait_for(r"^frame n=60 ", timeout=60)
        wine.key(w, "Escape")
        assert wine.wait(p, 30) == 0
        runs.append(trace.frames()[:60])
    assert runs[0] == runs[1]
    assert runs[0][0][1] == 1                       # the first frame moves by one unit
    assert all(f[1] == 800 for f in runs[0][1:])    # 40 ms at speed 20
    assert runs[0][-1][3] > 0 and runs[0][-1][4] > 0


def test_two_screens_one_popup_two_buffers(make_display, tmp_path):
    d = make_display(((1920, 1080), (1280, 1024)), extra_args=kpwine.MULTI_MONITOR)
    w = kpwine.Wine(d)
    w.wait_server_idle()
    try:
        sk.fresh_settings(w, fade_out=1)
        trace = sk.Trace(str(tmp_path))
        p = w.start(kpwine.SAVER, "/s", env=trace.env())
        trace.wait_for(r"^frame n=3 ", timeout=60)
        win = w.wait_window(sk.CAPTION)
        w.key(win, "Escape")
        assert w.wait(p, 30) == 0
    finally:
        w.close()
        w.wait_server_idle()
    assert trace.has(r"^monitors count=2 multi=1 desktop=0,0,1920,1080$"), trace.lines()[:8]
    # Equal densities (no EDID): the 1280 x 1024 screen keeps the glyph width and the
    # primary's cell aspect.
    buffers = sorted(l.split(" rect=")[0] for l in trace.lines() if l.startswith("buffer "))
    assert buffers == ["buffer 0 columns=120 rows=42", "buffer 1 columns=80 rows=40"], buffers
    windows = [l for l in trace.lines() if l.startswith("window ")]
    assert windows == ["window popup x=0 y=0 w=1920 h=1080"]
    assert trace.has(r"^fade window=1$")
