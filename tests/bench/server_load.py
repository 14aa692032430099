#!/usr/bin/env python3
"""Load test of kp-server on loopback, for each store: many concurrent senders post a fixed
number of reports (bodies from the program's own report builder, through kp-sample), then
the store is counted to prove that every answered report and its monitors were kept.
Prints throughput, p50/p99 latency and the no-loss count per store. Bounded: a fixed
number of requests, 10 s at most each.

Usage: tests/bench/server_load.py [--requests N] [--senders N] [--threads N] [--store sqlite|postgres]
Needs the release build: scripts/build bench."""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BENCH = os.path.join(ROOT, "build", "bench")
SERVER = os.path.join(BENCH, "server", "kp-server")
SAMPLE = os.path.join(BENCH, "server", "kp-sample")
LOAD = os.path.join(BENCH, "tests", "bench", "bench_server_load")
PG_FIXTURE = os.path.join(ROOT, "tests", "unit", "server", "postgres-fixture")


def run_one(store, database, bodies, args):
    env = dict(os.environ, KP_SERVER_PORT="0", KP_SERVER_DATABASE=database, KP_SERVER_TOKEN="",
               KP_SERVER_THREADS=str(args.threads))
    with tempfile.TemporaryFile("w+") as log:
        server = subprocess.Popen([SERVER, "serve"], env=env, stdout=subprocess.PIPE, stderr=log, text=True)
        try:
            m = re.search(r":(\d+) ", server.stdout.readline())
            assert m, "kp-server did not start"
            load = subprocess.run([LOAD, m.group(1), bodies, str(args.requests), str(args.senders)],
                                  capture_output=True, text=True, timeout=600)
        finally:
            server.send_signal(signal.SIGTERM)
            server.wait(60)
    figures = dict(kv.split("=") for kv in load.stdout.split())
    counts = subprocess.run([SERVER, "counts"], env=env, capture_output=True, text=True, timeout=60).stdout
    stored = dict(kv.split("=") for kv in counts.split())
    lost = (int(figures["expect_reports"]) - int(stored["reports"]),
            int(figures["expect_monitors"]) - int(stored["monitors"]))
    print(f"{store:10} {args.requests} requests, {args.senders} senders, {args.threads} server threads: "
          f"{float(figures['per_second']):.0f} reports/s, p50 {figures['p50_ms']} ms, "
          f"p99 {figures['p99_ms']} ms, max {figures['max_ms']} ms; "
          f"answered {figures['ok']}, failed {figures['failed']}; "
          f"stored {stored['reports']} reports and {stored['monitors']} monitors, lost {lost[0]} and {lost[1]}")
    return load.returncode == 0 and lost == (0, 0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--requests", type=int, default=20000)
    ap.add_argument("--senders", type=int, default=32)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--store", choices=["sqlite", "postgres"], action="append")
    args = ap.parse_args()
    for exe in (SERVER, SAMPLE, LOAD):
        if not os.path.exists(exe):
            sys.exit(f"{exe} is missing: run scripts/build bench")
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        bodies = os.path.join(tmp, "bodies.txt")
        with open(bodies, "w") as f:
            subprocess.run([SAMPLE, "bodies", "1000", "3"], stdout=f, check=True, timeout=60)
        for store in args.store or ["sqlite", "postgres"]:
            if store == "sqlite":
                ok &= run_one(store, os.path.join(tmp, "load.sqlite"), bodies, args)
                continue
            pg = os.path.join(tmp, "pg")
            # A durable server (fsync on), as a maker would run it.
            subprocess.run([PG_FIXTURE, "start", pg], check=True, timeout=120, capture_output=True,
                           env=dict(os.environ, KP_PG_OPTIONS=""))
            try:
                url_file = os.path.join(pg, "url")
                if not os.path.exists(url_file):
                    print("postgres   skipped: PostgreSQL is not installed")
                    continue
                ok &= run_one(store, open(url_file).read().strip(), bodies, args)
            finally:
                subprocess.run([PG_FIXTURE, "stop", pg], timeout=60, capture_output=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
