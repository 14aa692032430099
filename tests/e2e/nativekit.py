"""Harness for the native Linux saver (build/linux/shell/korvexpellory): runs it on an X
server of the tests with a home folder of its own, reads its trace, sends keys and mouse
input with xdotool, writes its settings files and makes host windows for -window-id.

Every wait has a bound, and only processes this harness started are ended.
"""
import os
import re
import signal
import struct
import subprocess
import sys
import textwrap
import time

import kpwine
import records

PROGRAM = os.path.join(kpwine.BUILD, "linux", "shell", "korvexpellory")
MAGIC = b"The Korvex Pellory Screensaver Preset\0"


def preset_file(body, version=0.62):
    """A preset-format file holding `body` (the format of every settings file too)."""
    return MAGIC + struct.pack("<fIII", version, len(body), 0, 0) + bytes(body)


class Native:
    """One run of the program: its X display, its home (settings under
    HOME/.config/korvexpellory) and its trace."""

    def __init__(self, display_name, home):
        self.display = display_name
        self.home = str(home)
        self.folder = os.path.join(self.home, ".config", "korvexpellory")
        self.trace_path = os.path.join(self.home, "trace.log")
        self.proc = None

    def env(self, **extra):
        e = {k: v for k, v in os.environ.items() if k not in ("XDG_CONFIG_HOME", "XSCREENSAVER_WINDOW")}
        e.update(DISPLAY=self.display, HOME=self.home, KP_TRACE=self.trace_path)
        e.update({k: str(v) for k, v in extra.items()})
        return e

    # -- settings files ---------------------------------------------------------------
    def write_settings(self, config=None, local=None):
        os.makedirs(self.folder, exist_ok=True)
        if config is not None:
            with open(os.path.join(self.folder, "settings.kvp"), "wb") as f:
                f.write(preset_file(config))
        if local is not None:
            with open(os.path.join(self.folder, "global.kvp"), "wb") as f:
                f.write(preset_file(local))

    def settings(self, **local):
        """Default settings files, with LocalConfig fields changed."""
        self.write_settings(records.pack("Config"), records.pack("LocalConfig", **local))

    # -- running ----------------------------------------------------------------------
    def run(self, *args, timeout=30, env=None):
        """Runs to the end; (exit code, stdout, stderr)."""
        r = subprocess.run([PROGRAM, *args], env=self.env(**(env or {})), capture_output=True, timeout=timeout)
        return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")

    def start(self, *args, env=None, frames=5):
        """Starts the saver and returns once it has drawn `frames` frames."""
        open(self.trace_path, "w").close()
        self.proc = subprocess.Popen([PROGRAM, *args], env=self.env(**(env or {})),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if frames:
            self.wait_for(rf"^frame n={frames} ", timeout=60)
        return self.proc

    def wait(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"korvexpellory still running after {timeout} s; last lines:\n"
                                 + "\n".join(self.lines()[-20:]))

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)

    def stderr(self):
        return self.proc.stderr.read().decode(errors="replace") if self.proc.poll() is not None else ""

    def still_running(self, seconds=1.0):
        time.sleep(seconds)
        return self.proc.poll() is None and not self.has(r"^close ")

    # -- the trace --------------------------------------------------------------------
    def lines(self):
        try:
            with open(self.trace_path, errors="replace") as f:
                return [l.rstrip("\n") for l in f]
        except FileNotFoundError:
            return []

    def wait_for(self, pattern, timeout=30):
        rx = re.compile(pattern)

        def found():
            if self.proc is not None and self.proc.poll() is not None:
                m = next((m for m in map(rx.search, self.lines()) if m), None)
                if m:
                    return m
                raise AssertionError(f"korvexpellory ended ({self.proc.returncode}) before {pattern!r}:\n"
                                     + "\n".join(self.lines()[-30:]) + "\n" + self.stderr())
            return next((m for m in map(rx.search, self.lines()) if m), None)
        return kpwine.poll(found, timeout, lambda: f"trace line matching {pattern!r}; last lines:\n"
                           + "\n".join(self.lines()[-30:]))

    def has(self, pattern):
        rx = re.compile(pattern)
        return any(rx.search(l) for l in self.lines())

    def buffers(self):
        """{index: (columns, rows, (left, top, right, bottom))} from the trace."""
        out = {}
        for l in self.lines():
            m = re.match(r"buffer (\d+) columns=(\d+) rows=(\d+) rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+)$", l)
            if m:
                v = [int(x) for x in m.groups()]
                out[v[0]] = (v[1], v[2], tuple(v[3:]))
        return out

    # -- input ------------------------------------------------------------------------
    def xdo(self, *args, timeout=10):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True, timeout=timeout)
        assert r.returncode == 0, f"xdotool {args}: {r.stderr.decode(errors='replace')}"
        return r.stdout.decode(errors="replace")

    def key(self, *keys):
        for k in keys:
            self.xdo("key", k)

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-display", self.display, "-window", str(window), path],
                       check=True, timeout=60, capture_output=True)
        return path


HOST_WINDOW = textwrap.dedent(r"""
    import ctypes, sys, time
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    d = x.XOpenDisplay(None)
    w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), int(sys.argv[1]), int(sys.argv[2]),
                              int(sys.argv[3]), int(sys.argv[4]), 0, 0, 0x808080)
    x.XMapWindow(d, w)
    x.XSync(d, 0)
    print(w, flush=True)
    # Keeps the window until told to destroy it ("destroy" on stdin) or stdin ends.
    sys.stdin.readline()
    x.XDestroyWindow(d, w)
    x.XSync(d, 0)
    time.sleep(0.5)
""")


class HostWindow:
    """A plain grey window made by another X client, as a framework makes one for its saver."""

    def __init__(self, native, x, y, width, height):
        self.proc = subprocess.Popen([sys.executable, "-c", HOST_WINDOW, str(x), str(y), str(width), str(height)],
                                     env=native.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode().strip()
        assert line.isdigit(), f"host window not made: {line!r}"
        self.id = int(line)

    def destroy(self):
        if self.proc.poll() is None:
            self.proc.stdin.write(b"destroy\n")
            self.proc.stdin.flush()
            self.proc.wait(10)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.destroy()
            except (BrokenPipeError, subprocess.TimeoutExpired):
                kpwine.stop_process(self.proc)
