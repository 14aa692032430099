"""Deja Vu in the running saver: D starts it (and nothing starts by itself with the interval
at "only by key"), its bars show as full-width bands of pale accent-coloured code, more
layers are drawn while it runs, and it ends by itself. Read from the saver's trace and from
screenshots."""
import os

from PIL import Image

import kpwine
import saverkit as sk

def config_only_by_key(wine):
    """The defaults with Deja Vu started only by its key."""
    sk.store_config(wine, sk.default_config(wine), dejavu_interval=255)


def pale_rows(png):
    """Pixel rows of the first screen where at least a tenth of the pixels are pale
    blue-white (the default accent colour 0.7, 0.9, 1.0) rather than the green of the code:
    a Deja Vu bar fills whole rows with its dim pattern and re-tinted code."""
    img = Image.open(png).convert("RGB").crop((0, 0, 1920, 1080))
    w, h = img.size
    px = img.load()
    rows = 0
    for y in range(h):
        pale = sum(1 for x in range(0, w, 2) if px[x, y][2] > 10 and px[x, y][2] >= px[x, y][1])
        if pale > w // 2 // 10:
            rows += 1
    return rows


def layers_of(trace, first, last):
    fr = [f for f in trace.frames() if first <= f[0] <= last]
    return sum(f[4] for f in fr) / max(1, len(fr))


def frame_now(trace):
    fr = trace.frames()
    return fr[-1][0] if fr else 0


def start(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    config_only_by_key(wine)
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/s",
                   env=trace.env(KP_TEST_SEED="1802,9373", KP_TEST_FRAME_MS="40"))
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(r"^frame n=40 ", timeout=60)
    return p, w, trace


def test_d_shows_deja_vu_bars_until_they_end(wine, tmp_path):
    p, w, trace = start(wine, tmp_path)
    before = wine.screenshot(os.path.join(str(tmp_path), "before.png"))
    n0 = frame_now(trace)
    assert not trace.has(r"^effect start")  # only by key: nothing started by itself

    wine.key(w, "d")
    trace.wait_for(r"^key 68 effect=0$")
    trace.wait_for(r"^effect start 0$")
    started = frame_now(trace)
    # Bars come and go; within a few shots one is up (a row of cells is 26 pixels high).
    band = 0
    for i in range(10):
        trace.wait_for(rf"^frame n={started + 5 + 3 * i} ", timeout=60)
        band = pale_rows(wine.screenshot(os.path.join(str(tmp_path), f"during{i}.png")))
        if band > 100:
            break
    assert band > 100
    assert not trace.has(r"^effect end 0$"), "a run of about 100 bars lasts longer"

    # A second D while it runs is ignored and not remembered: its own key line comes after
    # the first one's.
    first_key = trace.index(r"^key 68 effect=0$")
    wine.key(w, "d")
    trace.wait_for(r"^key 68 effect=0$", after=first_key + 1)
    # Frames have a fixed length, so the run lasts a fixed number of frames; a loaded
    # machine only makes each frame slower, hence the wide wall-clock bound.
    trace.wait_for(r"^effect end 0$", timeout=600)
    ended = frame_now(trace)
    trace.wait_for(rf"^frame n={ended + 20} ", timeout=60)
    assert len([l for l in trace.lines() if l == "effect start 0"]) == 1

    # More layers while the bars are up than in the same span of frames before.
    assert layers_of(trace, started + 5, started + 40) > 1.3 * layers_of(trace, n0 - 35, n0)
    assert pale_rows(before) < 20
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
