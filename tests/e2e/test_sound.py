"""Sound of the real saver under Wine. Wine gets an ALSA file sink (HOME with an .asoundrc),
so everything the saver plays lands in a raw file of 44.1 kHz 16-bit stereo PCM; without
it these machines have no wave device at all."""
import array
import math
import os
import time

import pytest

import kpwine
import saverkit as sk

DRAWING = r"^frame n=\d+ .*layers=[1-9]"
WINDOW = 44100 // 4  # frames per measured quarter second


def sink(tmp_path):
    """A HOME whose ALSA default device writes to a file; returns (home, raw file)."""
    home = tmp_path / "home"
    home.mkdir()
    raw = tmp_path / "out.raw"
    (home / ".asoundrc").write_text(
        f'pcm.!default {{ type file; slave.pcm "null"; file "{raw}"; format "raw" }}\n'
        'ctl.!default { type hw; card 0 }\n')
    return str(home), str(raw)


def run_saver(wine, tmp_path, home=None, seconds=4.0, exe=kpwine.SAVER, **local):
    sk.fresh_settings(wine, fade_out=0, **local)
    trace = sk.Trace(str(tmp_path))
    env = trace.env(**({"HOME": home} if home else {}))
    p = wine.start(exe, "/s", env=env, to_files=True)
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(DRAWING, timeout=40)
    time.sleep(seconds)
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
    return trace


def channels(raw):
    """(left, right) sample arrays of the captured PCM; empty when nothing was written."""
    a = array.array("h")
    if os.path.exists(raw):
        with open(raw, "rb") as f:
            data = f.read()
        a.frombytes(data[:len(data) // 4 * 4])
    return a[0::2], a[1::2]


def levels(samples):
    """RMS of each quarter second."""
    out = []
    for i in range(0, len(samples) - WINDOW + 1, WINDOW):
        part = samples[i:i + WINDOW]
        out.append(math.sqrt(sum(x * x for x in part) / len(part)))
    return out


def stopped_within(trace, ms):
    m = trace.wait_for(r"^sound stopped wait=(\w+) ms=(\d+)", timeout=5)
    assert m.group(1) == "done" and int(m.group(2)) <= ms, m.group(0)


def test_ambient_plays_through_the_run(wine, tmp_path):
    home, raw = sink(tmp_path)
    trace = run_saver(wine, tmp_path, home, sound_enabled=1, volume=256)
    assert trace.has(r"^sound device=open samples=13 failed=0$"), trace.lines()[:12]
    stopped_within(trace, 150)
    left, right = channels(raw)
    ll, rl = levels(left), levels(right)
    assert len(ll) >= 8, f"only {len(left)} frames captured"
    loud = [i for i, v in enumerate(ll) if v > 20]
    assert loud, "the capture is silent"
    # The ambient follows the glowing heads on the screen (its level rule is held by the
    # engine's unit tests). The first streams start within a frame or two, well inside
    # the first audible quarter second, so here it only has to play on to the end without
    # dropping out.
    after = ll[loud[0]:]
    assert sum(1 for v in after if v > 20) >= 0.8 * len(after), ll
    assert max(rl) > 100 and max(ll) > 100
    assert max(max(left), -min(left)) < 32767, "the mix clipped hard"


@pytest.mark.parametrize("local", [dict(sound_enabled=0, volume=128), dict(sound_enabled=1, volume=0)],
                         ids=["sound off", "volume 0"])
def test_sound_off_or_volume_zero_writes_no_sound(wine, tmp_path, local):
    home, raw = sink(tmp_path)
    trace = run_saver(wine, tmp_path, home, seconds=2.0, **local)
    assert trace.has(r"^sound device=off$")
    left, right = channels(raw)
    assert not any(left) and not any(right)


def test_without_a_device_the_saver_runs_as_before(wine, tmp_path):
    # The machine's own HOME: no ALSA device, so Wine reports no wave device.
    trace = run_saver(wine, tmp_path, seconds=1.0, sound_enabled=1, volume=256)
    assert trace.has(r"^sound device=none$")
    assert len(trace.frames()) >= 2


def test_damaged_samples_stay_silent_and_the_rest_plays(wine, tmp_path):
    """A copy of the saver whose resources carry an unknown format, a data size past the end
    and a broken RIFF header: those three are refused, the ambient loop still sounds."""
    exe = bytearray(open(kpwine.SAVER, "rb").read())
    sounds = os.path.join(kpwine.ROOT, "resources", "sounds")

    def locate(name):
        head = open(os.path.join(sounds, name), "rb").read()[:64]
        at = exe.find(head)
        assert at > 0 and exe.find(head, at + 1) < 0, name
        return at

    tick = locate("tick3.wav")
    exe[tick + 20:tick + 22] = (3).to_bytes(2, "little")  # IEEE float: not ours
    whoosh = locate("whoosh2.wav")
    exe[whoosh + 40:whoosh + 44] = (0x7FFFFFF0).to_bytes(4, "little")  # data past the end
    end = locate("whoosh6.wav")
    exe[end:end + 4] = b"RIFX"
    copy = tmp_path / "Damaged.scr"
    copy.write_bytes(bytes(exe))
    home, raw = sink(tmp_path)
    trace = run_saver(wine, tmp_path, home, exe=str(copy), sound_enabled=1, volume=256)
    assert trace.has(r"^sound device=open samples=10 failed=3$"), trace.lines()[:12]
    assert trace.has(r"^sound refused id=2003 why=not PCM$")
    assert trace.has(r"^sound refused id=2012 why=data chunk runs past the end$")
    assert trace.has(r"^sound refused id=2016 why=not a RIFF WAVE file$")
    stopped_within(trace, 150)
    left, _ = channels(raw)
    assert max(levels(left)) > 100


def test_effect_at_the_left_edge_comes_out_on_the_left(wine, tmp_path):
    """Landing ticks for column 0 through the real output thread and device (the Windows
    unit test plays them; here its device is captured)."""
    exe = os.path.join(kpwine.BUILD, "win64", "tests", "unit", "sound", "unit_sound_win.exe")
    home, raw = sink(tmp_path)
    rc, out, err = wine.run(exe, "--gtest_filter=SoundWin32.LeftEdgeEffectsThroughTheDevice",
                            env={"HOME": home}, timeout=60)
    assert rc == 0, out + err
    left, right = channels(raw)
    ll, rl = levels(left), levels(right)
    assert ll and max(ll) > 1000, ll
    assert max(rl) < max(ll) / 50, (ll, rl)


def test_preview_and_setup_start_and_stop_their_sound(wine, tmp_path):
    home, raw = sink(tmp_path)
    sk.fresh_settings(wine, sound_enabled=1, volume=256)
    log = os.path.join(str(tmp_path), "host.log")
    trace = sk.Trace(str(tmp_path))
    p = wine.start(sk.TESTHOST, "--preview", kpwine.SAVER, sk.win_path(log), "200x150", "4000",
                   env=trace.env(HOME=home))
    assert wine.wait(p, 60) == 0
    assert "saver-exit=0" in open(log).read()
    assert trace.has(r"^sound device=open samples=13 failed=0$")
    stopped_within(trace, 150)
    assert max(levels(channels(raw)[0]) or [0]) > 20, "the preview's ambient is silent"

    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/c", env=trace.env(HOME=home))
    w = wine.wait_window(sk.SETUP_TITLE, timeout=40)
    trace.wait_for(r"^sound device=open samples=13 failed=0$", timeout=10)
    wine.key(w, "Escape")
    assert wine.wait(p, 40) == 0
    stopped_within(trace, 150)
