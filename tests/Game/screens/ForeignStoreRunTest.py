#!/usr/bin/env python3
"""Runs the game's executable headless with another program's SQLite database where its saved data
or one of the saved data's journals belongs: a hard link to that program's file, or a copy of it,
held by that program all through the run, let go once the game has found it held, or not held. In
every case the other program's file is never written: its bytes and its mode are what they were,
under its own name or the name it was set aside to. A store the game could not judge is not
written into; one it could not use at all is named, as is what it could not save."""
import concurrent.futures
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROGRAM = sys.argv.pop(1)
BUILD = sys.argv.pop(1)

STORE = "userdefaults.sqlite"
# Two seconds and a half of frames at 30 a second: the store's kept writes are tried once a second.
FRAMES = 75


def make_foreign(path):
    with sqlite3.connect(path) as db:
        db.executescript("CREATE TABLE photos(id INTEGER PRIMARY KEY, name TEXT);"
                         "INSERT INTO photos(name) VALUES('lake'), ('hill'), ('harbour');")
    db.close()
    os.chmod(path, 0o644)


def seen(path):
    status = os.lstat(path)
    with open(path, "rb") as source:
        return (status.st_mode, source.read())


def find_inode(inode, folders):
    for folder in folders:
        for parent, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(parent, name)
                if os.lstat(path).st_ino == inode:
                    return path
    return None


class ForeignStoreRunTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-foreign-run-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def run_case(self, case):
        suffix, hard_link, hold = case
        root = os.path.join(self.work, "%s%s-%s" % (suffix or "store", "-link" if hard_link else "-copy", hold))
        data = os.path.join(root, "data")
        elsewhere = os.path.join(root, "elsewhere")
        os.makedirs(data, mode=0o700)
        os.makedirs(elsewhere)
        if suffix:
            # A store of the game's own stands there already; the other program's file is at its
            # journal's name.
            with sqlite3.connect(os.path.join(data, STORE)) as db:
                db.executescript("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);"
                                 "INSERT INTO entries VALUES ('userdefault.earlier', x'7378');")
            db.close()
        original = os.path.join(elsewhere, "photos.db")
        make_foreign(original)
        name = os.path.join(data, STORE + suffix)
        if hard_link:
            os.link(original, name)
        else:
            shutil.copyfile(original, name)
            os.chmod(name, 0o644)
        theirs = original if hard_link else name
        before = seen(theirs)
        inode = os.lstat(theirs).st_ino

        holder = None
        if hold != "none":
            holder = sqlite3.connect(theirs, isolation_level=None, timeout=0)
            holder.execute("BEGIN EXCLUSIVE")
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        game = subprocess.Popen([PROGRAM, "--headless", "--frames", str(FRAMES), "--data-dir", data,
                                 "--social-approval", "no"], cwd=root, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, env=env)
        said = []
        try:
            for line in iter(game.stderr.readline, ""):
                said.append(line)
                if hold == "let go" and holder is not None and "is held by another program" in line:
                    holder.close()  # its transaction ends with it
                    holder = None
            game.wait(timeout=120)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
            if holder is not None:
                holder.close()
        return case, before, inode, [data, elsewhere], "".join(said), game.returncode

    def test_another_programs_database_at_the_saved_datas_names_is_never_written(self):
        cases = [("", True, "held"), ("", False, "none"), ("", False, "held"), ("", False, "let go")]
        for suffix in ("-journal", "-wal", "-shm"):
            cases += [(suffix, True, "held"), (suffix, False, "held")]
        # Four runs at a time, each in a folder of its own.
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(self.run_case, cases))
        for case, before, inode, folders, said, status in results:
            with self.subTest(name=STORE + case[0], kind="hard link" if case[1] else "copy", hold=case[2]):
                found = find_inode(inode, folders)
                self.assertIsNotNone(found, "the other program's file is gone\n" + said)
                self.assertEqual(seen(found), before, "the other program's file was written\n" + said)
                if case[1] or case[0]:
                    # Not the game's: refused by name, the saved data off, and nothing it saved kept.
                    self.assertIn(os.path.join(folders[0], STORE + case[0]), said)
                    self.assertIn("saved data is off", said)
                elif case[2] == "held":
                    # Never judged: what the game saved could not be written, and the run says so.
                    self.assertEqual(status, 1, said)
                    self.assertIn("are lost", said)
                else:
                    # Judged another program's once free, and set aside whole for a fresh store.
                    self.assertEqual(status, 0, said)
                    self.assertEqual(found, os.path.join(folders[0], STORE + ".damaged"), said)


if __name__ == "__main__":
    unittest.main()
