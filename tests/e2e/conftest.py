import pytest

import kpwine


def pytest_configure(config):
    config.addinivalue_line("markers", "serial: needs the whole machine (frame rates, timing, "
                            "long runs): scripts/test runs these alone, after the others")


# The longest modules (a minute or more on a busy machine, several tests sharing one run) go
# to the workers first, so the run does not end waiting on one of them started last.
LONG_FIRST = ("test_setup_restless", "test_console_start", "test_effects_keys",
              "test_render_frames", "test_incoming_text", "test_effects_crash",
              "test_installer", "test_saver_input", "test_setup_window", "test_effects_dejavu")


def pytest_collection_modifyitems(items):
    rank = {name: i for i, name in enumerate(LONG_FIRST)}
    items.sort(key=lambda item: rank.get(item.module.__name__, len(rank)))  # stable


@pytest.fixture(scope="session", autouse=True)
def prefix():
    """This worker's own Wine prefix, made anew from the template for each run."""
    kpwine.ensure_prefix(fresh=True)
    yield kpwine.PREFIX
    kpwine.end_server()


@pytest.fixture(scope="session")
def display():
    """One 1920 x 1080 screen shared by the tests that need no special layout."""
    d = kpwine.Display()
    yield d
    d.close()


@pytest.fixture
def wine(display):
    w = kpwine.Wine(display)
    yield w
    w.close()


@pytest.fixture
def make_display():
    """Factory for tests that need an Xvfb screen of their own size."""
    made = []

    def make(screens, **kw):
        d = kpwine.Display(screens, **kw)
        made.append(d)
        return d

    yield make
    for d in made:
        d.close()


@pytest.fixture
def monitors():
    """Factory for tests on real side-by-side monitors: make(Monitor, ...) starts an Xorg
    server with that layout and returns a Wine on it. The prefix's wineserver is ended
    before (it keeps the layout of the display it started on) and after the test."""
    made = []

    def make(*layout):
        d = kpwine.MonitorDisplay(layout)
        w = kpwine.Wine(d)
        made.append((d, w))
        w.wait_server_idle()
        return w

    yield make
    for d, w in made:
        w.close()
        w.wait_server_idle()
        d.close()
