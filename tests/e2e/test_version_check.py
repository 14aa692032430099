"""The version check from the real setup window under Wine, against a loopback HTTP server
of the test's own (KP_UPDATE_SERVER): the bytes that leave the machine for each privacy
setting, the three outcomes the window shows, and the sent statistics starting again only
after an exchange that succeeded."""
import http.server
import os
import re
import threading
import time

import kpwine
import saverkit as sk

STATS_KEY = kpwine.KP_KEY + r"\Statistics"


class Server:
    """Answers every POST with `status` and `reply`; records what came in."""

    def __init__(self, status=200, reply=b"0.62", delay=0.0):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                n = int(self.headers.get("Content-Length", "0"))
                outer.requests.append((self.path, dict(self.headers), self.rfile.read(n)))
                time.sleep(delay)
                self.send_response(status)
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.timeout = 5
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def address(self):
        return "127.0.0.1:%d" % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def run_setup(wine, tmp_path, server, wait_outcome=True, name="setup"):
    """Opens setup pointed at the server, waits for the outcome line, closes it."""
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/c", env=trace.env(KP_UPDATE_SERVER=server.address))
    w = wine.wait_window(sk.SETUP_TITLE, timeout=40)
    trace.wait_for(r"^setup ready", timeout=40)
    outcome = None
    if wait_outcome:
        outcome = trace.wait_for(r"^setup version outcome=", timeout=60)
        wine.screenshot(os.path.join(str(tmp_path), name + ".png"))
    else:
        time.sleep(3)  # long enough for a check that should not start to have started
    # The close button at the top right of the window.
    x, y, _, _ = wine.window_geometry(w)
    wine.xdo("mousemove", str(x + 488), str(y + 12))
    wine.xdo("click", "1")
    assert wine.wait(p, 30) == 0
    return trace, outcome


def outcome_line(trace):
    lines = [l for l in trace.lines() if l.startswith("setup version outcome=")]
    assert len(lines) == 1, lines
    return lines[0]


def control_rect(trace, name):
    for line in trace.lines():
        m = re.match(rf"setup control id=\d+ .* name={name} arg=\d+ rect=(\S+)$", line)
        if m:
            return m.group(1)
    raise AssertionError(f"no control {name} in the trace")


def test_each_reply_shows_its_outcome(wine, tmp_path):
    # The text is read from the window in view, and that window must stand where the page
    # puts it: the latest-version line in place of the button, or the button itself.
    cases = [
        ("newer", 200, b"0.63 http://example.net/kp.zip\r\n",
         "setup version outcome=1 shown=YES! Download 0.63 and install... address=http://example.net/kp.zip",
         "check-now"),
        ("latest", 200, b"0.62", "setup version outcome=2 shown=This is the latest version :) address=",
         "version-latest"),
        ("garbage", 200, b"<html>hello</html>", "setup version outcome=2 shown=This is the latest version :) address=",
         "version-latest"),
        ("not-web", 200, b"0.70 file:///C:/x.exe", "setup version outcome=1 shown=YES! Download 0.70 and install... address=",
         "check-now"),
        ("error", 500, b"0.99 http://example.net/x", "setup version outcome=3 shown=ERROR! Try again... address=",
         "check-now"),
    ]
    for name, status, reply, want, in_view in cases:
        sk.fresh_settings(wine, check_version=1)
        server = Server(status, reply)
        try:
            case_dir = tmp_path / name
            case_dir.mkdir()
            trace, _ = run_setup(wine, case_dir, server, name=name)
        finally:
            server.close()
        assert outcome_line(trace) == want, name
        view = trace.wait_for(r"^setup version in-view=(\S+) rect=(\S+)", timeout=5)
        shown_as = "version-latest" if view.group(1) == "latest" else "check-now" if view.group(1) == "button" else "none"
        assert (shown_as, view.group(2)) == (in_view, control_rect(trace, in_view)), name
        assert len(server.requests) == 1


def test_only_what_the_user_allowed_leaves_the_machine(wine, tmp_path):
    cases = [
        (dict(check_version=1, send_hardware=0, send_statistics=0), b""),
        (dict(check_version=1, send_hardware=0, send_statistics=1), b"hash="),
        (dict(check_version=1, send_hardware=1, send_statistics=0), b"hash="),
    ]
    for i, (local, start) in enumerate(cases):
        sk.fresh_settings(wine, **local)
        server = Server()
        try:
            case_dir = tmp_path / str(i)
            case_dir.mkdir()
            run_setup(wine, case_dir, server)
        finally:
            server.close()
        assert len(server.requests) == 1
        path, headers, body = server.requests[0]
        assert path == "/api.php"
        assert headers.get("User-Agent") == "The Korvex Pellory Screensaver"
        assert headers.get("Content-Type") == "text/plain; charset=utf-8"
        assert body.startswith(start), body
        if not start:
            assert body == b""
        assert (b"&hw[amd64]=2" in body) == bool(local["send_hardware"]), body
        assert (b"&stats[fps]=" in body) == bool(local["send_statistics"]), body
        if local["send_hardware"]:
            # The monitor of this display, from the system's own records.
            assert b"&monitor[0][cw]=" in body and b"&hw[screens]=1&version=62" in body, body

    # With the check switched off nothing is sent, even with both parts allowed.
    sk.fresh_settings(wine, check_version=0, send_hardware=1, send_statistics=1)
    server = Server()
    try:
        run_setup(wine, tmp_path, server, wait_outcome=False)
    finally:
        server.close()
    assert server.requests == []


def test_sent_statistics_start_again_only_after_success(wine, tmp_path):
    for status, kept in ((503, True), (200, False)):
        sk.fresh_settings(wine, check_version=1, send_statistics=1)
        wine.reg_delete(STATS_KEY)
        wine.reg("add", STATS_KEY, "/v", "starts", "/t", "REG_DWORD", "/d", "7", "/f")
        server = Server(status, b"0.62")
        try:
            case_dir = tmp_path / str(status)
            case_dir.mkdir()
            run_setup(wine, case_dir, server)
        finally:
            server.close()
        assert b"&stats[starts][run]=7&" in server.requests[0][2]
        kind, text = wine.reg_query(STATS_KEY, "starts")
        assert kind == "REG_DWORD"
        assert int(text, 16) == (7 if kept else 0), status


def test_a_progress_strip_stands_in_for_the_button_while_the_check_runs(wine, tmp_path):
    # A server that answers after four seconds, with an error: the strip glides in the
    # button's place meanwhile, then goes, and the button is back ("ERROR! Try again...");
    # clicking it runs the same way again.
    from PIL import Image
    sk.fresh_settings(wine, check_version=1)
    server = Server(500, b"", delay=4.0)
    try:
        trace = sk.Trace(str(tmp_path))
        p = wine.start(kpwine.SAVER, "/c", env=trace.env(KP_UPDATE_SERVER=server.address))
        w = wine.wait_window(sk.SETUP_TITLE, timeout=40)
        trace.wait_for(r"^setup ready", timeout=40)
        ox, oy, _, _ = wine.window_geometry(w)
        bx, by, bw, bh = (int(v) for v in control_rect(trace, "check-now").split(","))
        strip = f"{bx + 12},{by + 12},{bw - 24},21"
        for attempt in (1, 2):
            def lines(pattern):
                return [l for l in trace.lines() if re.match(pattern, l)]
            kpwine.poll(lambda: len(lines(r"^setup version progress shown=1 ")) >= attempt, 20,
                        "the strip did not show")
            assert lines(r"^setup version progress shown=1 ")[-1].endswith("rect=" + strip)
            assert lines(r"^setup version button shown=")[-1].startswith("setup version button shown=0")
            assert len(lines(r"^setup version outcome=")) == attempt - 1, "the check ended early"
            x, y = ox + bx + 12, oy + by + 12

            def picture(k):
                path = os.path.join(str(tmp_path), f"strip{attempt}-{k}.png")
                wine.screenshot(path)
                return Image.open(path).convert("RGB").crop((x, y, x + bw - 24, y + 21))

            def drawn(img):
                return any(max(c) > 100 for c in img.getdata())
            # The trace line comes as the strip is placed; its first paint may follow on a
            # busy machine, so the first picture is the first one with the strip drawn, taken
            # while the check still runs.
            pictures = [picture(0)]
            while not drawn(pictures[0]) and not lines(r"^setup version outcome=")[attempt - 1:]:
                pictures = [picture(0)]
            time.sleep(0.5)
            pictures.append(picture(1))
            assert drawn(pictures[0]), "the strip draws nothing"
            assert pictures[0].tobytes() != pictures[1].tobytes(), "the strip does not move"
            kpwine.poll(lambda: len(lines(r"^setup version outcome=")) >= attempt, 60,
                        "no outcome")
            assert lines(r"^setup version outcome=")[-1].startswith("setup version outcome=3 shown=ERROR! Try again...")
            assert lines(r"^setup version in-view=")[-1] == f"setup version in-view=button rect={bx},{by},{bw},{bh}"
            assert lines(r"^setup version progress shown=")[-1].startswith("setup version progress shown=0 ")
            if attempt == 1:
                wine.xdo("mousemove", str(ox + bx + bw // 2), str(oy + by + bh // 2))
                wine.xdo("click", "1")
        assert len(server.requests) == 2
        wine.xdo("mousemove", str(ox + 488), str(oy + 12))
        wine.xdo("click", "1")
        assert wine.wait(p, 30) == 0
    finally:
        server.close()
