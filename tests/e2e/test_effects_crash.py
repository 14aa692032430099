"""The crash (X) in the running saver, in the deterministic test mode (fixed seed, fixed
frame time): X starts it, its chain plays several of the included effects one after
another (the trace names each link), its error flashes draw the overlay over the frame, it
ends by itself with plain code rain, and Esc ends the saver in every phase of it.

Deja Vu is left out of the chain so that rows of pale accent colour across the screen can
only come from the overlay (drops, lightnings and small bursts glow in columns, bolts and
patches). Block and dirty flashes are off: their ends count as links, and without them the
chain is made of effects and pauses only.
"""
import os
import re

from PIL import Image

import kpwine
import saverkit as sk

FRAME_MS = 40  # 800 units a frame at the default speed of 20 rows a second
FIRST = 10     # X goes in once this frame is drawn
SPAN = 400     # frames dumped from FIRST on (those no check needs are deleted early)


def store(wine, **fields):
    c = sk.default_config(wine)
    for name in ("dejavu_interval", "bursts_interval_e", "bursts_interval_r", "bursts_interval_t",
                 "smallb_interval", "drops_interval", "lightnings_interval", "crash_interval",
                 "superman_interval"):
        fields.setdefault(name, 255)
    fields.setdefault("jumpin_start", 1)
    sk.store_config(wine, c, **fields)


CHAIN = dict(crash_effects=4, crash_flashes=0, crash_dirty_flashes=0, crash_error_flashes=1,
             crash_dejavu=0, crash_drops=1, crash_lightnings=1, crash_small_bursts=1,
             crash_bursts=0, crash_superman=0, crash_stable=1, drops_number=2)


def start(wine, tmp, shots=True):
    sk.fresh_settings(wine, fade_out=0)
    store(wine, **CHAIN)
    trace = sk.Trace(str(tmp))
    shot = os.path.join(str(tmp), "f.ppm")
    env = dict(KP_TEST_SEED="1802,9373", KP_TEST_FRAME_MS=str(FRAME_MS))
    if shots:
        env.update(KP_GL_SHOT=sk.win_path(shot), KP_GL_SHOT_FRAME=f"{FIRST}-{FIRST + SPAN}")
    p = wine.start(kpwine.SAVER, "/s", env=trace.env(**env))
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(rf"^frame n={FIRST} ", timeout=90)
    wine.key(w, "x")
    trace.wait_for(r"^key 88 effect=7$")
    trace.wait_for(r"^effect start 7$")
    return p, w, trace, shot


def pale_rows(img):
    """Pixel rows where a third of the pixels are the accent's pale blue-white, not code
    green: the overlay's bar, band or zooming picture."""
    w, h = img.size
    small = img.resize((w // 8, h), Image.NEAREST)
    px = small.load()
    rows = 0
    for y in range(h):
        pale = sum(1 for x in range(w // 8) if px[x, y][2] > 40 and px[x, y][2] >= px[x, y][1])
        if pale * 3 >= w // 8:
            rows += 1
    return rows


def frame_lines(trace, pattern):
    """The first frame drawn after each trace line matching `pattern`."""
    out, last, rx = [], 0, re.compile(pattern)
    for l in trace.lines():
        m = re.match(r"frame n=(\d+) ", l)
        if m:
            last = int(m.group(1))
        elif rx.search(l):
            out.append(last + 1)
    return out


def keep_needed_shots(trace, shot, done):
    """Deletes the dumps no check will look at, so a long crash does not fill the disk: all
    but the frame before the start, the first frame of each error flash and the frame after
    the end. The newest frames stay until the trace has told what they are."""
    frames = trace.frames()
    if not frames:
        return
    newest = frames[-1][0]
    needed = set(frame_lines(trace, r"^crash error \d$"))
    needed |= {n - 1 for n in frame_lines(trace, r"^effect start 7$")}
    needed |= {n + 1 for n in frame_lines(trace, r"^effect end 7$")}
    for n in range(FIRST, newest - 3):
        if n in needed or n in done:
            continue
        try:
            os.remove(shot[:-4] + f"-{n}.ppm")
        except FileNotFoundError:
            pass
        done.add(n)


def test_x_runs_a_chain_of_effects_draws_its_overlay_and_gives_the_rain_back(wine, tmp_path):
    p, w, trace, shot = start(wine, tmp_path)
    deleted = set()
    kpwine.poll(lambda: keep_needed_shots(trace, shot, deleted) or trace.has(r"^effect end 7$"),
                400, lambda: "the crash did not end:\n" + "\n".join(trace.lines()[-30:]), interval=0.5)
    end = frame_lines(trace, r"^effect end 7$")[0]
    trace.wait_for(rf"^frame n={end + 2} ", timeout=60)
    lines = trace.lines()
    links = [l.split() for l in lines if re.match(r"crash (link|end) \d+$", l)]
    # Several of the included effects, one after another (each ends before the next
    # starts), never the crash itself.
    starts = [int(x[2]) for x in links if x[1] == "link"]
    assert len(starts) >= 3 and len(set(starts)) >= 2, links
    assert set(starts) <= {4, 5, 6}, links
    assert [x[1] for x in links] == ["link", "end"] * len(starts), links
    assert all(a[2] == b[2] for a, b in zip(links[::2], links[1::2])), links
    assert lines.count("effect start 7") == 1

    def picture(n):
        return Image.open(shot[:-4] + f"-{n}.ppm").convert("RGB")

    begun = frame_lines(trace, r"^effect start 7$")[0]
    assert end < FIRST + SPAN, (begun, end)
    assert pale_rows(picture(begun - 1)) < 4
    # The first frame of each error flash shows the overlay at full intensity.
    errors = [n for n in frame_lines(trace, r"^crash error \d$") if n <= end]
    assert errors, "no error flash in the whole crash"
    lit = [pale_rows(picture(n)) for n in errors]
    assert max(lit) >= 6, lit
    # Plain rain again: no overlay.
    assert pale_rows(picture(end + 1)) < 4
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0


def test_esc_ends_the_saver_in_every_phase_of_the_crash(wine, tmp_path):
    for phase in (r"^effect start 7$", r"^crash link \d+$", r"^crash error \d$",
                  r"^crash end \d+$"):
        run = tmp_path / re.sub(r"\W", "", phase)
        run.mkdir()
        p, w, trace, _ = start(wine, run, shots=False)
        trace.wait_for(phase, timeout=300)
        wine.key(w, "Escape")
        assert wine.wait(p, 30) == 0, phase
