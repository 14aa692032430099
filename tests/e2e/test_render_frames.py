"""The picture: the real saver under Wine draws glyph-shaped green code in columns over
every monitor, the preview draws low-detail code, and the look settings each run without
GL errors and change the picture in the way they should.

The renderer's test switch KP_GL_CHECK=<file> reads glGetError after every pass and writes
what it finds ("glerror ... pass=<name>"), a summary every 10 frames and the quads each
monitor batched. Passes named "outside:..." are errors left by code that ran before the
renderer (window set-up, buffer swap) and are not the renderer's.
"""
import math
import os
import re
import time

import pytest
from PIL import Image, ImageChops, ImageStat

import kpwine
import records
import saverkit as sk

# One worker runs the whole module: the runs of each look are made once and read by several tests.
pytestmark = pytest.mark.xdist_group("render_frames")

LOCAL_KEY = kpwine.KP_KEY + r"\Global"
TESTHOST = os.path.join(kpwine.BUILD, "win64", "shell", "kp-testhost.exe")

def local_config(low_textures=0):
    """The LocalConfig defaults with the frame limiter, the desktop fade (a fade window over
    the picture would spoil the screenshots) and the version check off."""
    return records.local_config(reduce_hw_usage=0, fade_out=0, check_version=0,
                                low_textures=low_textures)


class Run:
    """One saver run with the GL check and the trace on; the picture once `frames` frames
    are drawn. Every frame advances the code by a fixed 100 ms and the generator has a
    fixed seed, so the picture does not depend on how fast this machine draws."""

    def __init__(self, wine, tmp, name, frames=60, args=("/s",), exe=None, shot=True,
                 ends_itself=False, extra_env=None):
        self.glcheck = os.path.join(tmp, name + ".glcheck")
        self.trace = os.path.join(tmp, name + ".trace")
        self.png = os.path.join(tmp, name + ".png")
        for f in (self.glcheck, self.trace):
            if os.path.exists(f):
                os.unlink(f)
        self.ppm = os.path.join(tmp, name + ".ppm")
        env = {"KP_GL_CHECK": self.glcheck, "KP_TRACE": self.trace,
               "KP_TEST_SEED": "1802,9373", "KP_TEST_FRAME_MS": "100",
               "KP_GL_SHOT": self.ppm, "KP_GL_SHOT_FRAME": str(frames)}
        env.update(extra_env or {})
        p = wine.start(exe or kpwine.SAVER, *args, env=env)
        try:
            def drawn():
                assert p.poll() is None, f"saver ended early: {p.returncode}\n{self.read(self.trace)}"
                return self.last_frame() >= frames
            kpwine.poll(drawn, 180, lambda: f"frame {frames}:\n{self.read(self.trace)[-2000:]}", interval=0.2)
            if shot:
                wine.screenshot(self.png)
            if ends_itself:
                wine.wait(p, 90)
        finally:
            wine.kill(p)
        wine.wait_server_idle()
        self.log = self.read(self.glcheck)

    def last_frame(self):
        found = re.findall(r"^frame n=(\d+)", self.read(self.trace), re.M)
        return int(found[-1]) if found else 0

    @staticmethod
    def read(path):
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def renderer_errors(self):
        return [l for l in self.log.splitlines()
                if l.startswith("glerror") and "pass=outside:" not in l]

    def frames(self):
        counts = [int(m) for m in re.findall(r"glcheck frames=(\d+)", self.log)]
        return max(counts) if counts else 0

    def fragments(self):
        """Fragments each pass drew, from the last counted frame whose summary line was
        written (the run is killed at any point, perhaps between two pass lines):
        {pass: samples}."""
        found = re.findall(r"^fragments frame=(\d+) pass=(\S+) samples=(\d+) ms=[\d.]+$", self.log, re.M)
        complete = re.findall(r"^fragments frame=(\d+) total=", self.log, re.M)
        if not found or not complete:
            return {}
        last = complete[-1]
        return {name: int(n) for f, name, n in found if f == last}

    def monitor_quads(self):
        quads = {}
        for m in re.finditer(r"batches frame=\d+ monitor=(\d+) quads=(\d+)", self.log):
            quads[int(m.group(1))] = max(quads.get(int(m.group(1)), 0), int(m.group(2)))
        return quads


def green_stats(png, box=None, cell=(16, 1080 / 42)):
    """Picture figures over `box` (left, top, right, bottom):
    lit: share of pixels with clearly green code (G > 90 and G above R and B);
    glow: share of dim green pixels (the halo and blur around glyphs);
    bright: mean green value;
    sharp: mean absolute horizontal step of G between neighbours, over lit pixels;
    columns: share of cell columns that hold code; runs: mean vertical run of lit cells;
    fill: share of a lit cell's pixels that are lit (a glyph, not a block)."""
    img = Image.open(png).convert("RGB")
    if box:
        img = img.crop(box)
    w, h = img.size
    px = img.load()
    lit = glow = 0
    gsum = 0
    sharp = 0
    cw, ch = cell
    ncols, nrows = max(1, int(w // cw)), max(1, int(h // ch))
    cells = [[0] * nrows for _ in range(ncols)]
    for y in range(0, h):
        prev = None
        for x in range(0, w):
            r, g, b = px[x, y]
            gsum += g
            if g > 90 and g > r + 10 and g > b + 10:
                lit += 1
                if prev is not None:
                    sharp += abs(g - prev)
                cx, cy = int(x // cw), int(y // ch)
                if cx < ncols and cy < nrows:
                    cells[cx][cy] += 1
            elif 6 < g <= 90 and g >= r and g >= b:
                glow += 1
            prev = g
    n = w * h
    cell_px = cw * ch
    lit_cells = [c for col in cells for c in col if c > cell_px * 0.02]
    columns = sum(1 for col in cells if sum(1 for c in col if c > cell_px * 0.02) >= 3) / ncols
    runs, run = [], 0
    for col in cells:
        for c in col + [0]:
            if c > cell_px * 0.02:
                run += 1
            elif run:
                runs.append(run)
                run = 0
    return {
        "lit": lit / n,
        "glow": glow / n,
        "bright": gsum / n,
        "sharp": sharp / max(lit, 1),
        "columns": columns,
        "runs": sum(runs) / max(len(runs), 1),
        "fill": (sum(lit_cells) / len(lit_cells) / cell_px) if lit_cells else 0.0,
    }


@pytest.fixture(scope="module")
def default_config(display, tmp_path_factory):
    """The default Config image: the saver stores the built-in preset on every start."""
    w = kpwine.Wine(display)
    check = os.path.join(str(tmp_path_factory.mktemp("probe")), "probe.glcheck")
    try:
        w.reg_delete(kpwine.KP_KEY)
        w.reg_set_binary(LOCAL_KEY, None, local_config())
        p = w.start(kpwine.SAVER, "/s", env={"KP_GL_CHECK": check})
        data = [None]

        def started():
            data[0] = data[0] or w.reg_query_binary(kpwine.KP_KEY, "Default preset")
            return data[0] is not None and os.path.exists(check)
        # The renderer writes the check file from InitRenderer: without it the program
        # entry has not installed the renderer and there is no picture to test.
        kpwine.poll(started, 60, lambda: "stored default preset" if data[0] is None
                    else "renderer start (the saver did not start its renderer)", interval=1)
        w.kill(p)
        w.wait_server_idle()
        assert len(data[0]) == records.SIZES["Config"]
    finally:
        w.close()
    return data[0]


def set_config(wine, base, low_textures=0, **fields):
    wine.reg_set_binary(kpwine.KP_KEY, None, records.config(base, **fields))
    wine.reg_set_binary(LOCAL_KEY, None, local_config(low_textures=low_textures))


@pytest.fixture(scope="module")
def default_run(display, default_config, tmp_path_factory):
    w = kpwine.Wine(display)
    try:
        set_config(w, default_config)
        return Run(w, str(tmp_path_factory.mktemp("render")), "default")
    finally:
        w.close()


def test_default_settings_fill_the_screen_with_columns_of_glyphs(default_run):
    r = default_run
    assert "renderer ready monitors=1 low=0" in r.log, r.log
    assert r.renderer_errors() == [], r.log
    assert r.frames() >= 5, r.log
    s = green_stats(r.png)
    # Green code, not a blank or white screen.
    assert 0.01 < s["lit"] < 0.5, s
    # Across the whole width: a good share of the cell columns hold code, and every sixth
    # of the screen has some.
    assert s["columns"] > 0.15, s
    for i in range(6):
        band = green_stats(r.png, (i * 320, 0, i * 320 + 320, 1080))
        assert band["lit"] > 0.002, (i, band)
    # In columns: lit cells come in long vertical runs (tracer trails), not scattered.
    assert s["runs"] >= 4, s
    # Glyph-shaped: a lit cell is partly lit (strokes), never a filled block.
    assert 0.05 < s["fill"] < 0.6, s


VARIANTS = {
    # name: (config fields, LocalConfig low_textures, check(default stats, variant stats))
    "halo_0": ({"halo": 0}, 0,
               lambda d, v: v["glow"] < d["glow"] * 0.7),
    "char_blur_level_3": ({"char_blur_level": 3}, 0,
                          lambda d, v: v["sharp"] < d["sharp"] * 0.92),
    "low_textures": ({}, 1,
                     lambda d, v: v["sharp"] < d["sharp"] * 0.8),
    "motion_blur_depth_8": ({"motion_blur_depth": 8}, 0,
                            lambda d, v: v["bright"] > d["bright"] * 1.3),
}


# Looks drawn by GL where this machine's software rasteriser would have the frame composed
# on the processor: the way a graphics card draws them, held to the same references.
GL_COMPOSED = {"default_by_gl": "default", "halo_0_by_gl": "halo_0"}


@pytest.fixture(scope="module")
def look_run(display, default_config, default_run, tmp_path_factory):
    """The run of one look setting, made once and shared by the tests that read it."""
    runs = {"default": default_run}

    def get(variant):
        if variant not in runs:
            look = GL_COMPOSED.get(variant, variant)
            fields, low, _ = VARIANTS[look] if look != "default" else ({}, 0, None)
            extra = {"KP_TEST_COMPOSE": "gl"} if variant in GL_COMPOSED else None
            w = kpwine.Wine(display)
            try:
                set_config(w, default_config, low_textures=low, **fields)
                runs[variant] = Run(w, str(tmp_path_factory.mktemp(variant)), variant,
                                    extra_env=extra)
            finally:
                w.close()
        return runs[variant]
    return get


@pytest.mark.parametrize("variant", sorted(VARIANTS))
def test_look_settings_run_cleanly_and_change_the_picture(default_run, look_run, variant):
    _, _, check = VARIANTS[variant]
    r = look_run(variant)
    assert "renderer ready" in r.log, r.log
    assert r.renderer_errors() == [], r.log
    assert r.frames() >= 5, r.log
    if variant == "motion_blur_depth_8":
        assert "blur_textures=8" in r.log, r.log
    if variant == "low_textures":
        assert "low=1" in r.log, r.log
    # Compare the renderer's own dumps of frame 60: with the fixed seed and frame time both
    # runs hold the same code there, so only the setting differs. A screenshot is taken a
    # few frames later by chance and would add the rain's own variation.
    assert os.path.exists(default_run.ppm) and os.path.exists(r.ppm), r.log
    d = green_stats(default_run.ppm)
    v = green_stats(r.ppm)
    assert green_stats(r.png)["lit"] > 0.005  # still code on screen
    assert v["lit"] > 0.005, v
    assert check(d, v), {"default": d, variant: v}


# The picture each look draws, held against references made from the same deterministic
# frame. A faster way of drawing must give the same picture. The references are a crop at
# full resolution (fine detail: glyph strokes and the glow next to them) and the whole frame
# after a 4 x 4 box reduction (forgives sub-pixel sharpness, not a glow that is brighter,
# wider or missing); the mean level of the whole frame must stay within a few percent.
# KP_BLESS_PICTURES=1 rewrites the references, for a change to the picture that is meant
# (quote the figures against the old ones in the commit message).
PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
PICTURE_CROP = (640, 360, 1280, 720)
PICTURE_FLOOR = {"crop_db": 32.0, "reduced_db": 38.0, "level": 0.03}


def psnr(a, b):
    """PSNR in dB over red, green and blue; infinite for identical pictures."""
    assert a.size == b.size, (a.size, b.size)
    mse = sum(v * v for v in ImageStat.Stat(ImageChops.difference(a, b)).rms) / 3
    return float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)


def picture_parts(path):
    """(full-resolution crop, whole frame reduced 4 x 4) of a frame dump."""
    img = Image.open(path).convert("RGB")
    return img.crop(PICTURE_CROP), img.reduce(4)


def picture_difference(ref_crop, ref_reduced, path):
    crop, reduced = picture_parts(path)
    level_ref = sum(ImageStat.Stat(ref_reduced).mean)
    level = sum(ImageStat.Stat(reduced).mean)
    return {"crop_db": round(psnr(ref_crop, crop), 2),
            "reduced_db": round(psnr(ref_reduced, reduced), 2),
            "level": round(abs(level - level_ref) / max(level_ref, 1e-6), 4)}


def test_fragments_are_counted_per_pass(look_run):
    """The occlusion counts of the GL check. On this machine's software rasteriser the frame
    is composed on the processor and copied to the window: GL draws no fragment of the
    code or the haze. Drawn by GL (as on a graphics card) the code covers part of the
    screen; the haze is summed small on the processor and laid over the tiles that hold
    any, less than the whole screen (half of it is black) but a good share of it; no haze
    quad reaches GL. Without halo there is no haze pass at all."""
    full = 1920 * 1080
    for variant in ("default", "halo_0"):
        r = look_run(variant)
        assert "compose=processor+blit" in r.log, r.log
        d = r.fragments()
        assert "picture" in d and d.get("code", 0) == 0, d
        assert "haze-over" not in d, d
        assert "draws=0" in r.log and "draws=1" not in r.log, r.log
    d = look_run("default_by_gl").fragments()
    assert "compose=gl" in look_run("default_by_gl").log
    assert 0.1 * full < d["code"] < full, d
    assert "haze" not in d and "picture" not in d, d
    assert 0.2 * full < d["haze-over"] < 0.95 * full, d
    h = look_run("halo_0_by_gl").fragments()
    assert "haze" not in h and "haze-over" not in h, h
    assert 0.1 * full < h["code"] < full, h


@pytest.mark.parametrize("variant", ["default"] + sorted(VARIANTS) + sorted(GL_COMPOSED))
def test_each_look_keeps_its_picture(look_run, variant):
    r = look_run(variant)
    assert os.path.exists(r.ppm), r.log
    look = GL_COMPOSED.get(variant, variant)
    refs = [os.path.join(PICTURES, f"{look}.{part}.png") for part in ("crop", "reduced")]
    if os.environ.get("KP_BLESS_PICTURES") == "1" and variant not in GL_COMPOSED:
        os.makedirs(PICTURES, exist_ok=True)
        for img, ref in zip(picture_parts(r.ppm), refs):
            img.save(ref, optimize=True)
    for ref in refs:
        assert os.path.exists(ref), f"no reference {ref}: run once with KP_BLESS_PICTURES=1"
    d = picture_difference(Image.open(refs[0]).convert("RGB"),
                           Image.open(refs[1]).convert("RGB"), r.ppm)
    print(variant, d)
    assert d["crop_db"] >= PICTURE_FLOOR["crop_db"], d
    assert d["reduced_db"] >= PICTURE_FLOOR["reduced_db"], d
    assert d["level"] <= PICTURE_FLOOR["level"], d


def lit_run_width(png, box):
    """Mean width in pixels of the horizontal runs of lit green pixels over box: about the
    stroke-and-glyph width, so it shrinks with the glyphs."""
    img = Image.open(png).convert("RGB").crop(box)
    w, h = img.size
    px = img.load()
    runs, run = [], 0
    for y in range(0, h, 2):
        for x in range(w):
            r, g, b = px[x, y]
            if g > 90 and g > r + 10 and g > b + 10:
                run += 1
            elif run:
                runs.append(run)
                run = 0
        if run:
            runs.append(run)
            run = 0
    return sum(runs) / max(len(runs), 1)


def brightest(png, box):
    return max(max(p) for p in Image.open(png).convert("RGB").crop(box).getdata())


def glyph_sharpness(png, box):
    """How crisp the glyph strokes are over box: the mean absolute step of G between
    horizontal and vertical neighbours where either of them is lit code (G > 90), over the
    mean G of those pixels. Glyphs drawn texel for pixel step from black to full in one or
    two pixels; glyphs stretched from smaller textures ramp over several. The figure does
    not depend on which glyphs happen to be on screen, only on how they are drawn."""
    img = Image.open(png).convert("RGB").crop(box)
    w, h = img.size
    g = img.getchannel("G").load()
    steps = level = n = 0
    for y in range(0, h - 1, 2):  # every other row is plenty of glyphs
        for x in range(0, w - 1):
            v = g[x, y]
            for u in (g[x + 1, y], g[x, y + 1]):
                if v > 90 or u > 90:
                    steps += abs(v - u)
                    level += max(v, u)
                    n += 1
    return steps / max(level, 1)


@pytest.fixture(scope="module")
def primary_alone(default_config, tmp_path_factory):
    """The picture of the side-by-side layouts' primary (a 24-inch FHD panel) when it is
    the only monitor."""
    screen = sk.LAYOUTS["tv_at_the_right"][0]
    d = kpwine.MonitorDisplay([kpwine.Monitor(screen.width, screen.height, edid=screen.edid)])
    w = kpwine.Wine(d)
    try:
        w.wait_server_idle()
        set_config(w, default_config)
        return Run(w, str(tmp_path_factory.mktemp("alone")), "alone")
    finally:
        w.close()
        w.wait_server_idle()
        d.close()


@pytest.mark.parametrize("layout", sorted(sk.LAYOUTS))
def test_side_by_side_monitors_each_get_their_code(monitors, default_config, primary_alone,
                                                   tmp_path, layout):
    screens = sk.LAYOUTS[layout]
    w = monitors(*screens)
    set_config(w, default_config)
    r = Run(w, str(tmp_path), layout)
    assert "renderer ready monitors=2" in r.log, r.log
    assert r.renderer_errors() == [], r.log
    quads = r.monitor_quads()
    assert quads.get(0, 0) > 100 and quads.get(1, 0) > 100, r.log
    # Code on every monitor, across its width (X coordinates: the screenshot's). Two
    # monitors' rain is not the same from run to run, and six seconds in a quarter of a
    # monitor may hold a single stream (0.15 % of its pixels lit, seen once in five runs):
    # some code, not a share of it.
    for m in screens:
        for i in range(4):
            band = (m.x + i * m.width // 4, m.y, m.x + (i + 1) * m.width // 4, m.y + m.height)
            assert green_stats(r.png, band, cell=(8, 8))["lit"] > 0.0005, (m, i)
    # Nothing outside them: the strip below the shorter monitor stays black, though the
    # saver's window spans the whole virtual desktop.
    short = min(screens, key=lambda m: m.height)
    strip = (short.x, short.y + short.height, short.x + short.width, 1080)
    assert brightest(r.png, strip) == 0, strip
    if layout == "tv_at_the_right":
        # The TV has fewer pixels per millimetre: glyphs of the same physical size are
        # narrower there.
        left = lit_run_width(r.png, (0, 0, 1920, 1080))
        right = lit_run_width(r.png, (1920, 0, 3200, 1024))
        assert right < left * 0.7, (left, right)
    # The primary's glyphs are as crisp as when it is alone, whatever the other monitor's
    # cells: fitted to the TV's smaller cells they were stretched 2.5 times and smeared.
    primary = next(m for m in screens if m.primary) if any(m.primary for m in screens) else screens[0]
    box = (primary.x, primary.y, primary.x + primary.width, primary.y + primary.height)
    alone = glyph_sharpness(primary_alone.ppm, (0, 0, primary.width, primary.height))
    beside = glyph_sharpness(r.ppm, box)
    print(layout, "sharpness alone", round(alone, 4), "beside", round(beside, 4))
    assert beside > alone * 0.85, (alone, beside)


def test_preview_window_shows_low_detail_code(display, default_config, tmp_path):
    # The test host is built with the saver: without it the build is broken, not the test
    # inapplicable.
    assert os.path.exists(TESTHOST), f"the build left no test host at {TESTHOST}"
    w = kpwine.Wine(display)
    try:
        set_config(w, default_config)
        host_log = os.path.join(str(tmp_path), "host.log")
        r = Run(w, str(tmp_path), "preview",
                exe=TESTHOST, args=("--preview", kpwine.SAVER, host_log, "320x240", "15000"),
                ends_itself=True)
    finally:
        w.close()
    assert "renderer ready monitors=1 low=1 blur_textures=0" in r.log, r.log
    assert r.renderer_errors() == [], r.log
    assert r.frames() >= 5, r.log
    assert max(r.monitor_quads().values(), default=0) > 50, r.log
    # Wine draws a GL child window off screen, so the picture is the one the renderer
    # left in the back buffer: code in columns of the preview's own small cells.
    assert os.path.exists(r.ppm), r.log
    img = Image.open(r.ppm)
    assert img.size == (320, 240)
    s = green_stats(r.ppm, cell=(320 / 120, 240 / 42))
    assert s["lit"] > 0.01, s
    assert s["columns"] > 0.15, s
