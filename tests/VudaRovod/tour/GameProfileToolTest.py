#!/usr/bin/python3
"""Runs build/tools/vudarovod-dashboard on the game's own pages against the local stand-in for the
service and checks the requests the service received: the game profile of another game, a
board's high scores under each filter, the share-location screen's wait before the scores near
the player, a player's games in both tabs, the games tab's categories and the shuffled five.

Usage: GameProfileToolTest.py PATH_TO_VUDAROVOD_DASHBOARD [unittest arguments]"""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dashboard_runs import HIGH_SCORES, NEAR_ME_TAB, OWN, SHARE_SWITCH, DashboardTestCase, tap_script  # noqa: E402

TOOL = sys.argv.pop(1)

# The high-score header's friends tab, and the player's games' favourites tab, on the screen.
FRIENDS_TAB = (159, 22)
FAVORITE_GAMES_TAB = (239, 22)


def page_requests(fixture):
    """(method, path, [params]) of the requests the pages made, without the session's own and the
    downloads of the service's pictures that the pages show."""
    session = ("/bootstrap.xml", "/tickers.xml", "/users/@me/set_location.xml")
    listed = []
    for r in json.loads(fixture.control("requests")):
        if r["path"] in session or r["path"].endswith("/forums/announcements.xml") or r["path"].startswith("/pictures/"):
            continue
        params = [p for p in r["params"] if not p[0].startswith(OWN)]
        listed.append((r["method"], r["path"], params))
    return listed


class GameProfileToolTest(DashboardTestCase):
    # The player shares no location: near me asks first.
    BOOTSTRAP_FIELDS = {"logged_in_user_has_share_location_enabled": "0"}

    def run_tool(self, data, opened, taps, seconds, env=None, accels=()):
        script = os.path.join(self.root, data + "-taps.txt")
        with open(script, "w") as f:
            f.write(tap_script(taps))
            for frame, x, y, z in accels:
                f.write("%d accel %g %g %g\n" % (frame, x, y, z))
        command = [TOOL, "--resources", self.resources, "--data-dir", os.path.join(self.root, data), "--approve",
                   "--open", opened, "--input", script, "--seconds", str(seconds)]
        environment = dict(os.environ)
        environment.pop("RAVELMOOR_LOCATION", None)
        environment.update(env or {})
        result = subprocess.run(command, capture_output=True, timeout=120, text=True, env=environment)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_another_games_profile_is_downloaded_and_titled_with_its_short_name(self):
        self.fixture.control("social", {"apps": {"88": {"name": "Skerry", "short_name": "Skerry"}}})
        lines = self.run_tool("profile", "GameProfile?clientApplicationId=88", [], 4)
        self.assertIn('screen VRGameProfileController "Skerry"', lines)
        # The page's own download and the featured-games banner it shows over the page, in
        # whichever order the two arrive.
        self.assertEqual(sorted(page_requests(self.fixture)), sorted([
            ("GET", "/apps/88.xml", [["game_profile_page_info", "1"]]),
            ("GET", "/game_discovery_categories/now_playing_featured_placement.xml",
             [["page", "1"], ["orientation", "portrait"]]),
        ]))

    def test_each_filter_asks_for_its_scores_and_near_me_waits_for_the_shared_location(self):
        self.fixture.control("social", {"near_me": {"101": "12.5"}, "friends": {"42": ["101"]},
                                        "scores": {"5": {"42": {"score": "1200"}, "101": {"score": "1500"},
                                                         "102": {"score": "900"}}},
                                        "users": {"42": {"name": "Aster"}, "101": {"name": "Ann"}, "102": {"name": "Bo"}},
                                        "leaderboards": [{"id": "5", "name": "Campaign", "descending_sort_order": "1"}]})
        lines = self.run_tool("scores", HIGH_SCORES, [(100,) + FRIENDS_TAB, (160,) + NEAR_ME_TAB, (220,) + SHARE_SWITCH], 12,
                              {"RAVELMOOR_LOCATION": "52.5,13.4"})
        self.assertEqual(lines, ['screen VRHighScoreController "Campaign"'])
        board = [["leaderboard_id", "5"], ["page", "1"], ["page_size", "25"]]
        self.assertEqual(page_requests(self.fixture), [
            ("GET", "/client_applications/@me/high_scores.xml", board),
            ("GET", "/client_applications/@me/high_scores.xml", board + [["friends_leaderboard", "1"], ["follower_id", "me"]]),
            # Three seconds after the switch: the position has come, the list near the player.
            ("GET", "/client_applications/@me/high_scores.xml", [["geolocation", "1"], ["page", "1"], ["leaderboard_id", "5"]]),
        ])
        times = [r for r in json.loads(self.fixture.control("requests")) if r["path"] == "/client_applications/@me/high_scores.xml"]
        self.assertEqual(len(times), 3)

    def test_the_games_lists_ask_for_their_pages_and_a_shake_reshuffles_the_five_once(self):
        self.run_tool("games", "PlayedGame", [(100,) + FAVORITE_GAMES_TAB], 5)
        self.run_tool("discovery", "GameDiscovery", [], 3)
        # -1.2 g then +1.3 g on x: one reshuffle; later -1.3 g on x then +1.3 g on y: none.
        shakes = [(100, -1.2, 0, -1), (103, 1.3, 0, -1), (140, -1.3, 0, -1), (143, 0, 1.3, -1)]
        self.run_tool("five", "PlayedGame?targetDiscoveryPageName=varod_five", [], 6, accels=shakes)
        games = [["page", "1"], ["per_page", "10"]]
        five = ("GET", "/game_discovery_categories/varod_five.xml", [["page", "1"], ["orientation", "portrait"]])
        self.assertEqual(page_requests(self.fixture), [
            ("GET", "/profiles/me/list_games", games),
            ("GET", "/profiles/me/list_games", games + [["only_favorites", "1"]]),
            ("GET", "/game_discovery_categories", [["page", "1"], ["orientation", "portrait"]]),
            five, five,
        ])


if __name__ == "__main__":
    unittest.main()
