#!/usr/bin/python3
"""A kill or hold check (scripts/save-kill-check, scripts/offline-kill-check or
scripts/store-holder-check) refuses a command line it
cannot serve in one line on standard error with status 2, before it starts anything: no rounds
(0 or fewer, which would check nothing and pass), a tool that is missing, a folder or not
executable, and its own options' values that cannot serve.

Usage: KillCheckArgumentsTest.py PATH_TO_KILL_CHECK [unittest arguments]"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1)


class KillCheckArgumentsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kill-check-arguments-")
        # A stand-in for the tool that says when it was started: a refused command line starts nothing.
        self.started = os.path.join(self.dir, "started")
        self.tool = self.program("tool", "#!/bin/sh\ntouch %s\nsleep 60\n" % self.started)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def program(self, name, text, mode=stat.S_IRWXU):
        path = os.path.join(self.dir, name)
        with open(path, "w") as out:
            out.write(text)
        os.chmod(path, mode)
        return path

    def check(self, *args):
        return subprocess.run(["/usr/bin/python3", CHECK] + list(args), capture_output=True, text=True, timeout=60,
                              cwd=self.dir)

    def test_a_command_line_that_cannot_serve_is_refused_in_one_line_and_starts_nothing(self):
        options = self.check("--help").stdout
        not_executable = self.program("not-executable", "#!/bin/sh\n", stat.S_IRUSR | stat.S_IWUSR)
        missing = os.path.join(self.dir, "missing")
        cases = [
            (["--tool", self.tool, "--rounds", "0"], "argument --rounds: 0: at least 1 is needed"),
            (["--tool", self.tool, "--rounds", "-5"], "argument --rounds: -5: at least 1 is needed"),
            (["--tool", self.tool, "--rounds", "many"], "argument --rounds: many: not a whole number"),
            (["--tool", missing, "--rounds", "2"], "argument --tool: %s: no such file" % missing),
            (["--tool", self.dir, "--rounds", "2"], "argument --tool: %s: not a file" % self.dir),
            (["--tool", not_executable, "--rounds", "2"], "argument --tool: %s: not executable" % not_executable),
            (["--rounds", "2"], "the following arguments are required: --tool"),
        ]
        if "--first-write-within" in options:
            cases += [(["--tool", self.tool, "--first-write-within", value], "argument --first-write-within: " + value)
                      for value in ("0", "-1", "nan", "soon")]
        if "--runs" in options:
            cases += [(["--tool", self.tool, "--runs", value], "argument --runs: %s: at least 1 is needed" % value)
                      for value in ("0", "-3")]
        if "--game-every" in options:
            cases += [
                (["--tool", self.tool, "--game", self.tool, "--game-every", "0"], "argument --game-every: 0: at least 1"),
                (["--tool", self.tool, "--game", missing], "argument --game: %s: no such file" % missing),
            ]
        name = os.path.basename(CHECK)
        for args, said in cases:
            with self.subTest(args=args):
                result = self.check(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(name + ": "), result.stderr)
                self.assertIn(said, result.stderr)
                self.assertFalse(os.path.exists(self.started), "the tool was started")


if __name__ == "__main__":
    unittest.main()
