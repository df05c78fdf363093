#!/usr/bin/env python3
"""Runs the ravelmoor executable headless and checks what a person or a script can see of it:
the screenshot, saved data across two runs (read back with the sqlite3 tool) and under a file-size
limit, scripted input
reaching the widgets in order, a data folder that cannot be made, a windowed start without a
display, a window framed after it opens on a small display, the run's sound file on a full disk,
and bad command lines."""
import os
import resource
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

PROGRAM = sys.argv.pop(1)
HERE = os.path.dirname(os.path.abspath(__file__))


def run(args, work, env=None):
    full_env = dict(os.environ)
    full_env.pop("RAVELMOOR_STORE_POLICY", None)
    full_env.update(env or {})
    return subprocess.run([PROGRAM] + args, cwd=work, capture_output=True, text=True, timeout=60, env=full_env)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", head[16:24])


class ShellRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-run-")
        self.data = os.path.join(self.work, "data")

    def tearDown(self):
        shutil.rmtree(self.work)

    def base(self, frames=90):
        return ["--headless", "--virtual-clock", "--frames", str(frames), "--data-dir", self.data]

    def test_headless_run_writes_a_landscape_screenshot(self):
        result = run(self.base() + ["--screenshot", "out.png"], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(png_size(os.path.join(self.work, "out.png")), (480, 320))

    def test_a_complete_run_reports_no_missing_resource(self):
        result = run(self.base(30), self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("bundle: missing", result.stderr)

    def test_saved_records_survive_two_runs_and_read_with_sqlite3(self):
        first = run(self.base(3), self.work)
        second = run(self.base(3), self.work)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("run 1\n", first.stdout)
        self.assertIn("run 2\n", second.stdout)
        database = os.path.join(self.data, "userdefaults.sqlite")
        tool = subprocess.run(["sqlite3", database, "SELECT key, length(value) FROM entries"],
                              capture_output=True, text=True, check=True)
        # A 4-byte record scrambles into 4 * 4 + 8 bytes.
        self.assertEqual(tool.stdout, "standin_runs|24\n")
        with sqlite3.connect(database) as db:
            (block,) = db.execute("SELECT value FROM entries WHERE key = 'standin_runs'").fetchone()
        self.assertEqual(block[2] ^ 2, 0xB1)
        self.assertEqual(block[3] ^ 3, 0xD0)

    def test_a_save_the_store_never_takes_fails_the_run_and_is_named(self):
        self.assertEqual(run(self.base(1), self.work).returncode, 0)
        # Another program holds the store's write lock for the whole second run: its count is
        # kept, tried again, and at the end said lost, failing the run; the store keeps run 1.
        db = sqlite3.connect(os.path.join(self.data, "userdefaults.sqlite"), isolation_level=None)
        try:
            db.execute("BEGIN IMMEDIATE")
            held = run(self.base(3), self.work)
        finally:
            db.close()
        self.assertEqual(held.returncode, 1, held.stderr)
        self.assertIn("run 2 (not saved)\n", held.stdout)
        self.assertIn("the saved data could not all be written", held.stderr)
        self.assertIn("are lost (database is locked): \"standin_runs\"", held.stderr)
        after = run(self.base(1), self.work)
        self.assertEqual(after.returncode, 0, after.stderr)
        self.assertIn("run 2\n", after.stdout)

    def test_a_file_size_limit_fails_the_save_with_its_reason_and_the_store_keeps_the_last_one(self):
        self.assertEqual(run(self.base(1), self.work).returncode, 0)

        # A limit as a shell's `ulimit -f` sets it, below what the store's journal needs: the run
        # is not ended by the limit's signal; it says what it could not save and fails.
        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
        full_env = dict(os.environ)
        full_env.pop("RAVELMOOR_STORE_POLICY", None)
        limited_run = subprocess.run([PROGRAM] + self.base(3), cwd=self.work, capture_output=True, text=True,
                                     timeout=60, env=full_env, preexec_fn=limited)
        self.assertEqual(limited_run.returncode, 1, limited_run.stderr)
        self.assertIn("run 2 (not saved)\n", limited_run.stdout)
        self.assertIn("the saved data could not all be written", limited_run.stderr)
        self.assertIn("\"standin_runs\"", limited_run.stderr)
        # The store holds run 1, whole, and the next run goes on from it.
        tool = subprocess.run(["sqlite3", os.path.join(self.data, "userdefaults.sqlite"), "PRAGMA integrity_check"],
                              capture_output=True, text=True)
        self.assertEqual(tool.stdout, "ok\n", tool.stderr)
        after = run(self.base(1), self.work)
        self.assertEqual(after.returncode, 0, after.stderr)
        self.assertIn("run 2\n", after.stdout)

    def test_xdg_data_home_is_the_default_home_of_saved_data(self):
        args = ["--headless", "--virtual-clock", "--frames", "1"]
        result = run(args, self.work, {"XDG_DATA_HOME": self.work, "HOME": "/nonexistent"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.work, "ravelmoor", "userdefaults.sqlite")))

    def test_a_damaged_record_is_kept_aside_and_the_run_goes_on(self):
        run(self.base(1), self.work)
        database = os.path.join(self.data, "userdefaults.sqlite")
        with sqlite3.connect(database) as db:
            db.execute("UPDATE entries SET value = X'00112233445566778899AABB' WHERE key = 'standin_runs'")
        result = run(self.base(1), self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("run 1\n", result.stdout)
        self.assertIn("standin_runs.damaged", result.stderr)
        with sqlite3.connect(database) as db:
            kept = db.execute("SELECT hex(value) FROM entries WHERE key = 'standin_runs.damaged'").fetchone()
        self.assertEqual(kept, ("00112233445566778899AABB",))

    def test_a_data_folder_that_cannot_be_made_is_said_and_the_lost_progress_fails_the_run(self):
        blocker = os.path.join(self.work, "file")
        with open(blocker, "w") as f:
            f.write("not a folder")
        nowhere = os.path.join(self.work, "nowhere")
        os.symlink(os.path.join(self.work, "gone"), nowhere)
        # A plain file on the way, and a link pointing nowhere (said as such, not as "File exists").
        cases = [(os.path.join(blocker, "ravelmoor"), "Not a directory"),
                 (nowhere, nowhere + " is a symbolic link to " + os.path.join(self.work, "gone") +
                  ", which does not exist")]
        for folder, reason in cases:
            with self.subTest(folder=folder):
                result = run(["--headless", "--virtual-clock", "--frames", "30", "--data-dir", folder], self.work)
                # The game goes on, and ends saying what it could not keep, with status 1.
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("run 1 (not saved)", result.stdout)
                lines = [line for line in result.stderr.splitlines() if line]
                self.assertIn("nothing will be saved", lines[0])
                self.assertIn(reason, lines[0])
                self.assertNotIn("File exists", result.stderr)
                self.assertEqual(lines[1:], ["ravelmoor: the saved data could not all be written",
                                             "saved data: there was no store to save to, so 1 value(s) are lost: "
                                             "\"standin_runs\""])

    def test_a_windowed_start_without_a_display_is_refused_and_headless_runs(self):
        full_env = dict(os.environ)
        full_env.pop("RAVELMOOR_STORE_POLICY", None)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            full_env.pop(name, None)
        full_env["SDL_AUDIODRIVER"] = "dummy"
        windowed = subprocess.run([PROGRAM, "--frames", "3", "--data-dir", self.data], cwd=self.work,
                                  capture_output=True, text=True, timeout=60, env=full_env)
        self.assertNotEqual(windowed.returncode, 0, windowed.stderr)
        self.assertIn("there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                      "--headless runs without one", windowed.stderr)
        headless = subprocess.run([PROGRAM] + self.base(3), cwd=self.work, capture_output=True, text=True,
                                  timeout=60, env=full_env)
        self.assertEqual(headless.returncode, 0, headless.stderr)

    def test_a_window_framed_after_it_opens_is_fitted_into_a_small_display(self):
        if not all(shutil.which(tool) for tool in ("Xvfb", "xprop", "xwininfo")):
            self.skipTest("Xvfb, xprop or xwininfo is not installed")
        # A 400 x 300 display with no window manager; the frame a desktop would put round the
        # window (30 pixels of title above, 2 round the rest) is announced once the window is
        # open, as desktops do, by the property a window manager sets.
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "400x300x24", "-nolisten",
                                   "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        game = None
        try:
            with os.fdopen(read_end) as f:
                display = ":" + f.readline().strip()
            env = dict(os.environ)
            env.pop("RAVELMOOR_STORE_POLICY", None)
            env.pop("WAYLAND_DISPLAY", None)
            env.update({"DISPLAY": display, "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy"})
            game = subprocess.Popen([PROGRAM, "--frames", "100000", "--data-dir", self.data], cwd=self.work,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)

            def tool(*args):
                return subprocess.run(args, capture_output=True, text=True, env=env, timeout=30).stdout

            def window():
                for line in tool("xwininfo", "-root", "-tree").splitlines():
                    if '"Ravelmoor"' in line:
                        return line.split()[0]
                return None

            def geometry(window_id):
                info = tool("xwininfo", "-id", window_id)
                values = {}
                for line in info.splitlines():
                    name, _, value = line.strip().partition(":")
                    values[name] = value.strip()
                return (int(values["Absolute upper-left Y"]), int(values["Width"]), int(values["Height"]))

            deadline = time.monotonic() + 60
            window_id = None
            while window_id is None and game.poll() is None and time.monotonic() < deadline:
                window_id = window()
                time.sleep(0.05)
            self.assertIsNotNone(window_id, "the window never opened")
            self.assertEqual(geometry(window_id)[1:], (400, 266), "shrunk to the display as it opens")
            tool("xprop", "-id", window_id, "-f", "_NET_FRAME_EXTENTS", "32c", "-set", "_NET_FRAME_EXTENTS", "2,2,30,2")
            # The frame and the window in it fit the display: 396 x 264 inside 400 x 300 less the frame.
            while geometry(window_id)[1:] != (396, 264) and game.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            y, width, height = geometry(window_id)
            self.assertEqual((width, height), (396, 264))
            # Without a window manager the window lies where its frame would begin.
            self.assertGreaterEqual(y, 0)
            self.assertLessEqual(y + 30 + height + 2, 300)
        finally:
            if game is not None:
                game.send_signal(signal.SIGTERM)
                try:
                    game.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    game.kill()
                    game.communicate()
            server.terminate()
            server.wait(30)

    def test_scripted_touches_reach_the_widgets_in_order(self):
        result = run(self.base() + ["--input", os.path.join(HERE, "scripted-input.txt")], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(HERE, "scripted-expected.txt")) as f:
            expected = f.read()
        lines = [line for line in result.stdout.splitlines(keepends=True) if not line.startswith("run ")]
        self.assertEqual("".join(lines), expected)

    def test_the_store_policy_decides_the_purchase(self):
        cases = [("cancel", "purchase failed\n", None),
                 ("decline", "purchase failed\n", "kInAppPurchaseManagerTransactionFailedNotification 1"),
                 ("approve", "purchase granted com.example.ravelmoor.token1\n",
                  "kInAppPurchaseManagerTransactionSucceededNotification 1")]
        script = os.path.join(self.work, "buy.txt")
        with open(script, "w") as f:
            f.write("2 press 60 160\n3 release 60 160\n")
        for policy, outcome, notification in cases:
            with self.subTest(policy=policy):
                result = run(self.base(10) + ["--input", script], self.work, {"RAVELMOOR_STORE_POLICY": policy})
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(outcome, result.stdout)
                if notification:
                    self.assertIn(notification, result.stdout)
                else:
                    self.assertNotIn("notification:", result.stdout)
        # The option wins over the variable.
        result = run(self.base(10) + ["--input", script, "--store-policy", "approve"], self.work,
                     {"RAVELMOOR_STORE_POLICY": "cancel"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("purchase granted", result.stdout)

    def test_bad_command_lines_are_refused_with_the_reason(self):
        script = os.path.join(self.work, "bad.txt")
        with open(script, "w") as f:
            f.write("1 press 10 10\n2 poke 10 10\n")
        cases = [(["--frames", "ten"], "--frames"), (["--frames"], "needs a value"), (["--bogus"], "unknown option"),
                 (["--store-policy", "maybe"], "approve, decline or cancel"), (["--seed", "-1"], "--seed"),
                 (["--headless", "--input", script], "line 2"),
                 (["--headless", "--input", os.path.join(self.work, "missing.txt")], "cannot read")]
        for args, reason in cases:
            with self.subTest(args=args):
                result = run(["--data-dir", self.data] + args, self.work)
                self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(reason, result.stderr)

    def test_the_run_sound_is_written_whole_or_not_at_all(self):
        out = os.path.join(self.work, "run.wav")
        # With room, the file is a whole WAV, and nothing is left beside it.
        result = run(self.base(30) + ["--audio-out", out], self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        with wave.open(out, "rb") as w:
            self.assertGreater(w.getnframes(), 0)
            whole = w.getnframes()
        self.assertEqual(os.path.getsize(out), 68 + whole * 4)
        self.assertEqual(sorted(os.listdir(self.work)), ["data", "run.wav"])

        # On a full disk (a file-size limit stands in for it) the run fails, saying so, and the
        # file of the earlier run is kept as it was.
        with open(out, "rb") as f:
            earlier = f.read()

        # The limit as a shell's `ulimit -f` sets it: the run must not be ended by its signal.
        def full_disk():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

        full_env = dict(os.environ)
        full_env.pop("RAVELMOOR_STORE_POLICY", None)
        result = subprocess.run([PROGRAM] + self.base(90) + ["--audio-out", out], cwd=self.work, capture_output=True,
                                text=True, timeout=60, env=full_env, preexec_fn=full_disk)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("File too large", result.stderr)
        self.assertIn("cannot write the run's sound to " + out, result.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), earlier)
        self.assertEqual(sorted(os.listdir(self.work)), ["data", "run.wav"])

    def test_the_same_seed_draws_the_same_picture(self):
        for name in ("a.png", "b.png"):
            result = run(self.base(20) + ["--seed", "42", "--screenshot", name], self.work)
            self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.work, "a.png"), "rb") as a, open(os.path.join(self.work, "b.png"), "rb") as b:
            self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main()
