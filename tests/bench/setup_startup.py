#!/usr/bin/env python3
"""Start-up of the real setup window under Wine at 1920 x 1080: time from starting the
program to its first page painted with all its controls, as the program's trace reports it
(from its entry) and as seen from outside (from process start, including Wine's own
loading). Prints one line per run and the medians. Usage: tests/bench/setup_startup.py [runs]"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import kpwine  # noqa: E402
import saverkit as sk  # noqa: E402


def one_run(wine):
    with tempfile.TemporaryDirectory() as d:
        trace = sk.Trace(d)
        sk.fresh_settings(wine, check_version=0)
        t0 = time.time()
        p = wine.start(kpwine.SAVER, "/c", env=trace.env())
        m = trace.wait_for(r"^setup painted ms=(\d+)", timeout=60)
        outside = (time.time() - t0) * 1000.0
        inside = int(m.group(1))
        w = wine.wait_window(sk.SETUP_TITLE, timeout=30)
        wine.key(w, "Escape")
        wine.wait(p, 30)
        return inside, outside


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    kpwine.ensure_prefix()
    d = kpwine.Display(((1920, 1080),))
    w = kpwine.Wine(d)
    try:
        one_run(w)  # warm the wineserver and the file cache
        ins, outs = [], []
        for _ in range(runs):
            i, o = one_run(w)
            ins.append(i)
            outs.append(o)
            print(f"entry-to-painted={i} ms  start-to-painted={o:.0f} ms")
        print(f"median: entry {statistics.median(ins)} ms, from process start {statistics.median(outs):.0f} ms")
    finally:
        w.close()
        d.close()


if __name__ == "__main__":
    main()
