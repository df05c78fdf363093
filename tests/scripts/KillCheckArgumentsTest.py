#!/usr/bin/python3
"""A kill or hold check (scripts/save-kill-check, scripts/offline-kill-check,
scripts/store-holder-check or scripts/display-kill-check) refuses a command line it
cannot serve in one line on standard error with status 2, before it starts anything: no rounds
(0 or fewer, which would check nothing and pass), a tool that is missing, a folder or not
executable, and its own options' values that cannot serve. And a tool it can start but that lets
it down ends it in one line, without a traceback, leaving neither a process nor a folder behind:
one that hangs (at the check's own limit, named), one that cannot be run (status 2), and one
that does nothing the check could check (/bin/true: status 1). A check itself ended by SIGTERM,
SIGHUP (its terminal closed) or SIGINT (Ctrl-C) while its tool runs ends that tool and what it
started, removes its folders and says so in one line, status 128 + the signal's number.

Usage: KillCheckArgumentsTest.py PATH_TO_KILL_CHECK [unittest arguments]"""
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

CHECK = sys.argv.pop(1)
NAME = os.path.basename(CHECK)

# Each check run briefly on a tool that lets it down: one round, a fixed seed (whose first round
# waits for the tool's words), and the check's own limit made short; with the limit's name.
BRIEF = {
    "save-kill-check": (["--rounds", "1", "--seed", "1", "--limit", "3"], "--limit"),
    "offline-kill-check": (["--rounds", "1", "--seed", "1", "--first-write-within", "3"], "--first-write-within"),
    "store-holder-check": (["--rounds", "1", "--runs", "1", "--seed", "1", "--limit", "3"], "--limit"),
    "display-kill-check": (["--points", "1", "--store", "free", "--limit", "3"], "--limit"),
}


def read(path):
    with open(path) as text:
        return text.read()


def gone(pid):
    """Whether the process has ended (a zombie nobody reaped yet has)."""
    try:
        with open("/proc/%d/stat" % pid) as status:
            return status.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def still_running(pids_file):
    """The processes the file names that have not ended. A process killed ends once it runs again,
    which on a busy machine may be a while after the kill: each is given up to a minute; one never
    killed (a tool that sleeps for ten) is still there then."""
    deadline = time.monotonic() + 60
    pids = [int(pid) for pid in read(pids_file).split()]
    while any(not gone(pid) for pid in pids) and time.monotonic() < deadline:
        time.sleep(0.05)
    return [pid for pid in pids if not gone(pid)]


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

    def check(self, *args, env=None, timeout=60):
        return subprocess.run(["/usr/bin/python3", CHECK] + list(args), capture_output=True, text=True,
                              timeout=timeout, cwd=self.dir, env=env)

    def test_a_command_line_that_cannot_serve_is_refused_in_one_line_and_starts_nothing(self):
        options = self.check("--help").stdout
        not_executable = self.program("not-executable", "#!/bin/sh\n", stat.S_IRUSR | stat.S_IWUSR)
        missing = os.path.join(self.dir, "missing")
        # The program checked is the tool (or the game), its rounds the rounds (or the points).
        tool = "--tool" if "--tool" in options else "--game"
        count = "--rounds" if "--rounds" in options else "--points"
        cases = [
            ([tool, self.tool, count, "0"], "argument %s: 0: at least 1 is needed" % count),
            ([tool, self.tool, count, "-5"], "argument %s: -5: at least 1 is needed" % count),
            ([tool, self.tool, count, "many"], "argument %s: many: not a whole number" % count),
            ([tool, missing, count, "2"], "argument %s: %s: no such file" % (tool, missing)),
            ([tool, self.dir, count, "2"], "argument %s: %s: not a file" % (tool, self.dir)),
            ([tool, not_executable, count, "2"], "argument %s: %s: not executable" % (tool, not_executable)),
            ([count, "2"], "the following arguments are required: " + tool),
        ]
        if "--limit" in options:
            cases += [([tool, self.tool, "--limit", value], "argument --limit: " + value)
                      for value in ("0", "-1", "nan", "soon")]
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
        for args, said in cases:
            with self.subTest(args=args):
                result = self.check(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(NAME + ": "), result.stderr)
                self.assertIn(said, result.stderr)
                self.assertFalse(os.path.exists(self.started), "the tool was started")

    def test_a_tool_that_hangs_cannot_run_or_checks_nothing_ends_the_check_in_one_line(self):
        brief, limit = BRIEF[NAME]
        options = self.check("--help").stdout
        tool = "--tool" if "--tool" in options else "--game"
        if tool == "--game" and not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        # Hangs: a shell that waits for a process of its own, which holds the check's pipes too.
        pids = os.path.join(self.dir, "pids")
        hangs = self.program("hangs", "#!/bin/sh\necho $$ >> %s\nsleep 600 &\necho $! >> %s\nwait\n" % (pids, pids))
        # Cannot run: executable, but no program the system can start.
        cannot_run = self.program("cannot-run", "neither a script nor a program\n")
        cases = [
            # (fault, tool, status, the one line's stream, what the line says)
            ("hangs", hangs, 1, "stdout", "3 s (%s)" % limit),
            ("cannot run", cannot_run, 2, "stderr", "cannot run %s: Exec format error" % cannot_run),
            ("checks nothing", "/bin/true", 1, "stdout", "/bin/true" if NAME != "offline-kill-check" else "ended (status 0)"),
        ]
        for fault, program, status, stream, said in cases:
            with self.subTest(fault=fault):
                # The check's own folders go in a folder of the test's, which must be empty after.
                temporary = os.path.join(self.dir, "tmp-" + fault.replace(" ", "-"))
                os.mkdir(temporary)
                env = dict(os.environ, TMPDIR=temporary)
                try:
                    result = self.check(tool, program, *brief, env=env, timeout=120)
                except subprocess.TimeoutExpired:
                    self.fail("the check did not end")
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertNotIn("Traceback", result.stdout + result.stderr)
                line = getattr(result, stream)
                self.assertEqual(len((result.stdout + result.stderr).splitlines()), 1, result.stdout + result.stderr)
                self.assertTrue(line.startswith(NAME + ": "), result.stdout + result.stderr)
                self.assertIn(said, line)
                self.assertEqual(os.listdir(temporary), [], "the check left its folders behind")
        left = still_running(pids)
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(left, [], "the hanging tool, or what it started, is still running")

    def test_a_check_ended_by_a_signal_ends_its_tool_and_removes_its_folders_in_one_line(self):
        brief, limit = BRIEF[NAME]
        # The check's limit long: the signal, not the limit, ends the wait for the hanging tool.
        brief = ["600" if before == limit else value for before, value in zip([None] + brief, brief)]
        options = self.check("--help").stdout
        tool = "--tool" if "--tool" in options else "--game"
        if tool == "--game" and not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        for name in ("SIGTERM", "SIGHUP", "SIGINT"):
            number = getattr(signal, name)
            # Sent once the tool runs, or by the tool itself as it starts: the check may not have
            # returned from starting it yet (as on a busy machine).
            for at_once in (False, True):
                with self.subTest(signal=name, at_once=at_once):
                    pids = os.path.join(self.dir, "pids-%s-%s" % (name, at_once))
                    sends = "kill -%s $PPID\n" % name[3:] if at_once else ""
                    hangs = self.program("hangs-%s-%s" % (name, at_once),
                                         "#!/bin/sh\necho $$ >> %s\nsleep 600 &\necho $! >> %s\n%swait\n" %
                                         (pids, pids, sends))
                    temporary = os.path.join(self.dir, "tmp-%s-%s" % (name, at_once))
                    os.mkdir(temporary)
                    check = subprocess.Popen(["/usr/bin/python3", CHECK, tool, hangs] + brief, stdout=subprocess.PIPE,
                                             stderr=subprocess.PIPE, text=True, cwd=self.dir,
                                             env=dict(os.environ, TMPDIR=temporary))
                    try:
                        # Told to end once its tool runs, with what the tool started.
                        deadline = time.monotonic() + 120
                        while check.poll() is None and time.monotonic() < deadline:
                            if os.path.exists(pids) and len(read(pids).split()) == 2:
                                break
                            time.sleep(0.05)
                        self.assertTrue(os.path.exists(pids), "the tool was never started")
                        if not at_once:
                            self.assertIsNone(check.poll(), "the check ended before it was told to")
                            check.send_signal(number)
                        out, err = check.communicate(timeout=120)
                    finally:
                        if check.poll() is None:
                            check.kill()
                            check.communicate()
                    left = still_running(pids)
                    for pid in left:
                        os.kill(pid, signal.SIGKILL)
                    said = out + err
                    self.assertEqual(left, [], "the tool, or what it started, is still running: " + said)
                    self.assertNotIn("Traceback", said)
                    self.assertEqual(check.returncode, 128 + number, said)
                    self.assertEqual(out, "")
                    self.assertEqual(len(err.splitlines()), 1, said)
                    self.assertTrue(err.startswith(NAME + ": "), said)
                    self.assertIn(name, err)
                    self.assertEqual(os.listdir(temporary), [], "the check left its folders behind")


if __name__ == "__main__":
    unittest.main()
