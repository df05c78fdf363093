#!/usr/bin/env python3
"""Every program the build makes says so when what it printed on standard output could not be
written whole: the game and every tool, the test programs and their helpers, the benchmarks (the
list comes from the build: programs.txt, a line "KIND PATH" for each). Each command (every
program's usage, and what some print at work) runs
  - into a file and into /dev/null: its usual status, nothing said about standard output;
  - into /dev/full: status 1 and one line on standard error naming standard output, /dev/full and
    the reason ("No space left on device"), however the program buffers its output;
  - into a file under a shell's `ulimit -f 1` (the limit's signal left as the shell leaves it, the
    file holding enough already that the limit falls inside the output): status 1, one such line
    naming the file, and the file holding what fitted, never ended by the limit's signal (a
    command that writes files of its own may meet the limit there first, and fail before it
    prints anything);
  - into a pipe whose reader left before reading: status 1 and one such line naming the pipe,
    never ended by the pipe's signal (which would cost what the program had not saved yet);
  - with standard output closed as it starts: status 1 and one such line saying it was closed (not
    naming a file the program opened, which took its number).
The test programs and their helpers, many and costly to start, run their usage into a file, into
/dev/full and closed: enough to show that each is judged at its exit as every program is.

    check_standard_output.py BUNDLE_DIR PROGRAMS_FILE
"""
import concurrent.futures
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
PROGRAMS_FILE = os.path.abspath(sys.argv[2])
LIMIT = 1024  # bytes: what bash's `ulimit -f 1` allows
# How many programs run at once: the processors CTest keeps for this test (its PROCESSORS).
WORKERS = max(1, int(os.environ.get("RAVELMOOR_TEST_PROCESSORS") or 1))


def programs(kind):
    """The paths of the programs of KIND in the build's list."""
    with open(PROGRAMS_FILE) as lines:
        return [path for line in lines for kind_of, path in [line.rstrip("\n").split(" ", 1)] if kind_of == kind]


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
            elif place == "closed":
                command = ["/bin/sh", "-c", 'exec "$@" >&-', "sh"] + command
                self.result = subprocess.run(command, cwd=folder, env=environment, stderr=subprocess.PIPE, timeout=120)
            elif place == "closed pipe":
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    self.result = subprocess.run(command, cwd=folder, env=environment, stdout=writer,
                                                 stderr=subprocess.PIPE, timeout=120)
                finally:
                    os.close(writer)
            elif place == "closed":
                self.result = subprocess.run(command, cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.PIPE, timeout=120, preexec_fn=lambda: os.close(1))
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


def runs_of(program, arguments, every_place):
    """{place: Run} for one command, each place in turn: every place, or a file, /dev/full and
    standard output closed."""
    runs = {"a file": Run(program, arguments, "file")}
    runs["/dev/full"] = Run(program, arguments, "/dev/full")
    runs["nowhere"] = Run(program, arguments, "closed")
    if every_place:
        runs["/dev/null"] = Run(program, arguments, "/dev/null")
        # The limit falls in the middle of the output (at its 1024th byte for a long one).
        prefill = max(0, LIMIT - len(runs["a file"].written) // 2)
        runs["a file under ulimit -f 1"] = Run(program, arguments, "limit", prefill)
        runs["a file under ulimit -f 1"].prefill = prefill
        runs["a pipe its reader left"] = Run(program, arguments, "closed pipe")
    return runs


class StandardOutputTest(unittest.TestCase):
    def check_cut_short(self, run, place, reason=None):
        self.assertEqual(run.result.returncode, 1, run.said)
        self.assertEqual(len(run.complaints), 1, run.said)
        self.assertIn(place, run.complaints[0])
        if reason:
            self.assertTrue(run.complaints[0].endswith("(%s): %s" % (place, reason)), run.said)

    def check_programs(self, kind, every_place=True):
        """Every command of every program of KIND, run at every place or at the three (as many
        programs at once as CTest keeps processors for the test)."""
        chosen = programs(kind)
        commands_run = [(program, arguments) for program in chosen for arguments in commands(program)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            results = pool.map(lambda command: runs_of(*command, every_place), commands_run)
            for (program, arguments), runs in zip(commands_run, results):
                self.check_runs(program, arguments, runs)
        return [os.path.basename(program) for program in chosen]

    def check_runs(self, program, arguments, runs):
        name = " ".join([os.path.basename(program)] + [os.path.basename(word) for word in arguments[:3]])
        writes_files = any("{data}" in word for word in arguments)
        with self.subTest(command=name, into="a file"):
            whole = runs["a file"]
            self.assertEqual(whole.result.returncode, 0, whole.said)
            self.assertEqual(whole.complaints, [])
            self.assertNotEqual(whole.written, b"", "the command prints nothing")
        with self.subTest(command=name, into="/dev/full"):
            self.check_cut_short(runs["/dev/full"], "/dev/full", "No space left on device")
        with self.subTest(command=name, into="nowhere (standard output closed)"):
            run = runs["nowhere"]
            self.check_cut_short(run, "closed")
            self.assertNotIn("/dev/", run.complaints[0])
        if "/dev/null" not in runs:
            return
        with self.subTest(command=name, into="/dev/null"):
            run = runs["/dev/null"]
            self.assertEqual(run.result.returncode, 0, run.said)
            self.assertEqual(run.complaints, [])
        with self.subTest(command=name, into="a file under ulimit -f 1"):
            run = runs["a file under ulimit -f 1"]
            self.assertNotEqual(run.result.returncode, -signal.SIGXFSZ, run.said)
            self.assertEqual(run.written[:run.prefill], b"#" * run.prefill)
            if len(run.written) == run.prefill and writes_files:
                # Its own files met the limit first, and it failed saying so, printing nothing.
                self.assertEqual(run.result.returncode, 1, run.said)
            else:
                self.check_cut_short(run, run.path)
                self.assertEqual(len(run.written), LIMIT)
        with self.subTest(command=name, into="a pipe its reader left"):
            run = runs["a pipe its reader left"]
            self.assertNotEqual(run.result.returncode, -signal.SIGPIPE, run.said)
            self.check_cut_short(run, "(a pipe): Broken pipe")

    def test_the_game_and_the_tools(self):
        self.assertIn("ravelmoor", self.check_programs("program"))

    def test_the_test_programs_and_their_helpers(self):
        self.assertIn("layout_fixture_cases", self.check_programs("test", every_place=False))

    def test_the_benchmarks(self):
        if not self.check_programs("benchmark"):
            self.skipTest("this build makes no benchmarks (RAVELMOOR_BENCH=OFF)")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
