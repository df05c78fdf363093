#!/usr/bin/python3
"""Runs build/tools/vudarovod-dashboard from a board's near-me list to the map of nearby scores
against the local stand-in for the service and checks the requests the service received: the
map's first query (radius 100 around the player, the player's own score asked for), its tiles
(unsigned, from the settings' template), and after the map was dragged away the refresh button's
query of the part in view (its centre, a radius of at least 1, without the player).

Usage: MapToolTest.py PATH_TO_VUDAROVOD_DASHBOARD [unittest arguments]"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_runs import HIGH_SCORES, NEAR_ME_TAB, OWN, SHARE_SWITCH, WORLD, DashboardTestCase, tap_script  # noqa: E402

TOOL = sys.argv.pop(1)

# On the screen: the near-me list's Map button, the map's refresh button.
MAP_BUTTON = (269, 87)
REFRESH_BUTTON = (159, 424)
SCORES = "/client_applications/@me/high_scores.xml"


class MapToolTest(DashboardTestCase):
    def setUp(self):
        super().setUp()
        self.fixture.write_settings(self.resources, "<map-tile-url>%stiles/{z}/{x}/{y}.png</map-tile-url>" % self.fixture.url)
        self.fixture.control("social", dict(WORLD, near_me={"101": "7.2", "102": "9.1"},
                                            map_places={"42": [52.5, 13.4], "101": [52.58, 13.29], "102": [52.43, 13.5]}))

    def run_tool(self, lines, seconds):
        script = os.path.join(self.root, "map-taps.txt")
        with open(script, "w") as f:
            f.write(tap_script([(100,) + NEAR_ME_TAB, (160,) + SHARE_SWITCH, (310,) + MAP_BUTTON]))
            f.write("".join(line + "\n" for line in lines))
        environment = dict(os.environ, RAVELMOOR_LOCATION="52.5,13.4")
        result = subprocess.run([TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, "data"),
                                 "--approve", "--open", HIGH_SCORES, "--input", script, "--seconds", str(seconds)],
                                capture_output=True, timeout=120, text=True, env=environment)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def requests(self):
        return json.loads(self.fixture.control("requests"))

    def test_the_map_asks_around_the_player_then_for_the_part_in_view_after_a_drag(self):
        # Three drags to the east (leftwards on the screen), then the refresh button.
        drags = []
        for start in (420, 440, 460):
            drags += ["%d press 259 250" % start, "%d drag 169 250" % (start + 2), "%d drag 19 250" % (start + 4),
                      "%d release 19 250" % (start + 6)]
        lines = self.run_tool(drags + ["500 press %d %d" % REFRESH_BUTTON, "502 release %d %d" % REFRESH_BUTTON], 18)
        self.assertIn('screen VRHighScoreMapViewController "Near Me"', lines)
        scores = [[p for p in r["params"] if not p[0].startswith(OWN)] for r in self.requests() if r["path"] == SCORES]
        self.assertEqual(scores[:3], [
            [["leaderboard_id", "5"], ["page", "1"], ["page_size", "25"]],
            [["geolocation", "1"], ["page", "1"], ["leaderboard_id", "5"]],
            [["geolocation", "1"], ["page", "1"], ["leaderboard_id", "5"], ["radius", "100"], ["map_me", "location"]],
        ])
        self.assertEqual(len(scores), 4)
        refresh = dict(scores[3])
        self.assertEqual([name for name, _ in scores[3]], ["geolocation", "page", "leaderboard_id", "radius", "lat", "lng", "map_me"])
        self.assertEqual((refresh["geolocation"], refresh["page"], refresh["leaderboard_id"]), ("1", "1", "5"))
        self.assertGreaterEqual(int(refresh["radius"]), 1)
        # Dragged east along the parallel, the player's pin out of view: not the player.
        self.assertEqual(refresh["lat"], "52.500000")
        self.assertGreater(float(refresh["lng"]), 13.5)
        self.assertEqual(refresh["map_me"], "no")
        tiles = [r for r in self.requests() if r["path"].startswith("/tiles/")]
        self.assertTrue(tiles)
        for tile in tiles:
            self.assertRegex(tile["path"], r"^/tiles/\d+/\d+/\d+\.png$")
            self.assertEqual(tile["verdict"], "unsigned")
        # Each tile at most once: the rest came from the map's cache.
        self.assertEqual(len({t["path"] for t in tiles}), len(tiles))

    def test_find_me_asks_again_around_the_players_place(self):
        lines = self.run_tool(["400 press 297 30", "401 release 297 30"], 15)
        self.assertIn('screen VRHighScoreMapViewController "Near Me"', lines)
        scores = [[p for p in r["params"] if not p[0].startswith(OWN)] for r in self.requests() if r["path"] == SCORES]
        self.assertEqual(scores[2:], [
            [["geolocation", "1"], ["page", "1"], ["leaderboard_id", "5"], ["radius", "100"], ["map_me", "location"]],
            [["geolocation", "1"], ["page", "1"], ["leaderboard_id", "5"], ["radius", "100"], ["lat", "52.500000"],
             ["lng", "13.400000"], ["map_me", "location"]],
        ])


if __name__ == "__main__":
    unittest.main()
