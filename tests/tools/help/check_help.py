#!/usr/bin/env python3
"""Each program given answers --help and -h with its whole usage on standard output (the usage a
bad command line shows), nothing on standard error and exit status 0, and starts nothing: it
writes no file, neither in its working folder nor under its home and data folders. An option it
does not know is still refused: a message on standard error, nothing on standard output, a
non-zero status.

    check_help.py PROGRAM...
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from program_environment import with_own_home  # noqa: E402

PROGRAMS = [os.path.abspath(program) for program in sys.argv[1:]]
UNKNOWN_OPTION = "--no-such-option"


def run(program, argument):
    """The finished run and the files and folders it left (relative names)."""
    with tempfile.TemporaryDirectory() as folder:
        work = os.path.join(folder, "work")
        home = os.path.join(folder, "home")
        os.mkdir(work)
        os.mkdir(home)
        environment = with_own_home(home)
        result = subprocess.run([program, argument], cwd=work, env=environment, capture_output=True, text=True,
                                timeout=60)
        written = set()
        for root, folders, files in os.walk(folder):
            written |= {os.path.relpath(os.path.join(root, name), folder) for name in folders + files}
        return result, sorted(written - {"work", "home"})


class HelpTest(unittest.TestCase):
    def test_help_prints_the_usage_and_starts_nothing(self):
        for program in PROGRAMS:
            answers = {}
            for argument in ("--help", "-h"):
                with self.subTest(program=os.path.basename(program), argument=argument):
                    result, written = run(program, argument)
                    self.assertEqual(result.stderr, "")
                    self.assertEqual(result.returncode, 0, result.stdout)
                    self.assertTrue(result.stdout.startswith("usage: "), result.stdout)
                    self.assertEqual(written, [])
                    answers[argument] = result.stdout
            with self.subTest(program=os.path.basename(program), argument=UNKNOWN_OPTION):
                self.assertEqual(answers.get("-h"), answers.get("--help"))
                result, written = run(program, UNKNOWN_OPTION)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertEqual(result.stdout, "")
                self.assertNotEqual(result.stderr, "")
                self.assertEqual(written, [])
                # Where the refusal shows the usage, it is the one --help shows, whole.
                if "usage: " in result.stderr and "--help" in answers:
                    self.assertTrue(result.stderr.endswith(answers["--help"]), result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
