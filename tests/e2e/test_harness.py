"""The harness itself: a display, the prefix, the registry round trip, the settings records."""
import os
import re
import struct

import pytest

import kpwine
import records


def test_registry_binary_round_trip(wine):
    key = r"HKCU\Software\KpHarnessCheck"
    wine.reg_delete(key)
    data = bytes(range(256)) * 3
    wine.reg_set_binary(key, "blob", data)
    try:
        assert wine.reg_query_binary(key, "blob") == data
        assert wine.reg_query_binary(key, "missing") is None
    finally:
        wine.reg_delete(key)


def edid_properties(props):
    """{output: EDID bytes} from `xrandr --prop`: hex lines indented by two tabs under an
    output's "EDID:" line."""
    found, output, in_edid = {}, None, False
    for line in props.splitlines():
        if not line.startswith("\t"):
            output, in_edid = line.split(" ", 1)[0], False
        elif line.strip() == "EDID:":
            in_edid = True
            found[output] = b""
        elif in_edid and line.startswith("\t\t"):
            found[output] += bytes.fromhex(line.strip())
        else:
            in_edid = False
    return found


def test_monitor_display_places_each_output_with_its_edid():
    edid = os.path.join(kpwine.EDID_DIR, "tv_sony_huge_1600x900.bin")
    d = kpwine.MonitorDisplay([kpwine.Monitor(1024, 768, 800, 100),
                               kpwine.Monitor(800, 600, 0, 0, edid=edid, primary=True)])
    try:
        assert d.listed() == {("DUMMY0", 1024, 768, 800, 100), ("DUMMY1", 800, 600, 0, 0)}
        props = d.xrandr("--prop")
        assert re.search(r"^DUMMY1 connected primary 800x600\+0\+0", props, re.M), props
        with open(edid, "rb") as f:
            assert edid_properties(props) == {"DUMMY1": f.read()}
    finally:
        d.close()


@pytest.mark.parametrize("record,values,fault", [
    ("Config", {"colums": 100}, "no field 'colums'"),
    ("Config", {"text_line1": "x" * 128}, "do not fit with their NUL"),
    ("LocalConfig", {"custom_colors": [0] * 17}, "17 values, the field has 16"),
    ("LocalConfig", {"volume": 2 ** 31}, "format requires"),
    ("LocalConfig", {"fade_out": 256}, "format requires"),
])
def test_records_refuse_what_the_layout_cannot_hold(record, values, fault):
    with pytest.raises((AssertionError, struct.error), match=fault):
        records.pack(record, **values)


def test_records_pack_by_name_over_a_base():
    base = records.config(columns=150, text_line2="Wake up")
    c = records.config(base, rows=70)
    assert (records.field("Config", "columns", c), records.field("Config", "rows", c)) == (150, 70)
    assert records.field("Config", "text_line2", c) == "Wake up"
    assert records.field("Config", "speed", c) == 20.0  # untouched fields keep the base's
    local = records.local_config(custom_colors=[0x123456])
    assert records.field("LocalConfig", "custom_colors", local)[:2] == [0x123456, 0]
