#!/usr/bin/env python3
"""Every program the build makes (the game and every tool; the list comes from the build) says so
when what it printed on standard output could not be written whole. Each command (every program's
usage, and what some print at work) runs
  - into a file and into /dev/null: its usual status, nothing said about standard output;
  - into /dev/full: status 1 and one line on standard error naming standard output and /dev/full;
  - into a file under a shell's `ulimit -f 1` (the limit's signal left as the shell leaves it, the
    file holding enough already that the limit falls inside the output): status 1, one such line
    naming the file, and the file holding what fitted, never ended by the limit's signal (a
    command that writes files of its own may meet the limit there first, and fail before it
    prints anything);
  - into a pipe whose reader left before reading: the pipe's usual ending (SIGPIPE), or status 1
    and one such line.

    check_standard_output.py BUNDLE_DIR PROGRAM...
"""
import glob
import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from program_environment import with_own_home  # noqa: E402

BUNDLE = os.path.abspath(sys.argv[1])
PROGRAMS = [os.path.abspath(program) for program in sys.argv[2:]]
LIMIT = 1024  # bytes: what bash's `ulimit -f 1` allows

# What some programs print at work, beside their usage; {data} is a folder of the run's own.
WORK = {
    "ravelmoor": [["--headless", "--virtual-clock", "--frames", "3", "--social-approval", "no", "--data-dir", "{data}"]],
    "ravelmoor-maps": [["dump", "0"], ["summary"]],
    "ravelmoor-tables": [["--list"], []],
    "vr-interface": [sorted(glob.glob(os.path.join(BUNDLE, "*.nib")))[:40]],
    "zvon-info": [sorted(glob.glob(os.path.join(BUNDLE, "*.wav")))[:20]],
    "vudarovod-offline": [["--data-dir", "{data}", "--user", "5", "unlock", "9"]],
}


def commands(program):
    yield ["--help"]
    for arguments in WORK.get(os.path.basename(program), []):
        yield arguments


class Run:
    """One run of a command, its standard output going where `place` says."""

    def __init__(self, program, arguments, place, prefill=0):
        with tempfile.TemporaryDirectory() as folder:
            home = os.path.join(folder, "home")
            data = os.path.join(folder, "data")
            os.mkdir(home)
            os.mkdir(data)
            environment = with_own_home(home)
            command = [program] + [word.replace("{data}", data) for word in arguments]
            self.path = None
            self.written = b""
            # restore_signals (the default) gives the program SIGPIPE and SIGXFSZ as a shell does.
            if place == "limit":
                self.path = os.path.join(folder, "out")
                with open(self.path, "wb") as out:
                    out.write(b"#" * prefill)
                command = ["/bin/bash", "-c", 'ulimit -f 1 && exec "$@" >> "$0"', self.path] + command
                self.result = subprocess.run(command, cwd=folder, env=environment, stderr=subprocess.PIPE, timeout=120)
            elif place == "closed pipe":
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    self.result = subprocess.run(command, cwd=folder, env=environment, stdout=writer,
                                                 stderr=subprocess.PIPE, timeout=120)
                finally:
                    os.close(writer)
            else:
                self.path = place if place.startswith("/dev/") else os.path.join(folder, "out")
                with open(self.path, "wb") as out:
                    self.result = subprocess.run(command, cwd=folder, env=environment, stdout=out,
                                                 stderr=subprocess.PIPE, timeout=120)
            if self.path and not self.path.startswith("/dev/"):
                with open(self.path, "rb") as out:
                    self.written = out.read()
        self.said = self.result.stderr.decode(errors="replace")
        self.complaints = [line for line in self.said.splitlines() if "standard output" in line]


class StandardOutputTest(unittest.TestCase):
    def check_cut_short(self, run, place):
        self.assertEqual(run.result.returncode, 1, run.said)
        self.assertEqual(len(run.complaints), 1, run.said)
        self.assertIn(place, run.complaints[0])

    def test_output_that_cannot_be_written_whole_fails_the_run_saying_so(self):
        self.assertIn("ravelmoor", [os.path.basename(program) for program in PROGRAMS])
        for program in PROGRAMS:
            for arguments in commands(program):
                name = " ".join([os.path.basename(program)] + [os.path.basename(word) for word in arguments[:3]])
                writes_files = any("{data}" in word for word in arguments)
                with self.subTest(command=name, into="a file"):
                    whole = Run(program, arguments, "file")
                    self.assertEqual(whole.result.returncode, 0, whole.said)
                    self.assertEqual(whole.complaints, [])
                    self.assertNotEqual(whole.written, b"", "the command prints nothing")
                with self.subTest(command=name, into="/dev/null"):
                    run = Run(program, arguments, "/dev/null")
                    self.assertEqual(run.result.returncode, 0, run.said)
                    self.assertEqual(run.complaints, [])
                with self.subTest(command=name, into="/dev/full"):
                    self.check_cut_short(Run(program, arguments, "/dev/full"), "/dev/full")
                with self.subTest(command=name, into="a file under ulimit -f 1"):
                    # The limit falls in the middle of the output (at its 1024th byte for a long one).
                    prefill = max(0, LIMIT - len(whole.written) // 2)
                    run = Run(program, arguments, "limit", prefill)
                    self.assertNotEqual(run.result.returncode, -signal.SIGXFSZ, run.said)
                    self.assertEqual(run.written[:prefill], b"#" * prefill)
                    if len(run.written) == prefill and writes_files:
                        # Its own files met the limit first, and it failed saying so, printing nothing.
                        self.assertEqual(run.result.returncode, 1, run.said)
                    else:
                        self.check_cut_short(run, run.path)
                        self.assertEqual(len(run.written), LIMIT)
                with self.subTest(command=name, into="a pipe its reader left"):
                    run = Run(program, arguments, "closed pipe")
                    if run.result.returncode != -signal.SIGPIPE:
                        self.check_cut_short(run, "pipe")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
