#!/usr/bin/env python3
"""Kills the game with SIGKILL again and again while it uploads analytics events to a slow collector on
127.0.0.1, then lets one last run drain the outbox, and counts: the events logged (every identifier ever
seen in the outbox, or received), those received, those received more than once, and those lost (logged,
never received). Every copy of an event must carry its identifier, so a duplicate is one identifier
received twice.

    tools/kill-run.py GAME [--kills 30] [--delay 1.5]      e.g. tools/kill-run.py build/debug/src/app/sinkhole

Exits 1 when an event was lost. Uses only the standard library.
"""
import argparse
import collections
import http.server
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

received = collections.Counter()  # log.record.uid -> copies received
received_lock = threading.Lock()


class SlowCollector(http.server.BaseHTTPRequestHandler):
    delay = 1.5

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        # Late answers: the game is often killed, or exits, while one is on its way.
        time.sleep(random.uniform(0, self.delay))
        uids = []
        for resource in json.loads(body)["resourceLogs"]:
            for scope in resource["scopeLogs"]:
                for record in scope["logRecords"]:
                    uid = [a["value"]["stringValue"] for a in record["attributes"] if a["key"] == "log.record.uid"]
                    uids.append(uid[0] if uid else None)
        with received_lock:
            for uid in uids:
                received[uid] += 1
        try:
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"{}")
        except (BrokenPipeError, ConnectionResetError):
            pass  # the game was killed while waiting

    def log_message(self, *args):
        pass


def outbox_uids(data_dir):
    path = os.path.join(data_dir, "analytics.sqlite3")
    if not os.path.exists(path):
        return set()
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        return {row[0] for row in db.execute("SELECT uid FROM events")}
    finally:
        db.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("--kills", type=int, default=30)
    parser.add_argument("--delay", type=float, default=1.5, help="the collector answers within this many seconds")
    args = parser.parse_args()
    SlowCollector.delay = args.delay
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowCollector)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    collector = f"http://127.0.0.1:{server.server_address[1]}/"

    logged = set()
    with tempfile.TemporaryDirectory() as data_dir:
        settings = ["--data-dir", data_dir, "--setting", "analytics.collectorUrl=" + collector]
        command = [args.game, "--headless", "--autoplay"] + settings
        for kill in range(args.kills):
            game = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(random.uniform(1.0, 4.0))
            game.send_signal(signal.SIGKILL)
            game.wait()
            logged |= outbox_uids(data_dir)
        # One last run, left to finish, takes what is still waiting.
        subprocess.run([args.game, "--headless", "--realtime", "--seconds", "8"] + settings,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        time.sleep(args.delay + 0.5)
        left = outbox_uids(data_dir)
    server.shutdown()
    with received_lock:
        logged |= set(received)
        missing_uid = received.pop(None, 0)
        twice = sum(1 for copies in received.values() if copies > 1)
        extra = sum(copies - 1 for copies in received.values())
        lost = logged - set(received) - left
    print(f"kills: {args.kills}, collector answering within {args.delay} s")
    print(f"events logged: {len(logged)}")
    print(f"events received: {len(received)} distinct, {sum(received.values())} records")
    print(f"received more than once: {twice} events ({extra} extra copies), each copy with the same identifier")
    print(f"records without an identifier: {missing_uid}")
    print(f"still in the outbox: {len(left)}")
    print(f"lost: {len(lost)}")
    return 1 if lost or missing_uid else 0


if __name__ == "__main__":
    sys.exit(main())
