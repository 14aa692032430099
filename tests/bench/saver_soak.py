#!/usr/bin/env python3
"""A long run of the real saver under Wine that must lose nothing: the saver runs full
screen at 1280 x 720 with a fixed frame time (KP_TEST_FRAME_MS, so many engine minutes
pass in little wall time), an effect key is pressed every few seconds, and the process's
resident memory, threads and open descriptors are sampled. After the warm-up they must
stay flat, every key must still reach the saver, the picture must keep moving and the run
must end cleanly on Esc with exit code 0.

Usage: tests/bench/saver_soak.py [--seconds S] [--frame-ms M] [--key-every K]
(default 600 s, 1000 ms frames, a key every 4 s). Prints the samples and the figures and
exits with 1 when something grew or stopped working. tests/e2e/test_saver_soak.py runs a
short version of the same check."""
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


def run_soak(wine, seconds, frame_ms=1000, key_every=4.0, warmup=None, log=print):
    """Runs the saver for `seconds` of wall time; returns a dict of figures and a list of
    problems (empty when the run lost nothing)."""
    warmup = warmup if warmup is not None else min(60.0, seconds * 0.25)
    problems = []
    with tempfile.TemporaryDirectory() as d:
        sk.fresh_settings(wine, fade_out=0)
        trace = sk.Trace(d)
        tail = TraceTail(trace.path)
        p = wine.start(kpwine.SAVER, "/s", to_files=True,
                       env=trace.env(KP_TEST_SEED="1802,9373", KP_TEST_FRAME_MS=str(frame_ms)))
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
                    samples.append((now - t0, rss, threads, fds, tail.frame))
                    next_sample += 2.0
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
        "keys_pressed": sum(pressed.values()),
        "effects_started": len(tail.starts),
        "effects_ended": len(tail.ends),
    }
    for t, rss, threads, fds, frame in samples:
        log(f"t={t:6.1f}s frame={frame:7d} rss={rss / 1024:7.1f} MB threads={threads:3d} fds={fds:3d}")
    if rss1 - rss0 > RSS_SLACK_KB:
        problems.append(f"resident memory grew from {rss0 / 1024:.1f} MB to {rss1 / 1024:.1f} MB")
    if max(s[2] for s in last) > max(s[2] for s in first) + THREAD_SLACK:
        problems.append(f"threads grew: {figures['threads']}")
    if max(s[3] for s in last) > max(s[3] for s in first) + FD_SLACK:
        problems.append(f"descriptors grew: {figures['fds']}")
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


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--frame-ms", type=int, default=1000)
    ap.add_argument("--key-every", type=float, default=4.0)
    a = ap.parse_args()
    kpwine.ensure_prefix()
    d = kpwine.Display((SCREEN,))
    w = kpwine.Wine(d)
    try:
        figures, problems = run_soak(w, a.seconds, a.frame_ms, a.key_every)
    finally:
        w.close()
        d.close()
    for k, v in figures.items():
        print(f"{k}: {v}")
    for p in problems:
        print("PROBLEM:", p)
    print("soak:", "ok" if not problems else "FAILED")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
