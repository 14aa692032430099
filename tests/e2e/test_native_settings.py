"""The native saver's settings commands: presets imported from and exported to preset
files, listed and used for a run, and the look options of the command line."""
import os

import pytest

import nativekit as nk
import records


@pytest.fixture
def native(display, tmp_path):
    n = nk.Native(display.name, tmp_path / "home")
    os.makedirs(n.home)
    yield n
    n.stop()


def test_import_list_use_and_export_a_preset(native, tmp_path):
    night = records.pack("Config", columns=64, speed=12.0)
    src = tmp_path / "Night.kvp"
    src.write_bytes(nk.preset_file(night))
    rc, out, err = native.run("--import", str(src))
    assert rc == 0, err
    assert 'imported as preset "Night"' in out
    assert (open(os.path.join(native.folder, "presets", "Night.kvp"), "rb").read() == nk.preset_file(night))
    rc, out, err = native.run("--list-presets")
    assert rc == 0 and out.splitlines() == ["Default preset", "Night"], out

    native.start("--preset", "Night")
    assert native.buffers()[0][:2] == (64, 42)
    native.key("Escape")
    assert native.wait() == 0
    # Running with a preset does not make it the stored settings.
    stored = open(os.path.join(native.folder, "settings.kvp"), "rb").read()
    assert stored == nk.preset_file(records.pack("Config"))

    out_file = tmp_path / "out.kvp"
    rc, out, err = native.run("--export", str(out_file), "--preset", "Night")
    assert rc == 0, err
    assert out_file.read_bytes() == nk.preset_file(night)
    rc, out, err = native.run("--export", str(tmp_path / "current.kvp"))
    assert rc == 0
    assert (tmp_path / "current.kvp").read_bytes() == nk.preset_file(records.pack("Config"))


@pytest.mark.parametrize("content,message", [
    (b"", "not a preset file"),
    (b"The Korvex Pellory Screensaver Preset\0" + b"\0" * 4, "damaged or incomplete"),
    (None, "cannot be open"),
], ids=["empty", "cut", "missing"])
def test_a_bad_preset_file_is_refused(native, tmp_path, content, message):
    path = tmp_path / "bad.kvp"
    if content is not None:
        path.write_bytes(content)
    rc, out, err = native.run("--import", str(path))
    assert rc == 1
    assert message in err.lower(), err
    assert not os.path.exists(os.path.join(native.folder, "presets", "bad.kvp"))


def test_an_unknown_preset_is_named_and_nothing_runs(native):
    rc, out, err = native.run("--preset", "Nowhere")
    assert rc == 1
    assert 'there is no preset named "Nowhere"' in err


def test_look_options_apply_to_the_run_only(native):
    native.start("--columns", "200", "--speed", "31", "--no-dejavu")
    assert native.buffers()[0][:2] == (200, 42)
    native.key("d")
    native.wait_for(r"^key 68 ignored$")
    native.key("KP_Add")
    native.wait_for(r"^key 107 speed=31\.2$")
    native.key("Escape")
    assert native.wait() == 0
    assert open(os.path.join(native.folder, "settings.kvp"), "rb").read() == nk.preset_file(records.pack("Config"))
