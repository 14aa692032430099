"""Harness for end-to-end tests: Xvfb displays, Xorg displays with real side-by-side
monitors, the Wine prefix, bounded program runs, the registry, windows found by title,
keys and screenshots.

Every wait has a bound, and only processes this harness started are ended.
"""
import atexit
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image

ROOT = os.environ.get("KP_ROOT") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build")
SAVER = os.path.join(BUILD, "win64", "shell", "TheKorvexPellory.scr")
GLIMMORA = os.path.join(BUILD, "win32", "pixelfix", "Glimmora.scr")
GLIMMORA_EXE = os.path.join(BUILD, "win32", "pixelfix", "Glimmora.exe")
WINE_DIR = "/usr/lib/wine"
# Each pytest worker (pytest-xdist names them gw0, gw1, ...) has a folder of its own with its
# own Wine prefix and scratch files, so tests running side by side share no registry, file
# or wineserver. KP_WINEPREFIX names the prefix instead (the benchmarks' own runs).
WORKER = os.environ.get("PYTEST_XDIST_WORKER", "main")
WORK = os.path.join(BUILD, "e2e", "workers", WORKER)
PREFIX = os.environ.get("KP_WINEPREFIX") or os.path.join(WORK, "wineprefix")
# Windows programs Wine runs for itself in every prefix; they stay while the server does.
SYSTEM_PROGRAMS = {"services.exe", "winedevice.exe", "explorer.exe", "plugplay.exe",
                   "svchost.exe", "rpcss.exe"}
KP_KEY = r"HKCU\Software\Halvek\The Korvex Pellory Screensaver"


def wine_env(display):
    env = dict(os.environ)
    env["PATH"] = WINE_DIR + ":" + env.get("PATH", "")
    env["WINEPREFIX"] = PREFIX
    env["WINEDEBUG"] = env.get("WINEDEBUG", "-all")
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    env["DISPLAY"] = display
    return env


def ensure_prefix(fresh=False):
    """Makes this worker's prefix from the template (anew with `fresh`), then keeps a
    wineserver running for it until `end_server`: a cold start of Wine costs about a second,
    and without this every pause of 3 s between two programs ended the server."""
    os.makedirs(WORK, exist_ok=True)
    end_server()
    subprocess.run([os.path.join(ROOT, "scripts", "wine-prefix")] + (["--fresh"] if fresh else []),
                   check=True, timeout=400, env=dict(os.environ, KP_WINEPREFIX=PREFIX))


# The display the running wineserver's desktop belongs to (None: no server of ours runs).
# Module state because one pytest worker has one prefix and so one server.
_Server = {"display": None}


def _prefix_pids():
    """{pid: program name} of the Wine programs that run in PREFIX (the server not counted)."""
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if b"\0WINEPREFIX=" + PREFIX.encode() + b"\0" not in b"\0" + f.read():
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        # Wine's loaders and Windows programs (Wine writes a program's whole command line,
        # "C:\windows\system32\explorer.exe /desktop", into the first argument); not the X
        # tools run with the same environment.
        m = (re.search(r"([^\\/]+?\.(?:exe|scr|com))(?:\s|$)", cmd, re.I)
             or re.search(r"(?:^|/)(wine(?:64)?(?:-preloader)?)$", cmd.strip()))
        if m:
            found[int(pid)] = m.group(1).lower()
    return found


def programs_running():
    """Names of the programs of tests (not Wine's own) still running in PREFIX."""
    return sorted(n for n in _prefix_pids().values() if n not in SYSTEM_PROGRAMS)


def wait_programs_ended(timeout=60):
    """Waits until every program a test started in this prefix has ended."""
    try:
        poll(lambda: not programs_running(), timeout, "end of the Wine programs", interval=0.05)
    except AssertionError:
        raise AssertionError(f"Wine programs still running after {timeout} s: {programs_running()}") from None


def end_server():
    """Ends the prefix's wineserver and every program in it; the registry is written to the
    prefix's files first."""
    env = wine_env(_Server["display"] or "")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-k"], env=env, timeout=30, **quiet)
    subprocess.run(["wineserver", "-w"], env=env, timeout=60, **quiet)
    _Server["display"] = None


def use_server(env):
    """Before a Wine program starts with `env`: a server for this prefix runs, with its
    desktop on the program's display. The desktop keeps the monitor layout of the display it
    started on, so a program on another display gets a new server (after the programs on
    the old one have ended, or at most 15 s)."""
    if env.get("WINEPREFIX") != PREFIX:
        return
    display = env.get("DISPLAY", "")
    if _Server["display"] == display:
        return
    if _Server["display"] is not None:
        try:
            wait_programs_ended(15)
        except AssertionError:
            pass
        end_server()
    # Not to pipes: the server outlives the call and would hold them open.
    subprocess.run(["wineserver", "-p"], env=env, timeout=30, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    if not _Server.get("atexit"):
        # A script that never calls end_server (a benchmark) leaves no server behind.
        atexit.register(end_server)
        _Server["atexit"] = True
    _Server["display"] = display


def poll(predicate, timeout, what, interval=0.1):
    """Calls `predicate` until it returns a true value and returns that value; at the bound
    (seconds) fails the test with "no <what> within <timeout> s". `what` may be a callable
    that builds the text then, so a message can show the state at the moment of failure."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = what() if callable(what) else what
            raise AssertionError(f"no {text} within {timeout} s")
        time.sleep(interval)


def start_x_server(args, what, timeout=30, **popen):
    """Starts an X server with `-displayfd FD` appended and returns (Popen, ":N") once it
    has written its display number, i.e. accepts clients."""
    r, w = os.pipe()
    proc = subprocess.Popen(list(args) + ["-displayfd", str(w)], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **popen)
    os.close(w)
    os.set_blocking(r, False)
    got = [b""]

    def number_written():
        try:
            got[0] += os.read(r, 16)
        except BlockingIOError:
            pass
        return got[0].endswith(b"\n") or proc.poll() is not None

    try:
        poll(number_written, timeout, f"display number from {what}", interval=0.02)
    except AssertionError:
        stop_process(proc)
        raise
    finally:
        os.close(r)
    if not got[0].strip():
        stop_process(proc)
        raise RuntimeError(f"{what} did not start (exit code {proc.returncode})")
    return proc, ":" + got[0].decode().strip()


def stop_process(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)


class Display:
    """One Xvfb server on a free display number; screens as (w, h) pairs. Xvfb places
    every screen at (0, 0), so several screens overlap, a layout no user has: tests of
    several monitors use MonitorDisplay.
    """

    def __init__(self, screens=((1920, 1080),), depth=24, extra_args=()):
        args = ["Xvfb", "+extension", "GLX", "-nolisten", "tcp"]
        for i, (w, h) in enumerate(screens):
            args += ["-screen", str(i), f"{w}x{h}x{depth}"]
        if len(screens) > 1:
            args.append("+xinerama")
        args += list(extra_args)
        self.proc, self.name = start_x_server(args, "Xvfb")

    def close(self):
        stop_process(self.proc)


class Monitor:
    """One monitor of a MonitorDisplay: its size in pixels, its top-left corner in X
    coordinates (the layout's top-left is 0,0; Windows counts from the primary's corner, so
    a monitor left of or above the primary gets negative coordinates there), and the EDID
    file it reports, if any."""

    def __init__(self, width, height, x=0, y=0, edid=None, primary=False):
        self.width, self.height, self.x, self.y = width, height, x, y
        self.edid, self.primary = edid, primary

    def windows_rect(self, primary):
        """(left, top, right, bottom) in Windows coordinates, where the primary's top-left
        corner is (0, 0)."""
        x, y = self.x - primary.x, self.y - primary.y
        return x, y, x + self.width, y + self.height

    def __repr__(self):
        return f"Monitor({self.width}x{self.height}+{self.x}+{self.y}{' primary' if self.primary else ''})"


EDID_DIR = os.path.join(ROOT, "tests", "data", "edid")
XORG_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xorg", "dummy.conf")
SET_EDID_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xorg", "set_edid.c")
SET_EDID = os.path.join(BUILD, "e2e", "set-edid")


def set_edid_tool():
    """The small X client that sets an output's EDID property, compiled on first use."""
    if (not os.path.exists(SET_EDID)
            or os.path.getmtime(SET_EDID) < os.path.getmtime(SET_EDID_SOURCE)):
        os.makedirs(os.path.dirname(SET_EDID), exist_ok=True)
        tmp = f"{SET_EDID}.{os.getpid()}"
        r = subprocess.run(["cc", "-O", "-Wall", "-o", tmp, SET_EDID_SOURCE, "-lXrandr", "-lX11"],
                           capture_output=True, timeout=120)
        assert r.returncode == 0, "set-edid does not build:\n" + r.stderr.decode(errors="replace")
        os.replace(tmp, SET_EDID)
    return SET_EDID


def mode_line(width, height, refresh=60):
    """xrandr --newmode arguments for a width x height mode at `refresh` Hz, with reduced
    blanking (the dummy driver accepts any timing within the config's ranges)."""
    ht, vt = width + 160, height + 31
    clock = ht * vt * refresh / 1e6
    return [f"kp{width}x{height}", f"{clock:.6f}",
            str(width), str(width + 48), str(width + 80), str(ht),
            str(height), str(height + 3), str(height + 8), str(vt), "+hsync", "-vsync"]


class MonitorDisplay:
    """An Xorg server with the dummy video driver whose RandR outputs DUMMY0, DUMMY1, ...
    are the given monitors, side by side as placed, each with its EDID when it has one.
    Ready once `xrandr --listmonitors` shows the whole layout: a Wine started earlier may
    see only part of it."""

    def __init__(self, monitors, timeout=30):
        assert 1 <= len(monitors) <= 16, "the dummy driver has 16 outputs"
        first_primary = not any(m.primary for m in monitors)
        self.monitors = [Monitor(m.width, m.height, m.x, m.y, m.edid, m.primary or (first_primary and i == 0))
                         for i, m in enumerate(monitors)]
        self.dir = tempfile.mkdtemp(prefix="kp-xorg-")
        self.log = os.path.join(self.dir, "Xorg.log")
        args = ["Xorg", "-config", XORG_CONFIG, "-configdir", self.dir, "-noreset",
                "-nolisten", "tcp", "-logfile", self.log, "-novtswitch", "-sharevts"]
        try:
            self.proc, self.name = start_x_server(args, "Xorg", timeout=timeout, cwd=self.dir)
        except (AssertionError, RuntimeError) as e:
            tail = open(self.log, errors="replace").read()[-3000:] if os.path.exists(self.log) else ""
            shutil.rmtree(self.dir, ignore_errors=True)
            raise RuntimeError(f"{e}\n{tail}") from None
        try:
            self.env = dict(os.environ, DISPLAY=self.name)
            self.place()
            poll(lambda: self.listed() == self.wanted(), timeout,
                 lambda: f"monitor layout {sorted(self.wanted())} (xrandr lists {sorted(self.listed())})")
        except BaseException:
            self.close()
            raise

    @property
    def primary(self):
        return next(m for m in self.monitors if m.primary)

    def xrandr(self, *args):
        r = subprocess.run(["xrandr", *args], env=self.env, capture_output=True, timeout=30)
        assert r.returncode == 0, f"xrandr {' '.join(args)}: {r.stderr.decode(errors='replace')}"
        return r.stdout.decode(errors="replace")

    def place(self):
        made = set()
        layout = []
        for i, m in enumerate(self.monitors):
            line = mode_line(m.width, m.height)
            if line[0] not in made:
                self.xrandr("--newmode", *line)
                made.add(line[0])
            output = f"DUMMY{i}"
            self.xrandr("--addmode", output, line[0])
            if m.edid:
                r = subprocess.run([set_edid_tool(), output, m.edid], env=self.env,
                                   capture_output=True, timeout=30)
                assert r.returncode == 0, r.stderr.decode(errors="replace")
            layout += ["--output", output, "--mode", line[0], "--pos", f"{m.x}x{m.y}"]
            if m.primary:
                layout.append("--primary")
        self.xrandr(*layout)

    def wanted(self):
        return {(f"DUMMY{i}", m.width, m.height, m.x, m.y) for i, m in enumerate(self.monitors)}

    def listed(self):
        """The monitors xrandr lists: (output, width, height, x, y)."""
        out = subprocess.run(["xrandr", "--listmonitors"], env=self.env, capture_output=True,
                             timeout=30).stdout.decode(errors="replace")
        # " 1: +DUMMY1 1280/339x1024/271+1920+0  DUMMY1": sizes in pixels/millimetres.
        return {(m.group(5), int(m.group(1)), int(m.group(2)), int(m.group(3)), int(m.group(4)))
                for m in re.finditer(r"^\s*\d+: \S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s+(\S+)",
                                     out, re.M)}

    def close(self):
        if getattr(self, "proc", None):
            stop_process(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)


class Wine:
    """Runs Windows programs on one display with the shared prefix."""

    def __init__(self, display):
        self.display = display
        self.env = wine_env(display.name)
        self.started = []

    def use_server(self):
        """Readies the prefix's server for this display: call before starting a Wine
        program by other means than these methods."""
        use_server(self.env)

    def loader(self, exe):
        with open(exe, "rb") as f:
            head = f.read(4096)
        pe = int.from_bytes(head[60:64], "little")
        machine = int.from_bytes(head[pe + 4:pe + 6], "little") if pe + 6 <= len(head) else 0
        return "wine" if machine == 0x14C else "wine64"

    def start(self, exe, *args, env=None, to_files=True):
        """Starts a program and returns its Popen (its own process group). Its output goes
        to files, read with `output` or `debug_traces`, never to pipes: a wineserver the
        program happens to start inherits them and would hold a reader for as long as any
        other Wine program runs. (`to_files` is kept for older callers; it changes nothing.)"""
        e = dict(self.env)
        if env:
            e.update(env)
        use_server(e)
        out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        p = subprocess.Popen([self.loader(exe), exe, *args], env=e, stdout=out,
                             stderr=err, start_new_session=True)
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

    def debug_traces(self, p):
        """The OutputDebugString lines of a program started with WINEDEBUG=-all,+debugstr."""
        return debug_traces(self.output(p)[1])

    def run(self, exe, *args, timeout=60, env=None):
        """Runs a program to its end; returns (exit code, stdout, stderr). Kills it at the bound."""
        p = self.start(exe, *args, env=env)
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
        """Waits until every Wine program of this and earlier tests has ended, then ends the
        prefix's wineserver, which writes the registry to the prefix's files; the next
        program starts a new one. (The server of another prefix, set in `env`, is waited
        for as it ends by itself.)"""
        if self.env.get("WINEPREFIX") != PREFIX:
            try:
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=timeout, capture_output=True)
            except subprocess.TimeoutExpired:
                raise AssertionError(f"Wine programs still running after {timeout} s")
            return
        wait_programs_ended(timeout)
        end_server()

    # -- registry ---------------------------------------------------------------
    def reg(self, *args, timeout=60):
        use_server(self.env)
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
            # regedit now and then exits 1 on a busy machine with nothing written (seen while
            # another Wine process was shutting down); a second import does it.
            use_server(self.env)
            for attempt in range(3):
                # stderr to a file, not a pipe: a Wine program regedit starts (the desktop,
                # the services) would hold a pipe open long after regedit has ended.
                with tempfile.TemporaryFile() as err:
                    r = subprocess.run(["wine64", "regedit", "/S", path], env=self.env, timeout=60,
                                       stdout=subprocess.DEVNULL, stderr=err)
                    err.seek(0)
                    text = err.read().decode(errors="replace")
                if r.returncode == 0:
                    return
                time.sleep(0.5 * (attempt + 1))
            raise RuntimeError(f"regedit could not store {key}\\{name}: exit {r.returncode}, "
                               + text[-500:])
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
        return self.wait_windows(name, 1, timeout)[0]

    def wait_windows(self, name, count, timeout=20):
        """Waits until at least `count` windows named `name` exist; returns them."""
        def enough():
            ws = self.find_windows(name)
            return ws if len(ws) >= count else None
        return poll(enough, timeout, f"{count} window(s) named {name!r}", interval=0.2)

    def window_geometry(self, window):
        """(x, y, width, height) of an X window as xdotool reports it."""
        rc, out = self.xdo("getwindowgeometry", "--shell", window)
        vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])

    def key(self, window, key):
        return self.xdo("key", "--window", window, key)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", "-display", self.display.name, path],
                       check=True, timeout=30, capture_output=True)
        return path

    def screenshot_rows(self, path, box):
        """RGB rows (bytes) of a screenshot saved at `path`, cropped to box (x, y, w, h)."""
        x, y, w, h = box
        img = Image.open(self.screenshot(path)).convert("RGB").crop((x, y, x + w, y + h))
        data = img.tobytes()
        return [data[r * 3 * w:(r + 1) * 3 * w] for r in range(h)]


def debug_traces(stderr):
    """The OutputDebugString lines in the stderr text of a run made with
    WINEDEBUG=-all,+debugstr."""
    return [m.group(1) for m in re.finditer(r'OutputDebugString[AW] "(.*?)\\n"', stderr)]
