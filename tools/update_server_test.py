#!/usr/bin/env python3
"""The loopback update server as tests and demos use it: scenario answers,
the request log, the bounded lifetime."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKS = "/apps/agent/en-us/agent4/"


class Server:
    def __init__(self, folder, *args):
        self.log = os.path.join(folder, "requests.jsonl")
        self.scenario = os.path.join(folder, "scenario.json")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "update_server.py"), "--log", self.log,
             "--scenario", self.scenario, *args],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().split()
        self.port = int(first[1])

    def ask(self, path, data=None):
        url = f"http://127.0.0.1:{self.port}{path}"
        body = data.encode() if data is not None else None
        try:
            with urllib.request.urlopen(url, body, timeout=10) as r:
                return r.status, r.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def requests(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class UpdateServerTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.server = Server(self.folder.name, "--lifetime", "60",
                             "--set", 'alert=["AlertStatus=0", "EventID=7"]')

    def tearDown(self):
        self.server.stop()
        self.folder.cleanup()

    def test_answers_follow_the_scenario(self):
        with open(self.server.scenario, "w") as f:
            json.dump({"status": {"hub": ["0", "1"], "kdr": "1"}, "news": ["NewsStatus=0", "Title=x"],
                       "files": {"/news/a.htm": "<p>a</p>"}, "code": {"/news/b.htm": 404},
                       "delay": {"/news/a.htm": 0.3}, "alert_seen": {"7": ["Status=1"]}}, f)
        rows = [
            (CHECKS + "chkupd.asp", "OS=0", (200, "Status=0\n")),
            (CHECKS + "chkupd.asp", "OS=0", (200, "Status=1\n")),
            (CHECKS + "chkupd.asp", "OS=0", (200, "Status=1\n")),   # the last value repeats
            (CHECKS + "chkupd.asp", "appid=kdr", (200, "Status=1\n")),
            (CHECKS + "chkalert.asp", "", (200, "AlertStatus=0\nEventID=7\n")),   # from --set
            (CHECKS + "chkalert.asp?OS=0&EventID=7", None, (200, "Status=1\n")),   # alert 7 seen
            (CHECKS + "chkalert.asp?OS=0&EventID=8", None, (200, "AlertStatus=0\nEventID=7\n")),
            (CHECKS + "chknews.asp?lang=en", None, (200, "NewsStatus=0\nTitle=x\n")),
            ("/news/b.htm", None, (404, "Error page\n")),
            ("/body/5", None, (200, "xxxxx")),
            ("/code/500", None, (500, "Error page\n")),
            ("/elsewhere", None, (404, "Not found\n")),
        ]
        for path, data, expected in rows:
            with self.subTest(path=path, data=data):
                self.assertEqual(self.server.ask(path, data), expected)
        start = time.monotonic()
        self.assertEqual(self.server.ask("/news/a.htm"), (200, "<p>a</p>"))
        self.assertGreaterEqual(time.monotonic() - start, 0.3)

    def test_every_request_is_recorded_with_decoded_fields(self):
        self.server.ask(CHECKS + "chkupd.asp", "appid=kdr&Name=two%20words&IE=9,0&Empty=&Empty=")
        self.server.ask("/news/x.htm?Id=1&Lang=en")
        first, second = self.server.requests()
        self.assertEqual((first["method"], first["path"]), ("POST", CHECKS + "chkupd.asp"))
        self.assertEqual(first["fields"], [["appid", "kdr"], ["Name", "two words"], ["IE", "9,0"],
                                           ["Empty", ""], ["Empty", ""]])
        self.assertEqual((second["method"], second["query"]), ("GET", "Id=1&Lang=en"))
        self.assertEqual(second["fields"], [["Id", "1"], ["Lang", "en"]])

    def test_unreadable_scenario_is_refused_not_fatal(self):
        with open(self.server.scenario, "w") as f:
            f.write("{not json")
        self.assertEqual(self.server.ask(CHECKS + "chkupd.asp", "OS=0"), (200, "Status=1\n"))


class LifetimeTest(unittest.TestCase):
    def test_stops_by_itself(self):
        with tempfile.TemporaryDirectory() as folder:
            server = Server(folder, "--lifetime", "0.5")
            self.assertEqual(server.process.wait(15), 0)


if __name__ == "__main__":
    unittest.main()
