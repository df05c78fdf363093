#!/usr/bin/python3
"""Runs scripts/offline-kill-check against stand-ins for vudarovod-offline that never write, or
write late, and against the real tool: a check whose kills all come before the first write tests
nothing and must fail, never pass.

Usage: OfflineKillCheckTest.py PATH_TO_OFFLINE_KILL_CHECK PATH_TO_VUDAROVOD_OFFLINE [unittest arguments]"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1)
TOOL = sys.argv.pop(1)


class OfflineKillCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vr-kill-check-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def stand_in(self, body):
        """An executable that takes the tool's arguments and runs `body` (Python)."""
        path = os.path.join(self.dir, "stand-in")
        with open(path, "w") as out:
            out.write("#!/usr/bin/python3\nimport os, sys, time\n" + body + "\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path

    def run_check(self, tool, *extra):
        return subprocess.run(["/usr/bin/python3", CHECK, "--tool", tool, "--rounds", "3", "--seed", "1"] + list(extra),
                              capture_output=True, text=True, timeout=120)

    def test_a_child_that_never_writes_fails_the_check(self):
        cases = [
            ("ends at once", "sys.exit(0)", [], "ended (status 0) before its first write"),
            ("fails at once", "sys.exit(3)", [], "ended (status 3) before its first write"),
            ("stays silent", "time.sleep(60)", ["--first-write-within", "2"], "was silent for 2 s"),
        ]
        for name, body, extra, said in cases:
            with self.subTest(case=name):
                result = self.run_check(self.stand_in(body), *extra)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(said, result.stdout)

    def test_a_write_that_comes_late_is_still_waited_for_and_checked(self):
        # Its first write comes after a second, as on a loaded machine, and claims an unlock it
        # never stored: a check that kills before the write would pass it.
        late = self.stand_in('time.sleep(1.0)\nprint("unlock 77", flush=True)\ntime.sleep(60)')
        result = self.run_check(late)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("the child wrote but no store was made", result.stdout)

    def test_the_real_tool_is_killed_only_after_writes_it_reported(self):
        result = self.run_check(TOOL)
        self.assertEqual(result.returncode, 0, result.stdout)
        kept = re.search(r"(\d+) unlocks kept", result.stdout)
        self.assertIsNotNone(kept, result.stdout)
        self.assertGreater(int(kept.group(1)), 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
