"""The real setup window under Wine, driven with the mouse and the keyboard: pages and
sub-pages, a slider moved by keys, a box ticked, a colour picked from its menu, a text typed;
after closing, exactly the expected bytes of the stored records have changed. Screenshots
of every page are kept in the test's directory (English and Czech) for a person to look at.
"""
import os
import re
import struct
import time

import pytest

import kpwine
import records
import saverkit as sk

PAGE_BUTTON_TOP, PAGE_BUTTON_HEIGHT = 43, 50


class Setup:
    """A running `/c` with its trace: control places and the window's origin."""

    def __init__(self, wine, tmp_path, env=None):
        self.wine = wine
        self.trace = sk.Trace(str(tmp_path))
        e = self.trace.env()
        if env:
            e.update(env)
        self.proc = wine.start(kpwine.SAVER, "/c", env=e)
        self.window = wine.wait_window(sk.SETUP_TITLE, timeout=40)
        self.trace.wait_for(r"^setup ready", timeout=40)
        self.trace.wait_for(r"^setup painted ", timeout=40)  # the first page is on screen
        x, y, _, _ = wine.window_geometry(self.window)
        self.origin = (x, y)
        self.controls = {}
        for line in self.trace.lines():
            m = re.match(r"setup control id=(\d+) page=(-?\d+) sub=(-?\d+) name=(\S+) arg=(\d+) "
                         r"rect=(-?\d+),(-?\d+),(\d+),(\d+)", line)
            if m:
                key = (m.group(4), int(m.group(5)))
                self.controls.setdefault(key, tuple(int(v) for v in m.group(6, 7, 8, 9)))

    def click_at(self, x, y):
        ox, oy = self.origin
        self.wine.xdo("mousemove", str(ox + x), str(oy + y))
        self.wine.xdo("click", "1")
        time.sleep(0.4)

    def click(self, name, arg=0, dx=None):
        x, y, w, h = self.controls[(name, arg)]
        self.click_at(x + (w // 2 if dx is None else dx), y + h // 2)

    def page(self, k):
        self.click_at(70, PAGE_BUTTON_TOP + k * PAGE_BUTTON_HEIGHT + PAGE_BUTTON_HEIGHT // 2)
        self.trace.wait_for(rf"^setup page={k} ", timeout=10)

    def keys(self, *keys):
        for k in keys:
            self.wine.xdo("key", k)
            time.sleep(0.08)
        time.sleep(0.3)

    def shot(self, path):
        self.wine.xdo("mousemove", "5", "5")  # no tooltip in the picture
        time.sleep(0.6)
        self.wine.screenshot(path)

    def close_by_button(self):
        self.click_at(488, 12)
        return self.wine.wait(self.proc, 30)


def last_page_line(trace):
    pages = [l for l in trace.lines() if l.startswith("setup page=")]
    return pages[-1] if pages else ""


def test_edits_by_mouse_and_keys_reach_the_registry(wine, tmp_path):
    sk.fresh_settings(wine, check_version=0)
    default = bytes(sk.default_config(wine))
    local_before = wine.reg_query_binary(sk.GLOBAL_KEY)
    s = Setup(wine, tmp_path)

    # Code metrics: the speed slider by keys (Home, then three steps right: 0.8 rows/s).
    s.page(2)
    s.click("speed")
    s.keys("Home", "Right", "Right", "Right")
    s.trace.wait_for(r"^setup label 7301 Speed: 0\.8 rows per second", timeout=10)

    # Text effects: tick "Repeat".
    s.page(4)
    s.click("text_repeat")

    # Code appearance: the base colour from its menu, by keys (Down to "Contrast Green").
    s.page(3)
    s.click("base-swatch")
    s.keys("Down", "Down", "Return")

    # Special effects, the Crash sub-page: include bursts.
    s.page(5)
    s.click("sub-page", 2)
    s.trace.wait_for(r"^setup page=5 sub=2", timeout=10)
    s.click("crash_bursts")

    assert s.close_by_button() == 0
    assert s.trace.has(r"^setup saved")
    config = wine.reg_query_binary(kpwine.KP_KEY)
    assert config is not None and len(config) == 728
    changed = [i for i in range(728) if config[i] != default[i]]
    expected = set(range(0, 4))          # speed
    expected |= set(range(37, 49))       # base colour
    expected |= {102, 697}               # text_repeat, crash_bursts
    assert set(changed) <= expected, changed
    assert struct.unpack_from("<f", config, 0)[0] == pytest.approx(0.8)
    assert config[102] == 1 and config[697] == 1
    r, g, b = struct.unpack_from("<3f", config, 37)
    assert (r, g, b) == pytest.approx((0.094, 0.906, 0.337))
    assert wine.reg_query_binary(sk.GLOBAL_KEY) == local_before


def test_typed_text_and_greying(wine, tmp_path):
    sk.fresh_settings(wine, check_version=0)
    default = bytes(sk.default_config(wine))
    s = Setup(wine, tmp_path)
    s.page(4)
    line3 = s.controls[("text-line", 2)]
    s.click_at(line3[0] + 30, line3[1] + line3[3] // 2)
    s.keys("H", "E", "L", "L", "O")
    s.click("text_enabled")  # off: the page's inputs grey out
    s.shot(os.path.join(str(tmp_path), "text-greyed.png"))
    assert s.close_by_button() == 0
    config = wine.reg_query_binary(kpwine.KP_KEY)
    assert config[363:369] == b"HELLO\0"
    assert config[99] == 0
    changed = {i for i in range(728) if config[i] != default[i]}
    assert changed == {99, 363, 364, 365, 366, 367}


def control_table(trace):
    """(id, page, sub, name, (x, y, w, h)) of every page control, from the trace."""
    out = []
    for line in trace.lines():
        m = re.match(r"setup control id=(\d+) page=(-?\d+) sub=(-?\d+) name=(\S+) arg=\d+ "
                     r"rect=(-?\d+),(-?\d+),(\d+),(\d+)", line)
        if m:
            out.append((int(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4),
                        tuple(int(v) for v in m.group(5, 6, 7, 8))))
    return out


def lit(image, box):
    """Whether anything is drawn in box (x, y, w, h) of a screenshot: the window's
    background is black."""
    x, y, w, h = box
    return any(max(p) > 48 for p in image.crop((x, y, x + w, y + h)).getdata())


@pytest.mark.parametrize("lang", ["en", "cs"])
def test_every_page_and_sub_page_shows(wine, tmp_path, lang):
    # Each page and sub-page looks different from every other, and every control it has
    # (labels, titles, boxes, sliders, buttons, fields) draws something where it stands.
    from PIL import Image
    sk.fresh_settings(wine, check_version=0)
    env = {"LANG": "cs_CZ.UTF-8", "LC_ALL": "cs_CZ.UTF-8"} if lang == "cs" else None
    s = Setup(wine, tmp_path, env=env)
    first = open(s.trace.path, "rb").read().decode("cp1250", errors="replace")
    if lang == "cs":
        assert "setup label 7102 Znaků: 120 × 42" in first
    else:
        assert "setup label 7102 Characters: 120 x 42" in first
    table = control_table(s.trace)
    ox, oy = s.origin
    views = [(k, 0) for k in range(9)] + [(5, sub) for sub in range(1, 6)]
    content = {}
    dark = []
    for page, sub in views:
        s.page(page)
        if page == 5:
            s.click("sub-page", sub)
            s.trace.wait_for(rf"^setup page=5 sub={sub}", timeout=10)
        name = f"{lang}-page{page}.png" if page != 5 else f"{lang}-special{sub}.png"
        path = os.path.join(str(tmp_path), name)
        s.shot(path)
        image = Image.open(path).convert("RGB")
        # Right of the page buttons, between the banners.
        content[(page, sub)] = image.crop((ox + 154, oy + 41, ox + 500, oy + 498)).tobytes()
        for cid, cpage, csub, cname, (x, y, w, h) in table:
            if cpage != page or (page == 5 and csub >= 0 and csub != sub):
                continue
            if cname == "version-latest":  # shown only once a check has said so
                continue
            if not lit(image, (ox + x, oy + y, w, min(h, 60))):
                dark.append(f"{name}: control {cid} ({cname}) at {x},{y},{w},{h}")
    assert not dark, "\n".join(dark)
    # No one-line label is wider than its place (it would end in "...").
    cut = [l for l in open(s.trace.path, "rb").read().decode("cp1250", errors="replace").splitlines()
           if l.startswith("setup label-cut")]
    assert not cut, "\n".join(cut)
    same = [(a, b) for i, a in enumerate(views) for b in views[i + 1:] if content[a] == content[b]]
    assert not same, same
    s.wine.key(s.window, "Escape")
    assert wine.wait(s.proc, 30) == 0
    assert s.trace.has(r"^setup saved")


def test_pages_and_sub_pages_by_keyboard(wine, tmp_path):
    sk.fresh_settings(wine, check_version=0)
    s = Setup(wine, tmp_path)
    s.click_at(250, 20)  # the top strip: brings the window forward, keeps the focus where it was
    time.sleep(0.5)
    # The first page button has the focus; Tab walks the page buttons.
    s.keys("Tab", "space")
    s.trace.wait_for(r"^setup page=1 ", timeout=10)
    s.keys("Tab", "Return")
    s.trace.wait_for(r"^setup page=2 ", timeout=10)
    s.keys("Tab", "Tab", "Tab", "space")
    s.trace.wait_for(r"^setup page=5 sub=0", timeout=10)
    # Past the last page button come the shown page's controls: the sub-page buttons.
    s.keys("Tab", "Tab", "Tab", "Tab", "Tab", "space")
    s.trace.wait_for(r"^setup page=5 sub=1", timeout=10)
    s.keys("shift+Tab", "shift+Tab", "space")
    s.trace.wait_for(r"^setup page=8 ", timeout=10)
    s.keys("Escape")
    assert wine.wait(s.proc, 30) == 0
    assert s.trace.has(r"^setup saved")


def test_each_preset_row_activates_its_own_preset(wine, tmp_path):
    # A name longer than a list row (stored by an older version) beside a preset named as
    # that row's text: each row must activate its own preset, not the other one or none.
    sk.fresh_settings(wine, check_version=0)
    default = sk.default_config(wine)
    long_name = "Night " * 250  # 1500 characters; a row shows 1023
    wine.reg_set_binary(kpwine.KP_KEY, long_name, records.config(default, columns=150))
    wine.reg_set_binary(kpwine.KP_KEY, long_name[:1023], records.config(default, columns=200))
    s = Setup(wine, tmp_path)
    s.click_at(250, 20)  # the top strip: brings the window forward, so keys reach it
    s.page(1)
    x, y, w, h = s.controls[("preset-list", 0)]
    s.click_at(x + w // 2, y + 9)  # the first row, "Default preset"

    def characters():
        return [int(m.group(1)) for m in map(re.compile(r"^setup label 7102 Characters: (\d+) x").match,
                                             s.trace.lines()) if m]
    shown = []
    for _ in range(2):  # the two "Night" rows
        before = len(characters())
        s.keys("Down", "Return")
        sk.answer_box(wine, tmp_path, sk.CAPTION, 1)  # "Preset activated"
        # The labels follow once the box has gone; no new one: the same columns as before.
        kpwine.poll(lambda: len(characters()) > before, 20,
                    lambda: f"other columns after activating a row (shown so far: {characters()})")
        shown.append(characters()[-1])
    assert sorted(shown) == [150, 200]
    assert s.close_by_button() == 0


def shown_positions(trace):
    """Every "setup shows" line so far, each as {control id: place or state}."""
    out = []
    for line in trace.lines():
        if line.startswith("setup shows"):
            out.append({int(k): int(v) for k, v in (item.split("=") for item in line.split()[2:])})
    return out


def control_names(trace):
    names = {}
    for line in trace.lines():
        m = re.match(r"setup control id=(\d+) page=(-?\d+) sub=(-?\d+) name=(\S+) arg=(\d+)", line)
        if m:
            names[int(m.group(1))] = f"{m.group(4)}/{m.group(5)} on page {m.group(2)}.{m.group(3)}"
    return names


def labels_shown(trace):
    """The text each formatted label shows now, by its string id."""
    labels = {}
    for line in trace.lines():
        m = re.match(r"setup label (\d+) (.*)$", line)
        if m:
            labels[int(m.group(1))] = m.group(2)
    return labels


def test_a_preset_moves_every_control_even_one_just_moved_by_hand(wine, tmp_path):
    # A slider the user has just moved must still follow a later change of its field: after
    # each move below, the "Default preset" brings every slider and box of every page back
    # to what the stored record gives, which is what they showed when the window opened.
    sk.fresh_settings(wine, check_version=0)
    s = Setup(wine, tmp_path)
    at_start = shown_positions(s.trace)[0]
    labels_at_start = labels_shown(s.trace)
    names = control_names(s.trace)
    ids = {}
    for i, n in names.items():
        ids.setdefault(n.split(" ")[0], i)
    s.click_at(250, 20)  # the top strip: brings the window forward, so keys reach it
    cases = [  # page, sub-page, slider, key
        (0, None, "characters", "Home"),
        (2, None, "speed", "End"),
        (2, None, "columns", "End"),
        (5, 0, "dejavu_interval", "Home"),
        (6, None, "halo", "End"),
    ]
    for page, sub, name, key in cases:
        s.page(page)
        if sub is not None:
            s.click("sub-page", sub)
            s.trace.wait_for(rf"^setup page={page} sub={sub}", timeout=10)
        s.click(name)
        s.keys(key)
        moved = shown_positions(s.trace)[-1][ids[name + "/0"]]
        assert moved == (0 if key == "Home" else 255), name
        s.page(1)
        x, y, w, h = s.controls[("preset-list", 0)]
        s.click_at(x + w // 2, y + 9)  # the first row, "Default preset"
        before = len(shown_positions(s.trace))
        s.keys("Return")
        sk.answer_box(wine, tmp_path, sk.CAPTION, 1)  # "Preset activated"
        kpwine.poll(lambda: len(shown_positions(s.trace)) > before, 20,
                    lambda: "no refresh after the preset")
        after = shown_positions(s.trace)[-1]
        wrong = [f"{names[i]}: shows {after.get(i)}, the record gives {at_start[i]}"
                 for i in at_start if after.get(i) != at_start[i]]
        assert not wrong, f"after moving {name} ({key}):\n" + "\n".join(wrong)
        labels = labels_shown(s.trace)
        assert {k: v for k, v in labels.items() if labels_at_start.get(k) != v} == {}, name
    assert s.close_by_button() == 0
    saved = wine.reg_query_binary(kpwine.KP_KEY)
    assert saved == bytes(sk.default_config(wine))


def colours_in(image, box, inset=0):
    x, y, w, h = box
    return set(image.crop((x + inset, y + inset, x + w - inset, y + h - inset)).getdata())


def test_focus_colours_and_grey_text(wine, tmp_path):
    # The bright focus green belongs to the edit fields and the preset list; a focused box
    # or slider keeps the light green. A greyed edit field shows its text at half intensity
    # like every other greyed control, not in the system's grey.
    from PIL import Image
    sk.fresh_settings(wine, check_version=0)
    s = Setup(wine, tmp_path)
    ox, oy = s.origin
    bright = (0x3F, 0xFF, 0x3F)

    def focused(page, name, arg=0):
        s.page(page)
        s.click(name, arg)
        path = os.path.join(str(tmp_path), f"focus-{name}.png")
        s.shot(path)
        x, y, w, h = s.controls[(name, arg)]
        return colours_in(Image.open(path).convert("RGB"), (ox + x, oy + y, w, h))

    # The two greens told apart by their tint (green over red: 0xC0 against 0x60), which
    # survives the glow's brightening and dimming.
    for page, name in ((4, "text_repeat"), (2, "speed")):
        seen = focused(page, name)
        assert any(0x40 <= g - r <= 0x70 for r, g, b in seen), (name, sorted(seen)[-8:])
        assert not any(g - r > 0x90 for r, g, b in seen), (name, sorted(seen)[-8:])
    s.page(4)
    line = s.controls[("text-line", 0)]
    s.click_at(line[0] + 30, line[1] + line[3] // 2)
    s.keys("H", "E", "L", "L", "O")
    path = os.path.join(str(tmp_path), "focus-edit.png")
    s.shot(path)
    edit_box = (ox + line[0], oy + line[1], line[2], line[3])
    assert bright in colours_in(Image.open(path).convert("RGB"), edit_box, inset=4)

    s.click("text_enabled")  # off: the page's inputs grey out
    path = os.path.join(str(tmp_path), "grey-edit.png")
    s.shot(path)
    text = [c for c in colours_in(Image.open(path).convert("RGB"), edit_box, inset=4) if max(c) > 24]
    assert text, "the greyed field shows no text"
    # Half of 0x7FDF7F is 0x3F6F3F: green, never brighter than that, never grey.
    wrong = [c for c in text if c[1] > 0x70 or c[1] < c[0] + 8]
    assert not wrong, sorted(wrong)[:8]
    assert s.close_by_button() == 0


def test_labels_on_the_effect_sub_pages_show_their_tips(wine, tmp_path):
    # Resting the mouse on a label of an effect sub-page shows the sub-page's tip beside
    # it, as over its box or slider.
    from PIL import Image
    sk.fresh_settings(wine, check_version=0)
    s = Setup(wine, tmp_path)
    table = control_table(s.trace)
    ox, oy = s.origin
    s.page(5)
    silent = []
    for sub in range(6):
        s.click("sub-page", sub)
        s.trace.wait_for(rf"^setup page=5 sub={sub}", timeout=10)
        label = next(r for _, p, cs, n, r in table if p == 5 and cs == sub and n == "none" and r[3] == 16)
        x, y, w, h = label
        # The balloon stands above or below the label, after the room there is.
        around = (ox + x, oy + y - 60, 250, h + 120)
        s.shot(os.path.join(str(tmp_path), f"sub{sub}-before.png"))
        before = Image.open(os.path.join(str(tmp_path), f"sub{sub}-before.png")).convert("RGB")
        s.wine.xdo("mousemove", str(ox + x + 6), str(oy + y + h // 2))
        time.sleep(0.2)
        s.wine.xdo("mousemove", str(ox + x + 8), str(oy + y + h // 2))
        time.sleep(2.5)  # the tip comes after 1.5 s
        path = os.path.join(str(tmp_path), f"sub{sub}-tip.png")
        s.wine.screenshot(path)
        after = Image.open(path).convert("RGB")
        bx, by, bw, bh = around
        if before.crop((bx, by, bx + bw, by + bh)).tobytes() == after.crop((bx, by, bx + bw, by + bh)).tobytes():
            silent.append(f"sub-page {sub}: label at {label}")
    assert not silent, silent
    s.wine.key(s.window, "Escape")
    assert wine.wait(s.proc, 30) == 0
