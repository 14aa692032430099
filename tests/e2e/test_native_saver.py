"""The native Linux saver (korvexpellory) on an X server: its grid, what ends a full-screen
run and what does not, the effect and speed keys, the incoming text, the statistics it
keeps, and drawing into a window another program made (-window-id, or the framework's
XSCREENSAVER_WINDOW). Every decision is read from the program's own trace."""
import os
import re
import time

import pytest
from PIL import Image

import kpwine
import nativekit as nk
import records


@pytest.fixture
def native(display, tmp_path):
    n = nk.Native(display.name, tmp_path)
    yield n
    n.stop()


def test_one_monitor_gets_the_configured_grid_and_escape_ends(native):
    native.start()
    assert native.has(r"^monitors count=1 multi=1 desktop=0,0,1920,1080$")
    assert native.buffers() == {0: (120, 42, (0, 0, 1920, 1080))}
    assert native.has(r"^grab keyboard=1 pointer=1$")
    native.key("Escape")
    assert native.wait() == 0
    assert native.has(r"^close key 27$")
    # The run is counted in the statistics beside the settings.
    stats = open(os.path.join(native.folder, "statistics")).read()
    assert re.search(r"^starts=1$", stats, re.M), stats
    assert re.search(r"^run time=\d", stats, re.M), stats
    assert re.search(r"^GPU=\S", stats, re.M) and re.search(r"^OpenGL=\d", stats, re.M), stats


# The keys that end a full-screen run, as X names them, and the code the trace gives.
CLOSING_KEYS = [("Escape", 27), ("shift", 16), ("ctrl", 17), ("alt", 18), ("Left", 37),
                ("Next", 34), ("Home", 36), ("Insert", 45), ("Delete", 46), ("F1", 112),
                ("F11", 122), ("super", 91), ("Menu", 93)]


@pytest.mark.parametrize("key,code", CLOSING_KEYS, ids=[k for k, _ in CLOSING_KEYS])
def test_closing_keys_end_the_run(native, key, code):
    native.start()
    native.key(key)
    assert native.wait() == 0
    assert native.has(rf"^close key {code}$")


def test_letters_digits_and_main_plus_do_not_end(native):
    native.start()
    # The main block's + is Shift and = on this keymap, and Shift ends the run by itself.
    native.key("a", "q", "z", "5", "equal", "minus", "Return")
    assert native.still_running()
    assert native.has(r"^key 65 ignored$") and native.has(r"^key 53 ignored$")
    native.key("F1")
    assert native.wait() == 0


def test_allow_keyboard_leaves_only_escape(native):
    native.settings(allow_keyboard=1)
    native.start()
    native.key("F1", "shift", "Left", "Delete")
    assert native.still_running()
    native.key("Escape")
    assert native.wait() == 0
    assert native.has(r"^close key 27$")


def test_effect_space_speed_and_counter_keys(native):
    native.start()
    native.key("d")
    native.wait_for(r"^key 68 effect=0$")
    native.wait_for(r"^effect start 0$")
    native.wait_for(r"^effect end 0$", timeout=60)
    native.key("space")
    native.wait_for(r"^key 32 effect=\d$")
    native.key("KP_Add")
    native.wait_for(r"^key 107 speed=20\.2$")
    native.key("KP_Subtract", "KP_Subtract")
    native.wait_for(r"^key 109 speed=19\.8$")
    native.key("F12")
    native.wait_for(r"^key 123 counters=1$")
    assert native.still_running(0.5)


# Alone: the count decays every 32 frames, so moves that xdotool spreads out on a loaded
# machine can decay before they reach the threshold.
@pytest.mark.serial
def test_mouse_moves_count_only_after_three_seconds(native):
    native.start(frames=1)
    started = time.monotonic()
    for i in range(12):
        native.xdo("mousemove", 300 + 40 * i, 300)
    assert time.monotonic() - started < 2.5, "the moves took too long to test the grace time"
    assert native.still_running(0.5)
    while time.monotonic() - started < 3.5:
        time.sleep(0.1)
    for i in range(12):
        if native.proc.poll() is not None:
            break  # ended; the X server may be resetting without its last client
        native.xdo("mousemove", 900 + 30 * i, 500 + (i % 2) * 30)
        time.sleep(0.05)
    assert native.wait() == 0
    assert native.has(r"^close mouse moves=9$")


@pytest.mark.parametrize("button", ["1", "3", "4"])
def test_a_button_or_the_wheel_ends_the_run(native, button):
    native.start()
    native.xdo("click", button)
    assert native.wait() == 0
    assert native.has(r"^close mouse button$")


def test_allow_mouse_leaves_only_a_middle_double_click(native):
    native.settings(allow_mouse=1)
    native.start()
    native.xdo("click", "1")
    native.xdo("click", "3")
    for i in range(20):
        native.xdo("mousemove", 100 + 20 * i, 200)
    native.xdo("click", "2")
    assert native.still_running()
    native.xdo("click", "--repeat", "2", "--delay", "100", "2")
    assert native.wait() == 0
    assert native.has(r"^close middle double-click$")


def test_another_window_taking_the_keyboard_ends_the_run(native):
    native.start()
    host = nk.HostWindow(native, 10, 10, 200, 100)
    try:
        native.xdo("windowfocus", "--sync", host.id)
        assert native.wait() == 0
        assert native.has(r"^close activation lost$")
    finally:
        host.close()


def test_the_incoming_text_falls_and_lands(native):
    # With interval 0 the text starts after one screen of code travel (42 rows at 20 rows a
    # second: about 2 s of engine time, 42 frames of 50 ms).
    native.start("--text", "--text-interval", "0", "--line1", "HELLO", "--line2", "", "--line3", "",
                 env={"KP_TEST_FRAME_MS": 50, "KP_TEST_SEED": "1802,9373"})
    native.wait_for(r"^text start letters=5$", timeout=60)
    native.wait_for(r"^text landed letters=5$", timeout=60)
    native.key("Escape")
    assert native.wait() == 0


def test_a_damaged_settings_file_is_refused_with_a_message_and_the_defaults_used(native):
    os.makedirs(native.folder)
    damaged = os.path.join(native.folder, "settings.kvp")
    with open(damaged, "wb") as f:
        f.write(b"columns=300\nthis is not a settings file\n" * 4)
    native.start()
    assert native.buffers()[0][:2] == (120, 42)
    native.key("Escape")
    assert native.wait() == 0
    err = native.stderr()
    assert f"settings file {damaged}: not in the preset-file format" in err, err
    assert "the default settings are used" in err, err
    # Kept for the user, and a good file with the defaults in its place.
    assert open(damaged + ".damaged", "rb").read().startswith(b"columns=300")
    assert open(damaged, "rb").read() == nk.preset_file(records.pack("Config"))


def test_a_record_the_saver_cannot_use_is_refused_with_a_message(native):
    native.write_settings(config=records.pack("Config", columns=3))
    rc, out, err = native.run("--list-presets")
    assert rc == 0
    assert "holds settings the saver cannot use" in err, err


def green_share(path):
    """The share of a picture's pixels that are code green."""
    img = Image.open(path).convert("RGB")
    pixels = list(img.getdata())
    return sum(1 for r, g, b in pixels if g > 60 and g > r + 20 and g > b + 20) / len(pixels)


def test_window_id_draws_into_the_given_window_and_ends_with_it(native, tmp_path):
    host = nk.HostWindow(native, 100, 100, 640, 400)
    try:
        native.start("-window-id", hex(host.id), frames=40)
        assert native.has(rf"^window window-id id={hex(host.id)} w=640 h=400$")
        assert native.has(r"^monitors count=1 multi=0 desktop=0,0,640,400$")
        assert native.buffers() == {0: (120, 42, (0, 0, 640, 400))}
        # The grey host window now shows falling code.
        shot = native.screenshot(str(tmp_path / "host.png"), window=host.id)
        assert green_share(shot) > 0.03, green_share(shot)
        # Input belongs to the framework: keys here neither end the run nor grab anything.
        native.key("Escape")
        assert native.still_running()
        host.destroy()
        assert native.wait() == 0
        assert native.has(r"^close window destroyed$") or native.has(r"^x error ")
    finally:
        host.close()


def test_the_framework_window_from_the_environment_and_its_signal(native):
    host = nk.HostWindow(native, 0, 0, 320, 200)
    try:
        native.start(env={"XSCREENSAVER_WINDOW": hex(host.id)})
        assert native.has(r"^start mode=window-id$")
        assert native.has(rf"^window window-id id={hex(host.id)} w=320 h=200$")
        native.proc.send_signal(15)
        assert native.wait() == 0
        assert native.has(r"^close signal$")
        # A run ended by the framework is counted like any other.
        assert re.search(r"^starts=1$", open(os.path.join(native.folder, "statistics")).read(), re.M)
    finally:
        host.close()


def test_a_bad_command_line_says_why_and_exits_2(native):
    rc, out, err = native.run("--speed", "fast")
    assert rc == 2
    assert "--speed needs a number, not \"fast\"" in err
    rc, out, err = native.run("-window-id", "nonsense")
    assert rc == 2 and "window id" in err


def test_without_an_x_display_it_says_so(native):
    rc, out, err = native.run(env={"DISPLAY": ":9999"})
    assert rc == 1
    assert "cannot open the X display :9999" in err


def test_sound_plays_through_alsa_when_switched_on(native):
    # ALSA's default device as a file: what the saver plays lands in out.raw.
    raw = os.path.join(native.home, "out.raw")
    with open(os.path.join(native.home, ".asoundrc"), "w") as f:
        f.write('pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' % raw)
    native.start("--sound", "--volume", "255")
    native.wait_for(r"^sound device=open samples=13 failed=0$")
    time.sleep(1.0)
    native.key("Escape")
    assert native.wait() == 0
    # 44.1 kHz, 16-bit stereo: well over a second's worth of the hum arrived.
    assert os.path.getsize(raw) > 44100 * 4, os.path.getsize(raw)
    stopped = native.wait_for(r"^sound stopped wait=(\w+) ms=(\d+)$")
    assert stopped.group(1) == "done" and int(stopped.group(2)) <= 100


def test_sound_is_off_by_default_and_a_missing_device_is_silence(native):
    native.start()
    assert native.has(r"^sound device=off$")
    native.key("Escape")
    assert native.wait() == 0
    # A device that does not exist: the saver runs on in silence.
    with open(os.path.join(native.home, ".asoundrc"), "w") as f:
        f.write('pcm.!default { type hw; card 7 }\n')
    native.start("--sound")
    assert native.has(r"^sound device=none$")
    native.key("Escape")
    assert native.wait() == 0


def test_an_ordinary_window_plays_with_keys_and_ends_only_on_escape(native):
    native.start("-window")
    assert native.has(r"^window window id=0x[0-9a-f]+ w=1280 h=720$")
    assert native.buffers() == {0: (120, 42, (0, 0, 1280, 720))}
    window = int(native.wait_for(r"^window window id=(0x[0-9a-f]+) ").group(1), 16)
    native.xdo("mousemove", "--window", window, 100, 100)
    native.xdo("click", "--window", window, "1")
    native.xdo("key", "--window", window, "F1")
    native.xdo("key", "--window", window, "d")
    native.wait_for(r"^key 68 effect=0$")
    assert native.still_running()
    native.xdo("key", "--window", window, "Escape")
    assert native.wait() == 0
    assert native.has(r"^close key 27$")
