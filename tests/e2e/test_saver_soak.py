"""A short version of the long-run check (tests/bench/saver_soak.py): half a minute of the
saver at 1280 x 720 with a 250 ms frame time and an effect key every 2 s. Memory, threads
and descriptors stay flat after the warm-up, every key is routed, and the run ends with 0."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import saver_soak  # noqa: E402


def test_short_soak_loses_nothing(make_display):
    import kpwine
    d = make_display((saver_soak.SCREEN,))
    w = kpwine.Wine(d)
    try:
        figures, problems = saver_soak.run_soak(w, 30, frame_ms=250, key_every=2.0, warmup=10,
                                                log=lambda line: None)
    finally:
        w.close()
    assert not problems, f"{problems}\n{figures}"
