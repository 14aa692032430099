"""The native saver draws the same frames as the Windows saver: the same seed and the same
fixed frame time give the default look's frame 60 as the Windows program draws it under
Wine (both on Mesa llvmpipe), identical or within 40 dB PSNR, and the frame is code, not
black."""
import math
import os

from PIL import Image, ImageChops, ImageStat

import kpwine
import nativekit as nk
import records
import saverkit as sk

SEED = "1802,9373"
FRAME = 60


def switches(ppm):
    return {"KP_TEST_SEED": SEED, "KP_TEST_FRAME_MS": "100", "KP_GL_SHOT": ppm,
            "KP_GL_SHOT_FRAME": str(FRAME)}


def windows_frame(wine, tmp_path):
    ppm = str(tmp_path / "windows.ppm")
    sk.fresh_settings(wine, reduce_hw_usage=0, fade_out=0, check_version=0)
    trace = sk.Trace(str(tmp_path))
    env = trace.env(**{k: (sk.win_path(v) if k == "KP_GL_SHOT" else v) for k, v in switches(ppm).items()})
    p = wine.start(kpwine.SAVER, "/s", env=env)
    try:
        trace.wait_for(rf"^frame n={FRAME + 2} ", timeout=240)
    finally:
        wine.kill(p)
    return Image.open(ppm).convert("RGB")


def native_frame(display, tmp_path):
    ppm = str(tmp_path / "native.ppm")
    native = nk.Native(display.name, tmp_path / "home")
    os.makedirs(native.home)
    native.settings(reduce_hw_usage=0)
    try:
        native.start(env=switches(ppm), frames=FRAME + 2)
    finally:
        native.stop()
    return Image.open(ppm).convert("RGB")


def psnr(a, b):
    diff = ImageChops.difference(a, b)
    mse = sum(v * v for v in ImageStat.Stat(diff).rms) / 3.0
    return math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)


def test_frame_60_matches_the_windows_saver(wine, display, tmp_path):
    win = windows_frame(wine, tmp_path)
    nat = native_frame(display, tmp_path)
    assert nat.size == win.size == (1920, 1080)
    # Code, not an empty screen: a good share of the picture is green.
    green = sum(1 for r, g, b in nat.resize((192, 108)).getdata() if g > 60 and g > r + 20)
    assert green > 192 * 108 * 0.05, f"only {green} green samples in the native frame"
    value = psnr(win, nat)
    diff = ImageChops.difference(win, nat).convert("L")
    differing = sum(1 for v in diff.getdata() if v)
    print(f"frame {FRAME}: PSNR {value:.2f} dB, {differing} of {win.size[0] * win.size[1]} pixels differ, "
          f"by at most {diff.getextrema()[1]}")
    assert value >= 40.0, f"PSNR {value:.2f} dB"
