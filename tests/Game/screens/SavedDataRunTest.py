#!/usr/bin/env python3
"""Runs the game's executable headless on the virtual clock with a seasoned player's saved data
that another program holds: held as the game starts, the game shows that it waits, and once the
store is let go it starts as it does on a store nobody held, its records the same byte for byte
(no record replaced unread, no new player's profile); taken after the start, a game in progress
that cannot be read when the player taps Continue is said in a box and the menu stays; held as a
run ends after a battle, what the run says and its exit status match what the file holds when the
process has ended."""
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import DrawnChecks  # noqa: E402
import SeasonedStore  # noqa: E402
from GamePictures import png_pixels  # noqa: E402
from ScriptedTaps import script_lines  # noqa: E402

PROGRAM = sys.argv.pop(1)
PROFILE_WRITER = sys.argv.pop(1)
BUILD = sys.argv.pop(1)

# The title, the seasoned player's notice closed with "OK", then "Play", which opens the world map.
START = [(240, 240, 160), (340, 240, 192), (380, 240, 221)]
FRAMES = 520
# The loading screen makes the data model, reading the player's progress, at this frame: held,
# the store is waited for there, the splash saying so.
WAIT_FRAME = 37


class SavedDataRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-saved-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def seasoned_folder(self, name):
        return SeasonedStore.seasoned_folder(self.work, PROFILE_WRITER, name)

    @staticmethod
    def stored(data):
        return SeasonedStore.stored(data)

    def start(self, data, extra=(), steps=START, frames=FRAMES):
        script = os.path.join(self.work, "taps.txt")
        with open(script, "w") as f:
            f.write(script_lines(steps))
        args = [PROGRAM, "--headless", "--virtual-clock", "--seed", "3", "--data-dir", data, "--input", script,
                "--social-approval", "no"] + list(extra)
        if frames:
            args += ["--frames", str(frames)]
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        self.said = []
        game = subprocess.Popen(args, cwd=self.work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                env=env)
        reader = threading.Thread(target=lambda: self.said.extend(iter(game.stderr.readline, "")), daemon=True)
        reader.start()
        return game, reader

    def finish(self, game, reader, timeout=240):
        """Waits for the end of the run; its stderr whole (read by the reader alone)."""
        try:
            game.wait(timeout=timeout)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
        reader.join(10)
        game.stderr.close()
        return "".join(self.said)

    @staticmethod
    def hold(data):
        """Another program's hold on the whole file (a backup tool, a second copy of the game)."""
        holder = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"), isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        return holder

    def wait_until(self, game, done, what):
        deadline = time.monotonic() + 240
        while not done() and game.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(done(), what + ": " + "".join(self.said))

    def test_a_store_held_as_a_seasoned_player_starts_is_waited_for_and_the_start_is_the_usual_one(self):
        reference_data, before = self.seasoned_folder("reference")
        quiet_shot = os.path.join(self.work, "quiet.png")
        game, reader = self.start(reference_data, ["--screenshot-at", "%d=%s" % (WAIT_FRAME, quiet_shot)])
        said = self.finish(game, reader)
        self.assertEqual(game.returncode, 0, said)
        reference = self.stored(reference_data)
        self.assertEqual(reference["profile"], before["profile"], "a seasoned start replaces no profile")

        # Held from before the start until the game has shown that it waits: the taps come one
        # frame later, as the run waits at one frame more.
        data, _ = self.seasoned_folder("held")
        shot = os.path.join(self.work, "waiting.png")
        holder = self.hold(data)
        try:
            game, reader = self.start(data, ["--screenshot-at", "%d=%s" % (WAIT_FRAME, shot)],
                                      steps=[(frame + 1, x, y) for frame, x, y in START], frames=FRAMES + 1)
            self.wait_until(game, lambda: os.path.exists(shot) and any("the game waits" in line for line in self.said),
                            "the game never showed that it waits")
        finally:
            holder.close()
        said = self.finish(game, reader)
        self.assertEqual(game.returncode, 0, said)
        self.assertNotIn("lost", said)
        self.assertIn("saved data: the saved data is free again and read; the game goes on", said)
        self.assertEqual(self.stored(data), reference, said)

        # What the player saw meanwhile: the splash, and the two lines of the wait beneath it,
        # where the splash of a start nobody held shows none.
        width, height, rows = png_pixels(shot)
        _, _, quiet_rows = png_pixels(quiet_shot)
        channels = len(rows[0]) // width

        def differing(y0, y1):
            return sum(1 for y in range(y0, y1) for x in range(width * channels) if rows[y][x] != quiet_rows[y][x])

        self.assertGreater(differing(height - 80, height - 20), 500)
        self.assertEqual(differing(0, height - 90), 0, "the splash itself is as it was")
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        shutil.copy(shot, os.path.join(screens, "00-FormLoading-waiting.png"))

    def test_a_game_in_progress_another_program_holds_is_said_in_a_box_and_the_menu_stays(self):
        # Every lock held as the game starts, let go while the game reads the player's progress
        # and taken again at once: then Continue is tapped, the game in progress cannot be read,
        # which a box says over the menu, and no world map (nor a new battle that would be saved
        # over the one not offered) opens. The holder lets go once the box is photographed, so
        # that the run saves as usual.
        data, before = self.seasoned_folder("taken")
        shown, later = 430, 500
        marks = {frame: os.path.join(self.work, "taken-%d.png" % frame) for frame in (shown, later)}
        extra = ["--draw-record"]
        for frame, path in marks.items():
            extra += ["--screenshot-at", "%d=%s" % (frame, path)]
        holder = self.hold(data)
        game, reader = self.start(data, extra)
        try:
            self.wait_until(game, lambda: any("the game waits" in line for line in self.said), "the game never waited")
            holder.close()
            holder = None
            self.wait_until(game, lambda: any("saved data is free again" in line for line in self.said),
                            "the game never read the store")
            holder = self.hold(data)
            self.wait_until(game, lambda: os.path.exists(marks[shown]), "the box was never photographed")
        finally:
            if holder is not None:
                holder.close()
        said = self.finish(game, reader)
        self.assertEqual(game.returncode, 0, said)
        self.assertIn("game: the game in progress under \"game_campaign\" could not be read", said)
        for frame in (shown, later):
            calls = DrawnChecks.read_record(marks[frame][:-4] + ".draws.tsv")
            words = [t["text"] for t in DrawnChecks.texts(calls) if not DrawnChecks.hidden(t)]
            for line in ("Saved Game", "Another program is using it.", "Please try again in a moment."):
                self.assertIn(line, words, frame)
            self.assertIn("v1.4.3 Dawn over Ravelmoor", words, "the menu stays under the box")
            sprites = DrawnChecks.read_sprites(os.path.join(BUILD, "bundle"))
            problems = DrawnChecks.covered_texts(calls) + DrawnChecks.cut_texts(calls, sprites) + \
                DrawnChecks.low_contrast(calls, marks[frame])
            # The box's words lie within its panel: what the box's layer draws, but the screen's dimming.
            top = max(c["layer"] for c in calls)
            parts = [c for c in calls if c["kind"] == "sprite" and c["layer"] == top and
                     (c["w"], c["h"]) != (DrawnChecks.SCREEN_W, DrawnChecks.SCREEN_H)]
            x0, y0 = min(c["x"] for c in parts), min(c["y"] for c in parts)
            panel = {"kind": "sprite", "sheet": "the box", "tx": 0, "ty": 0, "tw": 0, "th": 0, "x": x0, "y": y0,
                     "w": max(c["x"] + c["w"] for c in parts) - x0, "h": max(c["y"] + c["h"] for c in parts) - y0}
            for t in DrawnChecks.texts(calls):
                if t["layer"] == top and not DrawnChecks.inside(t, panel):
                    problems.append("%s lies outside the box, %s" % (DrawnChecks.describe(t), DrawnChecks.describe(panel)))
            self.assertEqual(problems, [], frame)
        after = self.stored(data)
        for key in ("game_campaign", "game_custom"):
            self.assertEqual(after[key], before[key], key)
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        shutil.copy(marks[shown], os.path.join(screens, "01-FormMenu-saved-game-held.png"))

    def test_a_store_held_as_a_run_ends_is_said_as_the_file_holds_it(self):
        # A battle under way; another program takes the store, then SIGTERM ends the run, which
        # saves the battle. The holder lets go once the run says what its end's try (with the end's
        # short wait) could not write, so that the store's close could still write it: what was
        # said lost stays lost, and what the run says is what the file holds.
        data, _ = self.seasoned_folder("ending")
        marker = os.path.join(self.work, "battle-300.png")
        game, reader = self.start(data, ["--battle", "0", "--screenshot-at", "300=" + marker],
                                  steps=[(20, 240, 160), (100, 240, 160)], frames=None)
        holder = None
        try:
            self.wait_until(game, lambda: os.path.exists(marker), "frame 300 was never photographed")
            holder = self.hold(data)
            game.send_signal(signal.SIGTERM)
            self.wait_until(game, lambda: any("are lost" in line or "could not all be written" in line
                                              for line in self.said),
                            "the run never said what its saves became")
        finally:
            if holder is not None:
                holder.close()
        said = self.finish(game, reader)
        battle = self.stored(data).get("game_campaign", b"")
        saved = len(battle) > 24  # more than the scrambled flag of no game
        if saved:
            self.assertEqual(game.returncode, 0, said)
            for words in ("lost", "was not saved", "could not all be written"):
                self.assertNotIn(words, said)
        else:
            self.assertEqual(game.returncode, 1, said)
            self.assertIn("are lost", said)
            self.assertIn("\"game_campaign\"", said)


if __name__ == "__main__":
    unittest.main()
