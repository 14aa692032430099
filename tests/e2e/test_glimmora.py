"""Glimmora under Wine: the pattern on screen, its windows, how a run ends, install,
uninstall and the options page."""
import os
import shutil
import time

import pytest

import glimmora_pattern
import kpwine
import saverkit as sk

TRACES = {"WINEDEBUG": "-all,+debugstr"}
SETTINGS_KEY = r"HKCU\Software\Zozazaz\Glimmora"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmora"
SESSION_KEY = r"HKLM\System\CurrentControlSet\Control\Session Manager"
WINDOWS_DIR = os.path.join(kpwine.PREFIX, "drive_c", "windows")
INSTALLED = os.path.join(WINDOWS_DIR, "Glimmora.scr")


# How long a window may take to show its first picture or reach its place on a busy machine.
SHOWN_WITHIN = 10


def settled(read, expected):
    """What `read` returns once it returns `expected`, or at the bound whatever it returns
    then: windows are placed by Wine a moment after they appear."""
    deadline = time.monotonic() + SHOWN_WITHIN
    value = read()
    while value != expected and time.monotonic() < deadline:
        time.sleep(0.05)
        value = read()
    return value


def start_saver(wine, *args):
    p = wine.start(kpwine.GLIMMORA, *args, env=TRACES)
    return p, wine.wait_windows("Glimmora", 1)


def end_with_key(wine, p, window):
    wine.key(window, "space")
    assert wine.wait(p, 20) == 0
    return wine.debug_traces(p)


# -- the picture ------------------------------------------------------------------

def test_saver_shows_only_pure_colours_from_the_unseeded_sequence(wine, display, tmp_path):
    """Two runs: every pixel of the window is one of the eight pure colours, and each
    screenshot is exactly one step of the sequence that starts from state 1."""
    frames = []
    for run in range(2):
        p, (w,) = start_saver(wine, "/s")
        box = wine.window_geometry(w)
        assert box == (0, 0, 1920, 1080)
        # Shots until one shows a whole step past the first (the first shots come before
        # the first paint, while the window repaints, or on a busy machine so soon that the
        # first step still shows); every one holds only pure colours.
        found = None
        deadline = time.monotonic() + SHOWN_WITHIN
        attempt = 0
        while not found and time.monotonic() < deadline:
            rows = wine.screenshot_rows(str(tmp_path / f"run{run}-{attempt % 3}.png"), box)
            impure = [i for i, r in enumerate(rows) if r.translate(None, b"\x00\xff")]
            assert not impure, f"rows with other colours than the pure ones, first {impure[:5]}"
            found = glimmora_pattern.find_frame(rows, box[2], box[3])
            attempt += 1
        assert found is not None, "the picture is no step of the unseeded sequence"
        frames.append(found)
        print(f"run {run}: step {found} of the sequence")
        end_with_key(wine, p, w)
    # Both runs went through the same steps from the same start; neither froze on one.
    assert all(k > 0 for k in frames)


def shown_step(wine, box, path):
    """The screenshot's rows and the step of the unseeded sequence they show; a shot taken
    while the window repaints (or before its first paint) is taken again."""
    deadline = time.monotonic() + SHOWN_WITHIN
    attempt = 0
    while time.monotonic() < deadline:
        rows = wine.screenshot_rows(f"{path}-{attempt % 3}.png", box)
        step = glimmora_pattern.find_frame(rows, box[2], box[3])
        if step is not None:
            return rows, step
        attempt += 1
    raise AssertionError(f"the picture at {path} is no step of the unseeded sequence")


def test_first_steps_of_the_sequence_differ_and_repeat(wine, display, tmp_path):
    """The program's own pictures: in each of two runs, two shots a moment apart are two
    different steps of the sequence from state 1 (so the picture moves on and every run
    repeats the same steps) and differ."""
    # The model the shots are matched against tells neighbouring steps apart.
    first = glimmora_pattern.render(1, 200, 150)
    s1, _ = glimmora_pattern.frame_copies(1, 200, 150)
    assert glimmora_pattern.render(s1, 200, 150) != first
    for run in range(2):
        p, (w,) = start_saver(wine, "/s")
        box = wine.window_geometry(w)
        rows_a, a = shown_step(wine, box, str(tmp_path / f"run{run}-a"))
        time.sleep(0.3)
        rows_b, b = shown_step(wine, box, str(tmp_path / f"run{run}-b"))
        print(f"run {run}: steps {a} and {b}")
        assert b > a, (a, b)
        assert rows_a != rows_b
        end_with_key(wine, p, w)


# -- windows and ending -----------------------------------------------------------

def test_test_mode_opens_three_windows_at_their_rectangles(wine, display):
    p, _ = start_saver(wine, "/sm")
    ws = wine.wait_windows("Glimmora", 3)
    # Primary screen 1920 wide: (W/4, W/4)-(2W/3, 2W/3), (0, W/4)-(W/4, W/2), (2W/3, W/3)-(W, 2W/3).
    expected = sorted([(480, 480, 800, 800), (0, 480, 480, 480), (1280, 640, 640, 640)])
    geometries = settled(lambda: sorted(wine.window_geometry(w) for w in ws), expected)
    assert geometries == expected
    # A click on a window other than the first ends the run too: (100, 700) lies only in
    # the second window.
    wine.xdo("mousemove", "100", "700")
    wine.xdo("click", "1")
    assert wine.wait(p, 20) == 0
    traces = wine.debug_traces(p)
    assert traces[:2] == ["WM_BUTTONDOWN: sending close", "WM_CLOSE: doing a DestroyWindow"]


def test_one_window_per_monitor(monitors, tmp_path):
    wine = monitors(*sk.LAYOUTS["left_of_the_primary"])
    screens = wine.display.monitors
    p, _ = start_saver(wine, "/s")
    ws = wine.wait_windows("Glimmora", 2)
    # Each window covers its monitor exactly (X coordinates: the left monitor at 0).
    expected = sorted((m.x, m.y, m.width, m.height) for m in screens)
    settled(lambda: sorted(wine.window_geometry(w) for w in ws), expected)
    boxes = {wine.window_geometry(w): w for w in ws}
    assert sorted(boxes) == expected
    shot = str(tmp_path / "monitors.png")
    for box in boxes:
        rows = wine.screenshot_rows(shot, box)
        assert not [i for i, r in enumerate(rows) if r.translate(None, b"\x00\xff")], box
    # Below the shorter monitor, outside both windows, nothing is drawn.
    short = min(screens, key=lambda m: m.height)
    strip = wine.screenshot_rows(shot, (short.x, short.height, short.width, 1080 - short.height))
    assert not any(r.strip(b"\x00") for r in strip)
    # A key on the window of the monitor that is not the primary ends the run.
    other = next(m for m in screens if m is not wine.display.primary)
    wine.key(boxes[(other.x, other.y, other.width, other.height)], "Return")
    assert wine.wait(p, 20) == 0


@pytest.mark.parametrize("how", ["key", "click"])
def test_key_or_button_ends_the_saver_and_movement_does_not(wine, display, how):
    p, (w,) = start_saver(wine, "/s")
    time.sleep(0.5)
    # With tracing on, moving the mouse far does not end the run.
    wine.xdo("mousemove", "100", "100")
    wine.xdo("mousemove", "1500", "900")
    time.sleep(1.0)
    assert p.poll() is None, "mouse movement ended the saver"
    if how == "key":
        wine.key(w, "a")
    else:
        wine.xdo("click", "1")
    assert wine.wait(p, 20) == 0
    traces = wine.debug_traces(p)
    assert traces[:3] == ["WM_BUTTONDOWN: sending close", "WM_CLOSE: doing a DestroyWindow", "WM_DESTROY."]


@pytest.mark.parametrize("args,trace", [
    (["/x"], None),
    (["/p", "12345"], None),
    (["/p"], None),
    (["/p", "scrprev"], "Error creating scrprev process"),
])
def test_forms_that_show_nothing_end_at_once(wine, display, args, trace):
    rc, _, err = wine.run(kpwine.GLIMMORA, *args, timeout=30, env=TRACES)
    assert rc == 0
    traces = kpwine.debug_traces(err)
    if trace:
        assert trace in traces
    assert not wine.find_windows("Glimmora")


# -- install and uninstall --------------------------------------------------------

def reg32(wine, *args):
    return wine.reg(*args, "/reg:32")


def uninstall_values(wine):
    rc, out = reg32(wine, "query", UNINSTALL_KEY)
    if rc != 0:
        return None
    values = {}
    for line in out.splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[1] == "REG_SZ":
            values[parts[0]] = parts[2]
    return values


@pytest.fixture
def clean_install(wine):
    """No installed copy and no uninstall entry before and after; pending deletions kept."""
    def clean():
        if os.path.exists(INSTALLED):
            os.unlink(INSTALLED)
        reg32(wine, "delete", UNINSTALL_KEY, "/f")
    saved = wine.reg_query(SESSION_KEY, "PendingFileRenameOperations")
    clean()
    installer_dir = os.path.join(kpwine.PREFIX, "drive_c", "glimmora-download")
    os.makedirs(installer_dir, exist_ok=True)
    installer = os.path.join(installer_dir, "Glimmora.exe")
    shutil.copyfile(kpwine.GLIMMORA_EXE, installer)
    yield installer
    clean()
    shutil.rmtree(installer_dir, ignore_errors=True)
    if saved is None:
        wine.reg("delete", SESSION_KEY, "/v", "PendingFileRenameOperations", "/f")
    else:
        wine.reg("add", SESSION_KEY, "/v", "PendingFileRenameOperations", "/t", "REG_MULTI_SZ",
                 "/d", saved[1], "/f")


def close_followers(wine, timeout=6):
    """Closes what the shell's install verb opened (the options sheet or the notice), if it
    opened anything within the bound."""
    seen = []

    def all_closed():
        ws = wine.find_windows("Glimmora")
        for w in ws:
            wine.key(w, "Escape")
        seen.extend(ws)
        return seen and not ws

    try:
        kpwine.poll(all_closed, timeout, "end of the windows the install opened", interval=0.3)
    except AssertionError:
        if seen:
            raise


def test_install_copies_the_saver_and_writes_the_uninstall_entry(wine, display, clean_install):
    p = wine.start(clean_install)
    box = wine.wait_window("Saver Install")
    wine.key(box, "Return")  # Yes
    assert wine.wait(p, 30) == 0
    close_followers(wine)
    with open(INSTALLED, "rb") as a, open(kpwine.GLIMMORA_EXE, "rb") as b:
        assert a.read() == b.read()
    assert uninstall_values(wine) == {
        "DisplayName": "Glimmora saver",
        "UninstallString": '"C:\\windows\\Glimmora.scr" /u',
        "UninstallPath": '"C:\\windows\\Glimmora.scr" /u',
        "ModifyPath": '"C:\\windows\\Glimmora.scr"',
        "DisplayIcon": "C:\\windows\\Glimmora.scr",
        "HelpLink": "https://glimmora.example.org/help",
    }


@pytest.mark.parametrize("answer", ["n", "Escape"])
def test_install_declined_changes_nothing(wine, display, clean_install, answer):
    p = wine.start(clean_install)
    box = wine.wait_window("Saver Install")
    wine.key(box, answer)
    assert wine.wait(p, 30) == 0
    assert not os.path.exists(INSTALLED)
    assert uninstall_values(wine) is None


def test_uninstall_removes_the_entry_and_marks_the_file(wine, display, clean_install):
    shutil.copyfile(kpwine.GLIMMORA, INSTALLED)
    reg32(wine, "add", UNINSTALL_KEY, "/v", "DisplayName", "/d", "Glimmora saver", "/f")
    assert uninstall_values(wine) is not None
    p = wine.start(INSTALLED, "/u")
    box = wine.wait_window("Glimmora uninstaller")
    wine.key(box, "Return")
    assert wine.wait(p, 30) == 0
    assert uninstall_values(wine) is None
    pending = wine.reg_query(SESSION_KEY, "PendingFileRenameOperations")
    assert pending is not None and "C:\\windows\\Glimmora.scr" in pending[1]


# -- options ----------------------------------------------------------------------

@pytest.fixture
def clean_settings(wine):
    wine.reg_delete(SETTINGS_KEY)
    yield
    wine.reg_delete(SETTINGS_KEY)


def hundred_hz(wine):
    v = wine.reg_query(SETTINGS_KEY, "Glimmora")
    return None if v is None else (v[0], int(v[1], 16))


@pytest.mark.parametrize("stored,keys,expected", [
    (None, ["Return"], 1),            # missing reads as ticked and is written back on OK
    (0, ["Return"], 0),               # the stored value shows and stays
    (0, ["space", "Return"], 1),      # ticking it stores 1
    (1, ["space", "Return"], 0),      # unticking it stores 0
    (0, ["space", "Escape"], 0),      # cancel stores nothing
])
def test_hundred_hz_round_trips_through_the_options_page(wine, display, clean_settings, stored, keys, expected):
    if stored is not None:
        wine.reg("add", SETTINGS_KEY, "/v", "Glimmora", "/t", "REG_DWORD", "/d", str(stored), "/f")
    p = wine.start(kpwine.GLIMMORA, "/c", env=TRACES)
    sheet = wine.wait_window("Glimmora")
    time.sleep(0.5)
    for k in keys:
        wine.key(sheet, k)
        time.sleep(0.3)
    assert wine.wait(p, 20) == 0
    assert hundred_hz(wine) == ("REG_DWORD", expected)
    traces = wine.debug_traces(p)
    assert traces[0] == "Config..." and traces[-1] == "Config done."


@pytest.mark.parametrize("args", [[], ["/c"], ["/c:99999"], ["c", "12ab"]])
def test_options_open_with_or_without_a_usable_owner(wine, display, args):
    """As a .scr with no argument, and with an owner that is no window, the sheet still opens."""
    p = wine.start(kpwine.GLIMMORA, *args, env=TRACES)
    sheet = wine.wait_window("Glimmora")
    time.sleep(0.3)
    wine.key(sheet, "Escape")
    assert wine.wait(p, 20) == 0
    traces = wine.debug_traces(p)
    assert traces[0] == "Config..." and traces[-1] == "Config done."
