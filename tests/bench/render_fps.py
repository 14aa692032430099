#!/usr/bin/python3
"""Frame-rate capture of the real saver under Wine (Mesa llvmpipe in Xvfb).

    tests/bench/render_fps.py [--size 1920x1080] [--seconds 20] [--warmup 8]
                              [--halo N] [--motion-blur N] [--reduce-hw 0|1]
                              [--filter 0-3] [--aniso 0|1] [--env KEY=VALUE]...

Starts the saver with its trace on, lets it warm up, then over the measuring window
reports frames per second and CPU time per frame: all threads of the process, the main
thread (the program's own work: engine, batching, GL calls) and llvmpipe's rasteriser
threads, read from /proc. Also the machine's load average, since the machine is shared:
on a loaded machine the frame rate says little, the CPU time per frame still says what a
frame costs (on two free cores the rate is at best about 2000 / total ms).
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import kpwine  # noqa: E402

CLK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """(whole process, by thread kind) user+system ticks of a Linux process. The whole
    figure comes from the process's own counter, which keeps the time of threads that have
    ended (the GL driver may replace its rasteriser threads)."""
    with open(f"/proc/{pid}/stat") as f:
        s = f.read()
    fields = s[s.rindex(")") + 2:].split()
    process_total = int(fields[11]) + int(fields[12])
    total, names = 0, {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                s = f.read()
        except FileNotFoundError:
            continue
        name = s[s.index("(") + 1:s.rindex(")")]
        fields = s[s.rindex(")") + 2:].split()
        t = int(fields[11]) + int(fields[12])
        total += t
        key = "llvmpipe" if name.startswith("llvmpipe") else ("main" if tid == str(pid) else "other")
        names[key] = names.get(key, 0) + t
    # Rasteriser threads that ended in between count as the rasteriser's.
    names["llvmpipe"] = names.get("llvmpipe", 0) + process_total - total
    return process_total, names


def frame_lines(trace):
    """(frame number, layers) of every frame line of the trace."""
    try:
        with open(trace) as f:
            return [(int(n), int(l)) for n, l in
                    re.findall(r"^frame n=(\d+) .*?layers=(\d+)", f.read(), re.M)]
    except FileNotFoundError:
        return []


def last_frame(trace):
    lines = frame_lines(trace)
    return lines[-1][0] if lines else 0


def find_saver_pid(parent):
    """The Linux process that runs the .scr: the one whose name is the program's."""
    for _ in range(100):
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/comm") as f:
                    comm = f.read().strip()
                with open(f"/proc/{pid}/environ", "rb") as f:
                    mine = b"KP_TRACE=" in f.read()
            except OSError:
                continue
            if comm.startswith("TheKorvexPell") and mine:
                return int(pid)
        time.sleep(0.1)
    return parent


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", default="1920x1080")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--warmup", type=float, default=15)
    ap.add_argument("--halo", type=int)
    ap.add_argument("--motion-blur", type=int)
    ap.add_argument("--reduce-hw", type=int, default=0)
    ap.add_argument("--filter", type=int, help="texture_filter 0-3 (default 3, trilinear)")
    ap.add_argument("--aniso", type=int, help="anisotropic 0 or 1 (default 1)")
    ap.add_argument("--env", action="append", default=[], help="KEY=VALUE for the saver")
    a = ap.parse_args()
    w_, h_ = (int(v) for v in a.size.split("x"))

    kpwine.ensure_prefix()
    d = kpwine.Display(((w_, h_),))
    wine = kpwine.Wine(d)
    tmp = tempfile.mkdtemp()
    try:
        import records
        local = {"reduce_hw_usage": a.reduce_hw, "fade_out": 0, "check_version": 0}
        if a.filter is not None:
            local["texture_filter"] = a.filter
        if a.aniso is not None:
            local["anisotropic"] = a.aniso
        cfg = {}
        if a.halo is not None:
            cfg["halo"] = a.halo
        if a.motion_blur is not None:
            cfg["motion_blur_depth"] = a.motion_blur
        wine.reg_delete(kpwine.KP_KEY)
        wine.reg_set_binary(kpwine.KP_KEY + r"\Global", None, records.local_config(**local))
        wine.reg_set_binary(kpwine.KP_KEY, None, records.config(**cfg))

        trace = os.path.join(tmp, "trace")
        # Real time: the code reaches its steady density within the warm-up whatever the
        # frame rate (a slow frame is caught up in whole rows), and `layers` says how busy
        # the grid was while measuring.
        env = dict(kv.split("=", 1) for kv in a.env)
        env["KP_TRACE"] = trace
        p = wine.start(kpwine.SAVER, "/s", env=env)
        time.sleep(a.warmup)
        pid = find_saver_pid(p.pid)
        if p.poll() is not None or not os.path.exists(f"/proc/{pid}/stat"):
            tail = open(trace).read()[-1500:] if os.path.exists(trace) else "no trace"
            sys.exit(f"the saver ended during the warm-up (exit {p.poll()}):\n{tail}")
        f0, (c0, n0), t0 = last_frame(trace), cpu_ticks(pid), time.time()
        time.sleep(a.seconds)
        f1, (c1, n1), t1 = last_frame(trace), cpu_ticks(pid), time.time()
        wine.kill(p)
        frames = max(f1 - f0, 1)
        window = [l for n, l in frame_lines(trace) if f0 < n <= f1]
        layers = sum(window) / max(len(window), 1)
        ms = lambda ticks: ticks * 1000.0 / CLK / frames  # noqa: E731
        print(f"size={a.size} halo={a.halo} motion_blur={a.motion_blur} reduce_hw={a.reduce_hw}")
        print(f"  fps={frames / (t1 - t0):.1f} frames={frames} layers={layers:.0f}")
        print(f"  cpu_ms_per_frame total={ms(c1 - c0):.2f} " +
              " ".join(f"{k}={ms(n1.get(k, 0) - n0.get(k, 0)):.2f}" for k in sorted(n1)))
        print(f"  loadavg={open('/proc/loadavg').read().split()[:3]}")
    finally:
        wine.close()
        wine.wait_server_idle()
        d.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
