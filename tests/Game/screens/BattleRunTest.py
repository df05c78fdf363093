#!/usr/bin/env python3
"""Runs the game's executable headless on the virtual clock straight into a battle (--battle):
three scripted taps build a guild, the same run twice gives the same battle line, screenshot and
stored game byte for byte, --tutorial holds the battle in step 1 with its box and arrow drawn, a
run ended by SIGTERM, SIGINT or SIGHUP (headless or in a window) saves its battle (also with a store another program held as the game started,
and with a sound server that stopped answering), a pipe named as any output holds no run and loses
no battle, nor does any kind of file named for the sound (a terminal nobody reads among them), the
X server going away mid-battle ends the run with the battle saved, output that a reader leaves early or
that cannot be written (a pipe, a closed descriptor, a full disk, a file at its size limit) loses no battle, nor does
a reader that never reads holding the run in its last print until it is killed (also with another program holding the
saved data a moment over the end; a hold that outlasts the end is named lost before that print), one signal to end
ends such a run, its output said cut short, damaged enemy sheets are said once and
the battle starts,
a malformed map script is said with its line, and bad values or options without --battle are
refused with the usage and exit status 2."""
import array
import fcntl
import os
import pty
import re
import resource
import shutil
import signal
import sqlite3
import stat
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
PROGRAM = sys.argv.pop(1)
BUILD = sys.argv.pop(1)

from GamePictures import png_pixels  # noqa: E402

BATTLE_LINE = re.compile(r"^battle: turn (-?\d+) gold (-?\d+) lives (-?\d+) score (-?\d+) wave (\d+) "
                         r"guilds (\d+) tutorial (\d+)$")

# The loader's tap picture, then the introduction's tap.
START = [(20, 240, 160), (100, 240, 160)]
# Slot 1 of the first map is at map (139, 734); the introduction leaves the view at (0, 652), so
# it shows at screen (139, 82) and is opened by a tap 20 pixels above. The archers' button is the
# menu's rightmost (its right edge at x 474, its bottom at 314), and the confirmation area reaches
# from 100 pixels above the slot to 1 above it: screen y 40 is map y 692.
BUILD_ARCHERS = [(200, 139, 62), (220, 454, 294), (240, 139, 40)]


class BattleRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-battle-")
        self.runs = 0

    def tearDown(self):
        shutil.rmtree(self.work)

    def battle(self, taps, frames, extra=()):
        """One run in a data folder of its own: the battle line, the screenshot's path and the data folder."""
        self.runs += 1
        name = "run%d" % self.runs
        script = self.write_taps(name, taps)
        data = os.path.join(self.work, name + "-data")
        shot = os.path.join(self.work, name + ".png")
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        result = subprocess.run([PROGRAM, "--headless", "--virtual-clock", "--seed", "5", "--battle", "0",
                                 "--difficulty", "1", "--frames", str(frames), "--input", script, "--data-dir", data,
                                 "--screenshot", shot] + list(extra),
                                cwd=self.work, capture_output=True, text=True, timeout=120, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("bundle: missing", result.stderr)
        self.last_stderr = result.stderr
        lines = [line for line in result.stdout.splitlines() if line.startswith("battle:")]
        self.assertEqual(len(lines), 1, result.stdout)
        match = BATTLE_LINE.match(lines[0])
        self.assertIsNotNone(match, lines[0])
        return lines[0], [int(v) for v in match.groups()], shot, data

    @staticmethod
    def stored_game(data):
        database = os.path.join(data, "userdefaults.sqlite")
        tool = subprocess.run(["sqlite3", database, "SELECT hex(value) FROM entries WHERE key = 'game_campaign'"],
                              capture_output=True, text=True, check=True)
        return tool.stdout.strip()

    def test_three_taps_build_one_guild_more_and_the_map_is_photographed_with_its_hud(self):
        _, plain, _, _ = self.battle(START, 900)
        _, built, shot, data = self.battle(START + BUILD_ARCHERS, 900)
        turn, gold, _, _, _, guilds, tutorial = built
        self.assertGreater(turn, 0)
        self.assertEqual(tutorial, 0)
        self.assertEqual(guilds, plain[5] + 1)
        self.assertEqual(gold, plain[1] - 20, "the archers cost 20 gold")
        width, height, rows = png_pixels(shot)
        self.assertEqual((width, height), (480, 320))
        # A campaign game in progress was stored: more than the flag of no game.
        self.assertGreater(len(self.stored_game(data)) // 2, 16)
        screens = os.path.join(BUILD, "screens")
        os.makedirs(screens, exist_ok=True)
        shutil.copy(shot, os.path.join(screens, "21-FormGame-host.png"))

    def test_the_same_run_twice_is_the_same_byte_for_byte(self):
        first_line, _, first_shot, first_data = self.battle(START + BUILD_ARCHERS, 900)
        second_line, _, second_shot, second_data = self.battle(START + BUILD_ARCHERS, 900)
        self.assertEqual(first_line, second_line)
        with open(first_shot, "rb") as a, open(second_shot, "rb") as b:
            self.assertEqual(a.read(), b.read())
        stored = self.stored_game(first_data)
        self.assertTrue(stored)
        self.assertEqual(stored, self.stored_game(second_data))

    def test_the_tutorial_holds_the_battle_in_step_one_with_its_box_and_arrow(self):
        _, values, shot, _ = self.battle(START, 400, ["--tutorial"])
        self.assertEqual(values[0], 0, "the battle is held at turn 0")
        self.assertEqual(values[6], 1)
        _, plain, plain_shot, _ = self.battle(START, 400)
        self.assertGreater(plain[0], 0)
        _, _, rows = png_pixels(shot)
        _, _, plain_rows = png_pixels(plain_shot)

        def pixel(picture, x, y):
            channels = len(picture[y]) // 480
            return tuple(picture[y][x * channels:x * channels + 3])

        def paper(rgb):
            return rgb[0] > 225 and rgb[1] > 220 and 180 < rgb[2] < 220

        def yellow(rgb):
            return rgb[0] > 220 and rgb[1] > 180 and rgb[2] < 90

        # The text box's paper across its width and below its last line.
        for x, y in [(45, 125), (240, 188), (435, 160), (400, 190)]:
            self.assertTrue(paper(pixel(rows, x, y)), (x, y, pixel(rows, x, y)))
        self.assertFalse(all(paper(pixel(plain_rows, x, y)) for x, y in [(45, 125), (240, 188), (435, 160)]))
        # The arrow points at the target above and to the right of the box.
        def arrow(picture):
            return sum(yellow(pixel(picture, x, y)) for y in range(40, 115) for x in range(340, 440))

        self.assertGreater(arrow(rows), 300)
        self.assertEqual(arrow(plain_rows), 0)

    def write_taps(self, name, taps):
        script = os.path.join(self.work, name + ".txt")
        with open(script, "w") as f:
            for frame, x, y in taps:
                f.write("%d press %d %d\n%d release %d %d\n" % (frame, x, y, frame + 1, x, y))
        return script

    def test_a_run_ended_by_a_signal_to_end_mid_battle_saves_it_and_ends_with_status_0(self):
        """SIGTERM, SIGINT and SIGHUP (a terminal closed, an ssh connection dropped) each end a run
        as closing the window does, the battle in progress saved, status 0: headless, and in a
        window on an X server when one can be started."""
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        modes = [("headless", ["--headless"], env)]
        server = None
        if shutil.which("Xvfb"):
            server, display = self.start_x_server()
            window_env = dict(env)
            window_env.pop("WAYLAND_DISPLAY", None)
            window_env.update({"DISPLAY": display, "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy"})
            modes.append(("window", ["--scale", "1"], window_env))
        try:
            for mode, mode_args, mode_env in modes:
                for signal_name in ("SIGTERM", "SIGINT", "SIGHUP"):
                    with self.subTest(mode=mode, signal=signal_name):
                        name = "%s-%s" % (mode, signal_name)
                        script = self.write_taps(name, START + BUILD_ARCHERS)
                        data = os.path.join(self.work, name + "-data")
                        marker = os.path.join(self.work, name + "-400.png")
                        # No --frames: the run goes on until it is told to end, here once frame 400
                        # (the battle under way, the guild built) has been photographed.
                        game, _ = self.run_until_photographed_then_term(
                            mode_args + ["--virtual-clock", "--seed", "5", "--battle", "0", "--input", script,
                                         "--data-dir", data, "--screenshot-at", "400=" + marker], marker, mode_env,
                            signal_to_end=getattr(signal, signal_name))
                        said = "".join(self.said)
                        self.assertEqual(game.returncode, 0, said)
                        # The game in progress was stored, not the scrambled flag of no game (24
                        # bytes): the record with its one command (the archers) is 96 bytes, 392
                        # scrambled.
                        self.assertEqual(self.battle_in_file(data), 392, said)
        finally:
            if server:
                server.kill()
                server.wait(30)

    @staticmethod
    def start_x_server():
        """An Xvfb of its own and its display's name."""
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
                                   "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            return server, ":" + f.readline().strip()

    def run_until_photographed_then_term(self, args, marker, env, until=None, end=None, stdout=subprocess.PIPE,
                                         signal_to_end=signal.SIGTERM):
        """Runs the game until the marker picture exists (and until() holds, when given), ends it with
        signal_to_end (or end(), when given) and returns the process with its output (none when
        stdout names where it goes); stderr is read as it comes (self.said)."""
        self.said = []
        game = subprocess.Popen([PROGRAM] + args, cwd=self.work, stdout=stdout, stderr=subprocess.PIPE,
                                text=True, env=env)
        # Each stream has one reader of its own: communicate() would read stderr too, taking lines
        # from under self.said's reader.
        heard = []
        reader = threading.Thread(target=lambda: self.said.extend(iter(game.stderr.readline, "")), daemon=True)
        out_reader = threading.Thread(target=lambda: heard.append(game.stdout.read() if game.stdout else ""),
                                      daemon=True)
        reader.start()
        out_reader.start()
        try:
            deadline = time.monotonic() + 300
            # until() is asked at every look, before the marker too: it may be what lets the run go on.
            while game.poll() is None and time.monotonic() < deadline:
                if (not until or until()) and os.path.exists(marker):
                    break
                time.sleep(0.05)
            self.assertTrue(os.path.exists(marker), "the marker frame was never photographed: " + "".join(self.said))
            if end:
                end()
            else:
                game.send_signal(signal_to_end)
            game.wait(timeout=120)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
        reader.join(10)
        out_reader.join(10)
        game.stderr.close()
        if game.stdout:
            game.stdout.close()
        return game, "".join(heard)

    def test_a_store_another_program_holds_as_the_game_starts_takes_the_battle_once_it_lets_go(self):
        data = os.path.join(self.work, "held-data")
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        first = subprocess.run([PROGRAM, "--headless", "--virtual-clock", "--frames", "1", "--data-dir", data],
                               cwd=self.work, capture_output=True, text=True, timeout=120, env=env)
        self.assertEqual(first.returncode, 0, first.stderr)
        script = self.write_taps("held", START + BUILD_ARCHERS)
        marker = os.path.join(self.work, "held-400.png")
        # Another program holds the whole file as the game opens it, and lets go once the game
        # has said so.
        holder = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"), isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        held = [True]

        def let_go():
            if any("saved data is off" in line for line in self.said):
                return True  # the game gave up on the store: nothing to wait for
            if held[0] and any("is held by another program" in line for line in self.said):
                holder.close()  # its transaction ends with it
                held[0] = False
            return not held[0]

        try:
            game, _ = self.run_until_photographed_then_term(
                ["--headless", "--virtual-clock", "--seed", "5", "--battle", "0", "--input", script, "--data-dir", data,
                 "--screenshot-at", "400=" + marker], marker, env, until=let_go)
        finally:
            if held[0]:
                holder.close()
        said = "".join(self.said)
        self.assertFalse(held[0], said)
        self.assertEqual(game.returncode, 0, said)
        self.assertNotIn("saved data is off", said)
        # The battle with its one command (the archers) is stored: 392 bytes scrambled.
        self.assertEqual(len(self.stored_game(data)) // 2, 392, said)

    def test_a_sound_server_that_stops_answering_holds_up_neither_the_end_nor_its_save(self):
        # SDL's file-writing sound driver, writing into a pipe nobody reads once it is full, stands
        # in for a sound server that stopped answering: its thread waits in its write, and closing
        # the device waits for that thread.
        fifo = os.path.join(self.work, "sound.fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            fcntl.fcntl(reader, 1031, 4096)  # F_SETPIPE_SZ: the pipe fills with a few blocks
            script = self.write_taps("quiet", START + BUILD_ARCHERS)
            data = os.path.join(self.work, "quiet-data")
            marker = os.path.join(self.work, "quiet-400.png")
            env = dict(os.environ)
            env.update({"RAVELMOOR_AUDIO_OUTPUT": "device", "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": fifo})

            def pipe_full():
                waiting = array.array("i", [0])
                fcntl.ioctl(reader, termios.FIONREAD, waiting)
                return waiting[0] >= 4096

            game, _ = self.run_until_photographed_then_term(
                ["--headless", "--virtual-clock", "--seed", "5", "--battle", "0", "--input", script, "--data-dir", data,
                 "--screenshot-at", "400=" + marker], marker, env, until=pipe_full)
        finally:
            os.close(reader)
        said = "".join(self.said)
        self.assertEqual(game.returncode, 0, said)
        self.assertNotIn("did not open", said)
        self.assertEqual(len(self.stored_game(data)) // 2, 392, said)

    def test_a_pipe_named_as_any_output_ends_the_run_by_itself_with_the_battle_saved(self):
        """A named pipe nobody reads where the run writes a file: the last picture, a picture mid-run,
        a draw record beside one, the run's sound. Nothing waits on it: the run ends by itself,
        status 1, naming the pipe, with the battle (its one command, the archers) saved; a pipe
        for the sound is refused at the start, the battle stored before kept. A run told to end
        after such a refusal ends as SIGTERM ends it. The time-out only catches a run held for good."""
        script = self.write_taps("pipes", START + BUILD_ARCHERS)
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        pipe = os.path.join(self.work, "pipe.png")
        os.mkfifo(pipe)
        # The draw record goes beside its picture: FILE.png's is FILE.draws.tsv.
        record = os.path.join(self.work, "shot.draws.tsv")
        os.mkfifo(record)
        shot = os.path.join(self.work, "shot.png")
        seeded = os.path.join(self.work, "seeded-data")
        cases = [("screenshot", ["--screenshot", pipe], pipe, None),
                 ("screenshot-at", ["--screenshot-at", "250=" + pipe], pipe, None),
                 ("draw-record", ["--screenshot-at", "250=" + shot, "--draw-record"], record, None),
                 ("audio-out", ["--audio-out", pipe], pipe, seeded)]
        for name, args, named, data in cases:
            with self.subTest(output=name):
                if data is None:
                    data = os.path.join(self.work, name + "-data")
                else:
                    shutil.copytree(os.path.join(self.work, "screenshot-data"), data)
                stored = self.stored_game(data) if os.path.exists(data) else None
                try:
                    result = subprocess.run([PROGRAM, "--headless", "--virtual-clock", "--seed", "5", "--battle", "0",
                                             "--frames", "260", "--input", script, "--data-dir", data] + args,
                                            cwd=self.work, capture_output=True, text=True, timeout=120, env=env)
                except subprocess.TimeoutExpired:
                    self.fail("the run was held by the pipe")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(named + " is a pipe", result.stderr)
                if stored is None:
                    self.assertEqual(len(self.stored_game(data)) // 2, 392, result.stderr)
                else:
                    self.assertEqual(self.stored_game(data), stored, "the battle stored before was kept")
        self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))
        self.assertTrue(stat.S_ISFIFO(os.stat(record).st_mode))

        data = os.path.join(self.work, "term-data")
        marker = os.path.join(self.work, "after-pipe.png")
        game, _ = self.run_until_photographed_then_term(
            ["--headless", "--virtual-clock", "--seed", "5", "--battle", "0", "--input", script, "--data-dir", data,
             "--screenshot-at", "250=" + pipe, "--screenshot-at", "251=" + marker], marker, env)
        said = "".join(self.said)
        self.assertEqual(game.returncode, 1, said)
        self.assertIn(pipe + " is a pipe", said)
        self.assertEqual(len(self.stored_game(data)) // 2, 392, said)

    def test_any_kind_of_file_named_for_the_sound_ends_the_run_by_itself_and_sigterm_saves_the_battle(self):
        """--audio-out naming a terminal nobody reads (a pseudo-terminal nobody types into, or a new
        one through /dev/ptmx), a named pipe, /dev/null or a regular file. Each run ends by itself:
        status 1 where the sound could not all be written (a terminal that does not take it at once;
        a pipe, refused at the start, the battle stored before kept), 0 where it could (a regular
        file then holds a whole WAV). SIGTERM mid-battle ends each run that starts, the battle
        saved. The time-outs only catch a run held for good."""
        script = self.write_taps("kinds", START + BUILD_ARCHERS)
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        # Nobody types into the terminal, and nobody reads what is written to it.
        master, slave = pty.openpty()
        typed_into = os.ttyname(slave)
        fifo = os.path.join(self.work, "sound.fifo")
        os.mkfifo(fifo)
        wav = os.path.join(self.work, "sound.wav")

        def drain():
            """Empties what an earlier run left in the terminal, so each run meets it empty."""
            os.set_blocking(master, False)
            try:
                while os.read(master, 65536):
                    pass
            except BlockingIOError:
                pass

        def whole_wav():
            with wave.open(wav, "rb") as w:
                frames = w.getnframes()
            self.assertEqual(os.path.getsize(wav), 68 + frames * 4)

        # (kind, its data folder, path, status, runs: the run starts and plays)
        kinds = [("a terminal nobody reads", "terminal", typed_into, 1, True),
                 ("a new terminal", "ptmx", "/dev/ptmx", 1, True),
                 ("/dev/null", "null", "/dev/null", 0, True),
                 ("a regular file", "file", wav, 0, True),
                 ("a named pipe", "pipe", fifo, 1, False)]
        try:
            for kind, name, path, status, runs in kinds:
                with self.subTest(output=kind):
                    drain()
                    data = os.path.join(self.work, name + "-data")
                    if not runs:
                        # A folder where a battle is stored (the /dev/null run's).
                        shutil.copytree(os.path.join(self.work, "null-data"), data)
                    stored = self.stored_game(data) if not runs else None
                    try:
                        result = subprocess.run([PROGRAM, "--headless", "--virtual-clock", "--seed", "5", "--battle",
                                                 "0", "--frames", "60", "--input", script, "--data-dir", data,
                                                 "--audio-out", path], cwd=self.work, capture_output=True, text=True,
                                                timeout=120, env=env)
                    except subprocess.TimeoutExpired:
                        self.fail("the run was held by " + path)
                    self.assertEqual(result.returncode, status, result.stderr)
                    if not runs:
                        self.assertIn(path + " is a pipe", result.stderr)
                        self.assertEqual(self.stored_game(data), stored, "the battle stored before was kept")
                        continue
                    if status:
                        self.assertIn("cannot write the run's sound to " + path, result.stderr)
                    elif path == wav:
                        whole_wav()
                    drain()
                    marker = os.path.join(self.work, "kinds-250.png")
                    if os.path.exists(marker):
                        os.remove(marker)
                    shutil.rmtree(data)
                    game, _ = self.run_until_photographed_then_term(
                        ["--headless", "--virtual-clock", "--seed", "5", "--battle", "0", "--input", script,
                         "--data-dir", data, "--audio-out", path, "--screenshot-at", "250=" + marker], marker, env)
                    said = "".join(self.said)
                    self.assertEqual(game.returncode, status, said)
                    # The battle with its one command (the archers) is stored: 392 bytes scrambled.
                    self.assertEqual(len(self.stored_game(data)) // 2, 392, said)
                    if path == wav:
                        whole_wav()
        finally:
            os.close(master)
            os.close(slave)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))

    def test_the_x_server_going_away_mid_battle_saves_the_battle_and_ends_the_run(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        server, display = self.start_x_server()

        def end_server():
            server.kill()
            server.wait(30)

        try:
            env = dict(os.environ)
            for name in ("RAVELMOOR_AUDIO_OUTPUT", "WAYLAND_DISPLAY"):
                env.pop(name, None)
            env.update({"DISPLAY": display, "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy"})
            script = self.write_taps("display", START + BUILD_ARCHERS)
            data = os.path.join(self.work, "display-data")
            marker = os.path.join(self.work, "display-250.png")
            # No --frames: the run goes on until the display goes, here once frame 250 (the guild
            # built) has been photographed.
            game, _ = self.run_until_photographed_then_term(
                ["--virtual-clock", "--scale", "1", "--seed", "5", "--battle", "0", "--input", script, "--data-dir",
                 data, "--screenshot-at", "250=" + marker], marker, env, end=end_server)
        finally:
            if server.poll() is None:
                end_server()
        said = "".join(self.said)
        self.assertEqual(game.returncode, 1, said)
        self.assertIn("the display went away", said)
        # The battle with its one command (the archers) is stored: 392 bytes scrambled.
        self.assertEqual(len(self.stored_game(data)) // 2, 392, said)

    @staticmethod
    def battle_in_file(data):
        """The stored campaign game's length in bytes, read through Python's sqlite3 (None: no record)."""
        db = sqlite3.connect("file:%s?mode=ro" % os.path.join(data, "userdefaults.sqlite"), uri=True)
        try:
            row = db.execute("SELECT length(value) FROM entries WHERE key = 'game_campaign'").fetchone()
        finally:
            db.close()
        return row[0] if row else None

    def test_output_a_reader_leaves_or_that_cannot_be_written_loses_no_battle(self):
        """Standard output read by a program that stops after one byte (`| head -c 1`), by one that
        left before reading (`| true`), closed as the game starts (`>&-`), /dev/full, or a file
        already at the run's file-size limit (`ulimit -f`, appended to with `>>`): the battle (its
        one command, the archers: 392 bytes scrambled) is stored, and the run ends with status 1,
        saying in one line that its output was cut short and why. The battle line is printed as the
        run ends, after the reader left: the head has ended before the run is told to end."""
        script = self.write_taps("readers", START + BUILD_ARCHERS)
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)

        def command(data, extra):
            return [PROGRAM, "--headless", "--virtual-clock", "--seed", "5", "--battle", "0", "--input", script,
                    "--data-dir", data] + extra

        def head_of_one_byte(data):
            marker = os.path.join(self.work, "head-400.png")
            read_end, write_end = os.pipe()
            head = subprocess.Popen(["head", "-c", "1"], stdin=read_end, stdout=subprocess.PIPE)
            os.close(read_end)
            try:
                # Told to end once the head has ended: the battle line comes after the reader left.
                game, _ = self.run_until_photographed_then_term(
                    command(data, ["--frames", "100000", "--screenshot-at", "400=" + marker])[1:], marker, env,
                    until=lambda: head.poll() is not None, stdout=write_end)
            finally:
                os.close(write_end)
                if head.poll() is None:
                    head.kill()
                self.assertEqual(len(head.communicate()[0]), 1)
            return game.returncode, "".join(self.said)

        def left_before_reading(data):
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                result = subprocess.run(command(data, ["--frames", "900"]), cwd=self.work, stdout=write_end,
                                        stderr=subprocess.PIPE, text=True, timeout=120, env=env)
            finally:
                os.close(write_end)
            return result.returncode, result.stderr

        def closed(data):
            result = subprocess.run(command(data, ["--frames", "900"]), cwd=self.work, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True, timeout=120, env=env,
                                    preexec_fn=lambda: os.close(1))
            return result.returncode, result.stderr

        def full_disk(data):
            with open("/dev/full", "wb") as full:
                result = subprocess.run(command(data, ["--frames", "900"]), cwd=self.work, stdout=full,
                                        stderr=subprocess.PIPE, text=True, timeout=120, env=env)
            return result.returncode, result.stderr

        # A limit far above what the saved data needs: only the output meets it.
        limited = os.path.join(self.work, "limited-output.txt")
        limit = 1 << 20

        def file_at_its_size_limit(data):
            with open(limited, "wb") as f:
                f.write(b"." * limit)
            with open(limited, "ab") as appended:
                result = subprocess.run(command(data, ["--frames", "300"]), cwd=self.work, stdout=appended,
                                        stderr=subprocess.PIPE, text=True, timeout=120, env=env,
                                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
            self.assertEqual(os.path.getsize(limited), limit)
            return result.returncode, result.stderr

        cases = [("| head -c 1", head_of_one_byte, "(a pipe): Broken pipe"),
                 ("| true", left_before_reading, "(a pipe): Broken pipe"),
                 ("a closed descriptor", closed, "(closed when the program started)"),
                 ("/dev/full", full_disk, "(/dev/full): No space left on device"),
                 ("a file at its size limit", file_at_its_size_limit, "(%s): File too large" % limited)]
        for name, run, place in cases:
            with self.subTest(output=name):
                data = os.path.join(self.work, "readers-%d-data" % cases.index((name, run, place)))
                status, said = run(data)
                self.assertEqual(self.battle_in_file(data), 392, "status %d: %s" % (status, said))
                self.assertEqual(status, 1, said)
                complaints = [line for line in said.splitlines() if "standard output" in line]
                self.assertEqual(len(complaints), 1, said)
                self.assertIn("ravelmoor: cannot write all of standard output " + place, complaints[0])

    @staticmethod
    def waits_writing_to_standard_output(pid):
        """Whether the process's main thread waits in a write to its standard output, a pipe with no
        room: /proc names the call it waits in (its first argument the descriptor) and where the
        kernel holds it. None where /proc does not tell."""
        try:
            with open("/proc/%d/syscall" % pid) as f:
                call = f.read().split()
            with open("/proc/%d/wchan" % pid) as f:
                where = f.read()
        except FileNotFoundError:
            return False  # the process has ended
        except OSError:
            return None
        return len(call) > 1 and call[1] == "0x1" and "pipe_write" in where

    # The first line of every run, which the pipe of run_into_an_unread_pipe has room for.
    FIRST_LINE = b"ApplicationDidFinsihLaunching\n"

    def run_into_an_unread_pipe(self, name, end, hold=None, told_to_end_at=None):
        """Runs the battle (its one command, the archers) with standard output a pipe whose room holds
        only the run's first line, read by nobody, its reader never leaving, and sends the run the
        signal `end` once /proc shows it waiting in a write to standard output: its last print, the
        battle line, waits there for good. With told_to_end_at the run is first told to end (SIGTERM)
        once that frame is photographed, and meets the full pipe at its end. With hold another
        program holds the saved data's write lock from before the run (reads go on): "for good",
        until the run has ended; "brief", over the run's two saves, each time letting go as the run
        says it keeps the save for later: the battle's start (the hold taken again once that save
        is written) and its end. Returns whether the run waited in that print, whether it ended
        within 10 s of the signal, its status, what it said on stderr, what reached the pipe after
        what was there and the data folder; every run that did not end is killed."""
        script = self.write_taps(name, START + BUILD_ARCHERS)
        data = os.path.join(self.work, name + "-data")
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        args = [PROGRAM, "--headless", "--virtual-clock", "--seed", "5", "--battle", "0", "--input", script,
                "--data-dir", data]
        if told_to_end_at is None:
            # Held briefly, the run goes on well past its first save: the hold is taken again meanwhile.
            args += ["--frames", "600" if hold == "brief" else "300"]
        else:
            marker = os.path.join(self.work, name + "-marker.png")
            args += ["--frames", "100000", "--screenshot-at", "%d=%s" % (told_to_end_at, marker)]
        holder = None
        if hold:
            made = subprocess.run([PROGRAM, "--headless", "--virtual-clock", "--frames", "1", "--data-dir", data],
                                  cwd=self.work, capture_output=True, text=True, timeout=120, env=env)
            self.assertEqual(made.returncode, 0, made.stderr)
            holder = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"), isolation_level=None,
                                     check_same_thread=False)
            holder.execute("BEGIN IMMEDIATE")
        read_end, write_end = os.pipe()
        said = []
        let_go = []
        waiting = ended = False
        try:
            fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ: the least a pipe holds, a page
            filler = b"." * (fcntl.fcntl(write_end, 1032) - len(self.FIRST_LINE))  # F_GETPIPE_SZ
            os.write(write_end, filler)
            game = subprocess.Popen(args, cwd=self.work, stdout=write_end, stderr=subprocess.PIPE, text=True, env=env)
            os.close(write_end)
            write_end = None

            def hear():
                for line in iter(game.stderr.readline, ""):
                    said.append(line)
                    if hold != "brief":
                        continue
                    # Let go as the run says so, at once: at its end, well within the end's wait.
                    if holder.in_transaction and "saved data: cannot write" in line:
                        holder.execute("ROLLBACK")
                        let_go.append(line)
                    elif len(let_go) == 1 and "are written now" in line:
                        holder.execute("BEGIN IMMEDIATE")

            reader = threading.Thread(target=hear, daemon=True)
            reader.start()
            try:
                deadline = time.monotonic() + 300
                if told_to_end_at is not None:
                    while game.poll() is None and time.monotonic() < deadline and not os.path.exists(marker):
                        time.sleep(0.05)
                    game.send_signal(signal.SIGTERM)
                while game.poll() is None and time.monotonic() < deadline:
                    waiting = self.waits_writing_to_standard_output(game.pid)
                    if waiting is None:
                        self.skipTest("/proc does not tell what a process waits in")
                    if waiting:
                        break
                    time.sleep(0.05)
                if waiting:
                    game.send_signal(end)
                # A run that ends by itself as told, or at the signal, ends at once: the limit is
                # there for a run held for good.
                try:
                    game.wait(timeout=10)
                    ended = True
                except subprocess.TimeoutExpired:
                    pass
            finally:
                game.kill()
                game.wait()
                reader.join(10)
                game.stderr.close()
            os.set_blocking(read_end, False)
            arrived = b""
            try:
                while True:
                    chunk = os.read(read_end, 65536)
                    if not chunk:
                        break
                    arrived += chunk
            except BlockingIOError:
                pass
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
            if holder:
                holder.close()
        self.assertEqual(arrived[:len(filler)], filler)
        if hold == "brief":
            self.assertEqual(len(let_go), 2, "the hold did not meet both saves: " + "".join(said))
        return waiting, ended, game.returncode, "".join(said), arrived[len(filler):], data

    def test_a_run_held_for_good_in_its_last_print_has_saved_its_battle(self):
        """A run whose last print, the battle line, waits for good in a pipe nobody reads, killed there
        (SIGKILL): the battle is saved before anything is printed at the end, and so is what the
        store kept for later, with the end's short wait for another program's hold; nothing but the
        first line reached the pipe. With no hold, and with a hold of the saved data that another
        program lets go of just after the run saved its battle at its end, the battle (392 bytes
        scrambled) is stored; a hold that outlasts the end's wait loses it, and that is said before
        the print."""
        for hold in (None, "brief", "for good"):
            with self.subTest(hold=hold):
                waiting, _, _, said, arrived, data = self.run_into_an_unread_pipe(
                    "unread-%s" % (hold or "free").replace(" ", "-"), signal.SIGKILL, hold=hold)
                self.assertTrue(waiting, "the run never waited in its last print: " + said)
                self.assertEqual(arrived, self.FIRST_LINE)
                if hold == "for good":
                    self.assertNotEqual(self.battle_in_file(data), 392, said)
                    self.assertIn('are lost (database is locked): "game_campaign"', said)
                else:
                    self.assertEqual(self.battle_in_file(data), 392, said)
                    self.assertNotIn("lost", said)

    def test_one_signal_to_end_ends_a_run_its_last_print_holds_saying_so(self):
        """One SIGTERM, SIGINT or SIGHUP sent to a run held for good in its last print (a pipe nobody
        reads), or one SIGTERM that ended the run mid-battle before its end met that pipe: the run
        ends (within 10 s; held, it would never end), the battle stored, with status 1 and one line
        saying that its output was cut short and why; the battle line never reached the pipe."""
        cases = [("SIGTERM", None), ("SIGINT", None), ("SIGHUP", None), ("SIGTERM", 400)]
        for signal_name, told_to_end_at in cases:
            with self.subTest(signal=signal_name, told_to_end_at=told_to_end_at):
                name = "cut-%s-%s" % (signal_name, told_to_end_at)
                waiting, ended, status, said, arrived, data = self.run_into_an_unread_pipe(
                    name, getattr(signal, signal_name), told_to_end_at=told_to_end_at)
                self.assertTrue(ended, "the run never ended (waiting in its last print: %s): %s" % (waiting, said))
                self.assertEqual(self.battle_in_file(data), 392, said)
                self.assertEqual(status, 1, said)
                complaints = [line for line in said.splitlines() if "standard output" in line]
                self.assertEqual(complaints, ["ravelmoor: cannot write all of standard output (a pipe): its reader "
                                              "is not reading, and a signal asked the program to end"], said)
                self.assertEqual(arrived, self.FIRST_LINE)

    def test_an_enemy_sheet_that_cannot_load_is_said_once_and_the_battle_starts(self):
        resources = os.path.join(self.work, "resources")
        os.makedirs(resources)
        # An empty sheet and a truncated one: the first 100 bytes of the bundle's own.
        open(os.path.join(resources, "monster_gnoll.png"), "wb").close()
        with open(os.path.join(BUILD, "bundle", "monster_goblin.png"), "rb") as whole:
            head = whole.read(100)
        with open(os.path.join(resources, "monster_goblin.png"), "wb") as cut:
            cut.write(head)
        _, values, _, _ = self.battle(START, 900, ["--resources", resources])
        self.assertGreater(values[0], 0, "the battle never started")
        said = self.last_stderr
        for sheet in ("monster_gnoll.png", "monster_goblin.png"):
            self.assertEqual(said.count("the enemy sheet %s cannot be loaded" % sheet), 1, said)
        self.assertLessEqual(said.count("Image is Null"), 2, said)

    def test_a_malformed_map_script_is_said_with_its_line_and_reason(self):
        resources = os.path.join(self.work, "resources")
        os.makedirs(resources)
        with open(os.path.join(BUILD, "bundle", "map_d1.map")) as whole:
            lines = whole.read().splitlines()
        # The map's height (line 4) made nonsense.
        self.assertTrue(lines[3].startswith("height "), lines[3])
        lines[3] = "height many"
        with open(os.path.join(resources, "map_d1.map"), "w") as damaged:
            damaged.write("\n".join(lines) + "\n")
        result = subprocess.run([PROGRAM, "--headless", "--virtual-clock", "--seed", "5", "--battle", "0", "--frames",
                                 "60", "--resources", resources, "--data-dir", os.path.join(self.work, "data")],
                                cwd=self.work, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("battle: map 0 not built: map_d1.map:4: ", result.stderr)
        self.assertNotIn("battle:", result.stdout, "no battle was played")

    def test_bad_values_and_options_without_a_battle_are_refused(self):
        cases = [["--battle", "9"], ["--battle", "-1"], ["--battle", "x"], ["--battle", "0", "--mode", "7"],
                 ["--battle", "0", "--mode", "-1"], ["--battle", "0", "--difficulty", "7"], ["--mode", "1"],
                 ["--difficulty", "2"], ["--tutorial"]]
        for args in cases:
            result = subprocess.run([PROGRAM, "--headless", "--virtual-clock", "--frames", "5",
                                     "--data-dir", os.path.join(self.work, "data")] + args,
                                    cwd=self.work, capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn("usage:", result.stderr, args)
            self.assertNotIn("battle:", result.stdout, args)
        help_run = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(help_run.returncode, 0, help_run.stderr)
        for option in ["--battle MAP", "--mode M", "--difficulty D", "--tutorial"]:
            self.assertIn(option, help_run.stdout)


if __name__ == "__main__":
    unittest.main()
