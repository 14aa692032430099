#!/usr/bin/python3
"""Frame-rate capture of the real saver under Wine (Mesa llvmpipe in Xvfb).

    tests/bench/render_fps.py [--size 1920x1080] [--seconds 20] [--warmup 15]
                              [--halo N] [--motion-blur N] [--reduce-hw 0|1]
                              [--filter 0-3] [--aniso 0|1] [--env KEY=VALUE]...
                              [--set FIELD=N]... [--local FIELD=N]...
                              [--no-fragments] [--suite]

Starts the saver with its trace on, lets it warm up, then over the measuring window
reports frames per second and CPU time per frame: all threads of the process, the main
thread (the program's own work: engine, batching, GL calls) and llvmpipe's rasteriser
threads, read from /proc. Also the machine's load average, since the machine is shared:
on a loaded machine the frame rate says little, the CPU time per frame still says what a
frame costs (on two free cores the rate is at best about 2000 / total ms).

A second, short run with the GL check on counts the fragments each pass draws (occlusion
queries) and the time each takes drawn on its own, the overdraw per pixel and the texels
read, so that a change can be judged by where the work goes. --suite measures the default
look at 1080p and 4K, halo 192 with motion blur 8, and the preview's size, and ends with
a table of them beside the goals each is held to.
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


def fragment_figures(glcheck):
    """{pass: mean samples per counted frame}, {pass: mean milliseconds} and the mean
    overdraw, from the GL check's occlusion counts (every tenth frame)."""
    try:
        text = open(glcheck).read()
    except FileNotFoundError:
        return {}, {}, 0.0
    per, ms, frames = {}, {}, set()
    for f, name, n, t in re.findall(r"^fragments frame=(\d+) pass=(\S+) samples=(\d+) ms=([\d.]+)$",
                                    text, re.M):
        if int(f) < 10:
            continue  # the first frame fills the screen from nothing
        frames.add(f)
        per[name] = per.get(name, 0) + int(n)
        ms[name] = ms.get(name, 0.0) + float(t)
    over = [float(o) for f, o in re.findall(r"^fragments frame=(\d+) total=\d+ pixels=\d+ overdraw=([\d.]+)$",
                                            text, re.M) if int(f) >= 10]
    n = max(len(frames), 1)
    return ({k: v / n for k, v in per.items() if v}, {k: v / n for k, v in ms.items() if v >= 0.05 * n},
            sum(over) / max(len(over), 1))


# Texels a fragment reads: linear filtering reads 4, trilinear (the motion-blur capture of
# mipmapped glyphs) 8; anisotropic sampling several times that where it applies.
TAPS = {"code": 4, "haze": 4, "haze-over": 4, "capture": 8, "composite": 4, "unbatched": 4}


def measure(a, w_, h_, halo, motion_blur, check):
    """One run of the saver: (fps, frames, layers, cpu figures, fragment figures); the
    fragment figures are empty unless `check` turned the GL check on."""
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
        if halo is not None:
            cfg["halo"] = halo
        if motion_blur is not None:
            cfg["motion_blur_depth"] = motion_blur
        for kv in a.set:
            k, v = kv.split("=", 1)
            cfg[k] = int(v)
        for kv in a.local:
            k, v = kv.split("=", 1)
            local[k] = int(v)
        wine.reg_delete(kpwine.KP_KEY)
        wine.reg_set_binary(kpwine.KP_KEY + r"\Global", None, records.local_config(**local))
        wine.reg_set_binary(kpwine.KP_KEY, None, records.config(**cfg))

        trace = os.path.join(tmp, "trace")
        # Real time: the code reaches its steady density within the warm-up whatever the
        # frame rate (a slow frame is caught up in whole rows), and `layers` says how busy
        # the grid was while measuring.
        env = dict(kv.split("=", 1) for kv in a.env)
        env["KP_TRACE"] = trace
        glcheck = os.path.join(tmp, "glcheck") if check else None
        if check:
            env["KP_GL_CHECK"] = glcheck
        p = wine.start(kpwine.SAVER, "/s", env=env)
        time.sleep(a.warmup)
        pid = find_saver_pid(p.pid)
        if p.poll() is not None or not os.path.exists(f"/proc/{pid}/stat"):
            tail = open(trace).read()[-1500:] if os.path.exists(trace) else "no trace"
            sys.exit(f"the saver ended during the warm-up (exit {p.poll()}):\n{tail}")
        f0, (c0, n0), t0 = last_frame(trace), cpu_ticks(pid), time.time()
        time.sleep(a.seconds if not check else min(a.seconds, 8))
        f1, (c1, n1), t1 = last_frame(trace), cpu_ticks(pid), time.time()
        wine.kill(p)
        frames = max(f1 - f0, 1)
        window = [l for n, l in frame_lines(trace) if f0 < n <= f1]
        layers = sum(window) / max(len(window), 1)
        ms = lambda ticks: ticks * 1000.0 / CLK / frames  # noqa: E731
        cpu = {"total": ms(c1 - c0)}
        cpu.update({k: ms(n1.get(k, 0) - n0.get(k, 0)) for k in sorted(n1)})
        figures = fragment_figures(glcheck) if check else ({}, {}, 0.0)
        return frames / (t1 - t0), frames, layers, cpu, figures
    finally:
        wine.close()
        wine.wait_server_idle()
        d.close()
        shutil.rmtree(tmp, ignore_errors=True)


def report(a, size, halo, motion_blur):
    w_, h_ = (int(v) for v in size.split("x"))
    fps, frames, layers, cpu, _ = measure(a, w_, h_, halo, motion_blur, False)
    print(f"size={size} halo={halo} motion_blur={motion_blur} reduce_hw={a.reduce_hw}")
    print(f"  fps={fps:.1f} frames={frames} layers={layers:.0f}")
    print("  cpu_ms_per_frame " + " ".join(f"{k}={v:.2f}" for k, v in cpu.items()))
    if a.fragments:
        # A second, shorter run with the GL check on: its queries stall the pipeline, so its
        # frame rate is not the one above.
        _, _, _, _, (per, ms, overdraw) = measure(a, w_, h_, halo, motion_blur, True)
        texels = sum(v * TAPS.get(k, 4) for k, v in per.items())
        print("  fragments_per_frame " + " ".join(f"{k}={v / 1e6:.3f}M" for k, v in per.items())
              + f" overdraw={overdraw:.2f} texels_read~{texels / 1e6:.1f}M")
        # Each pass drained on its own: the split of a frame's cost, not its sum.
        print("  pass_ms " + " ".join(f"{k}={v:.2f}" for k, v in ms.items()))
    print(f"  loadavg={open('/proc/loadavg').read().split()[:3]}", flush=True)
    return fps, cpu


# The settings the figures are kept for: the default look at full HD and 4K, the heaviest
# look, and the setup window's preview size; each with the goals it is held to (frames per
# second at least, processor time a frame and the window thread's share at most).
SUITE = (("1920x1080", None, None, {"fps": 60, "cpu": 25, "main": 2}),
         ("3840x2160", None, None, {"fps": 20}),
         ("1920x1080", 192, 8, {"fps": 15}),
         ("152x112", None, None, {"cpu": 3}))


def goal_text(goal):
    parts = []
    if "fps" in goal:
        parts.append(f">= {goal['fps']} fps")
    if "cpu" in goal:
        parts.append(f"<= {goal['cpu']} ms")
    if "main" in goal:
        parts.append(f"window thread < {goal['main']} ms")
    return ", ".join(parts)


def goal_met(goal, fps, cpu):
    return (fps >= goal.get("fps", 0) and cpu["total"] <= goal.get("cpu", float("inf"))
            and cpu.get("main", 0) < goal.get("main", float("inf")))


def suite_table(rows):
    """The suite's figures as the README's table."""
    print("\n| look | size | frames per second | processor time a frame | window thread | goal | met |")
    print("|---|---|---|---|---|---|---|")
    for size, halo, mb, goal, fps, cpu in rows:
        look = "default" if halo is None else f"halo {halo}, motion blur {mb}"
        print(f"| {look} | {size.replace('x', ' x ')} | {fps:.1f} | {cpu['total']:.1f} ms | "
              f"{cpu.get('main', 0):.2f} ms | {goal_text(goal)} | {'yes' if goal_met(goal, fps, cpu) else 'no'} |")
    print(f"\nmachine: {os.cpu_count()} cores, load average {open('/proc/loadavg').read().split()[:3]}")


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
    ap.add_argument("--set", action="append", default=[], help="FIELD=N of the look's settings record")
    ap.add_argument("--local", action="append", default=[], help="FIELD=N of the machine's settings record")
    ap.add_argument("--no-fragments", dest="fragments", action="store_false",
                    help="skip the second run that counts fragments per pass")
    ap.add_argument("--suite", action="store_true",
                    help="default look at 1080p and 4K, halo 192 with motion blur 8, preview size")
    a = ap.parse_args()
    kpwine.ensure_prefix()
    if a.suite:
        rows = []
        for size, halo, mb, goal in SUITE:
            rows.append((size, halo, mb, goal) + report(a, size, halo, mb))
        suite_table(rows)
    else:
        report(a, a.size, a.halo, a.motion_blur)


if __name__ == "__main__":
    main()
