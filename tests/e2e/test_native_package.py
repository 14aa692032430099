"""What the native saver ships beside itself: the framework's XML description of its
options, whose every option the program must take at the ends of its range and whose
defaults must be the program's own (else the dialog would pass a changed value as the
default), and the .deb that installs both where the frameworks look."""
import os
import subprocess
import xml.etree.ElementTree as ET

import pytest

import kpwine
import nativekit as nk
import records

XML = os.path.join(kpwine.ROOT, "packaging", "linux", "korvexpellory.xml")


def elements():
    return list(ET.parse(XML).getroot())


@pytest.fixture
def native(display, tmp_path):
    return nk.Native(display.name, tmp_path)


def test_every_option_of_the_description_is_taken_by_the_program(native):
    args = []
    for e in elements():
        if e.tag == "number":
            option = e.get("arg").replace(" %", "")
            args.append([option, e.get("low")])
            args.append([option, e.get("high")])
        elif e.tag == "boolean":
            args.append([e.get("arg-set") or e.get("arg-unset")])
        elif e.tag == "string":
            option = e.get("arg").replace(" %", "")
            args.append([option, "00FF80" if "color" in option else "HELLO"])
    assert len(args) > 20
    for a in args:
        rc, out, err = native.run(*a, "--list-presets")
        assert rc == 0, f"{a}: {err}"


def test_the_description_defaults_are_the_program_defaults():
    config = records.pack("Config")
    local = records.pack("LocalConfig")
    fields = records.fields()

    def value(record, name):
        return fields[record][name].unpack(config if record == "Config" else local)
    defaults = {e.get("id"): float(e.get("default")) for e in elements() if e.tag == "number"}
    assert defaults["speed"] == value("Config", "speed")
    assert defaults["columns"] == value("Config", "columns")
    assert defaults["density"] == value("Config", "release_count")  # level n releases n
    assert defaults["glow"] == pytest.approx(value("Config", "glow_intensity"))
    assert defaults["halo"] == value("Config", "halo")
    assert defaults["motionblur"] == value("Config", "motion_blur_depth")
    assert defaults["textinterval"] == value("Config", "text_interval")
    assert defaults["volume"] == value("LocalConfig", "volume")
    # A switch that is on by default is only ever switched off, and the other way round.
    switches = {e.get("id"): e for e in elements() if e.tag == "boolean"}
    for id_, field in [("text", "text_enabled"), ("dejavu", "dejavu_enabled"), ("crash", "crash_enabled"),
                       ("superman", "superman_enabled"), ("consolestart", "console_start")]:
        on = value("Config", field) == 1
        assert (switches[id_].get("arg-unset") is not None) == on, id_
    assert switches["sound"].get("arg-set") == "--sound" and value("LocalConfig", "sound_enabled") == 0


def test_the_deb_installs_the_program_and_its_description_where_frameworks_look(tmp_path):
    r = subprocess.run([os.path.join(kpwine.ROOT, "scripts", "package"), "deb", str(tmp_path)],
                       capture_output=True, timeout=1200)
    assert r.returncode == 0, r.stderr.decode(errors="replace")
    version = open(os.path.join(kpwine.ROOT, "VERSION")).readline().strip()
    deb = tmp_path / f"korvexpellory_{version}_amd64.deb"
    assert deb.exists()
    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, timeout=60, check=True).stdout.decode()
    for path in ("./usr/bin/korvexpellory", "./usr/share/xscreensaver/config/korvexpellory.xml",
                 "./usr/share/doc/korvexpellory/copyright"):
        assert path in listing, listing
    assert "./usr/libexec/xscreensaver/korvexpellory -> ../../bin/korvexpellory" in listing, listing
    assert "root/root" in listing
    fields = subprocess.run(["dpkg-deb", "-f", str(deb), "Package", "Version", "Depends"],
                            capture_output=True, timeout=60, check=True).stdout.decode()
    assert "Package: korvexpellory" in fields and f"Version: {version}" in fields
    for lib in ("libx11-6", "libxrandr2", "libgl1", "libasound2"):
        assert lib in fields, fields
    # What it installs runs, and is the program this tree builds.
    root = tmp_path / "root"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True, timeout=60)
    out = subprocess.run([str(root / "usr/bin/korvexpellory"), "--version"], capture_output=True, timeout=30)
    assert out.returncode == 0 and out.stdout.decode().strip() == f"korvexpellory {version}"
    assert (root / "usr/share/xscreensaver/config/korvexpellory.xml").read_bytes() == open(XML, "rb").read()
