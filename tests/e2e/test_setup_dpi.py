"""The setup window on screens of 150 % and 200 % (LogPixels 144 and 192, set before the
program starts): the window, every place and the text grow by dpi / 96; page buttons, the
close box and the drag strip answer where they are drawn; on a screen too small for the
full scale the window still fits. Screenshots of every page are kept in the test's
directory (the README's 200 % pictures come from there)."""
import os
import re
import time

import pytest
from PIL import Image

import kpwine
import saverkit as sk

DESKTOP = r"HKCU\Control Panel\Desktop"
PAGE_BUTTON_TOP, PAGE_BUTTON_HEIGHT, PAGE_BUTTON_WIDTH = 43, 50, 140


def px(v, dpi):
    """A 96-DPI length at dpi, rounded as the window rounds it."""
    return (v * dpi + 48) // 96


def set_dpi(wine, dpi):
    rc, _ = wine.reg("add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    assert rc == 0


def ink_rows(img, box, threshold=96):
    """The first and last row (within box) holding a bright pixel, or None."""
    x, y, w, h = box
    crop = img.crop((x, y, x + w, y + h)).convert("L")
    rows = [r for r in range(h) if max(crop.crop((0, r, w, r + 1)).getdata()) >= threshold]
    return (rows[0], rows[-1]) if rows else None


class ScaledSetup:
    """A running `/c` at some LogPixels, with its trace and the window's place."""

    def __init__(self, wine, tmp_path, dpi):
        self.wine = wine
        sk.fresh_settings(wine, check_version=0)
        set_dpi(wine, dpi)
        self.trace = sk.Trace(str(tmp_path))
        self.proc = wine.start(kpwine.SAVER, "/c", env=self.trace.env())
        self.window = wine.wait_window(sk.SETUP_TITLE, timeout=40)
        self.trace.wait_for(r"^setup ready", timeout=40)
        self.painted = int(self.trace.wait_for(r"^setup painted ms=(\d+)", timeout=40).group(1))
        m = re.search(r"^setup dpi=(\d+) monitor-dpi=(\d+) system-dpi=(\d+) size=(\d+)x(\d+) "
                      r"text-height=(\d+)", "\n".join(self.trace.lines()), re.M)
        assert m, "no dpi line in the trace"
        self.traced = tuple(int(v) for v in m.groups())
        self.dpi = self.traced[0]  # what the window chose (less on a screen too small)
        self.controls = {}
        for line in self.trace.lines():
            c = re.match(r"setup control id=\d+ page=-?\d+ sub=-?\d+ name=(\S+) arg=(\d+) "
                         r"rect=(-?\d+),(-?\d+),(\d+),(\d+)", line)
            if c:
                self.controls.setdefault((c.group(1), int(c.group(2))),
                                         tuple(int(v) for v in c.group(3, 4, 5, 6)))
        self.geometry = wine.window_geometry(self.window)

    def px(self, v):
        return px(v, self.dpi)

    def origin(self):
        """The window's top left once it has stopped moving."""
        last = None
        for _ in range(30):
            x, y, _, _ = self.wine.window_geometry(self.window)
            if (x, y) == last:
                break
            last = (x, y)
            time.sleep(0.15)
        return last

    def click_at(self, x, y):
        ox, oy = self.origin()
        self.wine.xdo("mousemove", str(ox + x), str(oy + y))
        self.wine.xdo("click", "1")
        time.sleep(0.4)

    def page_button_centre(self, k):
        top = PAGE_BUTTON_TOP + k * PAGE_BUTTON_HEIGHT
        y0, y1 = self.px(top), self.px(top + PAGE_BUTTON_HEIGHT)
        return self.px(PAGE_BUTTON_WIDTH) // 2, (y0 + y1) // 2

    def shot(self, path):
        self.wine.xdo("mousemove", "1", "1")  # no hover or tooltip in the picture
        time.sleep(0.6)
        self.wine.screenshot(path)
        x, y = self.origin()
        _, _, w, h = self.geometry
        return Image.open(path).convert("RGB").crop((x, y, x + w, y + h))

    def close(self):
        set_dpi(self.wine, 96)
        if self.proc.poll() is None:
            self.wine.kill(self.proc)


@pytest.fixture
def at_dpi(wine, tmp_path):
    made = []

    def start(dpi, sub="run"):
        d = tmp_path / f"{sub}{dpi}"
        d.mkdir()
        s = ScaledSetup(wine, d, dpi)
        made.append(s)
        return s

    yield start
    for s in made:
        s.close()
    set_dpi(wine, 96)


def text_heights(s, img):
    """Ink heights of the first page button's caption and of the first label of Easy setup
    ("Characters: ..."), measured in a screenshot of the window."""
    bx, by = s.page_button_centre(0)
    # Inside the button's frames, which sit about 11 pixels (at 96 DPI) above and below
    # the centre.
    half_w, inner = s.px(PAGE_BUTTON_WIDTH) // 4, s.px(9)
    caption = ink_rows(img, (bx - half_w, by - inner, 2 * half_w, 2 * inner))
    x, y, w, _ = s.controls[("characters", 0)]
    label = ink_rows(img, (x, y - s.px(18), w // 2, s.px(18)))
    assert caption and label, "no text found"
    return caption[1] - caption[0] + 1, label[1] - label[0] + 1


def test_window_text_and_hit_areas_scale(at_dpi, tmp_path):
    base = at_dpi(96)
    base_heights = text_heights(base, base.shot(str(tmp_path / "base.png")))
    base_text = base.traced[5]
    assert base.geometry == (710, 271, 500, 539)  # the place and size of old
    base.close()

    for dpi in (144, 192):
        s = at_dpi(dpi)
        traced_dpi, monitor_dpi, system_dpi, w, h, text_height = s.traced
        assert (traced_dpi, monitor_dpi) == (dpi, dpi)
        assert (w, h) == (s.px(500), s.px(539)) == s.geometry[2:]
        # Centred on the 1920 x 1080 screen as at 96 DPI.
        assert s.geometry[:2] == (960 - w // 2, max(0, 540 - h // 2))
        assert abs(text_height - s.px(base_text)) <= 2, (text_height, base_text)
        for measured, at96 in zip(text_heights(s, s.shot(str(tmp_path / f"easy{dpi}.png"))),
                                  base_heights):
            # Whole text, not cut by a control that kept its 96-DPI height.
            assert abs(measured - s.px(at96)) <= 2, (dpi, measured, at96)

        # The slider takes the position under the mouse across its scaled length.
        x, y, w_, h_ = s.controls[("characters", 0)]
        s.click_at(x + w_ - s.px(2), y + h_ // 2)
        s.trace.wait_for(r"^setup label 7102 Characters: (?!120 x 42)", timeout=10)

        # Every page button answers where it is drawn.
        for k in range(9):
            s.click_at(*s.page_button_centre(k))
            s.trace.wait_for(rf"^setup page={k} ", timeout=10)

        # The drag strip runs over the scaled banner: a drag at its lower edge moves it.
        ox, oy = s.origin()
        sx, sy = ox + s.px(300), oy + s.px(40) - 3
        s.wine.xdo("mousemove", str(sx), str(sy))
        s.wine.xdo("mousedown", "1")
        s.wine.xdo("mousemove", str(sx - 30), str(sy - 10))
        s.wine.xdo("mousemove", str(sx - 60), str(sy - 20))
        s.wine.xdo("mouseup", "1")
        # The move may end after xdotool has returned: wait for it (or 5 s) before judging.
        try:
            kpwine.poll(lambda: s.origin() == (ox - 60, oy - 20), 5, "")
        except AssertionError:
            pass
        assert s.origin() == (ox - 60, oy - 20)

        # The close box, scaled to the top right corner.
        s.click_at(s.px(488), s.px(12))
        assert s.wine.wait(s.proc, 30) == 0
        assert s.trace.has(r"^setup close by=close-button")
        assert s.trace.has(r"^setup saved")


def test_every_page_at_200_percent(at_dpi, tmp_path):
    s = at_dpi(192)
    pages = []
    for k in range(9):
        s.click_at(*s.page_button_centre(k))
        s.trace.wait_for(rf"^setup page={k} ", timeout=10)
        img = s.shot(str(tmp_path / "screen.png"))
        img.save(str(tmp_path / f"setup-200-page{k}.png"))
        pages.append(img.tobytes())
    assert len(set(pages)) == 9, "two pages look the same"
    # The strips are drawn by whole pixels: every 2 x 2 block of the top banner is one colour.
    img = Image.open(str(tmp_path / "setup-200-page0.png"))
    banner = img.crop((0, 0, s.px(440), s.px(40))).load()
    for y in range(0, s.px(40), 2):
        for x in range(0, s.px(440), 2):
            assert banner[x, y] == banner[x + 1, y] == banner[x, y + 1] == banner[x + 1, y + 1], (x, y)
    s.wine.key(s.window, "Escape")
    assert s.wine.wait(s.proc, 30) == 0


def test_fits_a_small_screen_at_200_percent(make_display, tmp_path):
    d = make_display(((1024, 768),))
    w = kpwine.Wine(d)
    w.wait_server_idle()  # a running wineserver keeps the layout of its first display
    try:
        s = ScaledSetup(w, tmp_path, 192)
        try:
            traced_dpi, monitor_dpi, _, width, height, _ = s.traced
            assert monitor_dpi == 192 and traced_dpi < 192
            assert (width, height) == s.geometry[2:]
            x, y = s.geometry[:2]
            assert 0 <= x and x + width <= 1024 and 0 <= y and y + height <= 768
            assert height >= 768 - 10  # as large as fits, not the unscaled size
            s.click_at(*s.page_button_centre(8))
            s.trace.wait_for(r"^setup page=8 ", timeout=10)
            s.click_at(s.px(488), s.px(12))
            assert w.wait(s.proc, 30) == 0
        finally:
            s.close()
    finally:
        set_dpi(w, 96)  # the other tests run at 96
        w.close()
        w.wait_server_idle()
