#!/usr/bin/env python3
"""Loopback update server for tests and demos (standard library only).

Binds 127.0.0.1 on a free port (or --port), prints "port N" on its first
output line (and writes N to --port-file), records every request as one JSON
line in --log, and stops by itself after --lifetime seconds.

What it answers comes from a scenario: the JSON file --scenario (re-read on
every request, so a test can change it while the server runs), or the
defaults below overridden by --set KEY=JSON arguments. Scenario keys:

  "status":  {app: value or [values...]}  update check answer per application
             ("hub" is the suite itself, which sends no appid); a list is
             consumed one value per request, the last value repeating
  "extra":   {app: "Name=Value\\n..."}      more lines after Status
  "alert":   ["Status=0", ...]              lines of the alert check answer
  "alert_seen": {event id: ["Status=1"]}    the answer instead when the check
                                            reports that alert ("EventID") as seen
  "news":    ["Name=Value", ...]            lines of the news check answer
  "files":   {"/path": "content"}           news content files and other paths
  "code":    {"/path": 404}                 non-200 status for a path
  "garbage": ["/path", ...]                 paths answered with a body that is
                                            not name=value lines
  "delay":   {"/path": seconds}             wait before answering a path

Built-in paths for client tests: /body/N answers a body of N bytes, and
/code/N answers status N with a short body. Requests with a query part match
their path without it.
"""
import argparse
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHECK_PATHS = {
    "/apps/agent/en-us/agent4/chkupd.asp": "update",
    "/apps/agent/en-us/agent4/chkalert.asp": "alert",
    "/apps/agent/en-us/agent4/chknews.asp": "news",
}
MAX_BODY = 1 << 20
MAX_DELAY = 30.0


class Scenario:
    def __init__(self, path, overrides):
        self.path = path
        self.overrides = overrides
        self.consumed = {}  # (key, app) -> values already answered
        self.lock = threading.Lock()

    def load(self):
        data = {}
        if self.path and os.path.exists(self.path):
            try:
                with open(self.path, encoding="utf-8") as f:
                    data = json.load(f)
            except (OSError, ValueError) as e:
                print(f"scenario {self.path} unreadable: {e}", file=sys.stderr, flush=True)
        data.update(self.overrides)
        return data

    def next_status(self, data, app):
        value = data.get("status", {}).get(app, "1")
        if not isinstance(value, list):
            return str(value)
        if not value:
            return "1"
        with self.lock:
            n = self.consumed.get(app, 0)
            self.consumed[app] = n + 1
        return str(value[min(n, len(value) - 1)])


def decode_fields(text):
    """name=value pairs in order, duplicates kept, %XX and + decoded."""
    fields = []
    for part in text.split("&") if text else []:
        name, _, value = part.partition("=")
        fields.append([urllib.parse.unquote_plus(name), urllib.parse.unquote_plus(value)])
    return fields


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64  # probes open and close connections in bursts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VdLoopback/1"

    def log_message(self, fmt, *args):  # the JSON log is the record
        pass

    def do_GET(self):
        self.answer("")

    def do_POST(self):
        try:
            length = min(int(self.headers.get("Content-Length", "0")), MAX_BODY)
        except ValueError:
            length = 0
        self.answer(self.rfile.read(length).decode("latin-1"))

    def answer(self, body):
        path, _, query = self.path.partition("?")
        fields = decode_fields(query) + decode_fields(body)
        data = self.server.scenario.load()
        self.record(path, query, body, fields)
        delay = data.get("delay", {}).get(path)
        if delay:
            time.sleep(min(float(delay), MAX_DELAY))
        code, text = self.respond(path, fields, data)
        payload = text.encode("latin-1", "replace")
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def record(self, path, query, body, fields):
        entry = {"time": round(time.time(), 3), "method": self.command, "path": path,
                 "query": query, "body": body, "fields": fields}
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def respond(self, path, fields, data):
        if path in data.get("code", {}):
            return int(data["code"][path]), "Error page\n"
        if path in data.get("garbage", []):
            return 200, "<html><body>not what a client expects</body></html>"
        if path in data.get("files", {}):
            return 200, data["files"][path]
        parts = path.strip("/").split("/")
        if len(parts) == 2 and parts[0] in ("body", "code") and parts[1].isdigit():
            n = int(parts[1])
            if parts[0] == "body":
                return 200, "x" * min(n, 8 * MAX_BODY)
            return n, "Error page\n"
        kind = CHECK_PATHS.get(path)
        if kind == "update":
            app = next((v for n, v in fields if n == "appid"), "hub") or "hub"
            extra = data.get("extra", {}).get(app, "")
            return 200, f"Status={self.server.scenario.next_status(data, app)}\n{extra}"
        if kind == "alert":
            seen = next((v for n, v in fields if n == "EventID"), None)
            lines = data.get("alert_seen", {}).get(seen) if seen else None
            return 200, "".join(line + "\n" for line in lines or data.get("alert", ["AlertStatus=1"]))
        if kind == "news":
            return 200, "".join(line + "\n" for line in data.get("news", ["NewsStatus=1"]))
        return 404, "Not found\n"


def parse_overrides(items):
    overrides = {}
    for item in items:
        key, sep, value = item.partition("=")
        if not sep:
            raise SystemExit(f"--set wants KEY=JSON, got {item!r}")
        overrides[key] = json.loads(value)
    return overrides


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: a free one)")
    ap.add_argument("--scenario", help="scenario JSON file, re-read on every request")
    ap.add_argument("--set", action="append", default=[], metavar="KEY=JSON", help="scenario entry")
    ap.add_argument("--log", default="requests.jsonl", help="JSON-lines request log (appended)")
    ap.add_argument("--port-file", help="file that receives the port number")
    ap.add_argument("--lifetime", type=float, default=300.0, help="seconds before stopping (max 3600)")
    args = ap.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.scenario = Scenario(args.scenario, parse_overrides(args.set))
    server.log_path = args.log
    server.log_lock = threading.Lock()
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write(f"{port}\n")
        os.replace(args.port_file + ".tmp", args.port_file)
    print(f"port {port}", flush=True)
    stopper = threading.Timer(min(args.lifetime, 3600.0), server.shutdown)
    stopper.daemon = True
    stopper.start()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    server.server_close()


if __name__ == "__main__":
    main()
