#!/usr/bin/env python3
"""The game beside the other programs that share its saved data: a write that takes nothing from
anyone is never refused, and a value another program saved after the game's write is kept over it,
the run saying so. The game's executable runs headless on the virtual clock on a seasoned player's
folder; the store, read by this process with Python's sqlite3 module, is the oracle.

  - The player's answer to the social service given while another program holds the store (every
    lock) and commits changes to other keys: the answer is stored, and the run ends with status 0.
  - The same, where the other program changes the answer itself after the game gave it: the game
    never read the store before the hold, so what the answer replaced cannot be known (SQLite lets
    no read through a hold of every lock); the answer is written over what the game first finds,
    the run says so once, and ends with status 0.
  - A folder whose stores another program wrote in SQLite's PERSIST, TRUNCATE or WAL journal mode
    (leaving a journal that holds nothing to replay, or the file turned to WAL with that program's
    connection left open, idle): a start of the game, a battle and the offline tool's runs use the
    stores as they are, each ending with status 0 and naming nothing lost; the other program's
    values stay, and the battle is stored.
  - Ordinary starts and quits, and battles, beside a loop of vudarovod-offline runs on the same
    folder: every run of either ends with status 0 and names nothing lost, and the counters the
    game raises hold every raise (a start and a battle here; RAVELMOOR_SHARED_STORE_EXHAUSTIVE=1
    runs 50 starts and 10 battles)."""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import SeasonedStore  # noqa: E402
from ScriptedTaps import script_lines  # noqa: E402

PROGRAM = sys.argv.pop(1)
PROFILE_WRITER = sys.argv.pop(1)
OFFLINE_TOOL = sys.argv.pop(1)

EXHAUSTIVE = os.environ.get("RAVELMOOR_SHARED_STORE_EXHAUSTIVE") == "1"

APPROVAL = "userdefault.VudaRovodUserOptionUserVarodApproval"
SESSIONS = "userdefault.VudaRovodUserStatNumberOfGameSessions"
# A battle started from the command line: the loader's picture, then the introduction.
BATTLE_TAPS = [(20, 240, 160), (100, 240, 160)]


class SharedStoreRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-shared-store-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def folder(self, name, extra=None):
        data = SeasonedStore.seasoned_folder(self.work, PROFILE_WRITER, name)[0]
        if extra:
            db = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"))
            db.executemany("INSERT OR REPLACE INTO entries (key, value) VALUES (?, ?)", extra.items())
            db.commit()
            db.close()
        return data

    def game(self, data, answer, frames, battle=False):
        """Starts the game's run on the folder; returns the process (stderr piped)."""
        args = [PROGRAM, "--headless", "--virtual-clock", "--seed", "3", "--data-dir", data, "--social-approval", answer,
                "--frames", str(frames)]
        if battle:
            script = os.path.join(self.work, "battle.taps")
            with open(script, "w") as f:
                f.write(script_lines(BATTLE_TAPS))
            args += ["--battle", "0", "--input", script]
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        return subprocess.Popen(args, cwd=self.work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)

    @staticmethod
    def read_stderr(process):
        said = []
        reader = threading.Thread(target=lambda: said.extend(iter(process.stderr.readline, "")), daemon=True)
        reader.start()
        return said, reader

    @staticmethod
    def finish(process, said, reader):
        """Waits for the run's end; its status and all it said."""
        process.wait(timeout=300)
        reader.join(10)
        process.stderr.close()
        return process.returncode, "".join(said)

    def run_alone(self, data, answer, frames, battle=False):
        process = self.game(data, answer, frames, battle)
        said, reader = self.read_stderr(process)
        return self.finish(process, said, reader)

    def answered_in_a_hold(self, changes):
        """The store holds "YES"; another program takes every lock, the game starts answering "no"
        (its answer written in the hold), and once the game waits for the store the other program
        writes `changes` and commits. Returns the run's status and words, and the store after it."""
        data = self.folder("hold", {APPROVAL: b"sYES"})
        holder = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"), isolation_level=None, timeout=30)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            process = self.game(data, "no", 200)
            said, reader = self.read_stderr(process)
            deadline = time.monotonic() + 120
            while not any("the game waits" in line for line in said) and process.poll() is None and \
                    time.monotonic() < deadline:
                time.sleep(0.02)
            self.assertTrue(any("the game waits" in line for line in said), "".join(said))
            for key, value in changes.items():
                holder.execute("INSERT OR REPLACE INTO entries (key, value) VALUES (?, ?)", (key, value))
        finally:
            holder.execute("COMMIT")
            holder.close()
        status, words = self.finish(process, said, reader)
        return status, words, SeasonedStore.stored(data)

    def test_the_answer_given_during_a_hold_that_commits_other_keys_is_stored(self):
        # Keys the game does not write, and a count the game writes as the very value stored.
        changes = {"userdefault.VudaRovodUserOptionUnreadIMCount": b"i3", "rival.note": b"kept",
                   "userdefault.VudaRovodSettingPendingFriendsCount": b"i0"}
        status, said, after = self.answered_in_a_hold(changes)
        self.assertEqual(after[APPROVAL], b"sNO", said)
        for key, value in changes.items():
            self.assertEqual(after[key], value, said)
        self.assertEqual(status, 0, said)
        self.assertNotIn("lost", said)
        self.assertNotIn("could not all be written", said)

    def test_an_answer_given_before_the_game_could_read_the_store_replaces_what_it_finds_and_the_run_says_so(self):
        status, said, after = self.answered_in_a_hold({APPROVAL: b"sMAYBE"})
        self.assertEqual(after[APPROVAL], b"sNO", said)
        self.assertEqual(status, 0, said)
        self.assertIn('"%s" was saved while another program held %s, before this program could read it; it is written '
                      'over the block the file held under that key when this program first read it, which may have come '
                      'after the save' %
                      (APPROVAL, os.path.join(self.work, "hold", "userdefaults.sqlite")), said)
        self.assertEqual(said.count("was saved while another program held"), 1, said)
        self.assertNotIn("lost", said)

    def test_stores_another_program_wrote_in_any_journal_mode_are_used_as_they_are(self):
        for mode in ("PERSIST", "TRUNCATE", "WAL"):
            with self.subTest(mode=mode):
                data = self.folder("mode-" + mode.lower())
                # A first start, and the offline tool's first run, which makes the keychain.
                status, words = self.run_alone(data, "yes", 160)
                self.assertEqual(status, 0, words[-3000:])
                first = subprocess.run([OFFLINE_TOOL, "--data-dir", data, "--user", "7", "open"], capture_output=True,
                                       text=True, timeout=120)
                self.assertEqual(first.returncode, 0, first.stderr)
                writes = {"userdefaults.sqlite": ("INSERT OR REPLACE INTO entries VALUES ('other.note', CAST('s1' AS BLOB))",
                                                  "SELECT value FROM entries WHERE key = 'other.note'"),
                          "keychain.sqlite": ("INSERT OR REPLACE INTO items VALUES ('other', 'other', 'other', 0, x'01')",
                                              "SELECT value FROM items WHERE security_domain = 'other'")}
                others = []
                for name, (write, _) in writes.items():
                    other = sqlite3.connect(os.path.join(data, name), isolation_level=None, timeout=30)
                    self.assertEqual(other.execute("PRAGMA journal_mode=" + mode).fetchone()[0].upper(), mode)
                    other.execute(write)
                    others.append(other)
                try:
                    if mode != "WAL":
                        for other in others:
                            other.close()
                        for name in writes:
                            self.assertTrue(os.path.exists(os.path.join(data, name + "-journal")) or mode == "TRUNCATE",
                                            name)
                    before = SeasonedStore.stored(data)
                    runs = [self.run_alone(data, "yes", 160), self.run_alone(data, "yes", 300, battle=True)]
                    for verb in ("open", "pending", "list"):
                        result = subprocess.run([OFFLINE_TOOL, "--data-dir", data, "--user", "7", verb],
                                                capture_output=True, text=True, timeout=120)
                        runs.append((result.returncode, result.stderr))
                    for status, words in runs:
                        self.assertEqual(status, 0, words[-3000:])
                        self.assertNotIn("lost", words)
                finally:
                    for other in others:
                        other.close()
                after = SeasonedStore.stored(data)
                self.assertGreaterEqual(int(after[SESSIONS][1:]), int(before[SESSIONS][1:]))
                self.assertNotEqual(after["game_campaign"], before["game_campaign"], "the battle saved nothing")
                for name, (_, read) in writes.items():
                    kept = sqlite3.connect(os.path.join(data, name), timeout=30)
                    self.assertIsNotNone(kept.execute(read).fetchone(), name)
                    kept.close()

    def test_ordinary_starts_and_battles_beside_the_offline_tool_lose_nothing_and_fail_nothing(self):
        runs = [False] * 50 + [True] * 10 if EXHAUSTIVE else [False, True]
        # What each kind of run raises, measured alone (the virtual clock makes it the same each time).
        raised = {}
        for battle in (False, True):
            alone = self.folder("alone-battle" if battle else "alone")
            before = SeasonedStore.stored(alone)
            status, words = self.run_alone(alone, "yes", 300 if battle else 160, battle)
            self.assertEqual(status, 0, words)
            raised[battle] = int(SeasonedStore.stored(alone)[SESSIONS][1:]) - int(before[SESSIONS][1:])

        data = self.folder("shared")
        first = SeasonedStore.stored(data)
        stop = threading.Event()
        offline = []

        def loop():
            n = 0
            while not stop.is_set():
                verb = ["open", "pending", "list"][n % 3]
                result = subprocess.run([OFFLINE_TOOL, "--data-dir", data, "--user", "7", verb], capture_output=True,
                                        text=True, timeout=120)
                offline.append((verb, result.returncode, result.stderr))
                n += 1

        looper = threading.Thread(target=loop)
        looper.start()
        try:
            for i, battle in enumerate(runs):
                status, words = self.run_alone(data, "yes", 300 if battle else 160, battle)
                with self.subTest(run=i, battle=battle):
                    self.assertEqual(status, 0, words[-3000:])
                    self.assertNotIn("lost", words)
        finally:
            stop.set()
            looper.join()
        self.assertTrue(offline)
        for verb, status, words in offline:
            with self.subTest(offline=verb):
                self.assertEqual(status, 0, words[-3000:])
                self.assertNotIn("lost", words)
        after = SeasonedStore.stored(data)
        self.assertEqual(int(after[SESSIONS][1:]), int(first[SESSIONS][1:]) + sum(raised[battle] for battle in runs))
        self.assertEqual(after[APPROVAL], b"sYES")
        self.assertNotEqual(after["game_campaign"], first["game_campaign"], "the battles saved nothing")


if __name__ == "__main__":
    unittest.main()
