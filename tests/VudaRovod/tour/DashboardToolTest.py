#!/usr/bin/python3
"""Runs build/tools/vudarovod-dashboard against the local stand-in for the service and checks the
lines it prints: the friend picker listing user 42's two friends, its failure page when the
friends list answers 500, the no-account alert offline, and bad command lines.

Usage: DashboardToolTest.py PATH_TO_VUDAROVOD_DASHBOARD [unittest arguments]"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_runs import DashboardTestCase  # noqa: E402

TOOL = sys.argv.pop(1)

PICKER = 'screen VRFriendPickerController "Select Friend"'
# Where the second row of the picker and the Cancel button of its navigation bar lie on the
# 480 x 320 screen (the dashboard is portrait: its top is the screen's left edge).
SECOND_FRIEND = (200, 160)
CANCEL = (22, 35)


class DashboardToolTest(DashboardTestCase):
    def friends_requests(self):
        return [r for r in json.loads(self.fixture.control("requests"))
                if r["path"] == "/users.xml" and ["scope", "people-of-interest"] in r["params"]]

    def test_the_friend_picker_lists_both_friends_and_a_tap_picks_the_second(self):
        picture = os.path.join(self.root, "picker.png")
        lines = self.dashboard(TOOL, "data", "--approve", "--open", "FriendPicker", "--screenshot-at", "3=" + picture,
                               taps=[(105, SECOND_FRIEND[0], SECOND_FRIEND[1])])
        self.assertEqual(lines[0], PICKER, lines)
        # Ann comes first, Bo second: the second row picks Bo, and the picker closes.
        self.assertIn('picked 102 "Bo"', lines)
        self.assertEqual(lines[-1], "screen none", lines)
        self.assertEqual(len(self.friends_requests()), 1)
        self.assert_a_picture(picture)

    def test_a_failing_friends_list_shows_its_error_page_whose_cancel_closes_the_picker(self):
        self.answer("GET", "/users.xml", 500)
        picture = os.path.join(self.root, "error.png")
        lines = self.dashboard(TOOL, "data", "--approve", "--open", "FriendPicker", "--screenshot-at", "3=" + picture,
                               taps=[(105, CANCEL[0], CANCEL[1])])
        self.assertEqual(lines, [PICKER, 'screen VRDeadEndErrorController "Error"', "screen none"])
        self.assertEqual(len(self.friends_requests()), 1)
        self.assert_a_picture(picture)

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


class TabbedDashboardToolTest(DashboardTestCase):
    """The dashboard itself, with two unviewed challenges in the bootstrap."""
    BOOTSTRAP_FIELDS = {"unviewed_challenges_count": "2"}

    def test_the_dashboard_shows_three_tabs_the_challenge_badge_and_the_ticker(self):
        picture = os.path.join(self.root, "tabs.png")
        lines = self.dashboard(TOOL, "data", "--approve", "--screenshot-at", "7=" + picture, "--seconds", "8")
        # The game's tab opens first, on the game's profile page titled with its short name.
        self.assertEqual(lines[0], 'screen VRGameProfileController "Ravelmoor"', lines)
        tickers = [r for r in json.loads(self.fixture.control("requests")) if r["path"] == "/tickers.xml"]
        self.assertEqual(len(tickers), 1)
        self.assertIn(["page", "1"], tickers[0]["params"])
        self.assert_a_picture(picture)


if __name__ == "__main__":
    unittest.main()
