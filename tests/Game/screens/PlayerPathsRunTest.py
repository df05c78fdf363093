#!/usr/bin/env python3
"""Runs the game's executable headless on the virtual clock along paths a player takes that once
stopped the game or left it stuck: the unit pages opened again after a battle unloaded their
pictures, a won endless battle on a map script of a --resources folder, a damaged campaign save
met by "Custom Game", and a damaged profile met at start-up. Each starts from its own --data-dir."""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from GamePictures import png_pixels  # noqa: E402
from ScriptedTaps import script_lines  # noqa: E402

PROGRAM = sys.argv.pop(1)
PROFILE_WRITER = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)

# The title is tapped at frame 240; the seasoned profile's notice on the menu is closed with "OK".
START = [(240, 240, 160), (340, 240, 192)]


class PlayerPathsRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-paths-")
        self.data = os.path.join(self.work, "data")
        os.makedirs(self.data)

    def tearDown(self):
        shutil.rmtree(self.work)

    def store(self, entries):
        """Writes the saved data's entries (key to bytes) as the game keeps them."""
        database = sqlite3.connect(os.path.join(self.data, "userdefaults.sqlite"))
        database.execute("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)")
        for key, value in entries.items():
            database.execute("INSERT OR REPLACE INTO entries (key, value) VALUES (?, ?)", (key, value))
        database.commit()
        database.close()

    def stored(self):
        database = sqlite3.connect(os.path.join(self.data, "userdefaults.sqlite"))
        entries = {key: bytes(value) for key, value in database.execute("SELECT key, value FROM entries")}
        database.close()
        return entries

    def seasoned_profile(self):
        path = os.path.join(self.work, "profile.bin")
        subprocess.run([PROFILE_WRITER, path], check=True, timeout=60)
        with open(path, "rb") as f:
            return f.read()

    def run_game(self, steps, frames, extra=(), shots=None):
        script = os.path.join(self.work, "taps.txt")
        with open(script, "w") as f:
            f.write(script_lines(steps))
        args = [PROGRAM, "--headless", "--virtual-clock", "--seed", "3", "--frames", str(frames), "--data-dir",
                self.data, "--input", script, "--social-approval", "no"] + list(extra)
        for frame, name in sorted((shots or {}).items()):
            args += ["--screenshot-at", "%d=%s" % (frame, os.path.join(self.work, name))]
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        return subprocess.run(args, cwd=self.work, capture_output=True, text=True, timeout=240, env=env)

    def picture(self, name):
        return png_pixels(os.path.join(self.work, name))[2]

    def test_the_unit_pages_show_their_portraits_again_after_a_battle_unloaded_them(self):
        # The Empire's pages, back to the library; the comic, whose back leads to the world map; a
        # campaign battle (its loader unloads every shared picture), abandoned; the library and its
        # back button (which empties the pages' picture cache); the Orc Hordes' pages and the
        # Empire's again.
        self.store({"profile": self.seasoned_profile()})
        steps = START + [
            (380, 240, 221),              # Continue: the campaign's world map
            (450, 288, 138),              # the library
            (530, 120, 163, 200, 163),    # the Empire's bestiary switch on: its unit pages
            (620, 433, 278),              # their back: the library
            (700, 197, 268),              # the bought secrets' second page
            (730, 120, 213, 200, 213),    # the Siria comic's switch on
            (810, 30, 30),                # the comic's back: the world map
            (900, 97, 232),               # Dariviruvo: the difficulty picker
            (990, 240, 120),              # Novice: the tutorial question
            (1070, 240, 224),             # Skip: the story
            (1180, 150, 293),             # CONTINUE: the briefing
            (1280, 150, 293),             # CONTINUE: the battle loader
            (1470, 240, 160),             # the loader's picture
            (1660, 240, 160),             # the introduction
            (1740, 86, 22),               # pause
            (1780, 40, 283),              # the options box
            (1860, 240, 224),             # Abandon Quest: the defeat's story page
            (2060, 240, 296),             # CONTINUE: the world map
            (2160, 288, 138),             # the library
            (2250, 433, 278),             # its back: the world map
            (2340, 288, 138),             # the library
            (2420, 197, 268),             # the second page
            (2450, 120, 113, 200, 113),   # the Orc Hordes' bestiary switch on
            (2550, 433, 278),             # back to the library
            (2630, 63, 266),              # the first page
            (2660, 120, 163, 200, 163),   # the Empire's again
        ]
        result = self.run_game(steps, 2760, shots={600: "empire-first.png", 2540: "orc.png", 2750: "empire.png"})
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertNotIn("assertion failed", result.stderr)

        def portrait(name):
            rows = self.picture(name)
            return [rows[y][3 * 16:3 * 144] for y in range(20, 148)]
        # The portrait (128 x 128 at (16, 20)) is the one the first visit showed, and the Orc page
        # has one of its own.
        self.assertTrue(portrait("empire.png") == portrait("empire-first.png"), "the Empire's portrait is missing")
        self.assertFalse(portrait("orc.png") == portrait("empire-first.png"))
        self.assertGreater(len(set(portrait("orc.png"))), 60, "the Orc page shows no portrait")

    def test_a_won_endless_battle_ends_with_its_rating(self):
        # A copy of the first map whose schedule is one empty wave: the Extended battle is won as
        # soon as it begins, and its schedule starts over in the same update.
        resources = os.path.join(self.work, "resources")
        os.makedirs(resources)
        with open(os.path.join(SOURCE, "data", "maps", "map_d1.map")) as f:
            lines = f.read().splitlines()
        waves = [i for i, line in enumerate(lines) if line.split()[:1] and line.split()[0] in (
            "wave", "spawn", "hp", "delay", "priority", "spawnhp", "feature", "spacing-if", "level-unless-heroic",
            "fall", "fall-shower", "rise-shower", "rise-shower2", "appear-shower")]
        self.assertTrue(waves)
        lines = lines[:waves[0]] + ["wave 600"] + [line for i, line in enumerate(lines) if i > waves[0] and
                                                   i not in waves]
        with open(os.path.join(resources, "map_d1.map"), "w") as f:
            f.write("\n".join(lines) + "\n")
        # The loader's picture, the introduction, then the banner runs its course.
        result = self.run_game([(20, 240, 160), (100, 240, 160)], 900,
                               extra=["--resources", resources, "--battle", "0", "--mode", "2"])
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertNotIn("assertion failed", result.stderr)
        # The battle was left for the log book: no battle line at the end of the run.
        self.assertNotIn("battle:", result.stdout)

    def test_a_damaged_campaign_save_is_kept_aside_and_leaves_custom_game_free(self):
        damaged = bytes([1, 0, 0, 0]) + bytes(range(7, 90))
        self.store({"profile": self.seasoned_profile(), "game_campaign": damaged})
        # "Custom Game" on the menu, twice: the world map it opens, its back to the menu.
        steps = START + [(380, 240, 294), (520, 453, 292), (640, 240, 294)]
        result = self.run_game(steps, 720, shots={710: "custom.png"})
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        entries = self.stored()
        self.assertTrue(entries.get("game_campaign.damaged") == damaged, sorted(entries))
        # The entry says "no game" now, so the second tap opens the custom-game box.
        self.assertFalse(entries.get("game_campaign") == damaged, "the damaged record is still offered")
        self.assertIn("game_campaign", entries)

    def test_a_damaged_profile_is_kept_as_stored(self):
        # Above the scrambler's limit, as a scrambled profile is.
        damaged = bytes((i * 37) & 0xFF for i in range(95000))
        self.store({"profile": damaged})
        # The title, then "Play", which saves the fresh profile over the damaged one.
        result = self.run_game([(240, 240, 160), (340, 240, 221)], 420)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        entries = self.stored()
        self.assertTrue(entries.get("profile.damaged") == damaged, sorted(entries))
        self.assertIn("profile", entries)
        self.assertFalse(entries["profile"] == damaged, "the fresh profile was never saved")


if __name__ == "__main__":
    unittest.main()
