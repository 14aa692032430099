#!/usr/bin/python3
"""Frame rate and processor time per frame of the native Linux saver (korvexpellory) on
Mesa llvmpipe in Xvfb, the Linux counterpart of render_fps.py (which measures the Windows
saver under Wine).

    tests/bench/native_fps.py [--size 1920x1080] [--seconds 20] [--warmup 15]
                              [--reduce-hw 0|1] [--arg OPTION]...

Starts the saver full screen with its trace on and "reduced hardware use" off (unless
asked), lets it warm up, then over the measuring window reports frames per second and CPU
time per frame: the whole process, its main thread (engine, batching, GL calls) and the
rasteriser threads, read from /proc, with the machine's load average beside them.
Build first: scripts/build linux.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import kpwine  # noqa: E402
import nativekit as nk  # noqa: E402
import records  # noqa: E402
from render_fps import cpu_ticks, CLK  # noqa: E402

FRAME = re.compile(r"^frame n=(\d+) ")


def last_frame(native):
    n = 0
    for line in native.lines():
        m = FRAME.match(line)
        if m:
            n = int(m.group(1))
    return n


def measure(size, seconds, warmup, reduce_hw, args):
    w, h = (int(v) for v in size.split("x"))
    display = kpwine.Display(((w, h),))
    home = tempfile.mkdtemp(prefix="kp-native-fps-")
    native = nk.Native(display.name, home)
    try:
        native.settings(reduce_hw_usage=reduce_hw)
        native.start(*args, frames=1)
        time.sleep(warmup)
        f0, t0 = last_frame(native), time.monotonic()
        c0, k0 = cpu_ticks(native.proc.pid)
        time.sleep(seconds)
        f1, t1 = last_frame(native), time.monotonic()
        c1, k1 = cpu_ticks(native.proc.pid)
        frames = max(f1 - f0, 1)
        per_frame = lambda ticks: ticks * 1000.0 / CLK / frames
        result = {
            "size": size,
            "fps": frames / (t1 - t0),
            "cpu_ms_per_frame": per_frame(c1 - c0),
            "main_ms_per_frame": per_frame(k1.get("main", 0) - k0.get("main", 0)),
            "rasteriser_ms_per_frame": per_frame(k1.get("llvmpipe", 0) - k0.get("llvmpipe", 0)),
            "load": os.getloadavg()[0],
        }
        native.key("Escape")
        native.wait(30)
        return result
    finally:
        native.stop()
        display.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--size", default="1920x1080")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--warmup", type=float, default=15)
    ap.add_argument("--reduce-hw", type=int, default=0, choices=(0, 1))
    ap.add_argument("--arg", action="append", default=[], help="an option for the saver (repeatable)")
    a = ap.parse_args()
    if not os.path.exists(nk.PROGRAM):
        sys.exit(f"{nk.PROGRAM} is missing: scripts/build linux")
    r = measure(a.size, a.seconds, a.warmup, a.reduce_hw, a.arg)
    print(f"native {r['size']}: {r['fps']:.1f} frames per second, {r['cpu_ms_per_frame']:.1f} ms processor "
          f"time per frame (main thread {r['main_ms_per_frame']:.1f}, rasteriser {r['rasteriser_ms_per_frame']:.1f}); "
          f"load average {r['load']:.2f}")


if __name__ == "__main__":
    main()
