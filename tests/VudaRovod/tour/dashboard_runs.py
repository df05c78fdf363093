"""What the dashboard's script tests share: the stand-in service holding user 42 (Aster) and a
small world of friends, games, achievements and scores, a run of build/tools/vudarovod-dashboard
against it, the game's scripted taps, and the check that a screenshot is a real picture."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "Game", "screens"))
from fixture_client import SessionTestCase  # noqa: E402
from GamePictures import png_pixels  # noqa: E402

# Aster (42) follows Ann and Bo; Cid follows Aster. Two games, two achievements (one unlocked by
# Aster), one leaderboard with three scores.
WORLD = {
    "users": {"42": {"name": "Aster"}, "101": {"name": "Ann"}, "102": {"name": "Bo"}, "103": {"name": "Cid"}},
    "friends": {"42": ["102", "101"], "103": ["42"]},
    "apps": {"77": {"name": "Ravelmoor", "description": "Towers against the tide"},
             "88": {"name": "Skerry", "description": "Islands"}},
    "achievements": [
        {"id": "1", "title": "First Tower", "description": "Build a tower", "gamerscore": "10", "is_secret": "0",
         "icon_url": "", "position": "1", "start_version": "1.0", "end_version": "9.0"},
        {"id": "2", "title": "Flood Warden", "description": "Win on the coast", "gamerscore": "25", "is_secret": "0",
         "icon_url": "", "position": "2", "start_version": "1.0", "end_version": "9.0"},
    ],
    "unlocked": {"42": {"1": "2010-03-14 09:30:00"}},
    "leaderboards": [{"id": "5", "name": "Campaign", "descending_sort_order": "1", "active": "1", "visible": "1",
                      "is_aggregate": "0", "allow_posting_lower_scores": "0", "start_version": "1.0",
                      "end_version": "9.0"}],
    "scores": {"5": {"42": {"score": "1200"}, "101": {"score": "1500"}, "102": {"score": "900"}}},
}

# The board's high scores page, and on it (the dashboard is portrait, shown upright on the screen
# turned to 320 x 480) the near-me tab and the share-location switch.
HIGH_SCORES = "HighScore?leaderboardId=5&leaderboardName=Campaign"
NEAR_ME_TAB = (269, 22)
SHARE_SWITCH = (232, 167)
# What a request's parameters carry besides the client's own and the signature's.
OWN = ("info_client_", "oauth_")


class DashboardTestCase(SessionTestCase):
    """The session's stand-in service with the world above."""

    def setUp(self):
        super().setUp()
        self.fixture.control("social", WORLD)

    def answer(self, method, path, status, body="no", content_type="text/plain"):
        """The route answers so from now on."""
        self.fixture.control("route", {"method": method, "path": path, "status": status, "body": body,
                                       "headers": {"Content-Type": content_type}})

    def dashboard(self, tool, data, *args, taps=(), expect_status=0):
        """Runs the tool with the bundle folder and that data folder (under the test's folder) and
        the taps [(frame, x, y)], each a press and a release a frame later; its stdout lines."""
        command = [tool, "--resources", self.resources, "--data-dir", os.path.join(self.root, data)] + list(args)
        if taps:
            script = os.path.join(self.root, data + "-taps.txt")
            with open(script, "w") as f:
                f.write(tap_script(taps))
            command += ["--input", script]
        result = subprocess.run(command, capture_output=True, timeout=120, text=True)
        self.assertEqual(result.returncode, expect_status, result.stderr)
        return result.stdout.splitlines()

    def assert_a_picture(self, path):
        assert_a_picture(self, path)


def assert_a_picture(test, path):
    """The screenshot is the screen, 480 x 320 landscape or 320 x 480 turned for a portrait screen,
    and not a nearly black one (a tenth of its points lit at least); its rows, for comparisons."""
    width, height, rows = png_pixels(path)
    test.assertIn((width, height), ((480, 320), (320, 480)), path)
    channels = len(rows[0]) // width
    lit = sum(1 for row in rows[::4] for x in range(0, width, 4) if max(row[x * channels:x * channels + 3]) > 40)
    test.assertGreater(lit, 80 * 120 // 10, "%s is nearly black" % path)
    return rows


def tap_script(taps):
    """The game's --input lines for taps [(frame, x, y)]: a press, and a release a frame later."""
    lines = []
    for frame, x, y in taps:
        lines += ["%d press %d %d" % (frame, x, y), "%d release %d %d" % (frame + 1, x, y)]
    return "\n".join(lines) + "\n"
