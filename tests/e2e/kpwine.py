"""Harness for end-to-end tests: Xvfb displays, the Wine prefix, bounded program runs,
the registry, windows found by title, keys and screenshots.

Every wait has a bound, and only processes this harness started are ended.
"""
import os
import re
import signal
import subprocess
import tempfile
import time

ROOT = os.environ.get("KP_ROOT") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build")
SAVER = os.path.join(BUILD, "win64", "shell", "TheKorvexPellory.scr")
GLIMMORA = os.path.join(BUILD, "win32", "pixelfix", "Glimmora.scr")
WINE_DIR = "/usr/lib/wine"
PREFIX = os.environ.get("KP_WINEPREFIX") or os.path.join(BUILD, "wineprefix")
KP_KEY = r"HKCU\Software\Halvek\The Korvex Pellory Screensaver"
# Xvfb arguments that make Wine see one monitor per screen (see Display).
MULTI_MONITOR = ("-extension", "RANDR")


def wine_env(display):
    env = dict(os.environ)
    env["PATH"] = WINE_DIR + ":" + env.get("PATH", "")
    env["WINEPREFIX"] = PREFIX
    env["WINEDEBUG"] = env.get("WINEDEBUG", "-all")
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    env["DISPLAY"] = display
    return env


def ensure_prefix():
    subprocess.run([os.path.join(ROOT, "scripts", "wine-prefix")], check=True, timeout=400,
                   env=dict(os.environ, KP_WINEPREFIX=PREFIX))


class Display:
    """One Xvfb server on a free display number; screens as (w, h) pairs.

    Wine 8 takes its monitors from RandR, which on Xvfb knows only screen 0; with several
    screens pass extra_args=MULTI_MONITOR so Wine reads them from Xinerama instead. Xvfb
    places every screen at (0, 0), so the monitors overlap rather than sit side by side.
    """

    def __init__(self, screens=((1920, 1080),), depth=24, extra_args=()):
        r, w_ = os.pipe()
        args = ["Xvfb", "-displayfd", str(w_), "+extension", "GLX", "-nolisten", "tcp"]
        for i, (w, h) in enumerate(screens):
            args += ["-screen", str(i), f"{w}x{h}x{depth}"]
        if len(screens) > 1:
            args.append("+xinerama")
        args += list(extra_args)
        self.proc = subprocess.Popen(args, pass_fds=(w_,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w_)
        num = b""
        deadline = time.time() + 15
        os.set_blocking(r, False)
        while time.time() < deadline and not num.endswith(b"\n"):
            try:
                chunk = os.read(r, 16)
                if chunk:
                    num += chunk
                    continue
                if chunk == b"":
                    break
            except BlockingIOError:
                pass
            time.sleep(0.02)
        os.close(r)
        if not num.strip():
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + num.decode().strip()

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Wine:
    """Runs Windows programs on one display with the shared prefix."""

    def __init__(self, display):
        self.display = display
        self.env = wine_env(display.name)
        self.started = []

    def loader(self, exe):
        with open(exe, "rb") as f:
            head = f.read(4096)
        pe = int.from_bytes(head[60:64], "little")
        machine = int.from_bytes(head[pe + 4:pe + 6], "little") if pe + 6 <= len(head) else 0
        return "wine" if machine == 0x14C else "wine64"

    def start(self, exe, *args, env=None, to_files=False):
        """Starts a program and returns its Popen (its own process group). With `to_files`
        its output goes to files (read with `output`) instead of pipes."""
        e = dict(self.env)
        if env:
            e.update(env)
        out = err = subprocess.PIPE
        if to_files:
            out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        p = subprocess.Popen([self.loader(exe), exe, *args], env=e, stdout=out,
                             stderr=err, start_new_session=True)
        if to_files:
            p.out_file, p.err_file = out, err
        self.started.append(p)
        return p

    @staticmethod
    def output(p):
        """(stdout, stderr) text a started program has written so far."""
        texts = []
        for f in (p.out_file, p.err_file):
            f.seek(0)
            texts.append(f.read().decode(errors="replace"))
        return texts[0], texts[1]

    def run(self, exe, *args, timeout=60, env=None):
        """Runs a program to its end; returns (exit code, stdout, stderr). Kills it at the bound."""
        # Files, not pipes: a wineserver this Wine process happens to start inherits the
        # pipes and would hold them open for as long as any other Wine program runs.
        p = self.start(exe, *args, env=env, to_files=True)
        try:
            p.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill(p)
            raise AssertionError(f"{os.path.basename(exe)} {' '.join(args)} did not end in {timeout} s")
        out, err = self.output(p)
        return p.returncode, out, err

    def wait(self, p, timeout=30):
        try:
            return p.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill(p)
            raise AssertionError(f"program did not end in {timeout} s")

    def kill(self, p):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                pass

    def close(self):
        for p in self.started:
            self.kill(p)
        self.started.clear()

    def wait_server_idle(self, timeout=60):
        """Waits until the prefix's wineserver has ended (every Wine program of earlier
        tests gone). A running wineserver keeps the monitor layout of the display it was
        started on, so tests that need their own layout call this first."""
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=timeout, capture_output=True)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"Wine programs still running after {timeout} s")

    # -- registry ---------------------------------------------------------------
    def reg(self, *args, timeout=60):
        with tempfile.TemporaryFile() as out:
            r = subprocess.run(["wine64", "reg", *args], env=self.env, stdout=out,
                               stderr=subprocess.DEVNULL, timeout=timeout)
            out.seek(0)
            return r.returncode, out.read().decode(errors="replace")

    def reg_delete(self, key):
        self.reg("delete", key, "/f")

    def reg_query_binary(self, key, name=None):
        """Bytes of a REG_BINARY value (name None = the default value), or None when absent."""
        args = ["query", key] + (["/v", name] if name is not None else ["/ve"])
        rc, out = self.reg(*args)
        if rc != 0:
            return None
        for line in out.splitlines():
            m = re.match(r"\s*(.*?)\s+REG_BINARY\s+([0-9A-Fa-f]*)\s*$", line)
            if m:
                return bytes.fromhex(m.group(2))
        return None

    def reg_query(self, key, name=None):
        """(type, text) of a value as `reg query` prints it, or None when absent."""
        args = ["query", key] + (["/v", name] if name is not None else ["/ve"])
        rc, out = self.reg(*args)
        if rc != 0:
            return None
        for line in out.splitlines():
            m = re.match(r"\s*(.*?)\s+(REG_\w+)\s*(.*)$", line)
            if m:
                return m.group(2), m.group(3)
        return None

    def reg_values(self, key):
        """Names of the values of a key as `reg query` lists them."""
        rc, out = self.reg("query", key)
        if rc != 0:
            return None
        names = []
        for line in out.splitlines():
            m = re.match(r"\s{4}(.*?)\s+REG_\w+", line)
            if m:
                names.append(m.group(1))
        return names

    def reg_set_binary(self, key, name, data):
        """Writes a REG_BINARY value through a .reg import (reg add cannot take long hex)."""
        hexes = ",".join(f"{b:02x}" for b in data)
        vname = "@" if name is None else '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"'
        text = f"Windows Registry Editor Version 5.00\r\n\r\n[{key.replace('HKCU', 'HKEY_CURRENT_USER')}]\r\n{vname}=hex:{hexes}\r\n"
        with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le"))
            path = f.name
        try:
            subprocess.run(["wine64", "regedit", "/S", path], env=self.env, timeout=60, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.unlink(path)

    # -- windows, input, pictures -------------------------------------------------
    def xdo(self, *args, timeout=10):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, timeout=timeout)
        return r.returncode, r.stdout.decode(errors="replace").strip()

    def find_windows(self, name):
        rc, out = self.xdo("search", "--name", name)
        return [w for w in out.split() if w] if rc == 0 else []

    def wait_window(self, name, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            ws = self.find_windows(name)
            if ws:
                return ws[0]
            time.sleep(0.2)
        raise AssertionError(f"no window named {name!r} within {timeout} s")

    def key(self, window, key):
        return self.xdo("key", "--window", window, key)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", "-display", self.display.name, path],
                       check=True, timeout=30, capture_output=True)
        return path


# -- added for Glimmora -----------------------------------------------------------
GLIMMORA_EXE = os.path.join(BUILD, "win32", "pixelfix", "Glimmora.exe")


def window_geometry(wine, window):
    """(x, y, width, height) of an X window as xdotool reports it."""
    rc, out = wine.xdo("getwindowgeometry", "--shell", window)
    vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])


def wait_windows(wine, name, count, timeout=20):
    """Waits until at least `count` windows named `name` exist; returns them."""
    deadline = time.time() + timeout
    ws = []
    while time.time() < deadline:
        ws = wine.find_windows(name)
        if len(ws) >= count:
            return ws
        time.sleep(0.2)
    raise AssertionError(f"{len(ws)} windows named {name!r} within {timeout} s, wanted {count}")


def debug_traces(stderr):
    """The OutputDebugString lines of a run made with WINEDEBUG=-all,+debugstr."""
    lines = []
    for m in re.finditer(r'OutputDebugString[AW] "(.*?)\\n"', stderr):
        lines.append(m.group(1))
    return lines
