"""Code bursts (E, R, T), small bursts (S), drops (G), lightnings (V) and superman flashing
(F) in the running saver, looked at on
the renderer's frame dumps in the deterministic test mode (fixed seed, fixed frame time):
each key starts its effect, the picture changes the way the effect describes, and once the
effect has ended the picture is plain code rain again. On one monitor and on two.

The default accent colour (0.7, 0.9, 1.0) is pale blue-white and the code is green, so a
pixel whose blue reaches its green is an effect's glow; the frozen picture of a still
burst is the same from frame to frame.
"""
import glob
import os
import re

import pytest
from PIL import Image, ImageChops, ImageStat

import kpwine
import saverkit as sk

# One worker runs the whole module: the module's tests share one small display.
pytestmark = pytest.mark.xdist_group("effects_keys")

FRAME_MS = 40   # 800 units a frame at the default speed of 20 rows a second
FIRST = 10      # the key goes in once this frame is drawn
SPAN = 70       # frames dumped from FIRST on

KEYS = {"e": (69, 1), "r": (82, 2), "t": (84, 3), "s": (83, 4), "g": (71, 5), "v": (86, 6),
        "f": (70, 8)}


def store(wine, **fields):
    """The defaults with every effect started only by its key, and some fields changed."""
    c = sk.default_config(wine)
    for name in ("dejavu_interval", "bursts_interval_e", "bursts_interval_r", "bursts_interval_t",
                 "smallb_interval", "drops_interval", "lightnings_interval", "crash_interval",
                 "superman_interval"):
        fields.setdefault(name, 255)
    fields.setdefault("jumpin_start", 1)  # the screen full of code from the first frame
    sk.store_config(wine, c, **fields)


@pytest.fixture(scope="module")
def display():
    """A 960 x 540 screen: the 120 x 42 grid of the defaults in smaller cells, so software
    GL draws a screen full of code (and dumps it) several times faster than at full HD."""
    d = kpwine.Display(((960, 540),))
    yield d
    d.close()


class Run:
    """A saver run whose frames FIRST .. FIRST + SPAN are dumped; the key is pressed once
    frame FIRST is drawn, and `start` is the first frame the effect's step drew into."""

    def __init__(self, wine, tmp, key, frame_ms=FRAME_MS, **config):
        sk.fresh_settings(wine, fade_out=0)
        store(wine, **config)
        self.wine, self.tmp = wine, str(tmp)
        self.trace = sk.Trace(self.tmp)
        self.shot = os.path.join(self.tmp, "f.ppm")
        self.code, self.effect = KEYS[key]
        self.p = wine.start(kpwine.SAVER, "/s", env=self.trace.env(
            KP_TEST_SEED="1802,9373", KP_TEST_FRAME_MS=str(frame_ms),
            KP_GL_SHOT=sk.win_path(self.shot), KP_GL_SHOT_FRAME=f"{FIRST}-{FIRST + SPAN}"))
        w = wine.wait_window(sk.CAPTION, timeout=40)
        self.trace.wait_for(rf"^frame n={FIRST} ", timeout=90)
        wine.key(w, key)
        self.trace.wait_for(rf"^key {self.code} effect={self.effect}$")
        self.trace.wait_for(rf"^effect start {self.effect}$")
        self.start = self.frame_after(rf"effect start {self.effect}")

    def frame_after(self, line):
        """The number of the first frame drawn after the trace line."""
        last = 0
        for l in self.trace.lines():
            m = re.match(r"frame n=(\d+) ", l)
            if m:
                last = int(m.group(1))
            elif l == line:
                return last + 1
        raise AssertionError(f"no {line!r} in the trace")

    def wait_end(self, timeout=240):
        self.trace.wait_for(rf"^effect end {self.effect}$", timeout=timeout)
        self.end = self.frame_after(f"effect end {self.effect}")
        return self.end

    def picture(self, n, timeout=90):
        """Frame n as dumped by the renderer (waits until it is drawn)."""
        assert FIRST <= n <= FIRST + SPAN, n
        self.trace.wait_for(rf"^frame n={n + 1} ", timeout=timeout)
        return Image.open(self.shot[:-4] + f"-{n}.ppm").convert("RGB")

    def close(self):
        sk.stop(self.wine, self.p, self.trace)


@pytest.fixture
def run(wine, tmp_path):
    made = []

    def make(key, frame_ms=FRAME_MS, **config):
        r = Run(wine, tmp_path, key, frame_ms, **config)
        made.append(r)
        return r

    yield make
    for r in made:
        r.close()


COLUMNS, ROWS = 120, 42  # the grid of the screen


def cells(mask, columns=COLUMNS, rows=ROWS):
    """The cells of the grid where at least a twentieth of the pixels are set in mask."""
    small = mask.resize((columns, rows), Image.BOX)
    px = small.load()
    return {(x, y) for y in range(rows) for x in range(columns) if px[x, y] > 12}


def glowing(img, columns=COLUMNS, rows=ROWS):
    """Cells showing the accent's pale blue-white rather than code green. The heads of the
    streams are pale too, but they are single cells scattered over the screen."""
    r, g, b = img.split()
    # Over code the glow adds up to white, so blue at least about as strong as green.
    pale = ImageChops.subtract(g, b).point(lambda v: 255 if v < 8 else 0)
    strong = b.point(lambda v: 255 if v > 60 else 0)
    return cells(ImageChops.multiply(pale, strong), columns, rows)


def bright(img, level=150):
    return cells(img.convert("L").point(lambda v: 255 if v > level else 0))


def bands(cs, per_row=8, per_column=4):
    """Cell rows and columns where many cells glow: an effect, not a few scattered heads."""
    rows = [y for y in range(ROWS) if sum(1 for c in cs if c[1] == y) >= per_row]
    columns = [x for x in range(COLUMNS) if sum(1 for c in cs if c[0] == x) >= per_column]
    return rows, columns


def clustered(cs):
    """The cells with at least two glowing neighbours."""
    return {(x, y) for (x, y) in cs
            if sum((x + dx, y + dy) in cs for dx in (-1, 0, 1) for dy in (-1, 0, 1)) >= 3}


def box(cs):
    xs, ys = [c[0] for c in cs], [c[1] for c in cs]
    return min(xs), min(ys), max(xs), max(ys)


def largest_patch(cs):
    """The biggest group of touching cells: a few stream heads that happen to meet elsewhere
    on the screen are a group of their own, not part of the burst."""
    left, best = set(cs), set()
    while left:
        todo, group = [left.pop()], set()
        while todo:
            x, y = todo.pop()
            group.add((x, y))
            for n in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if n in left:
                    left.remove(n)
                    todo.append(n)
        if len(group) > len(best):
            best = group
    return best


def brightness(img):
    return sum(ImageStat.Stat(img).mean) / 3


def plain_rain(img):
    """Code rain with no effect on it: no row or column of glowing cells. Only cells in a
    glowing patch count: the pale heads of a few streams can share a column by chance, and
    a head between two rows lights both of its cells."""
    rows, columns = bands(clustered(glowing(img)))
    return not rows and not columns


def test_e_movement_burst_ring_grows_from_the_centre(run):
    r = run("e")
    # At frame start + k the ring is (k + 1) x 800 units old: half-widths of 19 and 42
    # columns at k = 6 and 14, every cell it covered glowing for 5 row steps. Only glowing
    # patches count: the pale heads of a few streams can line up in one column by chance.
    rows6, cols6 = bands(clustered(glowing(r.picture(r.start + 6))))
    later = glowing(r.picture(r.start + 14))
    rows14, cols14 = bands(clustered(later))
    assert rows6 and cols6 and rows14 and cols14
    for rows, cols in ((rows6, cols6), (rows14, cols14)):
        assert abs((min(cols) + max(cols)) / 2 - 60) <= 4, cols
        assert abs((min(rows) + max(rows)) / 2 - 21) <= 3, rows
    assert max(cols14) - min(cols14) > max(cols6) - min(cols6) + 30
    # A ring: the cells it passed first have faded again.
    middle = [c for c in later if 42 <= c[0] < 78 and 14 <= c[1] < 28]
    assert len(middle) < 12, middle
    end = r.wait_end()
    assert end - r.start < 40
    assert plain_rain(r.picture(end + 1))


def test_r_still_burst_freezes_dims_and_gives_the_rain_back(run):
    r = run("r")
    before = r.picture(r.start - 1)
    a, b = r.picture(r.start + 4), r.picture(r.start + 8)
    # Frozen: the same picture twice while the code would have moved 3 rows, at about a
    # fifth of the brightness, with no lit heads.
    assert ImageChops.difference(a, b).getbbox() is None
    assert brightness(a) < 0.4 * brightness(before)
    assert not bright(a)
    # After the pause of 12000 units the ring sweeps the screen, glowing.
    rows, cols = bands(clustered(glowing(r.picture(r.start + 12000 // (FRAME_MS * 20) + 8))))
    assert rows and cols
    end = r.wait_end()
    after = r.picture(end + 1)
    assert plain_rain(after)
    assert brightness(after) > 0.7 * brightness(before)


def test_t_trace_burst_keeps_the_heads_lit_over_the_frozen_picture(run):
    r = run("t")
    a, b = r.picture(r.start + 4), r.picture(r.start + 8)
    assert ImageChops.difference(a, b).getbbox() is None
    # Up to 20 lit heads: spots far brighter than the dimmed code around them.
    lit = bright(a)
    assert 1 <= len(lit) <= 20 * 3, lit
    end = r.wait_end()
    assert plain_rain(r.picture(end + 1))


def test_s_small_bursts_glow_in_small_patches(run):
    r = run("s", smallb_bursts=2)  # one or two bursts, the second half a length later
    # Before the second burst goes off (4600 units) only the first glows: a patch no larger
    # than its box (at most 2 x 24 columns and 2 x 11 rows).
    patches = []
    for k in range(1, 6):
        c = largest_patch(clustered(glowing(r.picture(r.start + k))))
        if len(c) >= 4:
            patches.append(box(c))
    assert patches, "no small burst glowed"
    for x0, y0, x1, y1 in patches:
        assert x1 - x0 <= 50 and y1 - y0 <= 24, (x0, y0, x1, y1)
    end = r.wait_end()
    assert plain_rain(r.picture(end + 1))


def test_g_drops_light_one_column_at_a_time(run):
    r = run("g", drops_number=2)  # one or two drops, each 5 frames
    seen = 0
    for k in range(0, 16):
        cs = glowing(r.picture(r.start + k))
        per_column = sorted((sum(1 for c in cs if c[0] == x), x) for x in range(COLUMNS))
        most, column = per_column[-1]
        if most >= 8:
            seen += 1
            # Only that column glows (and its neighbours, where the glow spills over). Other
            # columns count only their glowing runs: the pale heads of a few streams can
            # share a column by chance, each lighting one or two cells.
            _, runs = bands(clustered(cs), per_column=6)
            others = [x for x in runs if abs(x - column) > 1]
            assert not others, (per_column[-5:], others)
    assert seen >= 2
    end = r.wait_end()
    assert plain_rain(r.picture(end + 1))


def test_v_lightning_bolt_flickers_across_the_screen(run):
    r = run("v")
    frames = [glowing(r.picture(r.start + k)) for k in range(2, 12)]
    bolts = [clustered(cs) for cs in frames]
    # A bolt from a top corner down across the screen: glowing cells in the top rows near a
    # corner and over many rows.
    tall = [b for b in bolts if b and len({y for _, y in b}) >= 10]
    assert tall, [len(b) for b in bolts]
    assert any(min(y for _, y in b) <= 3 and
               (min(x for x, _ in b) <= 8 or max(x for x, _ in b) >= COLUMNS - 9) for b in tall)
    # A fresh bolt every frame period: the glowing cells change.
    assert len({frozenset(b) for b in bolts if b}) >= 3
    end = r.wait_end()
    assert plain_rain(r.picture(end + 1))


def test_f_superman_flashing_streaks_the_code(run):
    # The fastest frame period and 2000 units a frame keep the run within the dumped frames.
    r = run("f", frame_ms=100, superman_speed=1000)
    wide = 0
    for k in range(2, 14, 2):
        cs = glowing(r.picture(r.start + k))
        if len({x for x, _ in cs}) >= 30:
            wide += 1
            # Bands of glare lie on the code: no row of the screen glows from edge to edge.
            assert max(sum(1 for c in cs if c[1] == y) for y in range(ROWS)) < COLUMNS
    assert wide >= 2
    end = r.wait_end()
    assert plain_rain(r.picture(end + 1))


def monitor_grids(trace):
    """(left, top, right, bottom, columns, rows) of each monitor's code grid, from the trace."""
    out = {}
    for l in trace.lines():
        m = re.match(r"buffer (\d+) columns=(\d+) rows=(\d+) rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+)$", l)
        if m:
            k, columns, rows, x0, y0, x1, y1 = map(int, m.groups())
            out[k] = (x0, y0, x1, y1, columns, rows)
    return out


def test_every_key_runs_its_effect_on_two_monitors(monitors, tmp_path):
    """Two monitors side by side: each key starts its effect, which lights the monitors it
    chose (as the trace names them) and leaves the others plain, ends by itself, and the
    next key works; Esc still ends the saver. Every frame is dumped; the frames of each
    effect are looked at once it has ended, then removed."""
    w = monitors(kpwine.Monitor(960, 540), kpwine.Monitor(800, 600, 960, 0))
    sk.fresh_settings(w, fade_out=0)
    # Sparse runs as dense as the code's: a drop that begins in one still lights its column.
    store(w, smallb_bursts=2, drops_number=2, bursts_length=2000, superman_speed=1000,
          negative_density=90)
    trace = sk.Trace(str(tmp_path))
    shot = os.path.join(str(tmp_path), "f.ppm")
    p = w.start(kpwine.SAVER, "/s", env=trace.env(
        KP_TEST_SEED="1802,9373", KP_TEST_FRAME_MS=str(FRAME_MS),
        KP_GL_SHOT=sk.win_path(shot), KP_GL_SHOT_FRAME="5-20000"))

    def dump(n):
        return shot[:-4] + f"-{n}.ppm"

    def frame_after(index):
        """The first frame drawn after trace line `index`."""
        last = 0
        for l in trace.lines()[:index]:
            m = re.match(r"frame n=(\d+) ", l)
            if m:
                last = int(m.group(1))
        return last + 1

    win = w.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(r"^monitors count=2 multi=1 desktop=0,0,1760,600$")
    trace.wait_for(r"^frame n=5 ", timeout=90)
    grids = monitor_grids(trace)
    assert sorted(grids) == [0, 1], grids
    seen = 0  # trace lines already looked at
    for key, (code, effect) in KEYS.items():
        w.key(win, key)
        trace.wait_for(rf"^key {code} effect={effect}$", after=seen)
        trace.wait_for(rf"^effect start {effect}$", after=seen)
        started = trace.index(rf"^effect start {effect}$", after=seen)
        chosen = trace.wait_for(rf"^effect screens {effect} ([\d,]+)$", after=started).group(1)
        chosen = {int(k) for k in chosen.split(",")}
        trace.wait_for(rf"^effect end {effect}$", timeout=240, after=started)
        ended = trace.index(rf"^effect end {effect}$", after=started)
        first, last = frame_after(started), frame_after(ended)
        trace.wait_for(rf"^frame n={last + 1} ", timeout=60)
        light = {k: 0 for k in grids}
        for n in range(first, last):
            img = Image.open(dump(n)).convert("RGB")
            for k, (x0, y0, x1, y1, columns, rows) in grids.items():
                lit = clustered(glowing(img.crop((x0, y0, x1, y1)), columns, rows))
                light[k] = max(light[k], len(lit))
        for k in grids:
            # Lit: some 70 to 2000 glowing cells in the frame with the most; plain rain has
            # at most a few stream heads side by side (up to 8 seen).
            if k in chosen:
                assert light[k] >= 30, (key, chosen, light)
            else:
                assert light[k] < 20, (key, chosen, light)
        seen = ended + 1
        for n in range(5, last + 2):  # large pictures: keep only those still to look at
            if os.path.exists(dump(n)):
                os.remove(dump(n))
    lines = trace.lines()
    assert [l for l in lines if re.match(r"effect (start|end) ", l)] == [
        f"effect {e} {n}" for _, n in KEYS.values() for e in ("start", "end")]
    w.key(win, "Escape")
    assert w.wait(p, 30) == 0
    for f in glob.glob(shot[:-4] + "-*.ppm"):
        os.remove(f)
