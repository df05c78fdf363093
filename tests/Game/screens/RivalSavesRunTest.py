#!/usr/bin/env python3
"""Whatever anyone saves into a seasoned player's saved data is in the store at the end, or the
run that lost it says so (naming the value on stderr) and ends with status 1.

For each saving action the game has (an options switch, a battle's reward, a won map, the library,
the log book) the game's executable runs headless on the virtual clock with a seasoned profile
against a rival on the same data folder: a second copy of the game, another program holding the
store for good, for a while (10 to 20 s of the game's frames) or on and off, and another program
writing the saved values between the game's read and its write. The store itself, read by this
process before and after, is the oracle, against a run of the same action that met no rival.
By default each action meets one rival, a different one for each;
RAVELMOOR_SAVE_RIVALS_EXHAUSTIVE=1 runs every rival against every action.

Also here: the data folder's lock, taken by another process and by a game that is killed, kept
whatever is done to the lock file and by whatever path a second game names the folder, and a
holder that comes back again and again as the game starts, which must never start a seasoned
player on a new profile."""
import fcntl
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
import SeasonedStore  # noqa: E402
from ScriptedTaps import script_lines  # noqa: E402

PROGRAM = sys.argv.pop(1)
PROFILE_WRITER = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)

EXHAUSTIVE = os.environ.get("RAVELMOOR_SAVE_RIVALS_EXHAUSTIVE") == "1"

# The title is tapped at frame 240; the seasoned profile's notice on the menu is closed with "OK".
MENU = [(240, 240, 160), (340, 240, 192)]
# The battle loader's picture, then the introduction (runs started with --battle).
BATTLE = [(20, 240, 160), (100, 240, 160)]

# Each action: its taps, its frames, its extra options, the frame by which the game has read what
# it saves (the profile is read as the data model is made) and the frame by which the save was
# made in a run nobody disturbs; a rival that holds the store "for a while" lets go at `release`.
ACTIONS = {
    "options": {"steps": MENU + [(380, 75, 294), (420, 158, 76), (470, 453, 292)],  # Music off, closed
                "frames": 680, "read": 60, "saved": 480, "release": 600},
    "library": {"steps": MENU + [(380, 240, 221), (450, 288, 138), (530, 200, 113, 120, 113)],  # rock music off
                "frames": 680, "read": 60, "saved": 545, "release": 600},
    "reward": {"steps": BATTLE + [(180, 86, 22), (220, 40, 283), (300, 240, 224)],  # pause, options, abandon
               "extra": ["--battle", "0"], "frames": 520, "read": 10, "saved": 320, "release": 450},
    "won map": {"steps": BATTLE, "extra": ["--battle", "0", "--mode", "0"], "short map": True,
                "frames": 520, "read": 10, "saved": 400, "release": 450},
    "log book": {"steps": BATTLE, "extra": ["--battle", "0", "--mode", "2"], "short map": True,
                 "frames": 520, "read": 10, "saved": 400, "release": 450},
}
RIVALS = ["held a while", "held for good", "writer between", "on and off", "second copy"]
# The rival each action meets by default: every rival once.
DEFAULT_RIVAL = dict(zip(ACTIONS, RIVALS))

# Written by the rival that writes between the game's read and its write, besides the profile:
# both games in progress, as "no game" in a form the game does not write. A battle started from
# the command line writes its game's entry without reading it first: its save, made after the
# rival's, is the later one and stands (nothing the game knew of was changed after it).
NO_GAME = b"\x00\x00"
UNREAD = "game_campaign"


def descramble(block):
    """The record of a scrambled saved block (the game's save-data scrambling), or None when the
    block is not one."""
    m = len(block)
    if m < 12 or m % 4 != 0:
        return None
    n = (m - 8) // 4
    b = bytes(byte ^ (k & 0xFF) for k, byte in enumerate(block))
    if b[2:4] != b"\xb1\xd0" or b[4 + 4 * n:6 + 4 * n] != b"\xdc\x86":
        return None
    checksum = (b[0] | b[1] << 8) ^ n
    if checksum != (b[6 + 4 * n] | b[7 + 4 * n] << 8) ^ 0x38BC:
        return None
    record = bytearray(n)
    for i in range(n):
        s, c1, c2, c3 = b[4 + 4 * i:8 + 4 * i]
        if s & 3 == 0:
            value, position = c1 ^ s, c2 | c3 << 8
        elif s & 3 == 1:
            value, position = c2 ^ s, c1 | c3 << 8
        else:
            value, position = c3 ^ s, c1 | c2 << 8
        if position >= n:
            return None
        record[position] = value
    if (43361 + sum(record)) & 0xFFFF != checksum:
        return None
    return bytes(record)


def shown(block):
    """A block for a message: short ones whole, long ones by their length."""
    if block is None:
        return "none"
    return repr(block) if len(block) <= 40 else "%d bytes" % len(block)


def record_of(block):
    """What a stored block says: its record when scrambled, else its bytes; None for no block."""
    if block is None:
        return None
    record = descramble(block)
    return record if record is not None else block


class Run:
    """A run of the game's executable; its stderr is read by one reader only."""

    def __init__(self, args, cwd, extra_env=None):
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        env.update(extra_env or {})
        self.said = []
        self.process = subprocess.Popen(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                        env=env)
        self.reader = threading.Thread(target=lambda: self.said.extend(iter(self.process.stderr.readline, "")),
                                       daemon=True)
        self.reader.start()

    def finish(self, timeout=300):
        try:
            self.process.wait(timeout=timeout)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
        self.reader.join(10)
        self.process.stderr.close()
        return self.process.returncode, "".join(self.said)


class Holder:
    """Another program's transaction on the store: "IMMEDIATE" holds its write lock (readers go
    on), "EXCLUSIVE" every lock. Held at once, or on and off (held `on` s, free `off` s) from a
    thread of its own until release()."""

    def __init__(self, data, kind, on=None, off=0.05):
        self.db = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"), isolation_level=None,
                                  check_same_thread=False, timeout=30)
        self.kind = kind
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.held = False
        self.thread = None
        if on is None:
            self.take()
        else:
            self.take()
            self.thread = threading.Thread(target=self.flap, args=(on, off), daemon=True)
            self.thread.start()

    def take(self):
        with self.lock:
            self.db.execute("BEGIN " + self.kind)
            self.held = True

    def let_go(self):
        with self.lock:
            if self.held:
                self.db.execute("COMMIT")
                self.held = False

    def flap(self, on, off):
        while not self.stop.wait(on):
            self.let_go()
            if self.stop.wait(off):
                return
            self.take()

    def write(self, entries):
        """Writes the entries inside the hold (taken first when not held) and lets go."""
        with self.lock:
            if not self.held:
                self.db.execute("BEGIN IMMEDIATE")
            for key, value in entries.items():
                self.db.execute("INSERT OR REPLACE INTO entries (key, value) VALUES (?, ?)", (key, value))
            self.db.execute("COMMIT")
            self.held = False

    def release(self):
        self.stop.set()
        if self.thread is not None:
            self.thread.join()
        self.let_go()
        self.db.close()


class RivalSavesRunTest(unittest.TestCase):
    baselines = {}  # by action: the store after a run nobody disturbed

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-rivals-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def seasoned_folder(self, name):
        return SeasonedStore.seasoned_folder(self.work, PROFILE_WRITER, name)[0]

    @staticmethod
    def stored(data):
        return SeasonedStore.stored(data)

    def short_map(self):
        """A resources folder whose first map has one empty wave: its battle is won as it begins."""
        resources = os.path.join(self.work, "resources")
        if not os.path.isdir(resources):
            os.makedirs(resources)
            with open(os.path.join(SOURCE, "data", "maps", "map_d1.map")) as f:
                lines = f.read().splitlines()
            waves = [i for i, line in enumerate(lines) if line.split()[:1] and line.split()[0] in (
                "wave", "spawn", "hp", "delay", "priority", "spawnhp", "feature", "spacing-if",
                "level-unless-heroic", "fall", "fall-shower", "rise-shower", "rise-shower2", "appear-shower")]
            lines = lines[:waves[0]] + ["wave 600"] + [line for i, line in enumerate(lines)
                                                      if i > waves[0] and i not in waves]
            with open(os.path.join(resources, "map_d1.map"), "w") as f:
                f.write("\n".join(lines) + "\n")
        return resources

    def start(self, action, data, markers=(), data_dir=None, env=None):
        """Starts the action's run on the data folder; each marker frame writes a picture, whose
        file tells this process that the run got that far. The folder is named to the game as
        `data_dir` where given ("" names none: the game finds it through `env`)."""
        spec = ACTIONS[action]
        script = data + ".taps"
        with open(script, "w") as f:
            f.write(script_lines(spec["steps"]))
        named = data if data_dir is None else data_dir
        args = [PROGRAM, "--headless", "--virtual-clock", "--seed", "3"] + (["--data-dir", named] if named else []) + \
            ["--input", script, "--social-approval", "no", "--frames", str(spec["frames"])] + spec.get("extra", [])
        if spec.get("short map"):
            args += ["--resources", self.short_map()]
        for frame in markers:
            args += ["--screenshot-at", "%d=%s" % (frame, self.marker(data, frame))]
        return Run(args, self.work, env)

    @staticmethod
    def marker(data, frame):
        return "%s-frame%d.png" % (data, frame)

    @staticmethod
    def wait_said(run, words):
        """Waits until the run has said the words on stderr (True) or has ended without (False)."""
        deadline = time.monotonic() + 300
        while run.process.poll() is None and time.monotonic() < deadline:
            if any(words in line for line in run.said):
                return True
            time.sleep(0.02)
        return any(words in line for line in run.said)

    @staticmethod
    def wait_for(run, path):
        """Waits until the file exists (True) or the run has ended without it (False)."""
        deadline = time.monotonic() + 300
        while not os.path.exists(path) and run.process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        return os.path.exists(path)

    def baseline(self, action):
        """The store after the action's run with no rival: what the game saves."""
        if action not in RivalSavesRunTest.baselines:
            data = self.seasoned_folder(action.replace(" ", "-") + "-alone")
            before = self.stored(data)
            status, said = self.start(action, data).finish()
            self.assertEqual(status, 0, said[-3000:])
            after = self.stored(data)
            self.assertTrue(record_of(after.get("profile")) != record_of(before["profile"]),
                            action + " saves nothing: " + said[-2000:])
            RivalSavesRunTest.baselines[action] = after
        return RivalSavesRunTest.baselines[action]

    def rival_run(self, action, rival):
        """The action's run against the rival: the store before and after, what the rival wrote,
        and the run's status and stderr."""
        spec = ACTIONS[action]
        data = self.seasoned_folder(("%s-%s" % (action, rival)).replace(" ", "-"))
        before = self.stored(data)
        wrote = {}
        if rival == "second copy":
            # The first copy is kept waiting at its start (another program holds the store) while
            # the second starts, so that it surely runs then; it goes on once the second has ended.
            holder = Holder(data, "EXCLUSIVE")
            try:
                run = self.start(action, data)
                waiting = self.wait_said(run, "the game waits")
                second_status, second_said = self.start(action, data).finish()
            finally:
                holder.release()
            status, said = run.finish()
            self.assertTrue(waiting, said[-2000:])
            self.assertEqual(second_status, 1, second_said[-2000:])
            self.assertIn("is in use by another copy of the game", second_said)
        elif rival == "writer between":
            # The write lock is held from before the start (the game reads on, its writes wait):
            # once the game has read its records, the values are written under that lock, so
            # they land after the game's read and before any write of the game. The profile
            # written is another action's save: a record the game would read as its own.
            wrote = {"profile": self.baseline("reward" if action in ("options", "library") else "options")["profile"],
                     "game_campaign": NO_GAME, "game_custom": NO_GAME}
            holder = Holder(data, "IMMEDIATE")
            try:
                run = self.start(action, data, markers=[spec["read"]])
                self.assertTrue(self.wait_for(run, self.marker(data, spec["read"])), "".join(run.said))
                holder.write(wrote)
            finally:
                holder.release()
            status, said = run.finish()
        elif rival == "held a while":
            holder = Holder(data, "IMMEDIATE")
            try:
                run = self.start(action, data, markers=[spec["release"]])
                self.wait_for(run, self.marker(data, spec["release"]))
            finally:
                holder.release()
            status, said = run.finish()
        else:
            holder = Holder(data, "IMMEDIATE", on=3.0 if rival == "on and off" else None)
            try:
                run = self.start(action, data)
                status, said = run.finish()
            finally:
                holder.release()
        return before, self.stored(data), wrote, status, said

    def check(self, action, rival):
        """The invariant, over every key of the store, with the store as the oracle."""
        baseline = self.baseline(action)
        before, after, wrote, status, said = self.rival_run(action, rival)
        for key in sorted(set(before) | set(baseline) | set(after) | set(wrote)):
            was, alone, now = (record_of(entries.get(key)) for entries in (before, baseline, after))
            context = "%s against %s: before %s, alone %s, now %s, status %d\n%s" % (
                action, rival, shown(was), shown(alone), shown(now), status, said[-3000:])
            game_saves = alone != was
            named = '"%s"' % key in said
            if key in wrote and key == UNREAD and "--battle" in ACTIONS[action].get("extra", []) and game_saves:
                # An earlier save of it, made before the rival's and waiting for the store then, is
                # refused and said; the last one stands, and nothing is named lost at the end.
                self.assertEqual(now, alone, key + ": the game's later save of a value it never read is gone; " + context)
                self.assertFalse(any("are lost" in line for line in said.splitlines() if '"%s"' % key in line),
                                 key + ": a save that went in is said lost; " + context)
            elif key in wrote:
                self.assertEqual(now, record_of(wrote[key]), key + ": the other program's save is gone; " + context)
                if game_saves:
                    self.assertTrue(status == 1 and named, key + ": the game's save was lost unsaid; " + context)
            elif now == alone:
                continue
            elif now == was:
                self.assertTrue(status == 1 and named, key + ": the game's save was lost unsaid; " + context)
            else:
                self.fail(key + ": the store holds neither what it held nor what the game saves; " + context)

    def check_action(self, action):
        for rival in RIVALS if EXHAUSTIVE else [DEFAULT_RIVAL[action]]:
            with self.subTest(rival=rival):
                self.check(action, rival)

    def test_an_options_switch_is_saved_or_its_loss_said(self):
        self.check_action("options")

    def test_the_library_is_saved_or_its_loss_said(self):
        self.check_action("library")

    def test_a_battles_reward_is_saved_or_its_loss_said(self):
        self.check_action("reward")

    def test_a_won_map_is_saved_or_its_loss_said(self):
        self.check_action("won map")

    def test_the_log_book_is_saved_or_its_loss_said(self):
        self.check_action("log book")

    def test_a_data_folder_in_use_turns_a_second_game_away_until_its_holder_ends_however_it_ends(self):
        # Another process holds the folder's lock: the game says so, ends with status 1, and has
        # not touched the store.
        data = self.seasoned_folder("locked")
        before = self.stored(data)
        lock = os.open(data, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            status, said = self.start("options", data).finish()
        finally:
            os.close(lock)
        self.assertEqual(status, 1, said)
        self.assertIn("ravelmoor: the data folder %s is in use by another copy of the game" % data, said)
        self.assertEqual(self.stored(data), before)

        # A game holding the folder (kept at its start by another program's hold on the store) is
        # killed outright: the kernel lets its lock go, and the next game starts on the folder.
        holder = Holder(data, "EXCLUSIVE")
        lock = os.open(data, os.O_RDONLY | os.O_DIRECTORY)
        try:
            run = self.start("options", data)
            self.assertTrue(self.wait_said(run, "the game waits"), "".join(run.said))
            with self.assertRaises(BlockingIOError):
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            run.process.send_signal(signal.SIGKILL)
            run.finish()
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        finally:
            os.close(lock)
            holder.release()
        status, said = self.start("options", data).finish()
        self.assertEqual(status, 0, said[-2000:])
        self.assertNotIn("in use", said)

    def test_a_second_game_is_turned_away_by_whatever_path_and_whatever_stands_at_the_lock_file(self):
        # A game holds the folder (kept at its start by another program's hold on the store)
        # while the lock file is deleted and replaced by what a user or another program could put
        # there, and a second game is started on the same folder by another path each time: each
        # is turned away with status 1, the player's file a link leads to is left as it was, and
        # once the first game goes on, its save is the store's, as when nobody disturbed it.
        baseline = self.baseline("options")
        data = self.seasoned_folder("lock-file")
        name = os.path.join(data, "ravelmoor.lock")
        notes = os.path.join(self.work, "players-notes.txt")
        with open(notes, "w") as f:
            f.write("notes")
        link = os.path.join(self.work, "link-to-data")
        os.symlink(data, link)
        home = os.path.join(self.work, "xdg")
        os.makedirs(home)
        os.symlink(data, os.path.join(home, "ravelmoor"))

        def take_away():
            if os.path.isdir(name) and not os.path.islink(name):
                os.rmdir(name)
            elif os.path.lexists(name):
                os.unlink(name)

        def read_only():
            with open(name, "w") as f:
                f.write("1\n")
            os.chmod(name, 0o444)

        cases = [
            ("deleted", lambda: None, {"data_dir": link}),
            ("a symbolic link to a player's file", lambda: os.symlink(notes, name), {"data_dir": data + "/."}),
            ("a hard link to a player's file", lambda: os.link(notes, name), {"data_dir": link + "/"}),
            ("a named pipe", lambda: os.mkfifo(name), {"data_dir": os.path.relpath(data, self.work)}),
            ("a folder", lambda: os.mkdir(name), {"data_dir": "", "env": {"XDG_DATA_HOME": home}}),
            ("a read-only file", read_only, {}),
        ]
        holder = Holder(data, "EXCLUSIVE")
        try:
            run = self.start("options", data)
            self.assertTrue(self.wait_said(run, "the game waits"), "".join(run.said))
            for what, make, how in cases:
                with self.subTest(lock_file=what):
                    take_away()
                    make()
                    # Turned away at once; let in, it would wait at its start behind the hold.
                    second = self.start("options", data, **how)
                    try:
                        second.process.wait(timeout=60)
                    except subprocess.TimeoutExpired:
                        second.process.kill()
                    status, said = second.finish()
                    self.assertEqual(status, 1, said[-2000:])
                    self.assertIn("is in use by another copy of the game", said)
        finally:
            holder.release()
        status, said = run.finish()
        self.assertEqual(status, 0, said[-2000:])
        with open(notes) as f:
            self.assertEqual(f.read(), "notes")
        self.assertTrue(record_of(self.stored(data)["profile"]) == record_of(baseline["profile"]),
                        "not the first game's switch saved: " + said[-3000:])

    def test_a_holder_that_comes_back_never_starts_a_seasoned_player_on_a_new_profile(self):
        # Every lock held 3 s at a time, let go for 50 ms, from before the start to the end: the
        # game waits at the splash until a read of the store has succeeded, and reads the
        # player's progress inside that read.
        baseline = self.baseline("options")
        data = self.seasoned_folder("comes-back")
        before = self.stored(data)
        holder = Holder(data, "EXCLUSIVE", on=3.0)
        try:
            run = self.start("options", data)
            deadline = time.monotonic() + 300
            while not any("free again" in line for line in run.said) and run.process.poll() is None and \
                    time.monotonic() < deadline:
                time.sleep(0.02)
        finally:
            holder.release()
        status, said = run.finish()
        self.assertIn("the game waits for it", said)
        self.assertNotIn("the saved profile could not be read", said)
        self.assertNotIn("starting a new profile", said)
        # Let go once the game had read: the run goes on as one nobody held, the switch saved over
        # the seasoned profile.
        after = self.stored(data)
        self.assertTrue(record_of(after["profile"]) == record_of(baseline["profile"]), "not the switch saved over "
                        "the seasoned profile: " + said[-3000:])
        self.assertTrue(record_of(before["profile"]) != record_of(baseline["profile"]))
        self.assertEqual(status, 0, said[-3000:])


if __name__ == "__main__":
    unittest.main()
