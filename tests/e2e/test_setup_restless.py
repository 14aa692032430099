"""The setup window under a restless user: seeded random clicks, double clicks, right
clicks, short drags, wheel turns and keys all over the window (never on the close box, the
web address, the mail links or the four preset buttons), with every box or dialog that
opens closed by Esc. The window must stay open and answering, both stored records must
stay well-formed, and the saver must then run on whatever settings came out.
"""
import math
import os
import random
import re
import struct
import time

import kpwine
import records
import saverkit as sk

SCREEN = (1920, 1080)  # the shared display of conftest
CLOSE_BOX = (476, 0, 24, 24)
ADDRESS = (250, 539 - 30, 250, 30)
KEYS = (["Tab"] * 6 + ["shift+Tab"] * 2
        + ["Left", "Right", "Up", "Down", "Home", "End", "Prior", "Next"] * 2
        + ["space", "Return"] * 3
        + list("abcdefghijklmnopqrstuvwxyz") + list("0123456789"))


def inside(box, x, y, margin=3):
    bx, by, bw, bh = box
    return bx - margin <= x < bx + bw + margin and by - margin <= y < by + bh + margin


class Restless:
    """Seeded random input to one running setup window. `log` keeps every action, so a
    failure shows what led to it."""

    def __init__(self, wine, proc, window, trace, seed):
        self.wine, self.proc, self.window, self.trace = wine, proc, window, trace
        self.rng = random.Random(seed)
        self.log = []
        self.dialogs = 0
        self.forbidden = [CLOSE_BOX, ADDRESS]
        self.read_controls()
        self.read_origin()

    def read_controls(self):
        for line in self.trace.lines():
            m = re.match(r"setup control id=\d+ page=-?\d+ sub=-?\d+ name=(\S+) arg=\d+ "
                         r"rect=(-?\d+),(-?\d+),(\d+),(\d+)", line)
            if m and m.group(1) in ("save-preset", "delete-preset", "export-preset",
                                    "import-preset", "mail", "version-latest"):
                self.forbidden.append(tuple(int(v) for v in m.group(2, 3, 4, 5)))

    def read_origin(self):
        """The window's top-left corner once it has stopped moving (a drag on the top strip
        moves it, and the move may end after xdotool has returned)."""
        last = self.origin if hasattr(self, "origin") else None
        for _ in range(20):
            try:
                x, y, _, _ = self.wine.window_geometry(self.window)
            except KeyError:  # the window is gone: run() reports it
                break
            if (x, y) == last:
                break
            last = (x, y)
            time.sleep(0.1)
        self.origin = last

    def point(self):
        """A random point of the window that is not forbidden, in screen coordinates."""
        for _ in range(10000):
            x, y = self.rng.randrange(2, 498), self.rng.randrange(2, 537)
            sx, sy = self.origin[0] + x, self.origin[1] + y
            if (not any(inside(b, x, y) for b in self.forbidden)
                    and 0 <= sx < SCREEN[0] and 0 <= sy < SCREEN[1]):
                return sx, sy
        raise AssertionError(f"the window at {self.origin} has left the screen:\n" + self.tail())

    def xdo(self, *args):
        self.wine.xdo(*[str(a) for a in args])

    def act(self):
        r = self.rng.random()
        if r < 0.22:
            x, y = self.point()
            self.log.append(f"click {x - self.origin[0]},{y - self.origin[1]}")
            self.xdo("mousemove", x, y)
            self.xdo("click", 1)
        elif r < 0.30:
            x, y = self.point()
            self.log.append(f"double-click {x - self.origin[0]},{y - self.origin[1]}")
            self.xdo("mousemove", x, y)
            self.xdo("click", "--repeat", 2, "--delay", 60, 1)
        elif r < 0.36:
            x, y = self.point()
            self.log.append(f"right-click {x - self.origin[0]},{y - self.origin[1]}")
            self.xdo("mousemove", x, y)
            self.xdo("click", 3)
        elif r < 0.44:
            x, y = self.point()
            dx, dy = self.rng.randint(-40, 40), self.rng.randint(-40, 40)
            ex, ey = x + dx, y + dy
            if any(inside(b, ex - self.origin[0], ey - self.origin[1]) for b in self.forbidden):
                ex, ey = x, y
            self.log.append(f"drag {x - self.origin[0]},{y - self.origin[1]} by {ex - x},{ey - y}")
            self.xdo("mousemove", x, y)
            self.xdo("mousedown", 1)
            self.xdo("mousemove", (x + ex) // 2, (y + ey) // 2)
            self.xdo("mousemove", ex, ey)
            self.xdo("mouseup", 1)
            self.read_origin()  # a drag on the top strip moves the window
        elif r < 0.50:
            x, y = self.point()
            button = self.rng.choice((4, 5))
            turns = self.rng.randint(1, 3)
            self.log.append(f"wheel {'up' if button == 4 else 'down'} x{turns} at "
                            f"{x - self.origin[0]},{y - self.origin[1]}")
            self.xdo("mousemove", x, y)
            self.xdo("click", "--repeat", turns, "--delay", 30, button)
        else:
            k = self.rng.choice(KEYS)
            self.log.append(f"key {k}")
            self.xdo("key", k)
        time.sleep(0.03)

    def other_windows(self):
        """Visible named windows other than the setup window: boxes and dialogs."""
        rc, out = self.wine.xdo("search", "--onlyvisible", "--name", ".")
        if rc != 0:
            return []
        return [w for w in out.split() if w and w != self.window]

    def close_dialogs(self):
        """Closes every box or dialog with one Esc each, pressed once it has the keyboard.
        A second Esc is pressed only when the first has plainly been lost: one too many
        reaches the setup window, and closing on Esc is what it should do."""
        for _ in range(5):
            others = self.other_windows()
            if not others:
                return
            w = others[-1]
            _, name = self.wine.xdo("getwindowname", w)
            self.log.append(f"  esc to {name!r}")
            self.dialogs += 1
            if not self.wait_focus(w):
                self.wine.xdo("windowfocus", w)
                self.wait_focus(w)
            self.xdo("key", "Escape")
            end = time.monotonic() + 5
            while w in self.other_windows() and time.monotonic() < end:
                time.sleep(0.1)
        raise AssertionError("a dialog does not close with Esc:\n" + self.tail())

    def wait_focus(self, w, seconds=2):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.wine.xdo("getwindowfocus")[1] == w:
                return True
            time.sleep(0.05)
        return False

    def tail(self, n=30):
        return "\n".join(self.log[-n:]) + "\n-- trace:\n" + "\n".join(self.trace.lines()[-15:])

    def run(self, actions, seconds):
        """Up to `actions` actions within `seconds`; returns how many were made."""
        end = time.monotonic() + seconds
        n = 0
        while n < actions and time.monotonic() < end:
            self.act()
            n += 1
            self.close_dialogs()
            if self.proc.poll() is not None:
                raise AssertionError(f"setup ended (exit code {self.proc.returncode}) after "
                                     f"{n} actions:\n" + self.tail())
        return n


SEED, ACTIONS, SECONDS = 1, 700, 200
PAGE_BUTTON_TOP, PAGE_BUTTON_HEIGHT = 43, 50


def config_problems(config):
    """Why a stored Config could not be loaded as it is (the program would replace it)."""
    f = lambda name: records.field("Config", name, config)
    problems = []
    if not (f("speed") > 0 and math.isfinite(f("speed"))):
        problems.append(f"speed {f('speed')}")
    if f("columns") <= 7 or f("rows") <= 5:
        problems.append(f"grid {f('columns')} x {f('rows')}")
    for k in (1, 2, 3):
        line = records.fields()["Config"][f"text_line{k}"]
        if b"\0" not in config[line.offset:line.offset + line.size]:
            problems.append(f"text_line{k} has no NUL")
    return problems


def local_problems(local):
    f = lambda name: records.field("LocalConfig", name, local)
    signed = lambda name: struct.unpack("<i", struct.pack("<I", f(name)))[0]
    problems = []
    if not 0 <= f("volume") <= 256:
        problems.append(f"volume {f('volume')}")
    if not 0 <= f("texture_filter") <= 3:
        problems.append(f"texture filter {f('texture_filter')}")
    if signed("screen_bits") > 64 or signed("screen_width") > 65535 or signed("screen_height") > 65535:
        problems.append(f"mode {f('screen_width')} x {f('screen_height')} x {f('screen_bits')}")
    return problems


def test_restless_user_never_closes_the_window_and_the_saver_runs_on_what_came_out(wine, tmp_path):
    # The version check goes to a loopback port where nothing listens, should "Check now" be
    # pressed: it fails at once and sends nothing anywhere.
    sk.fresh_settings(wine, check_version=0)
    trace = sk.Trace(str(tmp_path))
    proc = wine.start(kpwine.SAVER, "/c", env=trace.env(KP_UPDATE_SERVER="127.0.0.1:9"))
    window = wine.wait_window(sk.SETUP_TITLE, timeout=40)
    trace.wait_for(r"^setup ready", timeout=40)
    trace.wait_for(r"^setup painted ", timeout=40)  # the first page is on screen

    user = Restless(wine, proc, window, trace, SEED)
    try:
        made = user.run(ACTIONS, SECONDS)
    finally:
        with open(os.path.join(str(tmp_path), "actions.log"), "w") as f:
            f.write("\n".join(user.log) + "\n")
    assert made >= ACTIONS // 4, f"only {made} actions in {SECONDS} s"
    assert not trace.has(r"^setup close"), user.tail()

    # Still answering: a page button switches the page.
    time.sleep(0.5)
    user.close_dialogs()
    user.read_origin()
    before = len([l for l in trace.lines() if l.startswith("setup page=8 ")])
    user.xdo("mousemove", user.origin[0] + 70,
             user.origin[1] + PAGE_BUTTON_TOP + 8 * PAGE_BUTTON_HEIGHT + PAGE_BUTTON_HEIGHT // 2)
    user.xdo("click", 1)
    kpwine.poll(lambda: len([l for l in trace.lines() if l.startswith("setup page=8 ")]) > before,
                10, "page switch after the restless input")
    user.xdo("key", "Escape")
    assert wine.wait(proc, 30) == 0
    assert trace.has(r"^setup close by=escape$") and trace.has(r"^setup saved")

    config = wine.reg_query_binary(kpwine.KP_KEY)
    local = wine.reg_query_binary(sk.GLOBAL_KEY)
    assert config is not None and len(config) == records.SIZES["Config"]
    assert local is not None and len(local) == records.SIZES["LocalConfig"]
    assert config_problems(config) == [] and local_problems(local) == []

    # The saver runs on whatever the user left, ends on Esc, and finds nothing to repair.
    (tmp_path / "run").mkdir()
    run = sk.Trace(str(tmp_path / "run"))
    saver = wine.start(kpwine.SAVER, "/s", env=run.env(KP_TEST_FRAME_MS="50"))
    run.wait_for(r"^frame n=5 ", timeout=60)
    assert sk.stop(wine, saver, run, timeout=30) == 0
    assert run.has(r"^exit code=0")
    assert wine.reg_query_binary(kpwine.KP_KEY) == config
    assert wine.reg_query_binary(sk.GLOBAL_KEY) == local
