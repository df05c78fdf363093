#!/usr/bin/python3
"""The game's first start against the stand-in service: headless on the virtual clock with a fresh
data folder, the approval page shows over the game; a tap on its approve link runs the account
set-up (the device's players looked up, the bootstrap sent), and the new-account screen (no
player on the device) or the list of the device's players (two) follows, each photographed. The
choice is remembered: a second run on the same folder asks nothing. With the service gone the
native approval screen asks instead; declining sends nothing, then or on a later run.

Usage: FirstLaunchRunTest.py RAVELMOOR PICTURE_DIR [unittest arguments]"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "tour"))
from dashboard_runs import assert_a_picture, tap_script  # noqa: E402
from fixture_client import PRODUCT_KEY, PRODUCT_SECRET, FixtureTestCase  # noqa: E402
import page_routes  # noqa: E402

GAME = sys.argv.pop(1)
PICTURES = sys.argv.pop(1)

# The device's identifier, written into the data folder before the first run.
UDID = "0123456789abcdef0123456789abcdef01234567"
PAGE = "/web_views/simple_intro/Ravelmoor"
# The dashboard is portrait over the landscape game, and the screen turns to show it upright: a
# point of its pages is the screen's. The page's approve link; the native screen's two buttons;
# the new-account screen's OK; the social-network screen's Done.
APPROVE_LINK = (74, 177)
NATIVE_YES = (159, 286)
NATIVE_NO = (159, 342)
NEW_ACCOUNT_OK = (91, 250)
LINK_DONE = (159, 356)


class FirstLaunchRunTest(FixtureTestCase):
    def setUp(self):
        super().setUp()
        self.fixture.control("credentials", {"consumers": {PRODUCT_KEY: PRODUCT_SECRET}})
        self.root = tempfile.mkdtemp(prefix="ravelmoor-first-launch-")
        self.resources = os.path.join(self.root, "resources")
        self.data = os.path.join(self.root, "data")
        os.makedirs(self.resources)
        os.makedirs(self.data)
        with open(os.path.join(self.data, "device-identifier"), "w") as f:
            f.write(UDID + "\n")
        self.fixture.write_settings(self.resources)
        os.makedirs(PICTURES, exist_ok=True)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def serve(self, new_user, device_users=(), page_fault=None):
        fields = {"polling_frequency_in_chat": "3", "polling_frequency_default": "30",
                  "access_token": "tok-42", "access_token_secret": "sec-42",
                  "logged_in_user_is_new_user": "1" if new_user else "0"}
        self.fixture.control("bootstrap", {"fields": fields, "user": {"id": "42", "name": "Aster"}})
        route = {"method": "GET", "path": PAGE, "status": 200, "body": page_routes.INTRO,
                 "headers": {"Content-Type": "text/html; charset=utf-8"}}
        if page_fault is not None:
            route.update(fault=page_fault)
        self.fixture.control("route", route)
        self.fixture.control("device_users", {"udid": UDID, "users": [{"id": i, "name": n} for i, n in device_users]})

    def run_game(self, frames, taps=(), shots=()):
        """The game's "dashboard: " lines of a run; shots are (frame, picture name)."""
        script = os.path.join(self.root, "taps.txt")
        with open(script, "w") as f:
            f.write(tap_script(taps))
        args = [GAME, "--headless", "--virtual-clock", "--seed", "3", "--frames", str(frames),
                "--resources", self.resources, "--data-dir", self.data, "--input", script]
        for frame, name in shots:
            args += ["--screenshot-at", "%d=%s" % (frame, os.path.join(PICTURES, name + ".png"))]
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        result = subprocess.run(args, capture_output=True, text=True, timeout=240, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("bundle: missing", result.stderr)
        for _, name in shots:
            assert_a_picture(self, os.path.join(PICTURES, name + ".png"))
        return [line[len("dashboard: "):] for line in result.stdout.splitlines() if line.startswith("dashboard: ")]

    def requests(self):
        """(verb, path, parameters) of what the service received, in order."""
        rows = []
        for line in self.fixture.control("requests.txt").decode().splitlines():
            parts = line.split("\t")
            params = dict(p.split("=", 1) for p in parts[4].split("&") if "=" in p) if len(parts) > 4 else {}
            rows.append((parts[0], parts[1], params))
        return rows

    def paths(self):
        return [path for _, path, _ in self.requests()]

    def test_approving_with_no_player_on_the_device_creates_an_account_and_a_second_run_asks_nothing(self):
        self.serve(new_user=True)
        lines = self.run_game(700, taps=[(300,) + APPROVE_LINK, (450,) + NEW_ACCOUNT_OK, (560,) + LINK_DONE],
                              shots=[(290, "FirstLaunch-Approval"), (420, "FirstLaunch-NewAccount"),
                                     (540, "FirstLaunch-LinkSocialNetworks")])
        self.assertEqual(lines, ['screen VRWebApprovalController "Approve VR"', 'screen VRDoBootstrapController ""',
                                 'screen VRNewAccountController "Creating New Account"',
                                 'screen VRLinkSocialNetworksController ""', "screen none"])
        self.assertEqual(self.paths(), [PAGE, "/users/for_device.xml", "/bootstrap.xml"])
        bootstrap = self.requests()[2][2]
        self.assertEqual(bootstrap.get("create_new_account"), "1")
        self.assertEqual(self.requests()[1][2].get("udid"), UDID)
        # The second start logs in and shows nothing.
        self.fixture.control("reset", {})
        self.fixture.control("credentials", {"consumers": {PRODUCT_KEY: PRODUCT_SECRET}})
        self.serve(new_user=False)
        self.assertEqual(self.run_game(300), [])
        self.assertEqual(self.paths(), ["/bootstrap.xml"])

    def test_two_players_on_the_device_are_offered_to_choose_from(self):
        self.serve(new_user=False, device_users=[("42", "Aster"), ("77", "Bryn")])
        lines = self.run_game(420, taps=[(300,) + APPROVE_LINK], shots=[(410, "FirstLaunch-ExistingAccountMultiple")])
        self.assertEqual(lines[-1], 'screen VRExistingAccountController ""')
        self.assertEqual(self.paths(), [PAGE, "/users/for_device.xml"])

    def test_with_the_service_gone_the_native_screen_asks_and_declining_sends_nothing_then_or_later(self):
        # Nothing listens where the settings point.
        self.fixture.write_settings(self.resources)
        with open(os.path.join(self.resources, "vudarovod_internal_settings.xml"), "w") as settings:
            settings.write("<?xml version='1.0'?><config><environment-release><server-url>http://127.0.0.1:9/"
                           "</server-url></environment-release></config>\n")
        lines = self.run_game(420, taps=[(360,) + NATIVE_NO], shots=[(350, "FirstLaunch-NativeApproval")])
        self.assertEqual(lines, ['screen VRUserVarodApprovalController ""', "screen none"])
        # Back with the service: still nothing asked, nothing sent.
        self.fixture.write_settings(self.resources)
        self.serve(new_user=True)
        self.assertEqual(self.run_game(300), [])
        self.assertEqual(self.paths(), [])

    def test_a_page_that_breaks_off_gives_the_native_screen_whose_approval_runs_the_set_up(self):
        # (The game's virtual clock waits for replies, so a slow page cannot outlast the timers
        # here; the timers are the screen tests' part.)
        self.serve(new_user=True, page_fault="drop")
        lines = self.run_game(560, taps=[(360,) + NATIVE_YES])
        self.assertEqual(lines[0], 'screen VRUserVarodApprovalController ""')
        self.assertIn('screen VRNewAccountController "Creating New Account"', lines)
        self.assertEqual(self.paths(), [PAGE, "/users/for_device.xml", "/bootstrap.xml"])


if __name__ == "__main__":
    unittest.main()
