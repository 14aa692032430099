"""Run modes of the real saver under Wine: the command-line forms, what each one opens and
the exit code it ends with; the invalid-option box; the preview inside a host window the way
the display control panel starts it; setup owned by a control-panel window; the records in
the registry after a run."""
import os

import pytest

import kpwine
import records
import saverkit as sk


def run_and_close(wine, exe, args, trace, title, key="Escape", timeout=40):
    """Starts the saver, waits for its window, closes it with a key; returns the exit code."""
    p = wine.start(exe, *args, env=trace.env())
    w = wine.wait_window(title, timeout=timeout)
    trace.wait_for(r"^frame n=1 " if title == sk.CAPTION else r"^setup ", timeout=timeout)
    wine.key(w, key)
    return wine.wait(p, 30)


@pytest.mark.parametrize("args,file_name,mode", [
    (["/S"], None, "saver"),
    (["-s"], None, "saver"),
    (["s"], None, "saver"),
    (["Save"], None, "saver"),
    ([], "TheKorvexPellory.exe", "saver"),   # started as a program file with no argument
    ([], "TheKorvexPellory.scr", "setup"),   # the same file under its saver name: setup
    (["/c"], "TheKorvexPellory.exe", "setup"),
])
def test_mode_from_command_line(wine, tmp_path, args, file_name, mode):
    sk.fresh_settings(wine, fade_out=0)
    exe = sk.saver_copy(str(tmp_path), file_name) if file_name else kpwine.SAVER
    trace = sk.Trace(str(tmp_path))
    title = sk.CAPTION if mode == "saver" else sk.SETUP_TITLE
    assert run_and_close(wine, exe, args, trace, title) == 0
    assert trace.has(rf"^start mode={mode} ")
    assert trace.has(r"^exit code=0")


@pytest.mark.parametrize("arg", ["/x", "x", "-q", "/"])
def test_invalid_option_shows_box_and_exits_0(wine, tmp_path, arg):
    log = os.path.join(str(tmp_path), "box.log")
    p = wine.start(kpwine.SAVER, arg)
    rc_box, _, _ = wine.run(sk.TESTHOST, "--dismiss-box", sk.win_path(log), sk.CAPTION, "20000", timeout=40)
    assert rc_box == 0, open(log).read()
    texts = open(log).read()
    assert "box-text=Invalid option passed." in texts
    assert wine.wait(p, 20) == 0


@pytest.mark.parametrize("args,text", [
    (["-i"], "No preset file was given. Import cannot proceed."),
    (["/i:C:\\missing.kvp"], "Specified file cannot be open. Import cannot proceed."),
])
def test_import_mode_never_pretends(wine, tmp_path, args, text):
    # An import that cannot happen says why and fails.
    log = os.path.join(str(tmp_path), "box.log")
    p = wine.start(kpwine.SAVER, *args)
    rc_box, _, _ = wine.run(sk.TESTHOST, "--dismiss-box", sk.win_path(log), sk.CAPTION, "20000", timeout=40)
    assert rc_box == 0
    assert "box-text=" + text in open(log).read()
    assert wine.wait(p, 20) == 1


@pytest.mark.parametrize("args", [["/p"], ["/p:4242"], ["/p", "0"]])
def test_preview_without_host_exits_quietly(wine, tmp_path, args):
    trace = sk.Trace(str(tmp_path))
    rc, _, _ = wine.run(kpwine.SAVER, *args, env=trace.env(), timeout=40)
    assert rc == 0
    assert trace.has(r"^preview failed host=0")
    assert not trace.has(r"^frame ")


def test_preview_lives_inside_the_host_window(wine, tmp_path):
    sk.fresh_settings(wine)
    log = os.path.join(str(tmp_path), "host.log")
    trace = sk.Trace(str(tmp_path))
    p = wine.start(sk.TESTHOST, "--preview", kpwine.SAVER, sk.win_path(log), "200x150", "6000",
                   env=trace.env())
    rc = wine.wait(p, 60)
    host = open(log).read()
    assert "preview-child w=200 h=150" in host, host
    assert "saver-exit=0" in host, host
    assert rc == 0
    assert trace.has(r"^start mode=preview ")
    assert trace.has(r"^window preview w=200 h=150")
    assert len(trace.frames()) > 5
    assert trace.has(r"^exit code=0")


@pytest.mark.parametrize("form,disables", [("/c:%u", True), ("c:%u", True), ("-c:%u", True),
                                           ("/c %u", False)])
def test_setup_disables_and_reenables_its_owner(wine, tmp_path, form, disables):
    log = os.path.join(str(tmp_path), "host.log")
    p = wine.start(sk.TESTHOST, "--config", kpwine.SAVER, sk.win_path(log), form)
    w = wine.wait_window(sk.SETUP_TITLE, timeout=40)
    if disables:
        kpwine.poll(lambda: "host disabled" in sk.read_text(log), 10, "disabled owner in the host log")
    wine.key(w, "Escape")
    assert wine.wait(p, 40) == 0
    host = open(log).read()
    assert ("host disabled" in host) == disables, host
    assert "saver-exit=0" in host
    assert "final-enabled=1" in host


def test_records_are_stored_after_a_run(wine, tmp_path):
    wine.reg_delete(kpwine.KP_KEY)
    trace = sk.Trace(str(tmp_path))
    assert run_and_close(wine, kpwine.SAVER, ["/s"], trace, sk.CAPTION) == 0
    config = wine.reg_query_binary(kpwine.KP_KEY)
    default = wine.reg_query_binary(kpwine.KP_KEY, "Default preset")
    local = wine.reg_query_binary(sk.GLOBAL_KEY)
    assert config is not None and len(config) == records.SIZES["Config"]
    assert default == config          # first run: the defaults were written back
    assert default == records.config()  # the field table's defaults are the program's
    assert local == sk.local_config()  # and the local record's defaults too


def test_failed_allocation_shows_the_error_box_and_its_code(wine, tmp_path):
    # A stored grid far too large for memory: the buffer allocation fails at start-up and
    # the shared error box names the place and the description, then the program ends with
    # the error number.
    wine.reg_delete(kpwine.KP_KEY)
    sk.store_config(wine, sk.default_config(wine), columns=2_000_000_000, rows=1_000_000)
    log = os.path.join(str(tmp_path), "box.log")
    p = wine.start(kpwine.SAVER, "/s")
    rc_box, _, _ = wine.run(sk.TESTHOST, "--dismiss-box", sk.win_path(log), sk.CAPTION, "30000", timeout=50)
    box = open(log).read()
    assert rc_box == 0, box
    assert "box-text=Error: 8" in box
    assert "Supplement buffer allocation error." in box
    assert wine.wait(p, 20) == 8
    wine.reg_delete(kpwine.KP_KEY)


def test_czech_system_gets_czech_texts(wine, tmp_path):
    log = os.path.join(str(tmp_path), "box.log")
    czech = {"LANG": "cs_CZ.UTF-8", "LC_ALL": "cs_CZ.UTF-8"}
    p = wine.start(kpwine.SAVER, "/x", env=czech)
    rc_box, _, _ = wine.run(sk.TESTHOST, "--dismiss-box", sk.win_path(log), sk.CAPTION, "20000",
                            timeout=40, env=czech)
    assert rc_box == 0
    text = open(log, "rb").read().decode("cp1250")
    assert "box-text=Byl zadán neplatný parametr." in text, text
    assert wine.wait(p, 20) == 0


def test_identifier_is_stable_and_24_bits(wine, tmp_path):
    # Without a stored value the identifier comes from the machine's network address, so
    # two starts agree even with the record deleted before each; a machine without one
    # keeps 0 both times.
    stats_key = kpwine.KP_KEY + r"\Statistics"
    seen = []
    for i in range(2):
        wine.reg_delete(stats_key)
        assert wine.reg_values(stats_key) is None
        d = os.path.join(str(tmp_path), str(i))
        os.makedirs(d)
        trace = sk.Trace(d)
        rc, _, _ = wine.run(kpwine.SAVER, "/p", env=trace.env(), timeout=40)
        assert rc == 0
        seen.append(int(trace.wait_for(r"^identifier=([0-9a-f]{6})$").group(1), 16))
    assert seen[0] == seen[1]
    assert seen[0] <= 0xFFFFFF
