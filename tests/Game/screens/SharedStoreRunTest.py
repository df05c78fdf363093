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
  - A folder whose stores (the saved data, the keychain and the offline store) another program
    wrote, leaving beside each what SQLite leaves: no journal, the empty journal of TRUNCATE mode,
    the journal PERSIST mode zeroes in place, the file turned to WAL with that program's connection
    left open, idle, or, that program killed (kill -9) in the middle of a later write, a log with
    frames never committed and its index, or a hot journal. The folder is named by its real name,
    through a symbolic link on the way, or is the default folder under a HOME reached through a
    link. A start of the game, a battle and the offline tool's runs (an unlock among them) use the
    stores as they are, each ending with status 0 and naming nothing lost; the other program's
    committed values stay, its killed write is rolled back by our programs (the stores then read
    by a connection that could roll nothing back), the battle and the unlock are stored. CI runs
    four of these (a hot journal in the default folder under a HOME reached through a link, the
    others by the folder's real name; the store's own tests take a link on the way with every
    state); RAVELMOOR_SHARED_STORE_EXHAUSTIVE=1 runs every state by every name of the folder.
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
# What another program leaves beside a store, by name: the journal mode it wrote in, and whether it
# then closed its connection, kept it open, or was killed in the middle of a later write.
STATES = {"no journal": ("DELETE", "closed"), "TRUNCATE": ("TRUNCATE", "closed"), "PERSIST": ("PERSIST", "closed"),
          "WAL, its connection open": ("WAL", "open"), "WAL, killed mid-write": ("WAL", "killed"),
          "hot journal": ("DELETE", "killed")}
FOLDER_KINDS = ["by its real name", "through a link on the way", "the default folder under a HOME reached through a link"]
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

    def game(self, data, answer, frames, battle=False, home=None):
        """Starts the game's run on the folder (with home given, on the default folder under that
        HOME instead); returns the process (stderr piped)."""
        args = [PROGRAM, "--headless", "--virtual-clock", "--seed", "3", "--social-approval", answer,
                "--frames", str(frames)] + (["--data-dir", data] if home is None else [])
        if battle:
            script = os.path.join(self.work, "battle.taps")
            with open(script, "w") as f:
                f.write(script_lines(BATTLE_TAPS))
            args += ["--battle", "0", "--input", script]
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        if home is not None:
            env.pop("XDG_DATA_HOME", None)
            env["HOME"] = home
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

    def run_alone(self, data, answer, frames, battle=False, home=None):
        process = self.game(data, answer, frames, battle, home)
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

    def reached(self, kind, name):
        """A seasoned data folder named for the case, and how the programs reach it: the folder by
        its real name, the name the runs are given (the default folder's under the HOME, for the
        game, where home is not None), and that HOME."""
        if kind == "by its real name":
            data = self.folder(name)
            return data, data, None
        if kind == "through a link on the way":
            data = self.folder(os.path.join(name + "-real", "data"))
            os.symlink(os.path.join(self.work, name + "-real"), os.path.join(self.work, name + "-link"))
            return data, os.path.join(self.work, name + "-link", "data"), None
        data = self.folder(os.path.join(name + "-home", ".local", "share", "ravelmoor"))
        home = os.path.join(self.work, name + "-home-link")
        os.symlink(os.path.join(self.work, name + "-home"), home)
        return data, os.path.join(home, ".local", "share", "ravelmoor"), home

    def leave(self, path, state, write, killed_write):
        """Another program commits `write` to the store at path and leaves beside it what the
        state says: its connection closed in a journal mode, or kept open in WAL mode (returned, to
        be closed after the runs), or killed (kill -9, the sqlite3 tool in a process of its own) in
        the middle of `killed_write`, which is too large for its cache and so reaches the file."""
        mode, ending = STATES[state]
        if ending != "killed":
            other = sqlite3.connect(path, isolation_level=None, timeout=30)
            self.assertEqual(other.execute("PRAGMA journal_mode=" + mode).fetchone()[0].upper(), mode)
            other.execute(write)
            if ending == "open":
                return other
            other.close()
            return None
        tool = subprocess.Popen(["sqlite3", "-batch", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        try:
            tool.stdin.write("PRAGMA journal_mode=%s;\n%s;\nPRAGMA cache_size=10;\nBEGIN;\n%s;\n.print ready\n" %
                             (mode, write, killed_write))
            tool.stdin.flush()
            answers = [tool.stdout.readline().strip() for _ in range(2)]
            self.assertEqual(answers, [mode.lower(), "ready"])
        finally:
            tool.kill()
            tool.wait()
            tool.stdin.close()
            tool.stdout.close()
        left = [suffix for suffix in ("-journal", "-wal", "-shm") if os.path.exists(path + suffix)]
        self.assertEqual(left, ["-wal", "-shm"] if mode == "WAL" else ["-journal"], "what the killed program left")
        return None

    def test_stores_another_program_left_in_any_journal_state_are_used_as_they_are_by_any_name_of_the_folder(self):
        if EXHAUSTIVE:
            cases = [(kind, state) for kind in FOLDER_KINDS for state in STATES]
        else:
            cases = [("by its real name", "TRUNCATE"), ("by its real name", "PERSIST"),
                     ("by its real name", "WAL, its connection open"),
                     ("the default folder under a HOME reached through a link", "hot journal")]
        # Each store's other program: a value it commits, and the write it is killed in.
        stores = {"userdefaults.sqlite": ("INSERT OR REPLACE INTO entries VALUES ('other.note', CAST('s1' AS BLOB))",
                                          "INSERT OR REPLACE INTO entries VALUES ('other.killed', zeroblob(400000))",
                                          "SELECT count(*) FROM entries WHERE key = 'other.note'",
                                          "SELECT count(*) FROM entries WHERE key = 'other.killed'"),
                  "keychain.sqlite": ("INSERT OR REPLACE INTO items VALUES ('other', 'other', 'other', 0, x'01')",
                                      "INSERT OR REPLACE INTO items VALUES ('other', 'other', 'killed', 0, zeroblob(400000))",
                                      "SELECT count(*) FROM items WHERE security_domain = 'other' AND account = 'other'",
                                      "SELECT count(*) FROM items WHERE account = 'killed'"),
                  os.path.join("Documents", "varod_offline"): (
                      "INSERT OR REPLACE INTO users VALUES (900, 'other', NULL)",
                      "INSERT OR REPLACE INTO users VALUES (901, zeroblob(400000), NULL)",
                      "SELECT count(*) FROM users WHERE id = 900", "SELECT count(*) FROM users WHERE id = 901")}
        for n, (kind, state) in enumerate(cases):
            with self.subTest(folder=kind, state=state):
                data, given, home = self.reached(kind, "case%d" % n)
                # A first start, and the offline tool's first run, which makes the keychain and its store.
                status, words = self.run_alone(given, "yes", 160, home=home)
                self.assertEqual(status, 0, words[-3000:])
                first = subprocess.run([OFFLINE_TOOL, "--data-dir", given, "--user", "7", "open"], capture_output=True,
                                       text=True, timeout=120)
                self.assertEqual(first.returncode, 0, first.stderr)
                before = SeasonedStore.stored(data)
                others = []
                try:
                    for name, (write, killed_write, _, _) in stores.items():
                        other = self.leave(os.path.join(data, name), state, write, killed_write)
                        if other is not None:
                            others.append(other)
                    runs = [self.run_alone(given, "yes", 160, home=home),
                            self.run_alone(given, "yes", 300, battle=True, home=home)]
                    for verb in (["open"], ["unlock", "5"], ["pending"], ["list"]):
                        result = subprocess.run([OFFLINE_TOOL, "--data-dir", given, "--user", "7"] + verb,
                                                capture_output=True, text=True, timeout=120)
                        runs.append((result.returncode, result.stderr))
                    for status, words in runs:
                        self.assertEqual(status, 0, words[-3000:])
                        self.assertNotIn("lost", words)
                finally:
                    for other in others:
                        other.close()
                # Read by connections that roll nothing back: what a killed program left half written
                # was rolled back by the runs (else the read fails), its committed value kept.
                for name, (_, _, committed, killed) in stores.items():
                    kept = sqlite3.connect("file:%s?mode=ro" % os.path.join(data, name), uri=True, timeout=30)
                    try:
                        self.assertEqual(kept.execute("PRAGMA integrity_check").fetchall(), [("ok",)], name)
                        self.assertEqual(kept.execute(committed).fetchone()[0], 1, name)
                        self.assertEqual(kept.execute(killed).fetchone()[0], 0, name)
                        if name.endswith("varod_offline"):
                            unlocked = kept.execute("SELECT count(*) FROM unlocked_achievements WHERE user_id = 7 AND "
                                                    "achievement_definition_id = 5").fetchone()[0]
                            self.assertEqual(unlocked, 1)
                    finally:
                        kept.close()
                after = SeasonedStore.stored(data)
                self.assertGreaterEqual(int(after[SESSIONS][1:]), int(before[SESSIONS][1:]))
                self.assertNotEqual(after["game_campaign"], before["game_campaign"], "the battle saved nothing")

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
