#!/usr/bin/python3
"""Runs build/tools/vudarovod-session against the local stand-in for the service, which checks
every signature with python3-oauthlib and answers the bootstrap, and checks what the tool prints
and what the server received.

Usage: SessionToolTest.py PATH_TO_VUDAROVOD_SESSION [unittest arguments]"""
import json
import os
import subprocess
import sys
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from fixture_client import SessionTestCase  # noqa: E402

TOOL = sys.argv.pop(1)


class SessionToolTest(SessionTestCase):
    BOOTSTRAP_FIELDS = {"unviewed_challenges_count": "1"}

    def run_tool(self, data, *args):
        command = [TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, data)] + list(args)
        result = subprocess.run(command, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return result.stdout.decode().splitlines()

    def bootstraps(self):
        return [r for r in json.loads(self.fixture.control("requests")) if r["path"] == "/bootstrap.xml"]

    def test_an_approved_run_goes_online_and_a_second_run_sends_the_kept_token_and_user(self):
        lines = self.run_tool("data", "--approve")
        self.assertIn("bootstrap online", lines)
        self.assertIn("user 42 Aster", lines)
        self.assertIn("authenticated yes", lines)
        self.assertIn("notice Hi Aster! You have 1 new challenge.", lines)
        self.assertEqual(lines.index("bootstrap online") + 1, lines.index("user 42 Aster"))
        first = self.bootstraps()
        self.assertEqual(len(first), 1)
        self.assertEqual(first[0]["verdict"], "ok")
        self.assertIsNone(first[0]["token"])
        self.assertNotIn("user_id", dict(first[0]["params"]))

        lines = self.run_tool("data")
        self.assertIn("bootstrap online", lines)
        second = self.bootstraps()[1]
        self.assertEqual(second["verdict"], "ok")
        self.assertEqual(second["token"], "tok-42")
        params = dict(second["params"])
        self.assertEqual(params.get("user_id"), "42")
        self.assertGreaterEqual(int(params.get("[user_stats]total_game_sessions", "0")), 1)
        self.assertEqual(len(params.get("udid", "")), 40)
        self.assertEqual(params["udid"], dict(first[0]["params"])["udid"])

    def test_a_new_data_folder_without_approval_sends_nothing(self):
        lines = self.run_tool("fresh")
        self.assertEqual(lines[-3:], ["bootstrap not sent", "user 0 Not Logged In", "authenticated no"])
        self.assertEqual(json.loads(self.fixture.control("requests")), [])

    def test_a_failing_server_leaves_the_client_offline(self):
        self.fixture.control("route", {"method": "POST", "path": "/bootstrap.xml", "status": 500, "body": "no",
                                       "headers": {"Content-Type": "text/plain"}})
        lines = self.run_tool("data", "--approve")
        self.assertIn("bootstrap failed", lines)
        self.assertIn("notice Not Logged In To VudaRovod", lines)
        self.assertIn("authenticated no", lines)

    def test_a_bootstrap_that_trickles_in_is_given_up_after_the_bootstrap_wait(self):
        # The scripted bootstrap, whole and good, a byte at a time over 15 s: it never goes idle,
        # and with --seconds 25 it would end well inside the run; after the bootstrap wait (10 s,
        # shortened for the test) it is given up all the same, and the run ends there.
        body = ("<resources><bootstrap><polling_frequency_in_chat>3</polling_frequency_in_chat>"
                "<polling_frequency_default>30</polling_frequency_default><access_token>tok-42</access_token>"
                "<access_token_secret>sec-42</access_token_secret><unviewed_challenges_count>1</unviewed_challenges_count>"
                "<user><id>42</id><name>Aster</name></user></bootstrap></resources>")
        self.fixture.control("route", {"method": "POST", "path": "/bootstrap.xml", "status": 200, "body": body,
                                       "headers": {"Content-Type": "application/xml; charset=utf-8"},
                                       "fault": "trickle", "delay": 15.0 / len(body)})
        environment = dict(os.environ, RAVELMOOR_BOOTSTRAP_WAIT="0.5")
        for args in ([], ["--seconds", "25"]):
            command = [TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, "data"), "--approve"]
            result = subprocess.run(command + args, capture_output=True, timeout=60, env=environment)
            lines = result.stdout.decode().splitlines()
            self.assertEqual(result.returncode, 1, args)
            self.assertIn("bootstrap failed", lines, args)
            self.assertIn("authenticated no", lines, args)
            self.assertIn(b"vudarovod-session: the bootstrap did not end within 0.5 seconds", result.stderr, args)

    def test_a_reply_without_a_token_logs_nobody_in_and_the_next_run_tries_again(self):
        lines = self.run_tool("data", "--approve")
        self.assertIn("bootstrap online", lines)
        self.fixture.control("bootstrap", {"fields": {}})
        lines = self.run_tool("data")
        self.assertIn("bootstrap failed", lines)
        self.assertIn("notice Welcome back, Aster, you are OFFLINE", lines)
        self.assertIn("authenticated yes", lines, "the token of the earlier login is kept")
        # A data folder that never logged in stays logged out.
        lines = self.run_tool("fresh", "--approve")
        self.assertEqual(lines[-3:], ["bootstrap failed", "user 0 Not Logged In", "authenticated no"])
        self.assertIn("notice Not Logged In To VudaRovod", lines)
        self.assertNotIn("notice Welcome back, Not Logged In", lines)
        # The next reply that logs in is taken as usual.
        self.fixture.control("bootstrap", {"fields": {"access_token": "tok-42", "access_token_secret": "sec-42"},
                                           "user": {"id": "42", "name": "Aster"}})
        lines = self.run_tool("fresh")
        self.assertIn("bootstrap online", lines)
        self.assertIn("user 42 Aster", lines)
        self.assertIn("authenticated yes", lines)

    def test_bad_command_lines_are_refused(self):
        for args in ([], ["--resources", self.resources], ["--data-dir", self.root],
                     ["--resources", self.resources, "--data-dir", self.root, "--seconds", "x"],
                     ["--resources", self.resources, "--data-dir", self.root, "--bogus"]):
            result = subprocess.run([TOOL] + args, capture_output=True, timeout=30)
            self.assertEqual(result.returncode, 64, args)
            self.assertIn(b"usage: vudarovod-session", result.stderr)


if __name__ == "__main__":
    unittest.main()
