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
from dashboard_runs import DashboardTestCase, assert_a_picture  # noqa: E402
from GamePictures import png_pixels  # noqa: E402

TOOL = sys.argv.pop(1)

PICKER = 'screen VRFriendPickerController "Select Friend"'
# Where the second row of the picker and the Cancel button of its navigation bar lie on the
# screen (the dashboard is portrait, shown upright on the screen turned to 320 x 480).
SECOND_FRIEND = (159, 200)
CANCEL = (284, 22)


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

    def test_a_bootstrap_that_trickles_in_fails_the_run_after_the_bootstrap_wait(self):
        # A byte every half second: the reply would take a quarter of an hour, and never goes
        # idle. The wait is shortened for the test; --seconds does not lengthen it.
        self.fixture.control("route", {"method": "POST", "path": "/bootstrap.xml", "status": 200, "body": "x" * 2000,
                                       "headers": {"Content-Type": "text/plain"}, "fault": "trickle", "delay": 0.5})
        environment = dict(os.environ, RAVELMOOR_BOOTSTRAP_WAIT="0.5")
        for args in ([], ["--seconds", "3600"]):
            command = [TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, "data"), "--approve"]
            result = subprocess.run(command + args, capture_output=True, timeout=60, env=environment)
            self.assertEqual(result.returncode, 1, args)
            self.assertEqual(result.stdout, b"", args)
            self.assertIn(b"vudarovod-dashboard: the bootstrap did not end within 0.5 seconds", result.stderr, args)

    def test_a_reply_that_trickles_in_holds_one_frame_not_every_frame(self):
        # The dashboard's ticker a byte every half second after a good bootstrap: the first frame
        # that waits for it gives up after 10 seconds, and the 30 frames after it wait no more.
        self.fixture.control("route", {"method": "GET", "path": "/tickers.xml", "status": 200, "body": "x" * 2000,
                                       "headers": {"Content-Type": "text/plain"}, "fault": "trickle", "delay": 0.5})
        command = [TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, "data"), "--approve",
                   "--seconds", "1"]
        result = subprocess.run(command, capture_output=True, timeout=90)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[0], 'screen VRGameProfileController "Ravelmoor"')
        self.assertEqual(result.stderr.count(b"a reply did not come within 10 seconds"), 1, result.stderr)

    def test_bad_command_lines_and_unknown_screens_are_refused(self):
        base = ["--resources", self.resources, "--data-dir", self.root]
        for args in ([], ["--resources", self.resources], base + ["--seconds", "0"], base + ["--seconds", "x"],
                     base + ["--screenshot-at", "2"], base + ["--screenshot-at", "x=a.png"],
                     base + ["--seconds", "2", "--screenshot-at", "3=a.png"], base + ["--open"], base + ["--bogus"], base + ["--web"]):
            result = subprocess.run([TOOL] + args, capture_output=True, timeout=30)
            self.assertEqual(result.returncode, 64, args)
            self.assertIn(b"usage: vudarovod-dashboard", result.stderr, args)
        result = subprocess.run([TOOL] + base + ["--open", "NoSuchScreen", "--seconds", "1"], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr)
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



# The dashboard is portrait on the landscape screen: its top is the screen's left edge, its left
# the screen's bottom. The tab bar runs down the right edge: the game's tab at the bottom, Ve Vodud
# in the middle, Games at the top. The web navigation's first two rows lie at these points.
MY_VAROD_TAB = (159, 462)
GAMES_TAB = (269, 462)
ALERT_BUTTON = (159, 268)
FIRST_ROW = (69, 120)
SECOND_ROW = (69, 155)
PAGE_1 = 'screen VRWebNavContentController "Page 1"'
PAGE_2 = 'screen VRWebNavContentController "Page 2"'


class WebPagesToolTest(DashboardTestCase):
    """The dashboard offline, its first modal web page, and a web page with the network down."""
    BOOTSTRAP_FIELDS = {"initial_dashboard_modal_content_url": "/pages/webnav"}

    def page_requests(self):
        return [(r["method"], r["path"], r["verdict"]) for r in json.loads(self.fixture.control("requests"))
                if r["path"].startswith("/pages/") or r["path"].startswith("/web/")]

    def test_offline_the_two_greyed_tabs_refuse_a_tap(self):
        self.dashboard(TOOL, "data", "--approve", "--seconds", "1")  # user 42 logs in once
        picture = os.path.join(self.root, "offline.png")
        lines = self.dashboard(TOOL, "data", "--approve", "--offline", "--seconds", "3", "--screenshot-at", "2.5=" + picture,
                               taps=[(20,) + ALERT_BUTTON, (40,) + MY_VAROD_TAB, (55,) + GAMES_TAB])
        # The game's tab opens, offline, saying so in an alert (closed by the first tap); neither
        # later tap opens another tab.
        self.assertEqual([line for line in lines if line.startswith("screen ")], ['screen VRGameProfileController "Ravelmoor"'])
        self.assert_a_picture(picture)

    def test_the_first_modal_page_goes_to_page_2_and_back(self):
        shots = [os.path.join(self.root, name + ".png") for name in ("page1", "page2", "back")]
        lines = self.dashboard(TOOL, "data", "--approve", "--seconds", "10",
                               "--screenshot-at", "3.9=" + shots[0], "--screenshot-at", "6.9=" + shots[1],
                               "--screenshot-at", "9.5=" + shots[2],
                               taps=[(120,) + FIRST_ROW, (210,) + FIRST_ROW])
        # Half a second after the dashboard the web navigation comes up with page 1; its first row
        # opens page 2, whose first row goes back.
        screens = [line for line in lines if line.startswith("screen VRWebNav")]
        self.assertEqual(screens, [PAGE_1, PAGE_2, PAGE_1], lines)
        # The first page is signed; the app goes on unsigned with the page family's cookie, and
        # back to page 1 by its address.
        self.assertEqual(self.page_requests(), [("GET", "/pages/webnav", "ok"), ("GET", "/web/webnav/2", "unsigned"),
                                                ("GET", "/web/webnav/1", "unsigned")])
        rows = [assert_a_picture(self, shot) for shot in shots]
        self.assertNotEqual(rows[0], rows[1])
        self.assertNotEqual(rows[1], rows[2])

    def test_with_the_network_down_a_web_page_says_to_go_online(self):
        picture = os.path.join(self.root, "down.png")
        lines = self.dashboard(TOOL, "data", "--approve", "--offline", "--web", "pages/intro", "--seconds", "2",
                               "--screenshot-at", "1.5=" + picture)
        self.assertEqual(lines, ['screen VRDashboardToolWebPage "Web Page"'])
        self.assertEqual(json.loads(self.fixture.control("requests")), [])
        # The local page, upright: black, with the message's white and grey text down its middle
        # column.
        width, height, rows = png_pixels(picture)
        self.assertEqual((width, height), (320, 480))
        channels = len(rows[0]) // width
        lit = [y for y in range(20, 460) if max(rows[y][159 * channels:159 * channels + 3]) > 100]
        self.assertTrue(lit, "no text across the middle of the page")
        self.assertEqual(max(rows[60][299 * channels:299 * channels + 3]), 0)


if __name__ == "__main__":
    unittest.main()
