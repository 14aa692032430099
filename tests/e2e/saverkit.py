"""Helpers for the saver's end-to-end tests: its trace file, its stored records, the test
host program and waiting on the saver's own log lines."""
import os
import re
import shutil
import tempfile

import kpwine
import records

TESTHOST = os.path.join(kpwine.BUILD, "win64", "shell", "kp-testhost.exe")
CAPTION = "The Korvex Pellory Screensaver"
SETUP_TITLE = "The Korvex Pellory - Setup"
GLOBAL_KEY = kpwine.KP_KEY + r"\Global"

# Side-by-side layouts (see kpwine.MonitorDisplay) with real monitors' EDID blocks.
DELL_24 = os.path.join(kpwine.EDID_DIR, "dell_p2419h_24fhd.bin")   # 527 x 296 mm
TV_43 = os.path.join(kpwine.EDID_DIR, "tv_sharp_lc43_year2030.bin")  # 95 x 54 cm
LAYOUTS = {
    # A 24-inch panel and, at its right, a shorter 1280 x 1024 monitor that is a 43-inch TV.
    "tv_at_the_right": (kpwine.Monitor(1920, 1080, edid=DELL_24),
                        kpwine.Monitor(1280, 1024, 1920, 0, edid=TV_43)),
    # The primary with a monitor at its left: Windows coordinates go negative there.
    "left_of_the_primary": (kpwine.Monitor(1920, 1080, 1280, 0, primary=True, edid=DELL_24),
                            kpwine.Monitor(1280, 1024, 0, 0)),
}


def win_path(path):
    """A Linux path as Wine sees it on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def local_config(**fields):
    """A LocalConfig with the built-in defaults, some fields changed."""
    return records.local_config(**fields)


class Trace:
    """The saver's trace file (KP_TRACE), read while the saver runs."""

    def __init__(self, directory):
        self.path = os.path.join(directory, "trace.log")
        open(self.path, "w").close()

    def env(self, **extra):
        e = {"KP_TRACE": win_path(self.path)}
        e.update(extra)
        return e

    def lines(self):
        with open(self.path, errors="replace") as f:
            return [l.rstrip("\n") for l in f]

    def wait_for(self, pattern, timeout=30, after=0):
        """The first match of `pattern` in the trace, from line `after` on, once a line has it."""
        rx = re.compile(pattern)

        def found():
            return next((m for m in map(rx.search, self.lines()[after:]) if m), None)
        return kpwine.poll(found, timeout, lambda: f"trace line matching {pattern!r}; last lines:\n"
                           + "\n".join(self.lines()[-30:]))

    def index(self, pattern, after=0):
        """The number of the first line from `after` on that matches, or None."""
        rx = re.compile(pattern)
        return next((i for i, l in enumerate(self.lines()) if i >= after and rx.search(l)), None)

    def frames(self):
        out = []
        for l in self.lines():
            m = re.match(r"frame n=(\d+) units=(\d+) quick=(\d+) tracers=(\d+) layers=(\d+)", l)
            if m:
                out.append(tuple(int(x) for x in m.groups()))
        return out

    def has(self, pattern):
        rx = re.compile(pattern)
        return any(rx.search(l) for l in self.lines())


def read_text(path):
    """A log file's text, "" while it does not exist yet."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def saver_copy(directory, name):
    """A copy of the saver under another file name (the exe-versus-scr rule)."""
    dst = os.path.join(directory, name)
    shutil.copyfile(kpwine.SAVER, dst)
    return dst


def fresh_settings(wine, **local):
    """Starts from the defaults: no stored records, then the given LocalConfig fields."""
    wine.reg_delete(kpwine.KP_KEY)
    if local:
        wine.reg_set_binary(GLOBAL_KEY, None, local_config(**local))


def stop(wine, p, trace, timeout=20):
    """Ends a running saver with Esc if it still runs and returns its exit code."""
    if p.poll() is None:
        ws = wine.find_windows(CAPTION)
        for w in ws:
            wine.key(w, "Escape")
    return wine.wait(p, timeout)


def default_config(wine):
    """The built-in defaults as the program stores them (its "Default preset")."""
    rc, _, _ = wine.run(kpwine.SAVER, "/p", timeout=40)  # no host: loads the settings and ends
    data = wine.reg_query_binary(kpwine.KP_KEY, "Default preset")
    assert data is not None and len(data) == records.SIZES["Config"]
    return bytearray(data)


def store_config(wine, config, **fields):
    """Stores a Config image with some fields changed (by name)."""
    wine.reg_set_binary(kpwine.KP_KEY, None, records.config(config, **fields))


def answer_box(wine, tmp_path, title, button, typed=None, timeout=30000):
    """Answers the next dialog with that title through the test host (button: the id it
    presses, typed: text for its edit field); returns the lines the host logged."""
    log = os.path.join(str(tmp_path), "box.log")
    if os.path.exists(log):
        os.unlink(log)
    args = ["--answer-box", win_path(log), title, str(timeout), str(button)]
    if typed is not None:
        args.append(typed)
    rc, _, _ = wine.run(TESTHOST, *args, timeout=timeout // 1000 + 30)
    lines = open(log).read().splitlines() if os.path.exists(log) else []
    assert rc == 0, "\n".join(lines)
    return lines
