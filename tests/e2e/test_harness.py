"""The harness itself: a display, the prefix, the registry round trip."""
import kpwine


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


def test_two_screen_display_starts(make_display):
    d = make_display([(1024, 768), (800, 600)])
    assert d.name.startswith(":")
