#!/usr/bin/python3
"""Runs build/tools/vudarovod-dashboard against the local stand-in for the service and checks the
lines it prints: the no-account alert offline, and bad command lines.

Usage: DashboardToolTest.py PATH_TO_VUDAROVOD_DASHBOARD [unittest arguments]"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_runs import DashboardTestCase  # noqa: E402

TOOL = sys.argv.pop(1)


class DashboardToolTest(DashboardTestCase):
    def test_offline_without_an_account_the_dashboard_gives_the_no_account_alert(self):
        lines = self.dashboard(TOOL, "fresh", "--approve", "--offline", "--seconds", "1")
        self.assertEqual(lines, ['alert "No VudaRovod Account" "You must go online once and connect to the VudaRovod server."'])
        self.assertEqual(json.loads(self.fixture.control("requests")), [])

    def test_bad_command_lines_and_unknown_screens_are_refused(self):
        base = ["--resources", self.resources, "--data-dir", self.root]
        for args in ([], ["--resources", self.resources], base + ["--seconds", "0"], base + ["--seconds", "x"],
                     base + ["--screenshot-at", "2"], base + ["--screenshot-at", "x=a.png"],
                     base + ["--seconds", "2", "--screenshot-at", "3=a.png"], base + ["--open"], base + ["--bogus"]):
            result = subprocess.run([TOOL] + args, capture_output=True, timeout=30)
            self.assertEqual(result.returncode, 64, args)
            self.assertIn(b"usage: vudarovod-dashboard", result.stderr, args)
        result = subprocess.run([TOOL] + base + ["--open", "NoSuchScreen", "--seconds", "1"], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"nothing named NoSuchScreen", result.stderr)


if __name__ == "__main__":
    unittest.main()
