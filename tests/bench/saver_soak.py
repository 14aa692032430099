#!/usr/bin/env python3
"""A long run of the real saver under Wine that must lose nothing: the saver runs full
screen with a fixed frame time (KP_TEST_FRAME_MS, so many engine minutes pass in little
wall time), an effect key is pressed every few seconds, and the process's resident memory,
threads and open descriptors (from /proc) and its handles, GDI and window objects and the
sound's buffer underruns (from its own counters in the trace) are sampled. After the
warm-up they must stay flat, every key must still reach the saver, every effect that
starts must end, the picture must keep moving and the run must end cleanly on Esc with
exit code 0 and its statistics written.

Usage: tests/bench/saver_soak.py [--seconds S] [--frame-ms M] [--key-every K] [--full]
(default 600 s, 1000 ms frames, a key every 4 s, one 1280 x 720 screen). --full is the
long check: the side-by-side monitors of the e2e tests (a 24-inch panel beside a 43-inch
TV, on Xorg's dummy driver), sound on into a file sink, the incoming text repeating and the
console start, sampled each minute; --plot FILE draws resident memory over time. Prints the
samples and the figures and exits with 1 when something grew or stopped working.
tests/e2e/test_saver_soak.py runs a short version of the same check."""
import argparse
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import kpwine  # noqa: E402
import saverkit as sk  # noqa: E402

SCREEN = (1280, 720)
# Effect keys in turn: Deja Vu, the three bursts, small bursts, drops, lightnings, crash,
# superman, and Space for a random enabled effect.
KEYS = (("d", 68), ("e", 69), ("r", 82), ("t", 84), ("s", 83), ("g", 71), ("v", 86),
        ("x", 88), ("f", 70), ("space", 32))
# Growth allowed between the first samples after the warm-up and the last ones: the
# allocator and Wine's own caches move by a few MB; a leak per frame or per effect moves
# by far more over thousands of frames.
RSS_SLACK_KB = 12 * 1024
FD_SLACK = 2
HANDLE_SLACK = 8
THREAD_SLACK = 1


class TraceTail:
    """Reads the saver's trace as it grows, keeping what the checks need."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.frame = 0
        self.keys = {}           # key code -> times the saver routed it
        self.starts = []         # effect numbers started
        self.ends = []
        self.closed = None
        self.counters = None     # (handles, gdi, user, underruns) as last traced
        self.exit_line = None

    def poll(self):
        with open(self.path, errors="replace") as f:
            f.seek(self.offset)
            chunk = f.read()
            self.offset = f.tell()
        text = self.partial + chunk
        lines = text.split("\n")
        self.partial = lines.pop()
        for l in lines:
            m = re.match(r"frame n=(\d+) ", l)
            if m:
                self.frame = int(m.group(1))
                continue
            m = re.match(r"process handles=(\d+) gdi=(\d+) user=(\d+) underruns=(\d+)$", l)
            if m:
                self.counters = tuple(int(x) for x in m.groups())
                continue
            m = re.match(r"key (\d+) ", l)
            if m:
                code = int(m.group(1))
                self.keys[code] = self.keys.get(code, 0) + 1
                continue
            m = re.match(r"effect (start|end) (\d+)$", l)
            if m:
                (self.starts if m.group(1) == "start" else self.ends).append(int(m.group(2)))
                continue
            if l.startswith("close "):
                self.closed = l
            if l.startswith("exit code="):
                self.exit_line = l


def sample(pid):
    """(resident KB, threads, open descriptors) of a process from /proc."""
    rss = threads = 0
    with open(f"/proc/{pid}/status") as f:
        for l in f:
            if l.startswith("VmRSS:"):
                rss = int(l.split()[1])
            elif l.startswith("Threads:"):
                threads = int(l.split()[1])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss, threads, fds


def saver_pid(p):
    """The Linux process that runs the saver: the loader execs into it under its own pid;
    fall back on the child whose command line names the saver."""
    with open(f"/proc/{p.pid}/cmdline", "rb") as f:
        if b"TheKorvexPellory" in f.read():
            return p.pid
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/cmdline", "rb") as f:
                cmd = f.read()
            with open(f"/proc/{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        if b"TheKorvexPellory" in cmd and ppid == p.pid:
            return int(d)
    return p.pid


def sink_home(d):
    """A HOME whose ALSA default device plays into /dev/null: Wine then has a wave device and
    the saver's sound thread runs as on a machine with a sound card."""
    home = os.path.join(d, "home")
    os.makedirs(home)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default { type file; slave.pcm "null"; file "/dev/null"; format "raw" }\n'
                'ctl.!default { type hw; card 0 }\n')
    return home


def run_soak(wine, seconds, frame_ms=1000, key_every=4.0, warmup=None, log=print, full=False,
             sample_every=2.0):
    """Runs the saver for `seconds` of wall time; returns a dict of figures and a list of
    problems (empty when the run lost nothing). `full` adds sound, the repeating text and the
    console start."""
    warmup = warmup if warmup is not None else min(60.0, seconds * 0.25)
    problems = []
    with tempfile.TemporaryDirectory() as d:
        env = {"KP_TEST_SEED": "1802,9373", "KP_TEST_FRAME_MS": str(frame_ms)}
        if full:
            sk.fresh_settings(wine, fade_out=1, sound_enabled=1)
            sk.store_config(wine, sk.default_config(wine), text_repeat=1, text_interval=2,
                            console_start=1)
            env["HOME"] = sink_home(d)
        else:
            sk.fresh_settings(wine, fade_out=0)
        wine.reg_delete(kpwine.KP_KEY + r"\Statistics")
        trace = sk.Trace(d)
        tail = TraceTail(trace.path)
        p = wine.start(kpwine.SAVER, "/s", to_files=True, env=trace.env(**env))
        try:
            w = wine.wait_window(sk.CAPTION, timeout=60)
            trace.wait_for(r"^frame n=20 ", timeout=60)
            pid = saver_pid(p)
            t0 = time.time()
            samples = []
            next_key = t0 + key_every
            next_sample = t0
            pressed = {}
            k = 0
            while time.time() - t0 < seconds:
                now = time.time()
                tail.poll()
                if p.poll() is not None:
                    problems.append(f"the saver ended by itself after {now - t0:.0f} s "
                                    f"(exit {p.returncode}, {tail.closed})")
                    break
                if now >= next_sample:
                    rss, threads, fds = sample(pid)
                    samples.append((now - t0, rss, threads, fds, tail.frame) + (tail.counters or (0, 0, 0, 0)))
                    next_sample += sample_every
                if now >= next_key:
                    name, code = KEYS[k % len(KEYS)]
                    wine.key(w, name)
                    pressed[code] = pressed.get(code, 0) + 1
                    k += 1
                    next_key += key_every
                time.sleep(0.2)
            time.sleep(1.0)  # the last key reaches the trace
            tail.poll()
            frames_at_end = tail.frame
            wine.key(w, "Escape")
            rc = wine.wait(p, 60)
            if rc != 0:
                problems.append(f"exit code {rc}")
        finally:
            wine.kill(p)
        tail.poll()
    stats = wine.reg_query_binary(kpwine.KP_KEY + r"\Statistics")
    if not tail.exit_line or not tail.exit_line.startswith("exit code=0"):
        problems.append(f"no clean exit in the trace ({tail.exit_line})")
    if not stats and not wine.reg_values(kpwine.KP_KEY + r"\Statistics"):
        problems.append("no statistics written at the end")

    after = [s for s in samples if s[0] >= warmup]
    if len(after) < 4:
        problems.append(f"only {len(after)} samples after the warm-up")
        return {}, problems
    quarter = max(2, len(after) // 4)
    first, last = after[:quarter], after[-quarter:]
    rss0, rss1 = min(s[1] for s in first), min(s[1] for s in last)
    figures = {
        "wall_s": round(samples[-1][0], 1),
        "frames": frames_at_end,
        "engine_minutes": round(frames_at_end * frame_ms / 60000.0, 1),
        "rss_mb_after_warmup": round(rss0 / 1024, 1),
        "rss_mb_at_end": round(rss1 / 1024, 1),
        "rss_mb_peak": round(max(s[1] for s in samples) / 1024, 1),
        "threads": sorted({s[2] for s in after}),
        "fds": sorted({s[3] for s in after}),
        "handles": sorted({s[5] for s in after}),
        "gdi_objects": sorted({s[6] for s in after}),
        "user_objects": sorted({s[7] for s in after}),
        "underruns_after_warmup": after[-1][8] - after[0][8],
        "keys_pressed": sum(pressed.values()),
        "effects_started": len(tail.starts),
        "effects_ended": len(tail.ends),
        "samples": samples,
    }
    for t, rss, threads, fds, frame, handles, gdi, user, under in samples:
        log(f"t={t:6.1f}s frame={frame:7d} rss={rss / 1024:7.1f} MB threads={threads:3d} fds={fds:3d} "
            f"handles={handles:4d} gdi={gdi:4d} user={user:4d} underruns={under}")
    if rss1 - rss0 > RSS_SLACK_KB:
        problems.append(f"resident memory grew from {rss0 / 1024:.1f} MB to {rss1 / 1024:.1f} MB")
    if max(s[2] for s in last) > max(s[2] for s in first) + THREAD_SLACK:
        problems.append(f"threads grew: {figures['threads']}")
    if max(s[3] for s in last) > max(s[3] for s in first) + FD_SLACK:
        problems.append(f"descriptors grew: {figures['fds']}")
    for i, what in ((5, "handles"), (6, "GDI objects"), (7, "window objects")):
        if max(s[i] for s in last) > max(s[i] for s in first) + HANDLE_SLACK:
            problems.append(f"{what} grew: {sorted({s[i] for s in after})}")
    # Every key pressed reached the saver and was routed (an effect, a speed, ignored).
    for code, n in pressed.items():
        if tail.keys.get(code, 0) < n:
            problems.append(f"key {code}: pressed {n} times, routed {tail.keys.get(code, 0)}")
    # Deja Vu is built: its key starts it whenever nothing else runs, so it ran.
    if pressed.get(68) and 0 not in tail.starts:
        problems.append("D never started Deja Vu")
    if len(tail.starts) - len(tail.ends) > 1:
        problems.append(f"{len(tail.starts)} effects started but only {len(tail.ends)} ended")
    # The picture kept moving to the end.
    late = [s[4] for s in samples[-3:]]
    if len(set(late)) < 2:
        problems.append(f"frames stopped at {late[-1]}")
    return figures, problems


def plot(samples, path):
    """Resident memory (MB) over wall time (minutes) as a small PNG."""
    from PIL import Image, ImageDraw
    W, H, M = 640, 240, 40
    img = Image.new("RGB", (W, H), "white")
    g = ImageDraw.Draw(img)
    ts = [s[0] / 60 for s in samples]
    ms = [s[1] / 1024 for s in samples]
    lo, hi = 0.0, max(ms) * 1.1
    t1 = max(ts) or 1

    def xy(t, m):
        return M + (W - 2 * M) * t / t1, H - M - (H - 2 * M) * (m - lo) / (hi - lo)
    g.rectangle([M, M, W - M, H - M], outline="black")
    g.line([xy(t, m) for t, m in zip(ts, ms)], fill=(0, 120, 0), width=2)
    g.text((M, 10), f"resident memory, MB (0 .. {hi:.0f}) over {t1:.0f} min", fill="black")
    g.text((M, H - M + 8), "0", fill="black")
    g.text((W - M - 30, H - M + 8), f"{t1:.0f} min", fill="black")
    img.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--frame-ms", type=int, default=1000)
    ap.add_argument("--key-every", type=float, default=4.0)
    ap.add_argument("--full", action="store_true")
    ap.add_argument("--plot")
    ap.add_argument("--sample-every", type=float, help="seconds between samples (2; 60 with --full)")
    ap.add_argument("--warmup", type=float, help="seconds before the figures count (default a quarter of the run, at most 60 s; 300 s with --full)")
    a = ap.parse_args()
    kpwine.ensure_prefix()
    if a.full:
        d = kpwine.MonitorDisplay(sk.LAYOUTS["tv_at_the_right"])
    else:
        d = kpwine.Display((SCREEN,))
    w = kpwine.Wine(d)
    try:
        if a.full:
            w.wait_server_idle()
        warmup = a.warmup if a.warmup is not None else (min(300.0, a.seconds * 0.25) if a.full else None)
        figures, problems = run_soak(w, a.seconds, a.frame_ms, a.key_every, warmup=warmup, full=a.full,
                                     sample_every=a.sample_every or (60.0 if a.full else 2.0))
    finally:
        w.close()
        d.close()
    return report(figures, problems, a.plot, "soak")


def report(figures, problems, plot_path, name):
    """Prints the figures and problems of a run (and draws its plot); the exit code."""
    samples = figures.pop("samples", [])
    if plot_path and samples:
        plot(samples, plot_path)
    for k, v in figures.items():
        print(f"{k}: {v}")
    for p in problems:
        print("PROBLEM:", p)
    print(f"{name}:", "ok" if not problems else "FAILED")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
