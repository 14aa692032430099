"""Usage statistics of the real saver under Wine: the record under the Statistics key grows
with each run, keeps its identifier, damaged values are replaced with sound ones, a
preview and a setup run at the same time both keep their counts, and deleting the key
resets the figures even while a saver runs."""
import os

import kpwine
import saverkit as sk

STATS_KEY = kpwine.KP_KEY + r"\Statistics"


# A frame with code on screen once the frame rate has been measured.
DRAWING = r"^frame n=\d+ .*layers=[1-9]\d* fps=[1-9]"


def run_saver(wine, tmp_path, args=("/s",), title=sk.CAPTION, ready=DRAWING):
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, *args, env=trace.env())
    w = wine.wait_window(title, timeout=40)
    trace.wait_for(ready, timeout=40)
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
    return trace


def stats(wine):
    """Every value of the record as (type, text)."""
    names = wine.reg_values(STATS_KEY) or []
    return {n: wine.reg_query(STATS_KEY, n) for n in names}


def dword(record, name):
    kind, text = record[name]
    assert kind == "REG_DWORD", (name, record[name])
    return int(text, 16)


def number(record, name):
    kind, text = record[name]
    assert kind == "REG_SZ", (name, record[name])
    return float(text)


def test_counts_and_times_grow_with_each_run(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    run_saver(wine, tmp_path)
    first = stats(wine)
    assert dword(first, "starts") == 1
    assert dword(first, "starts setup") == 0
    assert dword(first, "starts preview") == 0
    run1 = number(first, "run time")
    assert run1 > 0
    assert 0 < dword(first, "hash") <= 0xFFFFFF
    assert dword(first, "last nx") > 0 and dword(first, "last ny") > 0
    assert dword(first, "peak textures") > 0
    assert dword(first, "memory peak") > 0
    assert first["GPU"][0] == "REG_SZ" and first["GPU"][1]
    assert first["OpenGL"][0] == "REG_SZ" and first["OpenGL"][1]
    assert number(first, "fps") > 0

    run_saver(wine, tmp_path)
    second = stats(wine)
    assert dword(second, "starts") == 2
    assert number(second, "run time") > run1
    assert number(second, "cpu time") >= number(first, "cpu time")
    assert dword(second, "hash") == dword(first, "hash")
    assert dword(second, "peak textures") >= dword(first, "peak textures")


def test_setup_run_counts_as_setup(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    run_saver(wine, tmp_path, args=("/c",), title=sk.SETUP_TITLE, ready=r"^setup ")
    record = stats(wine)
    assert dword(record, "starts setup") == 1
    assert dword(record, "starts") == 0
    assert number(record, "run time") > 0


def test_damaged_values_are_replaced(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    wine.reg("add", STATS_KEY, "/v", "starts", "/t", "REG_SZ", "/d", "lots", "/f")
    wine.reg("add", STATS_KEY, "/v", "run time", "/t", "REG_SZ", "/d", "-500", "/f")
    wine.reg("add", STATS_KEY, "/v", "cpu time", "/t", "REG_DWORD", "/d", "9", "/f")
    wine.reg("add", STATS_KEY, "/v", "hash", "/t", "REG_DWORD", "/d", "0xFF000000", "/f")
    wine.reg_set_binary(STATS_KEY, "peak textures", b"\x01")
    run_saver(wine, tmp_path)
    record = stats(wine)
    assert dword(record, "starts") == 1
    assert 0 < number(record, "run time") < 500
    assert number(record, "cpu time") >= 0
    assert 0 < dword(record, "hash") <= 0xFFFFFF
    assert dword(record, "peak textures") > 0


def test_preview_and_setup_at_once_both_count(wine, tmp_path):
    # The display control panel keeps its preview running while the setup window is open;
    # the preview ends last and must not write over the setup run's count.
    sk.fresh_settings(wine, fade_out=0)
    log = os.path.join(str(tmp_path), "host.log")
    preview_trace = sk.Trace(str(tmp_path))
    os.makedirs(tmp_path / "setup", exist_ok=True)
    host = wine.start(sk.TESTHOST, "--preview", kpwine.SAVER, sk.win_path(log), "200x150", "12000",
                      env=preview_trace.env())
    preview_trace.wait_for(r"^frame n=1 ", timeout=40)
    run_saver(wine, tmp_path / "setup", args=("/c",), title=sk.SETUP_TITLE, ready=r"^setup ")
    assert wine.reg_query(STATS_KEY, "starts setup")[1] == "0x1"
    assert wine.wait(host, 60) == 0
    record = stats(wine)
    assert dword(record, "starts setup") == 1
    assert dword(record, "starts preview") == 1
    assert dword(record, "starts") == 0
    assert record["GPU"][1]


def test_deleting_the_key_while_the_saver_runs_resets_the_figures(wine, tmp_path):
    sk.fresh_settings(wine, fade_out=0)
    wine.reg("add", STATS_KEY, "/v", "starts", "/t", "REG_DWORD", "/d", "50", "/f")
    wine.reg("add", STATS_KEY, "/v", "starts setup", "/t", "REG_DWORD", "/d", "9", "/f")
    wine.reg("add", STATS_KEY, "/v", "run time", "/t", "REG_SZ", "/d", "100000", "/f")
    wine.reg("add", STATS_KEY, "/v", "peak textures", "/t", "REG_DWORD", "/d", "99999999", "/f")
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/s", env=trace.env())
    w = wine.wait_window(sk.CAPTION, timeout=40)
    trace.wait_for(DRAWING, timeout=40)
    wine.reg("delete", STATS_KEY, "/f")
    assert wine.reg_values(STATS_KEY) is None
    wine.key(w, "Escape")
    assert wine.wait(p, 30) == 0
    record = stats(wine)
    assert dword(record, "starts") == 1
    assert dword(record, "starts setup") == 0
    assert 0 < number(record, "run time") < 1000
    assert 0 < dword(record, "peak textures") < 99999999
    assert 0 < dword(record, "hash") <= 0xFFFFFF
