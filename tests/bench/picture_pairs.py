#!/usr/bin/python3
"""Before/after crops of the look references, for a change to how the picture is drawn.

    tests/bench/picture_pairs.py [--out DIR] [--prefix NAME] [--looks default,halo_0,...]

For each look of the picture test (tests/e2e/test_render_frames.py) this runs the Windows
saver under Wine to the frame the references hold (fixed seed and frame time, 1920 x 1080)
and writes DIR/NAME-LOOK-before-after.png: the reference crop on the left, the same crop
drawn now on the right, and below them the middle of each magnified three times, so a glow
with box edges, banding or a halo off its glyph shows to the eye. It prints the figures the
picture test holds the frame to (crop and 4 x 4-reduced PSNR, mean level). Run it before
renewing the references (KP_BLESS_PICTURES=1), while they are still the old picture.
"""
import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import kpwine  # noqa: E402
import records  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402
from test_render_frames import (PICTURES, VARIANTS, Run, local_config,  # noqa: E402
                                picture_difference, picture_parts)

LOOKS = ["default"] + sorted(VARIANTS)
ZOOM_BOX = (240, 90, 400, 270)  # of the 640 x 360 crop: a few columns of code and their glow


def frame_of(look, tmp):
    fields, low, _ = VARIANTS.get(look, ({}, 0, None))
    d = kpwine.Display(((1920, 1080),))
    w = kpwine.Wine(d)
    try:
        w.reg_delete(kpwine.KP_KEY)
        w.reg_set_binary(kpwine.KP_KEY, None, records.config(**fields))
        w.reg_set_binary(kpwine.KP_KEY + r"\Global", None, local_config(low_textures=low))
        return Run(w, tmp, look, shot=False).ppm
    finally:
        w.close()
        w.wait_server_idle()
        d.close()


def pair(before, after, label):
    """Before | after, and their middles magnified below."""
    w, h = before.size
    zw, zh = ZOOM_BOX[2] - ZOOM_BOX[0], ZOOM_BOX[3] - ZOOM_BOX[1]
    out = Image.new("RGB", (2 * w + 8, h + 3 * zh + 8 + 24), (40, 40, 40))
    out.paste(before, (0, 24))
    out.paste(after, (w + 8, 24))
    for i, img in enumerate((before, after)):
        out.paste(img.crop(ZOOM_BOX).resize((3 * zw, 3 * zh), Image.NEAREST), (i * (w + 8), h + 32))
    ImageDraw.Draw(out).text((4, 6), f"before (reference)          {label}", fill=(230, 230, 230))
    ImageDraw.Draw(out).text((w + 12, 6), "after", fill=(230, 230, 230))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(HERE, "pictures"))
    ap.add_argument("--prefix", default="look")
    ap.add_argument("--looks", default=",".join(LOOKS))
    a = ap.parse_args()
    kpwine.ensure_prefix()
    os.makedirs(a.out, exist_ok=True)
    tmp = tempfile.mkdtemp()
    try:
        for look in a.looks.split(","):
            ppm = frame_of(look, tmp)
            ref_crop = Image.open(os.path.join(PICTURES, f"{look}.crop.png")).convert("RGB")
            ref_reduced = Image.open(os.path.join(PICTURES, f"{look}.reduced.png")).convert("RGB")
            d = picture_difference(ref_crop, ref_reduced, ppm)
            label = f"{look}: crop {d['crop_db']} dB, reduced {d['reduced_db']} dB, level {d['level'] * 100:.2f} %"
            print(label, flush=True)
            crop, _ = picture_parts(ppm)
            pair(ref_crop, crop, label).save(os.path.join(a.out, f"{a.prefix}-{look}-before-after.png"),
                                             optimize=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
