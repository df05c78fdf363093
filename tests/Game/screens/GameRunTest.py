#!/usr/bin/env python3
"""Runs the game's executable headless on the virtual clock: the title asks the shell to start
the social service and is written into the build folder for a person to look at; on a fresh data
folder the social client's question comes first, upright on the screen turned to portrait, its
frame reaching the screen's bottom; --screenshot-at
writes the frames asked for, refuses malformed values and reports frames the run never reaches;
scripted taps through the title and the main menu save a new profile and send the challenge mail,
the world map's dashboard button reaches the social service, and the options box's music button
opens the music picker, whose two songs picked play between the game's music in the run's WAV,
and which a named pipe among the songs does not stop."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from GamePictures import png_pixels  # noqa: E402

PROGRAM = sys.argv.pop(1)
BUILD = sys.argv.pop(1)


def run(args, work):
    env = dict(os.environ)
    env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
    return subprocess.run([PROGRAM] + args, cwd=work, capture_output=True, text=True, timeout=120, env=env)


class GameRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-game-")
        self.data = os.path.join(self.work, "data")

    def tearDown(self):
        shutil.rmtree(self.work)

    def base(self, frames):
        # The player declined the social service at an earlier start: no first-launch questions
        # cover the screens these runs tap through.
        return ["--headless", "--virtual-clock", "--frames", str(frames), "--data-dir", self.data,
                "--social-approval", "no"]

    def test_the_title_asks_for_the_social_service_and_is_kept_for_a_person(self):
        result = run(self.base(320) + ["--screenshot", "title.png"], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("social: initialize", result.stdout)
        self.assertNotIn("bundle: missing", result.stderr)
        width, height, rows = png_pixels(os.path.join(self.work, "title.png"))
        self.assertEqual((width, height), (480, 320))
        # The title is not a black screen.
        self.assertGreater(sum(rows[160]), 480 * 3 * 20)
        os.makedirs(os.path.join(BUILD, "screens"), exist_ok=True)
        shutil.copy(os.path.join(self.work, "title.png"), os.path.join(BUILD, "screens", "00-FormLoading.png"))

    def test_a_fresh_data_folder_meets_the_social_question_first_upright_on_a_turned_screen(self):
        # The README's title example as a new player runs it: no --social-approval, a data folder
        # never used. The client asks first; the bundle's service address is a reserved name no
        # network reaches, so its own approval screen asks, portrait, over the title.
        result = run(["--headless", "--virtual-clock", "--frames", "320", "--data-dir", self.data,
                      "--screenshot", "first.png"], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('dashboard: screen VRUserVarodApprovalController ""', result.stdout.splitlines())
        width, height, rows = png_pixels(os.path.join(self.work, "first.png"))
        # The screen turned to portrait for it.
        self.assertEqual((width, height), (320, 480))
        channels = len(rows[0]) // width

        def box(colour, across):
            """The bounds (x0, y0, x1, y1) of the pixels of that colour in the rows holding at
            least `across` of them, or None."""
            points = []
            for y in range(height):
                row = [x for x in range(width) if colour(*rows[y][x * channels:x * channels + 3])]
                if len(row) >= across:
                    points += [(x, y) for x in row]
            if not points:
                return None
            xs, ys = [p[0] for p in points], [p[1] for p in points]
            return min(xs), min(ys), max(xs), max(ys)

        # Upright: the yellow title's lines run across the screen near its top, and the two
        # buttons lie across it below the text, the green "Use VudaRovod" above the grey "No
        # Thanks" (on its side, each would stand taller than wide along an edge).
        title = box(lambda r, g, b: r > 200 and g > 170 and b < 130, 20)
        use = box(lambda r, g, b: r < 140 and g > r + 40 and g > b + 30 and g < 200, 100)
        thanks = box(lambda r, g, b: 110 < r < 190 and abs(r - g) < 12 and abs(g - b) < 12, 100)
        for name, found in (("title", title), ("Use VudaRovod", use), ("No Thanks", thanks)):
            self.assertIsNotNone(found, name)
            self.assertGreater(found[2] - found[0], 2 * (found[3] - found[1]), "%s %r stands on its side" % (name, found))
        self.assertLess(title[3], height // 4)
        self.assertLess(title[3], use[1])
        self.assertLess(use[3], thanks[1])
        # The frame reaches the screen's bottom in its own dark teal: the rows below its bottom
        # edge (the last 50) show no strip of another ground.
        frame_teal = (24, 81, 80)
        for y in range(height - 50, height):
            stray = [x for x in range(width)
                     if any(abs(a - b) > 3 for a, b in zip(rows[y][x * channels:x * channels + 3], frame_teal))]
            self.assertEqual(stray, [], "row %d: %r at %d is not the frame's colour"
                             % (y, tuple(rows[y][stray[0] * channels:stray[0] * channels + 3]) if stray else (), stray[0] if stray else -1))
        os.makedirs(os.path.join(BUILD, "screens"), exist_ok=True)
        shutil.copy(os.path.join(self.work, "first.png"), os.path.join(BUILD, "screens", "00-FirstStart.png"))

    def test_screenshot_at_writes_each_frame_asked_for(self):
        # Frame 0 is drawn before the splash shows (black); frame 100 shows the splash picture.
        result = run(self.base(120) + ["--screenshot-at", "0=first.png", "--screenshot-at", "100=splash.png"],
                     self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        first_width, _, first = png_pixels(os.path.join(self.work, "first.png"))
        width, height, splash = png_pixels(os.path.join(self.work, "splash.png"))
        self.assertEqual((width, height), (480, 320))
        # Black in every colour channel (the screenshots are opaque as the display shows them).
        channels = len(first[0]) // first_width
        self.assertEqual(max(max(row[x * channels:x * channels + 3]) for row in first for x in range(first_width)), 0)
        self.assertGreater(sum(splash[160]), 480 * 3 * 20)

    def test_a_frame_the_run_never_reaches_is_reported(self):
        result = run(self.base(10) + ["--screenshot-at", "5=early.png", "--screenshot-at", "50=late.png"], self.work)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("late.png", result.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.work, "early.png")))
        self.assertFalse(os.path.exists(os.path.join(self.work, "late.png")))

    def test_a_screenshot_that_cannot_be_written_fails_the_run_and_is_said_once(self):
        for args in (["--screenshot-at", "2=/dev/full"], ["--screenshot", "/dev/full"]):
            with self.subTest(args=args):
                result = run(self.base(5) + args, self.work)
                self.assertEqual(result.returncode, 1, result.stderr)
                said = [line for line in result.stderr.splitlines() if "/dev/full" in line]
                self.assertEqual(len(said), 1, result.stderr)
                self.assertTrue(said[0].startswith("ravelmoor: cannot write"), said[0])
                self.assertEqual(said[0].count("/dev/full"), 1, said[0])

    def require_tools(self, *tools):
        """The encoders the checks make their songs with. The project's setup installs them
        (scripts/packages.txt): one missing fails the check, which must not pass unchecked."""
        missing = [tool for tool in tools if shutil.which(tool) is None]
        if missing:
            self.fail(" and ".join(missing) + " not installed (scripts/packages.txt lists them)")

    def script(self, name, lines):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write("".join("%d %s %d %d\n" % line for line in lines))
        return path

    def stored_entries(self):
        """The saved data's keys and the byte length of each value, read with sqlite3."""
        database = os.path.join(self.data, "userdefaults.sqlite")
        tool = subprocess.run(["sqlite3", database, "SELECT key, length(value) FROM entries"], capture_output=True,
                              text=True, check=True)
        return {key: int(size) for key, size in (line.split("|") for line in tool.stdout.split())}

    # A tap on the title at frame 240, then the menu waits for its buttons from about frame 310.
    TITLE_TAP = [(240, "press", 240, 160), (241, "release", 240, 160)]

    def test_play_on_a_fresh_profile_leaves_a_saved_profile(self):
        taps = self.script("play.txt", self.TITLE_TAP + [(340, "press", 240, 221), (341, "release", 240, 221)])
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        result = run(self.base(420) + ["--input", taps, "--screenshot-at",
                                       "330=" + os.path.join(screens, "01-FormMenu.png")], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("profile", self.stored_entries())

    def test_a_campaign_battle_played_from_a_fresh_profile_is_saved_on_suspend(self):
        # Title, play, Dariviruvo on the world map, "Novice", "Skip" on the tutorial question,
        # CONTINUE on both briefing pages, the loader's tap picture, the introduction's tap, a
        # while of battle, then the application loses focus.
        steps = [(240, 240, 160), (340, 240, 221), (450, 95, 232), (530, 240, 138), (610, 240, 224),
                 (720, 150, 293), (820, 150, 293), (1010, 240, 160), (1200, 240, 160)]
        events = []
        for frame, x, y in steps:
            events += [(frame, "press", x, y), (frame + 1, "release", x, y)]
        taps = self.script("campaign.txt", events)
        with open(taps, "a") as script:
            script.write("1300 suspend\n")
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        result = run(self.base(1310) + ["--input", taps, "--screenshot-at",
                                        "1290=" + os.path.join(screens, "21-FormGame-campaign.png")], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        entries = self.stored_entries()
        self.assertIn("game_campaign", entries)
        # More than the one flag of "no game in progress".
        self.assertGreater(entries["game_campaign"], 16)

    def test_extras_then_challenge_prints_the_mail(self):
        taps = self.script("mail.txt", self.TITLE_TAP + [(340, "press", 405, 294), (341, "release", 405, 294),
                                                         (370, "press", 241, 146), (371, "release", 241, 146)])
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        result = run(self.base(420) + ["--input", taps, "--screenshot-at",
                                       "360=" + os.path.join(screens, "30-DialogMenuSelect4.png")], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = [line for line in result.stdout.splitlines() if line.startswith("open: mailto:")]
        self.assertEqual(len(lines), 1, result.stdout)
        body = urllib.parse.unquote(lines[0].split("body=", 1)[1])
        self.assertTrue(body.startswith("Can you do better?\n\n"), body)
        self.assertTrue(body.endswith("\n\nRavelmoor\nOnly on iTunes\n"), body)

    def test_the_world_maps_dashboard_button_opens_the_social_dashboard(self):
        # Play on a fresh profile opens the world map in Campaign (faded in by about frame 400);
        # its dashboard button sits in the top right-hand corner.
        taps = self.script("dashboard.txt", self.TITLE_TAP + [(340, "press", 240, 221), (341, "release", 240, 221),
                                                              (430, "press", 450, 30), (431, "release", 450, 30)])
        result = run(self.base(460) + ["--input", taps], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("social: dashboard", lines, result.stdout)
        self.assertEqual(lines.count("social: dashboard"), 1, result.stdout)

    def test_a_fresh_heros_equipment_and_skills_are_photographed_by_scripted_taps(self):
        # Title, play, the world map's hero button in the bottom left-hand corner, then "VIEW SKILLS".
        taps = self.script("hero.txt", self.TITLE_TAP + [(340, "press", 240, 221), (341, "release", 240, 221),
                                                         (430, "press", 30, 290), (431, "release", 30, 290),
                                                         (500, "press", 152, 264), (501, "release", 152, 264)])
        result = run(self.base(580) + ["--input", taps, "--screenshot-at", "490=hero.png",
                                       "--screenshot-at", "570=skills.png"], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("bundle: missing", result.stderr)
        _, _, hero = png_pixels(os.path.join(self.work, "hero.png"))
        _, _, skills = png_pixels(os.path.join(self.work, "skills.png"))
        self.assertGreater(sum(hero[160]), 480 * 3 * 20)
        self.assertGreater(sum(skills[160]), 480 * 3 * 20)
        self.assertNotEqual(hero, skills)
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        shutil.copy(os.path.join(self.work, "hero.png"), os.path.join(screens, "06-FormHero-run.png"))
        shutil.copy(os.path.join(self.work, "skills.png"), os.path.join(screens, "07-FormHeroStatus-run.png"))

    def test_malformed_screenshot_at_values_are_refused_with_the_usage(self):
        for value in ["x=a.png", "5", "-1=a.png", "5=", "=a.png", "3x=a.png"]:
            result = run(self.base(5) + ["--screenshot-at", value], self.work)
            self.assertEqual(result.returncode, 2, value)
            self.assertIn("--screenshot-at", result.stderr, value)
            self.assertIn("usage:", result.stderr, value)
        help_run = run(["--help"], self.work)
        self.assertEqual(help_run.returncode, 0, help_run.stderr)
        self.assertIn("--screenshot-at N=FILE", help_run.stdout)

    def test_the_music_button_plays_two_picked_songs_between_the_games_music(self):
        self.require_tools("sox", "lame", "oggenc")
        songs = os.path.join(self.work, "songs")
        os.makedirs(os.path.join(songs, "More"))
        for name, hz, encode in (("a", 440, ["lame", "--quiet", "--tt", "Morning Song", "a.wav", "songs/a.mp3"]),
                                 ("b", 880, ["oggenc", "-Q", "-t", "Evening Song", "-o", "songs/b.ogg", "b.wav"])):
            subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", name + ".wav", "synth", "1", "sine",
                            str(hz), "vol", "0.5"], cwd=self.work, check=True)
            subprocess.run(encode, cwd=self.work, check=True)
        with open(os.path.join(songs, "broken.ogg"), "wb") as broken:
            broken.write(b"OggS\0\2 not a stream")
        # Options, its music button; the sheet (laid out on the landscape screen, over the game)
        # lists More, Morning Song, Evening Song and the greyed broken.ogg: the two songs, then Done.
        taps = self.script("music.txt", self.TITLE_TAP + [
            (340, "press", 75, 294), (341, "release", 75, 294), (400, "press", 240, 196), (401, "release", 240, 196),
            (440, "press", 240, 135), (441, "release", 240, 135), (450, "press", 240, 179), (451, "release", 240, 179),
            (470, "press", 438, 22), (471, "release", 438, 22)])
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        picture = os.path.join(screens, "music-picker.png")
        out = os.path.join(self.work, "run.wav")
        result = run(self.base(800) + ["--input", taps, "--music-dir", songs, "--audio-out", out,
                                       "--screenshot-at", "460=" + picture], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("dashboard: screen MediaPickerController", result.stdout)
        # The sheet covers the game: most of the picture is its dark ground and its blue picked rows.
        width, _, rows = png_pixels(picture)
        channels = len(rows[0]) // width
        sheet = sum(1 for row in rows for x in range(width)
                    if max(row[x * channels:x * channels + 3]) < 64 or row[x * channels + 2] > row[x * channels] + 40)
        self.assertGreater(sheet, 480 * 320 * 3 // 4)
        # The run's sound, window by window: the game's music, the songs in the order picked, and
        # the game's music again.
        with wave.open(out) as mix:
            rate, channels, frames = mix.getframerate(), mix.getnchannels(), mix.getnframes()
            samples = mix.readframes(frames)
        left = [int.from_bytes(samples[i:i + 2], "little", signed=True) for i in range(0, len(samples), 2 * channels)]
        window = 2048
        tones = []
        for start in range(0, len(left) - window + 1, window):
            part = left[start:start + window]
            level = (sum(v * v for v in part) / window) ** 0.5 / 32768
            crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
            hz = crossings / 2 * rate / window
            tones.append(0 if level < 0.02 else 440 if abs(hz - 440) < 30 else 880 if abs(hz - 880) < 60 else -1)

        def longest_run(tone):
            best, start = (0, 0), None
            for i, t in enumerate(tones + [None]):
                if t == tone and start is None:
                    start = i
                elif t != tone and start is not None:
                    best = max(best, (i - start, start))
                    start = None
            return best

        a_length, a_start = longest_run(440)
        b_length, b_start = longest_run(880)
        second = rate / window
        self.assertGreater(a_length, 0.6 * second, tones)
        self.assertGreater(b_length, 0.6 * second, tones)
        self.assertLessEqual(abs(b_start - (a_start + a_length)), 2, "the second song follows the first")
        self.assertGreater(tones[:a_start].count(-1), second, "the game's music before the songs")
        self.assertGreater(tones[b_start + b_length:].count(-1), second, "the game's music after them")

    def test_a_named_pipe_named_like_a_song_does_not_stop_the_music_picker(self):
        self.require_tools("sox", "lame")
        songs = os.path.join(self.work, "songs")
        os.makedirs(songs)
        subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "a.wav", "synth", "1", "sine", "440",
                        "vol", "0.5"], cwd=self.work, check=True)
        subprocess.run(["lame", "--quiet", "--tt", "Morning Song", "a.wav", "songs/a.mp3"], cwd=self.work, check=True)
        # Opened, a pipe with no writer would wait for one for good, and the frame with it.
        os.mkfifo(os.path.join(songs, "song.mp3"))
        taps = self.script("pipe.txt", self.TITLE_TAP + [
            (340, "press", 75, 294), (341, "release", 75, 294), (400, "press", 240, 196), (401, "release", 240, 196)])
        result = run(self.base(460) + ["--input", taps, "--music-dir", songs], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("dashboard: screen MediaPickerController", result.stdout)


if __name__ == "__main__":
    unittest.main()
