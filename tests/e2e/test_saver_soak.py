"""A short version of the long-run check (tests/bench/saver_soak.py): half a minute of the
saver at 1280 x 720 with a 250 ms frame time and an effect key every second. Memory, threads
and descriptors stay flat after the warm-up, every key is routed, and the run ends with 0.
The warm-up takes a whole round of the keys: each effect's first run grows the batches and
the driver's buffers to what that effect needs, once."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import saver_soak  # noqa: E402
import pytest  # noqa: E402


@pytest.mark.serial  # its flat-memory and every-key-routed figures want the machine to itself
def test_short_soak_loses_nothing(make_display):
    import kpwine
    d = make_display((saver_soak.SCREEN,))
    w = kpwine.Wine(d)
    samples = []
    try:
        figures, problems = saver_soak.run_soak(w, 30, frame_ms=250, key_every=1.0, warmup=12,
                                                log=samples.append)
    finally:
        w.close()
    assert not problems, f"{problems}\n{figures}\n" + "\n".join(samples)
