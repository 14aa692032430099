"""The web service (kp-server) as a maker runs it and as the saver meets it: its HTTP
answers and what it writes to its log, the dashboard drawn by a real headless Chromium, and
the real setup window under Wine, on two monitors with EDID blocks, pointed at it with
KP_UPDATE_SERVER. The HTTP answers are checked on SQLite and on a PostgreSQL server the test
starts on loopback."""
import http.client
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import time

import pytest
from PIL import Image

import kpwine
import saverkit as sk

# One worker runs the whole module: one PostgreSQL server serves the module's tests.
pytestmark = pytest.mark.xdist_group("server")

SERVER = os.path.join(kpwine.BUILD, "host", "server", "kp-server")
SAMPLE = os.path.join(kpwine.BUILD, "host", "server", "kp-sample")
PG_FIXTURE = os.path.join(kpwine.ROOT, "tests", "unit", "server", "postgres-fixture")
TOKEN = "dashboard-token-for-the-test-0123"
RELEASE = "http://downloads.example.net/TheKorvexPellory-0.63.zip"


class Service:
    """kp-server on a free loopback port, with its log kept in a file."""

    def __init__(self, tmp_path, database=None, token=TOKEN):
        self.log_path = os.path.join(str(tmp_path), "server.log")
        self.env = dict(os.environ, KP_SERVER_PORT="0", KP_SERVER_TOKEN=token,
                        KP_SERVER_DATABASE=database or os.path.join(str(tmp_path), "kp.sqlite"))
        self.log = open(self.log_path, "w+")
        self.proc = subprocess.Popen([SERVER, "serve"], env=self.env, stdout=subprocess.PIPE,
                                     stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        m = re.search(r"listening on http://127\.0\.0\.1:(\d+)", line)
        assert m, line + open(self.log_path).read()
        self.port = int(m.group(1))

    @property
    def address(self):
        return "127.0.0.1:%d" % self.port

    def cli(self, *args):
        return subprocess.run([SERVER, *args], env=self.env, capture_output=True, text=True, timeout=60)

    def request(self, method, path, body=None, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            return r.status, r.read().decode("utf-8", "replace")
        finally:
            c.close()

    def post(self, body):
        return self.request("POST", "/api.php", body=body,
                            headers={"Content-Type": "text/plain; charset=utf-8"})

    def logged(self):
        with open(self.log_path) as f:
            return f.read()

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            rc = self.proc.wait(30)
            assert rc == 0, self.logged()
        self.proc.stdout.close()
        self.log.close()


@pytest.fixture(scope="module")
def postgres(tmp_path_factory):
    """A PostgreSQL server of the test's own on loopback; its URL, or None when the
    machine has no PostgreSQL."""
    where = str(tmp_path_factory.mktemp("pg"))
    r = subprocess.run([PG_FIXTURE, "start", where], capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    url_file = os.path.join(where, "url")
    url = open(url_file).read().strip() if os.path.exists(url_file) else None
    yield url
    subprocess.run([PG_FIXTURE, "stop", where], capture_output=True, timeout=60)


def sample_bodies(n, seed=1):
    """Report bodies written by the program's own report builder (kp-sample)."""
    out = subprocess.run([SAMPLE, "bodies", str(n), str(seed)], capture_output=True, timeout=60, check=True)
    return out.stdout.decode().splitlines()


@pytest.mark.parametrize("store", ["sqlite", "postgres"])
def test_http_answers_and_the_log(tmp_path, postgres, store):
    database = None
    if store == "postgres":
        if not postgres:
            pytest.skip("PostgreSQL is not installed")
        # A database of this test's own in the shared server.
        name = "e2e_http"
        admin = subprocess.run(["psql", postgres, "-q", "-c", f"DROP DATABASE IF EXISTS {name}",
                                "-c", f"CREATE DATABASE {name}"], capture_output=True, text=True, timeout=60)
        assert admin.returncode == 0, admin.stderr
        database = postgres.rsplit("/", 1)[0] + "/" + name
    s = Service(tmp_path, database)
    try:
        bodies = sample_bodies(20)
        # Nothing published yet: each sender hears its own version, or 0.00 when it gave none.
        assert s.post(bodies[0]) == (200, "0.62\n")
        assert s.post("") == (200, "0.00\n")
        # The answer follows a release at once, from a command run beside the service.
        r = s.cli("publish", "0.63", RELEASE)
        assert r.returncode == 0 and "published 0.63" in r.stdout, r.stderr
        for body in bodies[1:]:
            assert s.post(body) == (200, "0.63 " + RELEASE + "\n")
        assert s.post("hash=5") == (200, "0.63 " + RELEASE + "\n")

        refused = [
            (413, bodies[0] + "&" + "x" * (64 * 1024)),
            (400, bodies[0] + "&hw[ip]=10.1.2.3"),
            (400, "hash=1&hash=2"),
            (422, "hash=16777216"),
        ]
        for status, body in refused:
            got, text = s.post(body)
            assert got == status, (got, text)
            # The program reads the first number of a reply as a version: a refusal has none first.
            assert not text[:1].isdigit(), text
        assert s.request("GET", "/api.php")[0] == 405

        # One row per report and per monitor it names; the bare checks only as counts.
        monitors = sum(len(set(re.findall(r"monitor\[(\d+)\]", b))) for b in bodies)
        assert s.cli("counts").stdout.strip() == "reports=20 monitors=%d checks=2" % monitors

        # Bad commands and settings get a message and exit 2.
        for args in (["publish", "0.625", RELEASE], ["publish", "0.64", "file:///x"], ["frobnicate"]):
            r = s.cli(*args)
            assert r.returncode == 2 and r.stderr, args
        bad = subprocess.run([SERVER, "counts"], env=dict(s.env, KP_SERVER_PORT="99999"),
                             capture_output=True, text=True, timeout=30)
        assert bad.returncode == 2 and "KP_SERVER_PORT" in bad.stderr

        # The dashboard wants its token; the token never reaches the log, nor does an address.
        assert s.request("GET", "/dashboard")[0] == 401
        assert s.request("GET", "/dashboard/data", headers={"Authorization": "Bearer wrong"})[0] == 401
        status, data = s.request("GET", "/dashboard/data", headers={"Authorization": "Bearer " + TOKEN})
        assert status == 200 and '"totals":{"reports":20,' in data, data
        assert s.request("GET", "/dashboard?token=" + TOKEN)[0] == 200
    finally:
        s.close()
    log = s.logged()
    assert "POST /api.php 200" in log and "GET /dashboard 200" in log
    assert "127.0.0.1" not in log and TOKEN not in log, log


def chromium():
    for name in ("chromium-headless-shell", "chromium"):
        path = shutil.which(name)
        if path:
            return path
    pytest.skip("no Chromium: scripts/setup server-tests installs it")


def browse(url, *extra):
    """The page's DOM after its scripts ran, in a headless Chromium."""
    r = subprocess.run([chromium(), "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                        "--virtual-time-budget=10000", *extra, url],
                       capture_output=True, timeout=120)
    assert r.returncode == 0, r.stderr.decode(errors="replace")[-2000:]
    return r.stdout.decode(errors="replace")


def test_dashboard_draws_in_chromium(tmp_path):
    db = os.path.join(str(tmp_path), "kp.sqlite")
    fill = subprocess.run([SAMPLE, "fill", db, "30", "300", "7"], capture_output=True, text=True, timeout=120)
    assert fill.returncode == 0, fill.stderr
    s = Service(tmp_path, db)
    try:
        page = "http://%s/dashboard?token=%s" % (s.address, TOKEN)
        dom = browse(page, "--dump-dom")
        assert re.search(r'<body data-charts="7" data-state="drawn">', dom), dom[-3000:]
        assert re.search(r"\d+ reports from \d+ installations", dom)

        shot = os.path.join(str(tmp_path), "dashboard.png")
        browse(page, "--window-size=1280,1400", "--screenshot=" + shot)
        img = Image.open(shot).convert("RGB")
        colours = img.getcolors(1 << 24)
        # The charts' own colours cover real areas: bars and lines, not an empty page.
        def area(rgb):
            return sum(n for n, c in colours if all(abs(a - b) < 12 for a, b in zip(c, rgb)))
        for rgb in ((0x4C, 0xFF, 0x7A), (0x6A, 0xB7, 0xFF), (0xFF, 0xC8, 0x57)):
            assert area(rgb) > 5000, (rgb, area(rgb))

        # A wrong token shows the refusal, and no figure.
        dom = browse("http://%s/dashboard?token=wrong" % s.address, "--dump-dom")
        assert "valid token" in dom and "data-state" not in dom
    finally:
        s.close()

    # Without a token configured the dashboard does not exist at all.
    off = Service(tmp_path, db, token="")
    try:
        assert off.request("GET", "/dashboard")[0] == 404
        assert off.request("GET", "/dashboard/data")[0] == 404
    finally:
        off.close()


def run_setup(wine, tmp_path, server):
    """Opens setup pointed at the service, waits for the check's outcome, closes it."""
    trace = sk.Trace(str(tmp_path))
    p = wine.start(kpwine.SAVER, "/c", env=trace.env(KP_UPDATE_SERVER=server.address))
    w = wine.wait_window(sk.SETUP_TITLE, timeout=40)
    trace.wait_for(r"^setup ready", timeout=40)
    outcome = trace.wait_for(r"^setup version outcome=.*", timeout=60).group(0)
    wine.screenshot(os.path.join(str(tmp_path), "setup.png"))
    x, y, _, _ = wine.window_geometry(w)
    wine.xdo("mousemove", str(x + 488), str(y + 12))
    wine.xdo("click", "1")
    assert wine.wait(p, 30) == 0
    return outcome


def test_setup_window_meets_the_service(monitors, tmp_path):
    wine = monitors(*sk.LAYOUTS["tv_at_the_right"])
    s = Service(tmp_path)
    try:
        assert s.cli("publish", "0.62", "http://downloads.example.net/0.62.zip").returncode == 0
        sk.fresh_settings(wine, check_version=1, send_hardware=1, send_statistics=1)
        first = tmp_path / "latest"
        first.mkdir()
        assert "shown=This is the latest version :)" in run_setup(wine, first, s)

        assert s.cli("publish", "0.63", RELEASE).returncode == 0
        second = tmp_path / "newer"
        second.mkdir()
        outcome = run_setup(wine, second, s)
        assert outcome.strip() == ("setup version outcome=1 shown=YES! Download 0.63 and install... address="
                                   + RELEASE), outcome
    finally:
        s.close()

    db = sqlite3.connect(s.env["KP_SERVER_DATABASE"])
    try:
        reports = db.execute("SELECT id, screens, version, gpu, starts_setup FROM reports ORDER BY id").fetchall()
        assert len(reports) == 2, reports
        last = reports[-1]
        assert last[1] == 2 and last[2] == 62 and last[3], last
        # Each monitor as the system and its EDID block describe it.
        rows = db.execute("SELECT idx, name, manufacturer, cw, ch, diagonal FROM monitors WHERE report_id = ? "
                          "ORDER BY cx", (last[0],)).fetchall()
    finally:
        db.close()
    assert [(r[1], r[2], r[3], r[4]) for r in rows] == [
        ("DELL P2419H", "DEL", 1920, 1080), ("LC43LBU711C", "SHP", 1280, 1024)], rows
    assert rows[0][5] == 238 and rows[1][5] > 400, rows
