"""What ends a full-screen run and what does not: keys, mouse moves after the grace time,
buttons, activation loss, and the allow_keyboard / allow_mouse switches. Every decision is
read from the saver's own trace, and the exit code is checked."""
import os
import time

import kpwine
import records
import saverkit as sk


def start_saver(wine, tmp_path, **local):
    sk.fresh_settings(wine, fade_out=0, **local)
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/s", env=trace.env())
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(r"^frame n=5 ", timeout=40)
    return p, w, trace


def still_running(p, trace, seconds=1.5):
    time.sleep(seconds)
    return p.poll() is None and not trace.has(r"^close ")


def test_escape_ends(wine, tmp_path):
    p, w, trace = start_saver(wine, tmp_path)
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
    assert trace.has(r"^close key 27$")


def test_letters_digits_and_main_plus_do_not_end(wine, tmp_path):
    p, w, trace = start_saver(wine, tmp_path)
    for k in ("a", "q", "z", "5", "plus", "minus", "Return"):
        wine.key(w, k)
    assert still_running(p, trace)
    assert trace.has(r"^key 65 ignored$")
    wine.key(w, "F1")
    assert wine.wait(p, 30) == 0
    assert trace.has(r"^close key 112$")


def test_allow_keyboard_leaves_only_escape(wine, tmp_path):
    p, w, trace = start_saver(wine, tmp_path, allow_keyboard=1)
    for k in ("F1", "shift", "Left", "Home", "Delete", "d", "F12"):
        wine.key(w, k)
    assert still_running(p, trace)
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
    assert trace.has(r"^close key 27$")


def test_speed_keys_clamp_and_are_not_stored(wine, tmp_path):
    p, w, trace = start_saver(wine, tmp_path)
    for _ in range(160):
        wine.xdo("key", "--window", w, "KP_Add")
    trace.wait_for(r"^key 107 speed=50\.0$")
    assert still_running(p, trace, 0.5)
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
    config = wine.reg_query_binary(kpwine.KP_KEY)
    assert records.field("Config", "speed", config) == 20.0  # as stored, not 50.0


def mouse_moves(wine, count):
    for i in range(count):
        wine.xdo("mousemove", str(300 + 7 * (i % 20)), str(300 + 5 * (i % 13)))
        time.sleep(0.03)


def test_mouse_moves_count_only_after_grace_time(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/s", env=trace.env())
    # The grace time runs from the program entry, which writes the start line at once.
    trace.wait_for(r"^start mode=saver ", timeout=40)
    start = time.time()
    trace.wait_for(r"^frame n=1 ", timeout=40)
    # Moves within the first 3 s after start never count.
    while time.time() - start < 2.0:
        mouse_moves(wine, 5)
    assert p.poll() is None and not trace.has(r"^close ")
    assert trace.frames() and not trace.has(r"mouse=[1-9]")
    time.sleep(max(0.0, 3.6 - (time.time() - start)))
    # The system folds moves that arrive between two looks at the queue into one, and a
    # frame may take long on a busy machine: keep moving until the saver gives up.
    def ended():
        mouse_moves(wine, 5)
        return p.poll() is not None
    kpwine.poll(ended, 30, "end of the run while the mouse keeps moving", interval=0)
    assert wine.wait(p, 30) == 0
    assert trace.has(r"^close mouse moves=9$")


def test_allow_mouse_ignores_moves_and_buttons_but_not_middle_double_click(wine, tmp_path):
    p, w, trace = start_saver(wine, tmp_path, allow_mouse=1)
    time.sleep(2.5)
    def counted_enough():  # more moves than would end a normal run
        mouse_moves(wine, 5)
        return trace.has(r" mouse=(9|[1-9]\d+) ")
    kpwine.poll(counted_enough, 30, "frame line counting 9 or more mouse moves", interval=0)
    wine.xdo("click", "1")
    wine.xdo("click", "3")
    assert still_running(p, trace)
    wine.xdo("click", "--repeat", "2", "--delay", "80", "2")
    assert wine.wait(p, 30) == 0
    assert trace.has(r"^close middle double-click$")


def test_mouse_button_ends(wine, tmp_path):
    p, w, trace = start_saver(wine, tmp_path)
    wine.xdo("mousemove", "500", "500")
    wine.xdo("click", "1")
    assert wine.wait(p, 30) == 0
    assert trace.has(r"^close mouse button$")


def test_losing_activation_ends(wine, tmp_path):
    p, w, trace = start_saver(wine, tmp_path)
    log = os.path.join(str(tmp_path), "thief.log")
    thief = wine.start(sk.TESTHOST, "--steal-focus", sk.win_path(log), "200")
    assert wine.wait(p, 40) == 0
    assert trace.has(r"^close activation lost$")
    wine.wait(thief, 30)


import pytest  # noqa: E402


@pytest.mark.parametrize("key,code", [("Alt_L", 18), ("F10", 121)])
def test_system_keys_close_like_their_neighbours(wine, tmp_path, key, code):
    # Alt and F10 reach the window as system keys; they still end the saver.
    p, w, trace = start_saver(wine, tmp_path)
    wine.key(w, key)
    assert wine.wait(p, 30) == 0
    assert trace.has(rf"^close key {code}$")


def test_media_player_window_keeps_the_saver_away(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0, detect_media_player=1)
    log = os.path.join(str(tmp_path), "player.log")
    player = wine.start(sk.TESTHOST, "--window", sk.win_path(log), "Some Media Player Classic", "15000")
    kpwine.poll(lambda: "window up" in sk.read_text(log), 20, "media player window")
    trace = sk.Trace(str(tmp_path))
    rc, _, _ = wine.run(kpwine.SAVER, "/s", env=trace.env(), timeout=40)
    assert rc == 0
    assert trace.has(r"^media player running$")
    assert not trace.has(r"^window ")
    wine.kill(player)


def test_system_commands(wine, tmp_path):
    # A second screen-save request is ignored; close and monitor power end the saver.
    for code, ends, reason in ((0xF140, False, "system command screen save ignored"),
                               (0xF060, True, "close system command close"),
                               (0xF170, True, "close system command monitor power")):
        d = os.path.join(str(tmp_path), hex(code))
        os.makedirs(d)
        p, w, trace = start_saver(wine, d)
        log = os.path.join(d, "cmd.log")
        rc, _, _ = wine.run(sk.TESTHOST, "--syscommand", sk.win_path(log), sk.CAPTION, str(code), timeout=40)
        assert rc == 0
        trace.wait_for("^" + reason + "$")
        if ends:
            assert wine.wait(p, 30) == 0
        else:
            assert still_running(p, trace)
            wine.key(w, "Escape")
            assert wine.wait(p, 30) == 0


def test_effect_keys_reach_the_scheduler(wine, tmp_path):
    # D starts Deja Vu (effect 0); a second D while it runs is not remembered.
    p, w, trace = start_saver(wine, tmp_path)
    wine.key(w, "d")
    trace.wait_for(r"^effect start 0$")
    wine.key(w, "d")
    trace.wait_for(r"^effect end 0$", timeout=60)
    assert sum(1 for l in trace.lines() if l == "effect start 0") == 1
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0


# A user who touches the mouse or a key just as the saver starts, over two monitors where
# the desktop fades out first: whatever ends the run at any moment of its first second ends
# it the normal way, at once. The moments count from the trace's window line (the window
# exists, hidden, and the fade is about to begin) or from the window's creation.
START_MOMENTS_MS = (0, 150, 400, 800)

# These displays have no window manager. Wine treats full-screen windows as managed ones and,
# hiding one, waits 2 s for a window manager to withdraw it; meanwhile its X window stays up
# and swallows clicks. Unmanaged, windows come and go at once, as on Windows.
WINE_X11 = r"HKCU\Software\Wine\X11 Driver"


def pointer_window(w):
    """The X window under the mouse pointer."""
    _, out = w.xdo("getmouselocation", "--shell")
    return dict(l.split("=", 1) for l in out.splitlines() if "=" in l).get("WINDOW")


def end_at_start(w, tmp_path, action, delay_ms):
    d = os.path.join(str(tmp_path), f"{action}-{delay_ms}")
    os.makedirs(d)
    trace = sk.Trace(d)
    log = os.path.join(d, "host.log")
    root = pointer_window(w)  # no window of ours yet: the root window
    p = w.start(kpwine.SAVER, "/s", env=trace.env())
    if action in ("theft", "close"):
        host = ["syscommand", str(0xF060)] if action == "close" else ["steal-focus"]
        w.start(sk.TESTHOST, "--at-window", sk.win_path(log), sk.CAPTION, str(delay_ms), *host)
        kpwine.poll(lambda: "sent" in sk.read_text(log) or "focus taken" in sk.read_text(log),
                    40, "the host's action", interval=0.002)
    else:
        trace.wait_for(r"^window popup ", timeout=40)
        # Counted from the first window of the saver's under the pointer (the fade, at once
        # after the window line): a click before it would reach the bare desktop, on Windows
        # too. On a quiet machine the poll above can see the line before that window is up.
        kpwine.poll(lambda: pointer_window(w) != root, 10, "a window of the saver's on screen",
                    interval=0.005)
        time.sleep(delay_ms / 1000)
        w.xdo("click", "1") if action == "click" else w.xdo("key", "Escape")
    try:
        rc = w.wait(p, 2)
    except AssertionError as e:
        raise AssertionError(f"{action} {delay_ms} ms: {e}; trace:\n"
                             + "\n".join(l for l in trace.lines() if not l.startswith("frame n="))) from None
    return rc, trace


# Each way must end the run within 2 s of its moment: a promptness the machine's other work
# can hold up, so these run alone.
@pytest.mark.serial
@pytest.mark.parametrize("action,reasons", [
    ("click", r"close (mouse button|activation lost)"),
    ("escape", r"close key 27"),
    ("theft", r"close activation lost"),
    ("close", r"close system command close"),
])
def test_anything_that_ends_the_run_ends_it_during_the_fade(monitors, tmp_path, action, reasons):
    w = monitors(*sk.LAYOUTS["tv_at_the_right"])
    w.xdo("mousemove", "2500", "500")
    sk.fresh_settings(w, fade_out=1)
    w.reg("add", WINE_X11, "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f")
    try:
        for delay in START_MOMENTS_MS:
            rc, trace = end_at_start(w, tmp_path, action, delay)
            lines = trace.lines()
            assert rc == 0, (delay, lines[-12:])
            assert trace.has("^" + reasons + "$"), (delay, lines[-12:])
            assert trace.has(r"^exit code=0 "), (delay, lines[-12:])
            # Input counted from the window line falls in or after the fade. (A window that
            # comes up while the saver's own is being made ends the run before the fade.)
            if action in ("click", "escape"):
                assert trace.has(r"^fade window=1$"), (delay, lines[-12:])
    finally:
        w.reg("delete", WINE_X11, "/v", "Managed", "/f")
