#!/usr/bin/env python3
"""The stream tests against sox's decode, run where sox is missing and where a sox is installed
that fails: missing, they are skipped saying so; failing, they fail naming the sox command,
instead of being skipped as if sox were missing.

    check_sox_failure.py TEST_PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = os.path.abspath(sys.argv[1])
FILTER = "--gtest_filter=ChannelStreamTest.*"


def run(path):
    """The stream tests' run with PATH set to `path`."""
    environment = dict(os.environ, PATH=path, SDL_AUDIODRIVER="dummy")
    return subprocess.run([PROGRAM, FILTER], env=environment, capture_output=True, text=True, timeout=300)


class SoxFailureTest(unittest.TestCase):
    def test_a_missing_sox_skips_the_tests(self):
        with tempfile.TemporaryDirectory() as empty:
            result = run(empty)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("sox is not installed", result.stdout)
        self.assertNotIn("[  FAILED  ]", result.stdout)

    def test_an_installed_sox_that_fails_fails_the_tests(self):
        with tempfile.TemporaryDirectory() as folder:
            sox = os.path.join(folder, "sox")
            with open(sox, "w") as f:
                f.write("#!/bin/sh\necho 'sox FAIL: no room left' >&2\nexit 2\n")
            os.chmod(sox, 0o755)
            result = run(folder + os.pathsep + os.environ.get("PATH", ""))
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertNotIn("sox is not installed", result.stdout)
        self.assertIn("sox failed: sox -R -n", result.stdout)
        self.assertIn("[  FAILED  ] ChannelStreamTest.", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
