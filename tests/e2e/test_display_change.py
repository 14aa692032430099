"""A display that changes under the running saver. On real side-by-side monitors (Xorg with
the dummy driver) a monitor turned off or a resolution changed with xrandr ends the saver
the normal way, with exit code 0 and its statistics written. In a Wine virtual desktop
(where Wine carries out mode changes for programs) the saver's own mode change and a change
notice that leaves the desktop as it was are ignored, and another program's mode change
ends it."""
import os
import subprocess

import pytest

import kpwine
import saverkit as sk

DESKTOP = "/desktop=kpchange,1280x720"
STATS_KEY = kpwine.KP_KEY + r"\Statistics"


def in_desktop(wine, exe, *args, env=None):
    """Starts a program inside the shared virtual desktop."""
    e = dict(wine.env)
    if env:
        e.update(env)
    wine.use_server()
    p = subprocess.Popen(["wine64", "explorer", DESKTOP, exe, *args], env=e,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    wine.started.append(p)
    return p


@pytest.fixture(autouse=True)
def own_server():
    """The virtual desktop and the modes set in it stay with the wineserver (a later test's
    windows came up 1280 x 720): after each test the next one gets a new server."""
    yield
    kpwine.end_server()


def frames_after(trace, n, timeout=60):
    have = trace.frames()
    last = have[-1][0] if have else 0
    trace.wait_for(rf"^frame n={last + n} ", timeout=timeout)


def test_only_another_programs_change_ends_the_saver(wine, tmp_path):
    # The saver switches the screen to 1024 x 768 itself (a stored screen mode).
    sk.fresh_settings(wine, fade_out=0, screen_width=1024, screen_height=768)
    wine.reg_delete(STATS_KEY)
    trace = sk.Trace(str(tmp_path))
    host_log = os.path.join(str(tmp_path), "host.log")
    p = in_desktop(wine, kpwine.SAVER, "/s", env=trace.env(KP_TEST_FRAME_MS="40"))
    trace.wait_for(r"^window popup x=0 y=0 w=1024 h=768$", timeout=60)
    frames_after(trace, 20)
    assert not trace.has(r"^close ")

    # A change notice that leaves the desktop as it was.
    h = in_desktop(wine, sk.TESTHOST, "--display-change", sk.win_path(host_log), sk.CAPTION)
    wine.wait(h, 60)
    trace.wait_for(r"^display change ignored$")
    frames_after(trace, 10)
    assert p.poll() is None

    # Another program changes the resolution: the saver ends cleanly.
    h = in_desktop(wine, sk.TESTHOST, "--set-mode", sk.win_path(host_log), "800x600", "3000")
    assert wine.wait(p, 60) == 0
    wine.wait(h, 60)
    assert "set-mode 800x600 result=0" in open(host_log).read()
    trace.wait_for(r"^close display change monitors=1 desktop=0,0 800x600 ")
    trace.wait_for(r"^exit code=0 ")
    starts = wine.reg_query(STATS_KEY, "starts")
    assert starts is not None and starts[0] == "REG_DWORD" and int(starts[1], 16) == 1, starts


def saver_on(w, tmp_path):
    sk.fresh_settings(w, fade_out=0)
    w.reg_delete(STATS_KEY)
    trace = sk.Trace(str(tmp_path))
    p = w.start(kpwine.SAVER, "/s", env=trace.env(KP_TEST_FRAME_MS="40"))
    trace.wait_for(r"^window popup ", timeout=60)
    frames_after(trace, 10)
    assert not trace.has(r"^close ")
    return p, trace


def ends_cleanly(w, p, trace):
    assert w.wait(p, 60) == 0
    trace.wait_for(r"^close display change ")
    trace.wait_for(r"^exit code=0 ")
    starts = w.reg_query(STATS_KEY, "starts")
    assert starts is not None and int(starts[1], 16) == 1, starts


def test_a_monitor_turned_off_ends_the_saver(monitors, tmp_path):
    w = monitors(kpwine.Monitor(960, 540), kpwine.Monitor(800, 600, 960, 0))
    p, trace = saver_on(w, tmp_path)
    trace.wait_for(r"^monitors count=2 ")
    w.display.xrandr("--output", "DUMMY1", "--off")
    ends_cleanly(w, p, trace)


def test_a_resolution_changed_by_xrandr_ends_the_saver(monitors, tmp_path):
    w = monitors(kpwine.Monitor(960, 540), kpwine.Monitor(800, 600, 960, 0))
    p, trace = saver_on(w, tmp_path)
    line = kpwine.mode_line(640, 480)
    w.display.xrandr("--newmode", *line)
    w.display.xrandr("--addmode", "DUMMY1", line[0])
    w.display.xrandr("--output", "DUMMY1", "--mode", line[0])
    ends_cleanly(w, p, trace)
