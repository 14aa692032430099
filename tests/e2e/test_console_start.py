"""The console start in the running saver, on frame dumps of seeded runs with a fixed frame
time: the dot, the beam, the glow and at last the code, in a distinctive accent colour; a
key ends the saver during the animation."""
import re

import pytest

import kpwine
import saverkit as sk
from test_incoming_text import H, SEED, W, config, dump_run, hue, lit_pixels

ACCENT = (1.0, 0.2, 0.6)  # pink: far from the green of the code
ACCENT_HUE = hue(tuple(int(c * 255) for c in ACCENT))


def console_hue_ok(px):
    r, g, b = (sum(p[i] for p in px) / len(px) for i in range(3))
    h = hue((r, g, b))
    return min(abs(h - ACCENT_HUE), 360 - abs(h - ACCENT_HUE)) < 25


def test_console_start_shows_dot_beam_glow_and_then_the_code(wine, tmp_path):
    # The console clock gains 0.9 rows a frame: the dot at 36, the beam at 48.6, the glow
    # at 80 and the code alone at 126.
    shots = {}
    for name, frame in (("dot", 40), ("beam", 54), ("glow", 89), ("code", 140)):
        _, shots[name] = dump_run(wine, tmp_path, name, frame, console=1, accent=ACCENT,
                                  text_interval=15)

    dot = lit_pixels(shots["dot"], level=40)
    assert dot and console_hue_ok(dot)
    xs = [x for i, p in enumerate(shots["dot"].getdata()) if max(p) > 40 for x in [i % W]]
    ys = [i // W for i, p in enumerate(shots["dot"].getdata()) if max(p) > 40]
    assert max(xs) - min(xs) < 80 and max(ys) - min(ys) < 80, "the dot is a small spot"
    assert abs((max(xs) + min(xs)) / 2 - W / 2) < 10 and abs((max(ys) + min(ys)) / 2 - H / 2) < 10

    beam = shots["beam"]
    bx = [i % W for i, p in enumerate(beam.getdata()) if max(p) > 40]
    by = [i // W for i, p in enumerate(beam.getdata()) if max(p) > 40]
    assert max(bx) - min(bx) < 100, "the beam is narrow"
    assert max(by) - min(by) > H * 0.5, "and tall"
    assert console_hue_ok(lit_pixels(beam, level=40))

    glow = lit_pixels(shots["glow"], level=20)
    assert len(glow) > 0.8 * W * H, "the glow fills the monitor"
    assert console_hue_ok(glow)

    code = lit_pixels(shots["code"], level=90)
    assert len(code) > 0.01 * W * H
    greenish = sum(1 for p in code if p[1] > p[0] + 10 and p[1] > p[2] + 10)
    # Only the glowing heads keep the accent colour.
    assert greenish > 0.7 * len(code), "after the curtain the green code remains"


# Each phase: the console-clock window (rows of code travel) it is drawn in, alone or over
# the earlier ones, and the frame time that sets how far the clock moves a frame (ms / 50 at
# speed 20). The key goes in two frames into the phase and must land before it ends: the
# beam, short and drawn fast, gets small steps (room for some 55 frames of delay, about 15
# were seen); the fade comes after the glow, whose frames are slow enough that a key
# arrives within a frame or two.
PHASES = {
    "dot": (30, 46, 10),
    "beam": (46, 52, 5),
    "glow": (50, 58, 10),         # the beam widening into the glow, with the first flash
    "scan lines": (58, 108, 10),  # over the full glow
    "fade": (108, 114, 10),       # the glow and the black curtain fading over the code
}


def console_clock_at_close(trace):
    """The console clock of the last frame drawn before the saver closed on Esc."""
    units = 0
    for line in trace.lines():
        m = re.match(r"frame n=\d+ units=(\d+) ", line)
        if m:
            units += int(m.group(1))
        elif line == "close key 27":
            return units / 1000
    raise AssertionError("the saver did not close on Esc")


@pytest.mark.parametrize("phase", PHASES)
def test_a_key_ends_the_saver_in_each_phase_of_the_console_start(wine, tmp_path, phase):
    low, high, frame_ms = PHASES[phase]
    sk.fresh_settings(wine, fade_out=0, reduce_hw_usage=0)
    config(wine, console=1)
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/s", env=trace.env(KP_TEST_SEED=SEED,
                                                     KP_TEST_FRAME_MS=str(frame_ms)))
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(rf"^frame n={int(low * 50 / frame_ms) + 2} ", timeout=180)
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
    clock = console_clock_at_close(trace)
    assert low < clock < high, f"Esc reached the saver at console clock {clock}, not in the {phase}"
