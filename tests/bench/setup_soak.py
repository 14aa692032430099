#!/usr/bin/env python3
"""The setup window left open for a long time while a driver clicks through every page,
sub-page and control in turn, as a very patient user would: the process's resident memory,
threads and open descriptors (from /proc) are sampled and must stay flat after the warm-up,
the window must still answer at the end, and Esc must close it with the settings saved.

Controls that open a dialog, a menu or a list box of their own (the preset buttons, the
colour swatches, the screen-mode lists), the version check and the address are left out:
the point is the window's own state, and nothing may leave this machine.

Usage: tests/bench/setup_soak.py [--seconds S] [--sample-every S] [--plot FILE]
(default 3600 s, a sample a minute). Prints the samples and the figures; exits 1 when
something grew or the window stopped answering."""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import kpwine  # noqa: E402
import saverkit as sk  # noqa: E402
from saver_soak import report, sample, saver_pid  # noqa: E402
from test_setup_window import Setup  # noqa: E402

SKIPPED = {"save-preset", "delete-preset", "export-preset", "import-preset", "check-now",
           "version-latest", "base-swatch", "accent-swatch", "resolution", "depth", "rate",
           "mail", "version", "none"}
RSS_SLACK_KB = 8 * 1024


def control_pages(s):
    """Each clickable control with the page and sub-page it sits on, from the trace."""
    import re
    out = []
    seen = set()
    for line in s.trace.lines():
        m = re.match(r"setup control id=\d+ page=(-?\d+) sub=(-?\d+) name=(\S+) arg=(\d+) ", line)
        if not m:
            continue
        page, sub, name, arg = int(m.group(1)), int(m.group(2)), m.group(3), int(m.group(4))
        if name in SKIPPED or name == "sub-page" or (name, arg) in seen:
            continue
        seen.add((name, arg))
        out.append((page, sub, name, arg))
    return out


def run(wine, seconds, sample_every, tmp, log=print):
    problems = []
    sk.fresh_settings(wine, check_version=0, send_hardware=0, send_statistics=0)
    s = Setup(wine, tmp)
    pid = saver_pid(s.proc)
    plan = control_pages(s)
    t0 = time.time()
    samples, clicks, n_rounds = [], 0, 0
    next_sample = t0
    try:
        while time.time() - t0 < seconds:
            for page in range(9):
                s.page(page)
                subs = sorted({sub for p, sub, _, _ in plan if p == page}) or [-1]
                for sub in subs:
                    if sub >= 0:
                        s.click("sub-page", sub)
                    for p, sb, name, arg in plan:
                        if p == page and sb == sub:
                            s.click(name, arg)
                            clicks += 1
                    if time.time() >= next_sample:
                        rss, threads, fds = sample(pid)
                        samples.append((time.time() - t0, rss, threads, fds, clicks))
                        next_sample += sample_every
                    if s.proc.poll() is not None:
                        raise RuntimeError(f"the setup window closed by itself after {clicks} clicks")
            n_rounds += 1
        # Still answering: a page change shows in the trace, then Esc saves and closes.
        s.page(2)
        s.wine.key(s.window, "Escape")
        rc = wine.wait(s.proc, 30)
        if rc != 0:
            problems.append(f"exit code {rc}")
        if not s.trace.has(r"^setup saved"):
            problems.append("the settings were not saved on Esc")
    except (RuntimeError, AssertionError) as e:
        problems.append(str(e))
    finally:
        wine.kill(s.proc)
    warmup = min(300.0, seconds * 0.25)
    after = [x for x in samples if x[0] >= warmup]
    if len(after) < 4:
        problems.append(f"only {len(after)} samples after the warm-up")
        return {"samples": samples}, problems
    quarter = max(2, len(after) // 4)
    first, last = after[:quarter], after[-quarter:]
    rss0, rss1 = min(x[1] for x in first), min(x[1] for x in last)
    for t, rss, threads, fds, c in samples:
        log(f"t={t:7.1f}s clicks={c:6d} rss={rss / 1024:7.1f} MB threads={threads:3d} fds={fds:3d}")
    if rss1 - rss0 > RSS_SLACK_KB:
        problems.append(f"resident memory grew from {rss0 / 1024:.1f} MB to {rss1 / 1024:.1f} MB")
    # A click's sound plays on a thread of its own for a moment: what counts is what is
    # always there, the least of each stretch.
    if min(x[2] for x in last) > max(x[2] for x in first):
        problems.append(f"threads grew: {sorted({x[2] for x in after})}")
    if min(x[3] for x in last) > max(x[3] for x in first):
        problems.append(f"descriptors grew: {sorted({x[3] for x in after})}")
    figures = {
        "wall_s": round(samples[-1][0], 1), "rounds": n_rounds, "clicks": clicks,
        "controls_per_round": len(plan),
        "rss_mb_after_warmup": round(rss0 / 1024, 1), "rss_mb_at_end": round(rss1 / 1024, 1),
        "threads": sorted({x[2] for x in after}), "fds": sorted({x[3] for x in after}),
        "samples": samples,
    }
    return figures, problems


def main():
    import tempfile
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seconds", type=float, default=3600)
    ap.add_argument("--sample-every", type=float, default=60)
    ap.add_argument("--plot")
    a = ap.parse_args()
    kpwine.ensure_prefix()
    d = kpwine.Display()
    w = kpwine.Wine(d)
    try:
        with tempfile.TemporaryDirectory() as tmp:
            figures, problems = run(w, a.seconds, a.sample_every, tmp)
    finally:
        w.close()
        d.close()
    return report(figures, problems, a.plot, "setup soak")


if __name__ == "__main__":
    sys.exit(main())
