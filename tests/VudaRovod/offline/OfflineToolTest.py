#!/usr/bin/python3
"""Runs build/tools/vudarovod-offline on data folders of its own (no server is reachable) and
checks what it prints and what the store holds, read with the sqlite3 tool.

Usage: OfflineToolTest.py PATH_TO_VUDAROVOD_OFFLINE [unittest arguments]"""
import concurrent.futures
import fcntl
import os
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL = sys.argv.pop(1)

VERSIONS = ["achievement_definitions 3", "high_scores 3", "leaderboard_aggregations 1", "leaderboards 1",
            "table_versions 1", "unlocked_achievements 2", "users 1"]

CONFIG = """<?xml version="1.0"?>
<resources><offline><leaderboards>
<leaderboard><id>7</id><name>Gold</name><active>1</active><visible>1</visible><descending_sort_order>1</descending_sort_order>
<start_version>0001.00.00</start_version><end_version>0002.00.00</end_version></leaderboard>
<leaderboard><id>8</id><name>Time</name><active>1</active><visible>1</visible><descending_sort_order>0</descending_sort_order>
<start_version>0001.00.00</start_version><end_version>0002.00.00</end_version></leaderboard>
<leaderboard><id>9</id><name>Hidden</name><active>1</active><visible>0</visible>
<start_version>0001.00.00</start_version><end_version>0002.00.00</end_version></leaderboard>
</leaderboards><leaderboard_aggregations/></offline></resources>
"""


class OfflineToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vr-offline-tool-")
        self.store = os.path.join(self.dir, "Documents", "varod_offline")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_tool(self, *args, expect=0):
        result = subprocess.run([TOOL, "--data-dir", self.dir] + list(args), capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, expect, result.stderr)
        return result.stdout.splitlines()

    def dump(self):
        out = subprocess.run(["sqlite3", "-batch", self.store, ".dump"], capture_output=True, text=True, check=True).stdout
        return sorted(out.splitlines())

    def test_open_on_an_empty_folder_prints_the_seven_versions(self):
        self.assertEqual(self.run_tool("open"), VERSIONS)

    def test_an_old_store_is_upgraded_and_a_second_run_changes_nothing(self):
        os.makedirs(os.path.dirname(self.store))
        with sqlite3.connect(self.store) as db:
            db.executescript(
                "CREATE TABLE unlocked_achievements(user_id INTEGER NOT NULL,achievement_definition_id INTEGER NOT NULL,"
                "gamerscore INTEGER DEFAULT 0,created_at INTEGER DEFAULT NULL,server_sync_at INTEGER DEFAULT NULL);"
                "INSERT INTO unlocked_achievements VALUES(42,5,10,1000,1000);"
                "CREATE TABLE table_versions(name TEXT NOT NULL,version INTEGER NOT NULL,UNIQUE(name));"
                "INSERT INTO table_versions VALUES('high_scores',1);"
                "CREATE TABLE high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER DEFAULT 0,"
                "server_sync_at INTEGER DEFAULT NULL,UNIQUE(leaderboard_id, user_id, score));"
                "INSERT INTO high_scores VALUES(42,7,100,5);")
        db.close()
        self.assertEqual(self.run_tool("open"), VERSIONS)
        self.assertEqual(self.run_tool("--user", "42", "pending"), ["unlock 5"])
        with sqlite3.connect(self.store) as db:
            self.assertEqual(db.execute("SELECT score, custom_data, blob FROM high_scores").fetchall(), [(100, None, None)])
        db.close()
        first = self.dump()
        self.assertEqual(self.run_tool("open"), VERSIONS)
        self.assertEqual(self.dump(), first)

    def test_unlocks_scores_lists_and_what_is_pending(self):
        config = os.path.join(self.dir, "config.xml")
        with open(config, "w") as out:
            out.write(CONFIG)
        os.utime(config, (1600000000, 1600000000))
        self.assertEqual(self.run_tool("--config", config, "--app-version", "1.4.3", "open"),
                         sorted(VERSIONS + ["offline_config_file_date 1600000000"]))
        self.assertEqual(self.run_tool("unlock", "3"), ["no user"])
        self.assertEqual(self.run_tool("--user", "42", "unlock", "3"), ["pending 3"])
        self.assertEqual(self.run_tool("unlock", "3"), ["already 3"], "the user is kept")
        self.assertEqual(self.run_tool("score", "7", "100"), ["post", "100 pending"])
        self.assertEqual(self.run_tool("score", "7", "90"), ["keep", "100 pending", "90 synced"])
        self.assertEqual(self.run_tool("score", "7", "120"), ["post", "120 pending", "100 synced", "90 synced"])
        self.assertEqual(self.run_tool("score", "8", "50"), ["post", "50 pending"])
        self.assertEqual(self.run_tool("score", "8", "70"), ["keep", "50 pending", "70 synced"])
        self.assertEqual(self.run_tool("pending"), ["unlock 3", "score 7 120", "score 8 50"])
        with sqlite3.connect(self.store) as db:
            db.executescript(
                "INSERT INTO achievement_definitions (id, title, position, start_version, end_version) VALUES "
                "(3, 'Third', 2, '0001.00.00', '0002.00.00'), (4, 'Fourth', 1, '0001.00.00', '0002.00.00'), "
                "(5, 'Old', 0, '0000.01.00', '0000.02.00');")
        db.close()
        self.assertEqual(self.run_tool("--app-version", "1.4.3", "list"),
                         ["achievement 3 unlocked Third", "achievement 4 locked Fourth", "leaderboard 7 Gold",
                          "leaderboard 8 Time"])
        # Outside the version window nothing is listed.
        self.assertEqual(self.run_tool("--app-version", "3", "list"), [])

    def test_scores_of_an_old_table_an_equal_score_and_one_worse_than_the_ten_kept(self):
        config = os.path.join(self.dir, "config.xml")
        with open(config, "w") as out:
            out.write(CONFIG.replace("<leaderboard_aggregations/>", "").replace(
                "</leaderboards>",
                "<leaderboard><id>6</id><name>Last</name><active>1</active><visible>1</visible>"
                "<descending_sort_order>1</descending_sort_order><allow_posting_lower_scores>1</allow_posting_lower_scores>"
                "<start_version>0001.00.00</start_version><end_version>0002.00.00</end_version></leaderboard>"
                "</leaderboards><leaderboard_aggregations/>"))
        # A table from before versions were kept: no version row, no custom data or blob column.
        os.makedirs(os.path.dirname(self.store))
        with sqlite3.connect(self.store) as db:
            db.executescript(
                "CREATE TABLE high_scores(user_id INTEGER NOT NULL,leaderboard_id INTEGER NOT NULL,score INTEGER DEFAULT 0,"
                "server_sync_at INTEGER DEFAULT NULL,UNIQUE(leaderboard_id, user_id, score));"
                "INSERT INTO high_scores VALUES(42,7,50,5);")
        db.close()
        self.assertEqual(self.run_tool("--config", config, "open"), sorted(VERSIONS + ["offline_config_file_date %d"
                                                                                        % int(os.stat(config).st_mtime)]))
        self.assertEqual(self.run_tool("--user", "42", "score", "7", "100"), ["post", "100 pending", "50 synced"])
        # The same score again is not posted, and the pending row stays pending.
        self.assertEqual(self.run_tool("score", "7", "100"), ["keep", "100 pending", "50 synced"])
        for value in range(100, 1100, 100):
            self.run_tool("score", "6", str(value))
        # A score worse than the ten kept falls out at once and leaves the pending one as it was.
        self.assertEqual(self.run_tool("score", "6", "5"),
                         ["post"] + ["%d %s" % (v, "pending" if v == 1000 else "synced") for v in range(1000, 0, -100)])
        self.assertEqual(self.run_tool("pending"), ["score 6 1000", "score 7 100"])

    def test_a_score_the_store_cannot_keep_fails_the_run_in_one_line_and_stores_nothing(self):
        # The store keeps scores only for a board it has a definition of that sums no other
        # boards; any other score would be for the server, which this tool never reaches.
        config = os.path.join(self.dir, "config.xml")
        with open(config, "w") as out:
            out.write(CONFIG.replace("<id>9</id><name>Hidden</name>", "<id>9</id><name>Hidden</name><is_aggregate>1</is_aggregate>"))
        fresh = tempfile.mkdtemp(prefix="vr-offline-tool-")
        self.addCleanup(shutil.rmtree, fresh, True)
        for folder, args, why in (
                (fresh, [], "leaderboard 7 has no definition in the offline store"),
                (self.dir, ["--config", config], "leaderboard 5 has no definition in the offline store"),
                (self.dir, ["--config", config], "leaderboard 9 sums other leaderboards"),
                (self.dir, [], "leaderboard 5 has no definition in the offline store")):
            board = why.split()[1]
            with self.subTest(why=why, args=args):
                result = subprocess.run([TOOL, "--data-dir", folder] + args + ["--user", "7", "score", board, "100"],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout), (1, ""), result.stderr)
                said = [line for line in result.stderr.splitlines() if not line.startswith("VudaRovod: Using")]
                self.assertEqual(len(said), 1, result.stderr)
                self.assertTrue(said[0].startswith("vudarovod-offline: " + why), result.stderr)
                store = os.path.join(folder, "Documents", "varod_offline")
                with sqlite3.connect(store) as db:
                    self.assertEqual(db.execute("SELECT COUNT(*) FROM high_scores").fetchall(), [(0,)])
                db.close()
        # The board it knows still takes its score.
        self.assertEqual(self.run_tool("--user", "7", "score", "7", "100"), ["post", "100 pending"])

    def test_a_store_that_cannot_be_opened_fails_with_the_reason(self):
        with open(os.path.join(self.dir, "Documents"), "w") as out:
            out.write("a file where the documents folder belongs")
        result = subprocess.run([TOOL, "--data-dir", self.dir, "open"], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertIn("vudarovod-offline:", result.stderr)

    def test_a_data_folder_another_user_could_change_is_refused(self):
        shared = os.path.join(self.dir, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o777)
        loose = os.path.join(self.dir, "loose")
        os.makedirs(os.path.join(loose, "data"))
        os.chmod(loose, 0o777)
        cases = [(shared, "can be written by other users (mode 0777)"),
                 (os.path.join(loose, "data"), "which holds %s/data, can be written by other users" % loose)]
        if os.geteuid() == 0:
            # As a user of the machine could leave it for the next one: made by nobody, open to all.
            nobodys = os.path.join(self.dir, "nobodys")
            os.mkdir(nobodys)
            os.chmod(nobodys, 0o777)
            os.chown(nobodys, 65534, 65534)
            cases.append((nobodys, "belongs to another user (uid 65534)"))
        for folder, reason in cases:
            with self.subTest(folder=folder):
                result = subprocess.run([TOOL, "--data-dir", folder, "--user", "42", "unlock", "3"], capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertIn("vudarovod-offline: the data folder cannot be used: ", result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertEqual(os.listdir(folder), [], "something was written into the folder")

    def hold(self, kind, path=None):
        """Another program's transaction on the store (or the database at path): "IMMEDIATE" holds
        the write lock (readers go on), "EXCLUSIVE" every lock. release() ends it, from any thread."""
        db = sqlite3.connect(path or self.store, isolation_level=None, check_same_thread=False)
        db.execute("BEGIN " + kind)
        if kind == "IMMEDIATE" and path is None:
            db.execute("INSERT INTO table_versions VALUES ('held', 1)")

        class Hold:
            def release(self):
                db.execute("ROLLBACK")
                db.close()
        return Hold()

    def run_held(self, *commands):
        """Runs the commands side by side (each waits for the store on its own); their results in order."""
        running = [subprocess.Popen([TOOL, "--data-dir", self.dir] + list(command), stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True) for command in commands]
        results = []
        for process in running:
            out, err = process.communicate(timeout=30)
            results.append(subprocess.CompletedProcess(process.args, process.returncode, out, err))
        return results

    def test_a_store_that_stays_held_by_another_program_is_an_error(self):
        self.assertEqual(self.run_tool("--user", "42", "unlock", "3"), ["pending 3"])
        # The write lock held throughout: the unlock waits, then fails and says so.
        hold = self.hold("IMMEDIATE")
        try:
            result, = self.run_held(["unlock", "12"])
        finally:
            hold.release()
        self.assertEqual((result.returncode, result.stdout), (1, "not written 12\n"))
        self.assertIn("vudarovod-offline: the offline store could not be written: database is locked", result.stderr)
        self.assertEqual(self.run_tool("pending"), ["unlock 3"])
        # Every lock held: the store cannot even be judged the client's, so nothing is read or
        # written, and no empty answer passes for one.
        hold = self.hold("EXCLUSIVE")
        commands = ("pending", "list", "open")
        try:
            results = zip(commands, self.run_held(*[[command] for command in commands]))
        finally:
            hold.release()
        for command, result in results:
            with self.subTest(command=command):
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertIn("cannot be judged now (another program holds it: database is locked)", result.stderr)
                self.assertIn("vudarovod-offline: the offline store in ", result.stderr)
        self.assertEqual(self.run_tool("unlock", "12"), ["pending 12"])
        self.assertEqual(sorted(self.run_tool("pending")), ["unlock 12", "unlock 3"])

    def test_a_store_held_a_moment_is_waited_for(self):
        self.assertEqual(self.run_tool("--user", "42", "open"), VERSIONS)
        for kind, achievement in (("IMMEDIATE", "21"), ("EXCLUSIVE", "22")):
            with self.subTest(kind=kind):
                # Released well within the client's wait, however late the tool gets to the store.
                hold = self.hold(kind)
                timer = threading.Timer(0.2, hold.release)
                timer.start()
                try:
                    result, = self.run_held(["unlock", achievement])
                finally:
                    timer.join()
                self.assertEqual((result.returncode, result.stdout), (0, "pending %s\n" % achievement), result.stderr)

    def test_settings_the_client_could_not_save_fail_the_run_and_are_named(self):
        # The user defaults held by another program for the whole run: the unlock goes to the
        # offline store, but the local user cannot be saved, and the run says so and fails.
        self.assertEqual(self.run_tool("open"), VERSIONS)
        hold = self.hold("IMMEDIATE", os.path.join(self.dir, "userdefaults.sqlite"))
        try:
            result, = self.run_held(["--user", "42", "unlock", "5"])
        finally:
            hold.release()
        self.assertEqual((result.returncode, result.stdout), (1, "pending 5\n"), result.stderr)
        self.assertIn("userdefaults.sqlite and are lost (database is locked)", result.stderr)
        self.assertIn("userdefault.", result.stderr)
        # Free again, the same run saves them, and the next run without --user finds the user.
        self.assertEqual(self.run_tool("--user", "42", "unlock", "6"), ["pending 6"])
        self.assertEqual(self.run_tool("unlock", "7"), ["pending 7"])

    def test_settings_the_client_could_not_save_are_named_before_an_output_nobody_reads_holds_the_run(self):
        # The user defaults held by another program for the whole run, and standard output a pipe
        # whose room is taken, read by nobody, its reader never leaving: the run's output waits
        # there for good (the run is killed once /proc shows it waiting in that write). The saved
        # data ends before the output does, so the settings it could not save are named lost by then.
        self.assertEqual(self.run_tool("open"), VERSIONS)
        hold = self.hold("EXCLUSIVE", os.path.join(self.dir, "userdefaults.sqlite"))
        read_end, write_end = os.pipe()
        said = []
        waiting = False
        try:
            fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ: the least a pipe holds, a page
            os.write(write_end, b"." * fcntl.fcntl(write_end, 1032))  # F_GETPIPE_SZ: all of it taken
            tool = subprocess.Popen([TOOL, "--data-dir", self.dir, "--user", "42", "unlock", "5"], stdout=write_end,
                                    stderr=subprocess.PIPE, text=True)
            os.close(write_end)
            write_end = None
            reader = threading.Thread(target=lambda: said.extend(iter(tool.stderr.readline, "")), daemon=True)
            reader.start()
            try:
                deadline = time.monotonic() + 60
                while not waiting and tool.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.05)
                    try:
                        with open("/proc/%d/syscall" % tool.pid) as f, open("/proc/%d/wchan" % tool.pid) as g:
                            call, where = f.read().split(), g.read()
                    except OSError:
                        break  # it has ended
                    waiting = len(call) > 1 and call[1] == "0x1" and "pipe_write" in where
            finally:
                tool.kill()
                tool.wait()
                reader.join(10)
                tool.stderr.close()
        finally:
            hold.release()
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.assertTrue(waiting, "the run never waited in writing its output: " + "".join(said))
        self.assertIn("userdefaults.sqlite and are lost (database is locked)", "".join(said))

    def test_secrets_the_keychain_could_not_take_fail_the_run_and_the_kept_ones_stay(self):
        # The client's keychain held by another program for the whole run: the secrets the client
        # means to replace cannot be, and the run says so and fails instead of ending as if they
        # were kept; the keychain holds what it held, and the next run finds it so.
        self.assertEqual(self.run_tool("--user", "42", "open"), VERSIONS)
        keychain = os.path.join(self.dir, "keychain.sqlite")
        before = subprocess.run(["sqlite3", "-batch", keychain, ".dump"], capture_output=True, text=True,
                                check=True).stdout
        hold = self.hold("EXCLUSIVE", keychain)
        try:
            result, = self.run_held(["unlock", "5"])
        finally:
            hold.release()
        self.assertEqual((result.returncode, result.stdout), (1, "pending 5\n"), result.stderr)
        self.assertIn("of the client's secrets could not be made in " + keychain, result.stderr)
        after = subprocess.run(["sqlite3", "-batch", keychain, ".dump"], capture_output=True, text=True,
                               check=True).stdout
        self.assertEqual(after, before)
        self.assertEqual(self.run_tool("unlock", "6"), ["pending 6"])

    def test_a_file_size_limit_fails_the_run_with_its_reason_instead_of_ending_it_by_signal(self):
        # A limit on the size of files (ulimit -f) met as the stores grow: the write that meets
        # it fails as on a full disk, and the run says so and fails; no signal ends it unsaid.
        import resource

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))
        result = subprocess.run([TOOL, "--data-dir", self.dir, "--user", "42", "unlock", "5"], capture_output=True,
                                text=True, timeout=60, preexec_fn=limited)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("vudarovod-offline: ", result.stderr)

    def test_the_settings_file_is_written_only_when_it_changes_and_then_whole(self):
        settings = os.path.join(self.dir, "bundle", "vudarovod_internal_settings.xml")
        self.assertEqual(self.run_tool("open"), VERSIONS)
        first = os.stat(settings)
        self.assertEqual(self.run_tool("open"), VERSIONS)
        again = os.stat(settings)
        self.assertEqual((again.st_ino, again.st_mtime_ns), (first.st_ino, first.st_mtime_ns), "rewritten unchanged")
        with open(settings) as kept:
            written = kept.read()
        self.assertIn("<server-url>http://127.0.0.1:9/</server-url>", written)
        # A file that differs (cut short) is replaced by a new one, never written over in place,
        # so that a run reading it meanwhile reads the old file whole.
        with open(settings, "w") as cut:
            cut.write(written[:20])
        self.assertEqual(self.run_tool("open"), VERSIONS)
        replaced = os.stat(settings)
        self.assertNotEqual(replaced.st_ino, first.st_ino)
        with open(settings) as kept:
            self.assertEqual(kept.read(), written)

    def test_a_configuration_that_is_no_regular_file_is_refused(self):
        pipe = os.path.join(self.dir, "config.pipe")
        os.mkfifo(pipe)  # no writer: reading it would wait for good
        for config, reason in ((pipe, "is not a regular file"), ("/dev/zero", "is not a regular file"),
                               (self.dir, "is a folder"), (os.path.join(self.dir, "none.xml"), "No such file")):
            with self.subTest(config=config):
                result = subprocess.run([TOOL, "--data-dir", self.dir, "--config", config, "open"], capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertIn("vudarovod-offline: cannot read %s: " % config, result.stderr)
                self.assertIn(reason, result.stderr)

    def test_what_stands_at_a_name_of_its_own_and_is_not_its_file_fails_the_run_and_is_left_as_it_was(self):
        # The rule every file the tool and the client write in the data folder keeps: its name
        # holds nothing or a regular file of their own. Anything else there (a link to a player's
        # file or to another program's database, a link to a device without end, a folder, a pipe
        # nobody writes) is neither read, written nor waited for: the run fails naming it, and it
        # and whatever it points at are as they were, byte for byte.
        outside = tempfile.mkdtemp(prefix="vr-offline-outside-")
        self.addCleanup(shutil.rmtree, outside, True)
        player = os.path.join(outside, "notes.txt")
        with open(player, "wb") as out:
            out.write(b"a player's notes\n" * 100)
        other = os.path.join(outside, "photos.db")
        with sqlite3.connect(other) as db:
            db.executescript("CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO photos VALUES(1, 'x');")
        db.close()
        config = os.path.join(outside, "config.xml")
        with open(config, "w") as out:
            out.write(CONFIG)

        def folder(path):
            os.mkdir(path)
            with open(os.path.join(path, "inside"), "w") as out:
                out.write("kept")

        kinds = {"link to a player's file": lambda path: os.symlink(player, path),
                 "link to another program's database": lambda path: os.symlink(other, path),
                 "link to a device without end": lambda path: os.symlink("/dev/zero", path),
                 "folder": folder,
                 "pipe": os.mkfifo}

        def state(path):
            # What stands at the name (never followed), what is in it when a folder, and the bytes
            # of every file outside the data folder.
            status = os.lstat(path)
            inside = sorted(os.listdir(path)) if stat.S_ISDIR(status.st_mode) else None
            outer = {}
            for name in sorted(os.listdir(outside)):
                with open(os.path.join(outside, name), "rb") as source:
                    outer[name] = source.read()
            return (status.st_mode, status.st_ino, status.st_size, inside, outer)

        names = ["bundle/vudarovod_internal_settings.xml", "bundle/vudarovod_offline_config.xml",
                 "Documents/varod_offline", "Documents/varod_offline-journal",
                 "userdefaults.sqlite", "userdefaults.sqlite-journal", "keychain.sqlite", "keychain.sqlite-journal"]
        cases = []
        for name in names:
            for kind, make in kinds.items():
                data = os.path.realpath(tempfile.mkdtemp(prefix="vr-offline-own-"))
                self.addCleanup(shutil.rmtree, data, True)
                path = os.path.join(data, name)
                os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
                make(path)
                cases.append((name, kind, data, path, state(path)))

        def run(case):
            return subprocess.run([TOOL, "--data-dir", case[2], "--config", config, "--user", "5", "unlock", "7"],
                                  capture_output=True, text=True, timeout=60)

        # Four runs at a time, each in a data folder of its own: most of a run is waiting for the disk.
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(run, cases))
        for (name, kind, data, path, before), result in zip(cases, results):
            with self.subTest(name=name, kind=kind):
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(path + " ", result.stderr)
                self.assertEqual(state(path), before)

    def test_another_programs_database_in_a_stores_place_is_set_aside_whole(self):
        # A database that holds another program's tables, where a store of the client's belongs,
        # is moved aside byte for byte before anything is written into it, and a store of the
        # client's own takes its place.
        source = os.path.join(self.dir, "photos.db")
        with sqlite3.connect(source) as db:
            db.executescript("CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO photos VALUES(1, 'x');")
        db.close()
        with open(source, "rb") as kept:
            original = kept.read()
        stores = {"Documents/varod_offline": "table_versions", "userdefaults.sqlite": "entries", "keychain.sqlite": "items"}
        for name, table in stores.items():
            with self.subTest(name=name):
                data = tempfile.mkdtemp(prefix="vr-offline-foreign-")
                self.addCleanup(shutil.rmtree, data, True)
                path = os.path.join(data, name)
                os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
                shutil.copyfile(source, path)
                result = subprocess.run([TOOL, "--data-dir", data, "--user", "5", "unlock", "7"], capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout), (0, "pending 7\n"), result.stderr)
                self.assertIn("%s.damaged" % path, result.stderr)
                with open(path + ".damaged", "rb") as aside:
                    self.assertEqual(aside.read(), original)
                with sqlite3.connect(path) as db:
                    tables = [row[0] for row in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
                db.close()
                self.assertIn(table, tables)
                self.assertNotIn("photos", tables)

    def test_another_programs_database_at_a_stores_name_or_its_journals_is_never_written(self):
        # Another program's database where a store of the client's or one of its journals belongs:
        # a hard link to that program's file, or a copy of it, not held, held by that program all
        # through the run, or let go in the middle of the store's wait for it. The other program's
        # file is never written, whatever the run does: its bytes and its mode are what they were,
        # under its own name or the name it was set aside to.
        stores = ["Documents/varod_offline", "keychain.sqlite", "userdefaults.sqlite"]
        cases = []
        for store in stores:
            for suffix in ("", "-journal", "-wal", "-shm"):
                cases.append((store + suffix, True, "none"))
                cases.append((store + suffix, False, "none"))
            # Held all through the run, the saved data's every value waits its whole time for it
            # (the game's frame thread waits for none: the game's own run test holds it so).
            if store != "userdefaults.sqlite":
                cases.append((store, False, "held"))
            cases.append((store, False, "let go"))
        # The stores and journals of the client's own stand there first.
        seasoned = tempfile.mkdtemp(prefix="vr-offline-seasoned-")
        self.addCleanup(shutil.rmtree, seasoned, True)
        result = subprocess.run([TOOL, "--data-dir", seasoned, "--user", "5", "unlock", "7"], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

        def run(case):
            name, hard_link, hold = case
            root = tempfile.mkdtemp(prefix="vr-offline-theirs-")
            data = os.path.join(root, "data")
            elsewhere = os.path.join(root, "elsewhere")
            shutil.copytree(seasoned, data)
            os.makedirs(elsewhere)
            original = os.path.join(elsewhere, "photos.db")
            with sqlite3.connect(original) as db:
                db.executescript("CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT);"
                                 "INSERT INTO photos VALUES(1, 'lake'), (2, 'hill');")
            db.close()
            os.chmod(original, 0o644)
            path = os.path.join(data, name)
            if os.path.exists(path):
                os.remove(path)
            if hard_link:
                os.link(original, path)
            else:
                shutil.copyfile(original, path)
                os.chmod(path, 0o644)
            theirs = original if hard_link else path
            with open(theirs, "rb") as source:
                before = (os.stat(theirs).st_mode, source.read())
            inode = os.stat(theirs).st_ino
            holder = None
            if hold != "none":
                holder = sqlite3.connect(theirs, isolation_level=None, timeout=0, check_same_thread=False)
                holder.execute("BEGIN EXCLUSIVE")
            timer = threading.Timer(2.5, holder.close) if hold == "let go" else None
            if timer:
                timer.start()
            try:
                result = subprocess.run([TOOL, "--data-dir", data, "--user", "5", "unlock", "8"], capture_output=True,
                                        text=True, timeout=120)
            finally:
                if timer:
                    timer.join()
                elif holder is not None:
                    holder.close()
            found = None
            for parent, _, names in os.walk(root):
                for entry in names:
                    if os.lstat(os.path.join(parent, entry)).st_ino == inode:
                        found = os.path.join(parent, entry)
            after = None
            if found:
                with open(found, "rb") as source:
                    after = (os.stat(found).st_mode, source.read())
            shutil.rmtree(root, True)
            return case, before, after, result

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(run, cases))
        for (name, hard_link, hold), before, after, result in results:
            with self.subTest(name=name, kind="hard link" if hard_link else "copy", hold=hold):
                self.assertIsNotNone(after, "the other program's file is gone\n" + result.stderr)
                self.assertEqual(after, before, "the other program's file was written\n" + result.stderr)
                if hard_link or name.endswith(("-journal", "-wal", "-shm")):
                    # Not the client's: the run fails naming it.
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(name + " ", result.stderr)

    def test_a_folder_of_its_own_that_links_elsewhere_has_its_files_neither_set_aside_nor_replaced(self):
        # The documents folder linked to another program's folder, where that program keeps a
        # database of the offline store's name; the bundle folder linked to a folder of the
        # player's, holding a settings file of the tool's name. Neither file is the client's or the
        # tool's: the run fails naming the link, and both are as they were, where they were.
        outside = tempfile.mkdtemp(prefix="vr-offline-outside-")
        self.addCleanup(shutil.rmtree, outside, True)
        theirs = os.path.join(outside, "their-documents")
        players = os.path.join(outside, "players-folder")
        os.makedirs(theirs, mode=0o700)
        os.makedirs(players, mode=0o700)
        other = os.path.join(theirs, "varod_offline")
        with sqlite3.connect(other) as db:
            db.executescript("CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO photos VALUES(1, 'x');")
        db.close()
        settings = os.path.join(players, "vudarovod_internal_settings.xml")
        with open(settings, "w") as out:
            out.write("<config>the player's own</config>\n")

        def state():
            kept = {}
            for folder in (theirs, players):
                for entry in sorted(os.listdir(folder)):
                    with open(os.path.join(folder, entry), "rb") as source:
                        kept[os.path.join(folder, entry)] = (os.stat(os.path.join(folder, entry)).st_ino, source.read())
            return kept

        for link, target in (("Documents", theirs), ("bundle", players)):
            with self.subTest(link=link):
                data = tempfile.mkdtemp(prefix="vr-offline-linked-")
                self.addCleanup(shutil.rmtree, data, True)
                os.symlink(target, os.path.join(data, link))
                before = state()
                result = subprocess.run([TOOL, "--data-dir", data, "--user", "5", "unlock", "7"], capture_output=True,
                                        text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(os.path.join(data, link) + " is a symbolic link to " + target, result.stderr)
                self.assertEqual(state(), before)

    def test_what_stands_in_the_configurations_place_without_config_is_refused_and_kept(self):
        # Without --config the tool removes its own earlier copy, a regular file; anything else
        # there is not its copy: the run fails naming it and leaves it as it was.
        bundle = os.path.join(self.dir, "bundle")
        path = os.path.join(bundle, "vudarovod_offline_config.xml")
        player = os.path.join(self.dir, "players.xml")
        with open(player, "w") as out:
            out.write(CONFIG)
        makers = [("pipe", lambda: os.mkfifo(path), "is not a regular file"),
                  ("link to a file", lambda: os.symlink(player, path), "is a symbolic link"),
                  ("link to nowhere", lambda: os.symlink(os.path.join(self.dir, "gone"), path), "is a symbolic link"),
                  ("empty folder", lambda: os.mkdir(path), "is a folder")]
        if os.geteuid() == 0:
            makers.append(("device", lambda: os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(1, 3)),
                           "is not a regular file"))
        for kind, make, reason in makers:
            with self.subTest(kind=kind):
                os.makedirs(bundle, exist_ok=True)
                make()
                before = os.lstat(path)
                result = subprocess.run([TOOL, "--data-dir", self.dir, "open"], capture_output=True, text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout), (1, ""), result.stderr)
                self.assertIn("vudarovod-offline: the data folder cannot be used: %s %s" % (path, reason), result.stderr)
                after = os.lstat(path)
                self.assertEqual((after.st_mode, after.st_ino, after.st_rdev), (before.st_mode, before.st_ino, before.st_rdev))
                if os.path.isdir(path) and not os.path.islink(path):
                    os.rmdir(path)
                else:
                    os.remove(path)
        with open(player) as kept:
            self.assertEqual(kept.read(), CONFIG)
        # The tool's own copy goes.
        self.assertEqual(self.run_tool("--config", player, "open"), sorted(VERSIONS + ["offline_config_file_date %d" %
                                                                                        int(os.stat(player).st_mtime)]))
        self.assertTrue(os.path.isfile(path))
        self.assertEqual(self.run_tool("open")[:1], VERSIONS[:1])
        self.assertFalse(os.path.lexists(path))

    def test_a_configuration_that_is_no_xml_document_fails_the_run(self):
        for content in ("leaderboard 7 Gold\n", "<resources><offline>", ""):
            config = os.path.join(self.dir, "config.txt")
            with open(config, "w") as out:
                out.write(content)
            for command in ("open", "list"):
                with self.subTest(content=content, command=command):
                    result = subprocess.run([TOOL, "--data-dir", self.dir, "--config", config, command],
                                            capture_output=True, text=True, timeout=60)
                    self.assertEqual((result.returncode, result.stdout), (1, ""), result.stderr)
                    self.assertIn("vudarovod-offline: cannot read %s: it is not an XML document" % config, result.stderr)
        self.assertFalse(os.path.exists(self.store), "nothing was opened")

    def test_bad_command_lines_are_refused(self):
        for args in ([], ["open"], ["--data-dir"], ["--data-dir", self.dir], ["--data-dir", self.dir, "fly"],
                     ["--data-dir", self.dir, "score", "7"], ["--data-dir", self.dir, "score", "x", "1"],
                     ["--data-dir", self.dir, "score", "7", "99999999999999999999"],
                     ["--data-dir", self.dir, "--user", "me", "open"], ["--data-dir", self.dir, "--verbose", "open"],
                     ["--data-dir", self.dir, "--user", "42", "unlock", "1'; DROP TABLE users;--"],
                     ["--data-dir", self.dir, "--user", "42", "unlock", "x"],
                     ["--data-dir", self.dir, "--user", "42", "unlock", ""],
                     ["--data-dir", self.dir, "--user", "42", "unlock", "-1"],
                     ["--data-dir", self.dir, "--user", "42", "unlock", "1.5"],
                     ["--data-dir", self.dir, "--user", "42", "unlock", "99999999999999999999"]):
            with self.subTest(args=args):
                result = subprocess.run([TOOL] + args, capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 64, result.stderr)
                self.assertIn("usage:", result.stderr)
        self.assertFalse(os.path.exists(self.store), "a refused command line wrote nothing")


if __name__ == "__main__":
    unittest.main()
