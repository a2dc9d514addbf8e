#!/usr/bin/env python3
"""Verification under load: starts quillaby-server (SQLite, loopback, a free port) with N verifying
workers, submits RUNS copies of one recorded run (about a minute of play; with --nth N the N-th run
of an autopilot session, by its own recording, as the game sends it) as fast as it can over one
keep-alive connection, and prints the submissions' throughput, the verifications per second and the
queue's delay (from a run's submission to its ranking, p50/p99/max). Bounded: stops by itself.
With --rate the runs are sent at that pace instead. The delays are seen by polling (resending a run
is harmless), so they include up to the polling's own round of a few milliseconds.

  bench/verify/verify_load.py build [--workers 4] [--runs 200] [--seed 104] [--rate 0] [--nth 1]
"""
import argparse
import http.client
import json
import os
import re
import subprocess
import sys
import tempfile
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=104)
    ap.add_argument("--rate", type=float, default=0, help="submissions per second (0: as fast as it can)")
    ap.add_argument("--nth", type=int, default=1, help="send the N-th run of a session, its own recording")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy")
    with tempfile.TemporaryDirectory() as work:
        rec_path = os.path.join(work, "run.rec")
        runs = os.path.join(work, "runs")
        os.mkdir(runs)
        subprocess.run([f"{build}/quillaby", "--headless", "--autoplay", "--runs", str(a.nth), "--seed", str(a.seed),
                        "--data-dir", os.path.join(work, "game"), "--record", rec_path, "--record-runs", runs],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if a.nth > 1:
            rec_path = os.path.join(runs, f"run-{a.nth}.rec")
        recording = open(rec_path).read()
        result = re.search(r"^result \d+ (\d+) (\d+)", recording, re.M)
        score, frames = int(result.group(1)), int(result.group(2))
        config = os.path.join(work, "server.toml")
        with open(config, "w") as f:
            f.write("[limits]\naddress_rate = 0.0\nsubmit_rate = 0.0\ncreate_rate = 0.0\n"
                    f"[verify]\nworkers = {a.workers}\nreplay = true\n")
        log = os.path.join(work, "server.log")
        server = subprocess.Popen([f"{build}/quillaby-server", "--listen", "127.0.0.1:0", "--data-dir",
                                   os.path.join(work, "data"), "--config", config, "--log-file", log],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            port = None
            for _ in range(200):
                m = os.path.exists(log) and re.search(r"listening on 127\.0\.0\.1:(\d+)", open(log).read())
                if m:
                    port = int(m.group(1))
                    break
                time.sleep(0.05)
            if not port:
                sys.exit("the server did not start")
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)

            def call(method, path, body=None, token=None):
                headers = {"Content-Type": "application/json"}
                if token:
                    headers["Authorization"] = "Bearer " + token
                c.request(method, path, body=json.dumps(body) if body is not None else None, headers=headers)
                r = c.getresponse()
                return r.status, json.loads(r.read() or b"null")

            _, player = call("POST", "/v1/players", {"name": "Load"})
            rec = recording.replace("\n", "\nplayer " + player["id"] + "\n", 1)
            sent = {}
            delays = []
            pending = []  # in the order sent; the queue settles them about in that order
            start = time.monotonic()
            deadline = start + 600
            submitted = None
            i = 0
            while (i < a.runs or pending) and time.monotonic() < deadline:
                due = a.rate <= 0 or time.monotonic() >= start + i / a.rate
                if i < a.runs and due:
                    run_id = f"run-{i}"
                    status, body = call("POST", "/v1/runs", {"run_id": run_id, "score": score, "recording": rec},
                                        player["token"])
                    if status != 202:
                        sys.exit(f"submission {i}: {status} {body}")
                    sent[run_id] = time.monotonic()
                    pending.append(run_id)
                    i += 1
                    if i == a.runs:
                        submitted = time.monotonic() - start
                    if a.rate <= 0:
                        continue
                if not pending:
                    time.sleep(0.001)
                    continue
                run_id = pending[0]
                status, body = call("POST", "/v1/runs", {"run_id": run_id, "score": score, "recording": rec},
                                    player["token"])
                if body["status"] == "pending":
                    time.sleep(0.002)
                    continue
                if body["status"] != "ranked":
                    sys.exit(f"{run_id}: {body}")
                delays.append(time.monotonic() - sent[run_id])
                pending.pop(0)
            total = time.monotonic() - start
            if pending:
                sys.exit(f"{len(pending)} runs still pending after 600 s")
            delays.sort()
            pct = lambda p: delays[min(len(delays) - 1, int(p * len(delays)))] * 1000
            print(json.dumps({
                "workers": a.workers, "runs": a.runs, "rate": a.rate, "nth": a.nth, "recording": recording.split("\n")[0],
                "frames_per_run": frames, "score": score,
                "submissions_per_s": round(a.runs / submitted, 1),
                "verifications_per_s": round(a.runs / total, 1),
                "queue_delay_ms": {"p50": round(pct(0.5)), "p99": round(pct(0.99)), "max": round(delays[-1] * 1000)},
            }))
        finally:
            server.terminate()
            server.wait(timeout=30)


if __name__ == "__main__":
    main()
