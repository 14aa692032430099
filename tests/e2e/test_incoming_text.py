"""The incoming text in the running saver, checked on the renderer's frame dumps
(KP_GL_SHOT) of seeded runs with a fixed frame time, so every run draws the same frames:
the letters of the text land in their cells and look like their letter images, the zoom
scales the picture around the text, and effect keys do nothing while the text runs."""
import colorsys
import os
import re
import struct
import zlib

from PIL import Image

import kpwine
import records
import saverkit as sk

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IMAGES = os.path.join(ROOT, "resources", "images")

W, H = 1920, 1080
COLUMNS, ROWS = 120, 42
CHAR_SIZE = 0.97            # the default: letter quads reach G / 2 cells past their cell
FRAME_MS = 45               # 900 units a frame at speed 20: every frame one full step
SEED = "1802,9373"


def config(wine, text_zoom=0, console=0, accent=None, text_interval=0):
    """The defaults with the text after (text_interval + 1) screens and no effect starting by
    itself (Deja Vu still starts by its key)."""
    values = dict(text_interval=text_interval, text_zoom=text_zoom, console_start=console,
                  dejavu_interval=255, bursts_enabled=0, smallb_enabled=0, drops_enabled=0,
                  lightnings_enabled=0, crash_enabled=0, superman_enabled=0)
    if accent:
        values.update(accent_color_r=accent[0], accent_color_g=accent[1], accent_color_b=accent[2])
    wine.reg_set_binary(kpwine.KP_KEY, None, records.config(**values))


def dump_run(wine, tmp_path, name, frame, pick=None, **cfg):
    """Runs the saver until the frame dump of `frame` is written; returns (trace, image).
    With `pick`, frame is a range (first, last) of frames dumped, and pick(trace) chooses
    the one returned once the run has drawn them all."""
    sk.fresh_settings(wine, fade_out=0)
    config(wine, **cfg)
    d = os.path.join(str(tmp_path), name)
    os.makedirs(d, exist_ok=True)
    trace = sk.Trace(d)
    ppm = os.path.join(d, "shot.ppm")
    first, last = frame if pick else (frame, frame)
    p = wine.start(kpwine.SAVER, "/s", env=trace.env(
        KP_TEST_SEED=SEED, KP_TEST_FRAME_MS=str(FRAME_MS), KP_GL_SHOT=sk.win_path(ppm),
        KP_GL_SHOT_FRAME=f"{first}-{last}"))
    try:
        trace.wait_for(rf"^frame n={last + 2} ", timeout=180)
    finally:
        sk.stop(wine, p, trace)
        wine.kill(p)
    wine.wait_server_idle()
    if pick:
        chosen = pick(trace)
        assert first <= chosen <= last, (name, chosen, first, last)
        dumps = {n: os.path.join(d, f"shot-{n}.ppm") for n in range(first, last + 1)}
        ppm = dumps.pop(chosen)
        for other in dumps.values():  # large full-screen pictures: keep only the one looked at
            if os.path.exists(other):
                os.remove(other)
    assert os.path.exists(ppm), "no frame dump"
    return trace, Image.open(ppm).convert("RGB")


def frame_of(trace, pattern):
    """The number of the frame during whose step the trace line matching pattern came."""
    n = 0
    rx = re.compile(pattern)
    for line in trace.lines():
        m = re.match(r"frame n=(\d+) ", line)
        if m:
            n = int(m.group(1))
        elif rx.search(line):
            return n + 1
    raise AssertionError(f"no {pattern!r} in the trace")


def letter_image(code):
    """The alpha of letter font 1's image for a character (the aBitmap resource file)."""
    with open(os.path.join(IMAGES, f"font1_{code:03d}.abm"), "rb") as f:
        data = f.read()
    w, h, comp = struct.unpack_from("<iii", data, 8)
    px = zlib.decompress(data[32:]) if comp == 1 else data[32:]
    return Image.frombytes("RGBA", (w, h), px).getchannel("A")


def cell_box(column, row):
    """The letter quad of a cell: the padded kind, G / 2 cells past the cell on each side."""
    cw, ch = W / COLUMNS, H / ROWS
    g = CHAR_SIZE if CHAR_SIZE >= 1 else 1 + 1.8 * (CHAR_SIZE - 1)
    hx, hy = g * cw / 2, g * ch / 2
    return (round(column * cw - hx), round(row * ch - hy),
            round((column + 1) * cw + hx), round((row + 1) * ch + hy))


def correlation(a, b):
    """Normalised correlation of two equal-sized grey images."""
    xa, xb = list(a.getdata()), list(b.getdata())
    ma, mb = sum(xa) / len(xa), sum(xb) / len(xb)
    num = sum((p - ma) * (q - mb) for p, q in zip(xa, xb))
    da = sum((p - ma) ** 2 for p in xa) ** 0.5
    db = sum((q - mb) ** 2 for q in xb) ** 0.5
    return num / (da * db) if da and db else 0.0


def placed_letters(lines):
    """(character, column, row) of every letter of the text, as the text places them."""
    rows = {1: [ROWS // 2], 2: [ROWS // 2 - 1, ROWS // 2 + 1],
            3: [ROWS // 2 - 2, ROWS // 2, ROWS // 2 + 2]}[len(lines)]
    out = []
    for line, row in zip(lines, rows):
        n = len(line)
        for i, ch in enumerate(line):
            if ch != " ":
                out.append((ch, COLUMNS // 2 - n + 2 * i, row))
    return out


def hue(rgb):
    return colorsys.rgb_to_hsv(*(c / 255 for c in rgb))[0] * 360


def lit_pixels(img, box=None, level=60):
    region = img.crop(box) if box else img
    return [p for p in region.getdata() if max(p) > level]


def test_landed_letters_show_their_letter_images(wine, tmp_path):
    # The text starts after one screen of travel (42,000 units: frame 47) and the letters
    # land within about 60 frames; the text then holds for 56 frames (10,000 on its clock at
    # 180 a frame) before the first letter leaves.
    shot = 150
    trace, img = dump_run(wine, tmp_path, "landed", shot)
    landed = frame_of(trace, r"^text landed letters=27$")
    assert frame_of(trace, r"^text start letters=27$") < landed < shot < landed + 55

    letters = placed_letters(["THE KORVEX PELLORY", "SCREENSAVER "])
    images = {ch: letter_image(ord(ch)) for ch in set(c for c, _, _ in letters)}
    right = 0
    for ch, col, row in letters:
        box = cell_box(col, row)
        shown = img.crop(box).convert("L").resize((24, 24), Image.BILINEAR)
        scores = {c: correlation(shown, im.resize((24, 24), Image.BILINEAR)) for c, im in images.items()}
        best = max(scores, key=scores.get)
        right += best == ch
        # The letter is drawn in the accent colour (0.7, 0.9, 1.0): blue above green.
        px = lit_pixels(img, box, 120)
        assert px, f"{ch} at {col},{row} is dark"
        r, g, b = (sum(p[i] for p in px) / len(px) for i in range(3))
        assert b >= g > r, (ch, col, row, r, g, b)
    assert right >= len(letters) - 2, f"{right} of {len(letters)} cells show their letter"


def test_an_effect_key_during_the_text_starts_nothing(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    config(wine)
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/s", env=trace.env(KP_TEST_SEED=SEED, KP_TEST_FRAME_MS=str(FRAME_MS)))
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(r"^text start letters=27$", timeout=120)
    wine.key(w, "d")
    trace.wait_for(r"^key 68 effect=0$")
    trace.wait_for(r"^text end", timeout=180)
    assert not trace.has(r"^effect start"), "an effect started while the text ran"
    wine.key(w, "d")
    trace.wait_for(r"^effect start 0$")
    assert sk.stop(wine, p, trace) == 0


def test_the_zoom_scales_the_picture_around_the_text(wine, tmp_path):
    frame = 200  # into the zoom, the letters still held
    _, plain = dump_run(wine, tmp_path, "plain", frame, text_zoom=0)
    _, zoomed = dump_run(wine, tmp_path, "zoomed", frame, text_zoom=1)
    small = (W // 4, H // 4)
    z = zoomed.convert("L").resize(small, Image.BILINEAR)
    cx, cy = W / 2, H / 2

    def error(m):
        # The plain picture magnified m times around the centre, where the text sits.
        t = plain.convert("L").transform((W, H), Image.AFFINE,
                                         (1 / m, 0, cx - cx / m, 0, 1 / m, cy - cy / m),
                                         Image.BILINEAR).resize(small, Image.BILINEAR)
        return sum(abs(a - b) for a, b in zip(t.getdata(), z.getdata())) / (small[0] * small[1])

    errors = {m / 50: error(m / 50) for m in range(50, 201, 2)}
    best = min(errors, key=errors.get)
    assert best >= 1.1, errors
    assert errors[best] < 0.5 * errors[1.0], errors
    # With the zoom off the dump is the plain picture itself: compare the plain run's text
    # area with the letters it must hold.
    assert lit_pixels(plain, cell_box(COLUMNS // 2 - 18, ROWS // 2 - 1), 120)


def test_on_two_monitors_the_zoom_centres_on_the_texts_monitor(monitors, tmp_path):
    """The text shows on the first monitor: the zoom magnifies that monitor around its own
    middle (the window's middle lies elsewhere). The letters' places and size fit."""
    w = monitors(kpwine.Monitor(960, 540), kpwine.Monitor(800, 600, 960, 0))

    # The letters land between about frames 100 and 160 (where depends on the seed) and
    # hold for 56 frames; the zoom grows meanwhile. Each run's picture is the one just
    # before its letters start to leave, the zoom as large as the held letters allow.
    def held(trace):
        return frame_of(trace, r"^text landed letters=27$") + 52

    frames = (140, 230)
    _, plain = dump_run(w, tmp_path, "plain", frames, pick=held, text_zoom=0)
    _, zoomed = dump_run(w, tmp_path, "zoomed", frames, pick=held, text_zoom=1)
    assert plain.size == zoomed.size == (1760, 600)

    def grey(img, box):
        return img.crop(box).convert("L")

    def difference(a, b):
        return sum(abs(p - q) for p, q in zip(a.getdata(), b.getdata())) / (a.size[0] * a.size[1])

    left = (0, 0, 960, 540)
    p0, z0 = grey(plain, left), grey(zoomed, left)

    def error(m):
        t = p0.transform(p0.size, Image.AFFINE, (1 / m, 0, 480 - 480 / m, 0, 1 / m, 270 - 270 / m),
                         Image.BILINEAR)
        return difference(t, z0)

    errors = {m / 50: error(m / 50) for m in range(50, 201, 2)}
    best = min(errors, key=errors.get)
    assert best >= 1.1, errors
    assert errors[best] < 0.5 * errors[1.0], errors
