"""Helpers for the saver's end-to-end tests: its trace file, its stored records, the test
host program and waiting on the saver's own log lines."""
import os
import re
import shutil
import struct
import tempfile

import kpwine

TESTHOST = os.path.join(kpwine.BUILD, "win64", "shell", "kp-testhost.exe")
CAPTION = "The Korvex Pellory Screensaver"
SETUP_TITLE = "The Korvex Pellory - Setup"
GLOBAL_KEY = kpwine.KP_KEY + r"\Global"


def win_path(path):
    """A Linux path as Wine sees it on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def local_config(**fields):
    """A 104-byte LocalConfig with the defaults, some fields changed."""
    v = dict(reduce_hw_usage=1, show_fps=0, sound_enabled=0, volume=128, detect_media_player=0,
             low_textures=0, allow_keyboard=0, allow_mouse=0, texture_filter=3, anisotropic=1,
             screen_width=0, screen_height=0, screen_bits=32, screen_frequency=60,
             always_on_top=0, fade_out=1, check_version=1, send_hardware=0, send_statistics=0)
    for k in fields:
        assert k in v, k
    v.update(fields)
    b = struct.pack("<BBBiBBBB", v["reduce_hw_usage"], v["show_fps"], v["sound_enabled"], v["volume"],
                    v["detect_media_player"], v["low_textures"], v["allow_keyboard"], v["allow_mouse"])
    b += struct.pack("<16I", 0x004E964C, *([0] * 15))
    b += struct.pack("<iBIIII", v["texture_filter"], v["anisotropic"], v["screen_width"],
                     v["screen_height"], v["screen_bits"], v["screen_frequency"])
    b += bytes([1, 0, 0, v["always_on_top"], v["fade_out"], v["check_version"], v["send_hardware"],
                v["send_statistics"]])
    assert len(b) == 104
    return b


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

    def wait_for(self, pattern, timeout=30):
        """The first match of `pattern` in the trace once a line has it."""
        rx = re.compile(pattern)

        def found():
            return next((m for m in map(rx.search, self.lines()) if m), None)
        return kpwine.poll(found, timeout, lambda: f"trace line matching {pattern!r}; last lines:\n"
                           + "\n".join(self.lines()[-30:]))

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
    assert data is not None and len(data) == 728
    return bytearray(data)


def store_config(wine, config, **fields):
    """Stores a Config with some i32 fields changed (offsets by name)."""
    offsets = {"columns": 5, "rows": 9, "positive_density": 29, "negative_density": 33}
    for name, value in fields.items():
        config[offsets[name]:offsets[name] + 4] = int(value).to_bytes(4, "little", signed=True)
    wine.reg_set_binary(kpwine.KP_KEY, None, bytes(config))
