#!/usr/bin/python3
"""What a test run starts ends with it, however the run ends: scripts/test on a small project of its
own, in a terminal of the test's own (a pseudo-terminal whose session leader starts the run as a
job in the foreground, as a shell does), stopped at a phase of the social client's broker tests
(its real fixture script: the node, in a session of its own, and its port mapper) or of its
stand-in service (started by a case of a C++ test program and by a Python check, beside helpers in
a process group and a session of their own and a daemon), by ^C, by kill -TERM of scripts/test, by
SIGKILL of the test's own process (the program's watch, the checks' runner, the fixture script) or
by SIGKILL of scripts/test itself. Afterwards no process of the run is left (each carries a
variable of the test's own in its environment) and no port one of them listened on is open; a run
stopped by ^C or kill -TERM ends by that signal and its last lines on the terminal are CTest's; what
a SIGKILL of scripts/test left is ended by the next run of the build folder, which names each one.

By default (CI) one phase for each way: ^C during the broker's start, kill -TERM while a case
serves the stand-in, SIGKILL of the checks' runner while a check serves it, SIGKILL of scripts/test
while a case serves it. With RAVELMOOR_RUN_ENDS_EXHAUSTIVE=1, every way at every phase: the
broker's start, a broker test running with the broker up, the broker's stop, a case and a check
serving the stand-in.

Usage: RunEndsTest.py SOURCE BUILD FIXTURE_PROGRAM [unittest arguments]
BUILD is the build folder of SOURCE (its presence tests' certificate authority); FIXTURE_PROGRAM
the test layout's fixture program (tests/layout/LayoutFixtureCases.cpp)."""
import collections
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid

SOURCE = os.path.abspath(sys.argv.pop(1))
BUILD = os.path.abspath(sys.argv.pop(1))
FIXTURE_PROGRAM = os.path.abspath(sys.argv.pop(1))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from marked_processes import listening, marked, parent_of, ports_of  # noqa: E402

EXHAUSTIVE = os.environ.get("RAVELMOOR_RUN_ENDS_EXHAUSTIVE") == "1"
MARK = "RAVELMOOR_RUN_ENDS_TEST"
# The scripts scripts/test runs of the project, the project's own; its setup asks nothing of the
# package manager (what the project needs is there: it is the build's).
SCRIPTS = ["test", "build", "cpu-count", "name-skipped-cases"]
SETUP = "#!/bin/sh\nexit 0\n"

PROJECT = '''cmake_minimum_required(VERSION 3.25)
project(RunEndsFixture NONE)
set(RAVELMOOR_SANITIZER "")
list(APPEND CMAKE_MODULE_PATH [==[{source}/cmake]==])
include(Ravelmoor)
enable_testing()
add_subdirectory(checks)
'''
# The broker, started and stopped by its own fixture script, and the fixture program's suites as
# tests that need it (Hangs.WhenAsked hangs when asked; Passes passes); the fixture program alone
# (ServesTheStandIn serves the stand-in service until stopped, when asked); a Python check serving
# the stand-in service as the Python tests start it.
CHECKS_FOLDER = '''set(broker_dir ${{CMAKE_BINARY_DIR}}/presence-broker)
ravelmoor_script_test(broker_start LABEL social TIMEOUT 180
  COMMAND /usr/bin/python3 [==[{fixture}]==] start ${{broker_dir}} [==[{authority}]==])
ravelmoor_script_test(broker_stop LABEL social TIMEOUT 60
  COMMAND /usr/bin/python3 [==[{fixture}]==] stop ${{broker_dir}} [==[{authority}]==])
set_tests_properties(broker_start PROPERTIES FIXTURES_SETUP broker)
set_tests_properties(broker_stop PROPERTIES FIXTURES_CLEANUP broker)
ravelmoor_test_program(NAME broker_cases PROGRAM [==[{program}]==] LABEL social TIMEOUT 600
  FIXTURES_REQUIRED broker RESOURCE_LOCK broker)
ravelmoor_test_program(NAME fixture_cases PROGRAM [==[{program}]==] LABEL framework TIMEOUT 600)
ravelmoor_python_tests(standin_checks LABEL social SCRIPT StandInChecks.py TIMEOUT 600
  ARGS [==[{support}]==])
'''
STANDIN_CHECKS = '''import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, sys.argv.pop(1))
import fixture_client


class StandInChecks(unittest.TestCase):
    def test_serves_until_stopped_when_asked(self):
        if not os.environ.get("LAYOUT_FIXTURE_SERVE"):
            return
        fixture = fixture_client.Fixture()
        fixture.control("reset", {})
        subprocess.run(["setsid", "-f", "sleep", "3600"], check=True)
        with open(os.environ["LAYOUT_FIXTURE_SERVING_NOTE"], "w") as note:
            note.write("serving\\n")
        time.sleep(3600)


if __name__ == "__main__":
    unittest.main()
'''

# A terminal's shell in small, run as the session leader of the pseudo-terminal on descriptors 0 to
# 2: starts the command (argv[3:]) as a job in a process group of its own, in the terminal's
# foreground, with the signals a shell's job starts with and the variable NAME=VALUE (argv[2]) added
# to its environment; writes the job's process number to argv[1].job and, once the job has ended,
# its wait status to argv[1]; takes the terminal back and stays until killed, as a shell goes on
# after its job was killed outright.
LEADER = r'''
import fcntl, os, signal, sys, termios
fcntl.ioctl(0, termios.TIOCSCTTY, 0)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
job = os.fork()
if job == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    for number in (signal.SIGTTOU, signal.SIGINT, signal.SIGPIPE):
        signal.signal(number, signal.SIG_DFL)
    name, _, value = sys.argv[2].partition("=")
    os.environ[name] = value
    os.execvp(sys.argv[3], sys.argv[3:])
try:
    os.setpgid(job, job)
    os.tcsetpgrp(0, job)
except OSError:
    pass
def note(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.rename(path + ".new", path)
note(sys.argv[1] + ".job", str(job))
_, status = os.waitpid(job, 0)
os.tcsetpgrp(0, os.getpgrp())
note(sys.argv[1], str(status))
while True:
    signal.pause()
'''

# A line CTest writes while tests run: its first line, a test's start, a test's end.
CTEST_LINE = re.compile(r"^(Test project |\s*Start\s+\d+: |\s*\d+/\d+ Test\s+#\d+: )")

# A phase of a run: the tests it runs (CTest's -R), the variables of its fixtures, the method that
# says whether it has begun, the one that finds the test's own process, whether its servers listen
# once it has begun, and whether its processes then wait to be stopped (in a start or a stop they
# come and go by themselves).
Phase = collections.namedtuple("Phase", "name regex env reached own listens settled")
NOTE = "LAYOUT_FIXTURE_SERVING_NOTE"
PHASES = {
    "broker start": Phase("the broker's start", r"^broker_cases\.Hangs$", {"LAYOUT_FIXTURE_HANG": "1"},
                          "broker_starting", "fixture_script", False, False),
    "broker test": Phase("a broker test with the broker up", r"^broker_cases\.Hangs$", {"LAYOUT_FIXTURE_HANG": "1"},
                         "broker_test_running", "program_watch", True, True),
    "broker stop": Phase("the broker's stop", r"^broker_cases\.Passes$", {}, "broker_stopping", "fixture_script",
                         False, False),
    "case": Phase("a case serving the stand-in service", r"^fixture_cases\.ServesTheStandIn$",
                  {"LAYOUT_FIXTURE_SERVE": "1"}, "serving", "program_watch", True, True),
    "check": Phase("a check serving the stand-in service", r"^standin_checks$", {"LAYOUT_FIXTURE_SERVE": "1"},
                   "serving", "checks_runner", True, True),
}


def phases(by_default):
    return list(PHASES.values()) if EXHAUSTIVE else [PHASES[name] for name in by_default]


def environment(**changes):
    """This process's environment without the variables of the run around it, with CHANGES."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("RAVELMOOR_", "LAYOUT_FIXTURE_"))}
    env.update(changes)
    return env


class Run:
    """scripts/test ARGS in the project at ROOT, in a terminal of its own, every process it starts
    marked with MARK (a value of its own unless given)."""

    def __init__(self, root, args, env, mark=None):
        self.mark = mark or uuid.uuid4().hex
        self.status_file = os.path.join(root, "job-" + uuid.uuid4().hex)
        master, slave = pty.openpty()
        self.master = master
        self.leader = subprocess.Popen(["/usr/bin/python3", "-c", LEADER, self.status_file, "%s=%s" % (MARK, self.mark),
                                        os.path.join(root, "scripts", "test")] + list(args),
                                       stdin=slave, stdout=slave, stderr=slave, cwd=root, start_new_session=True,
                                       env=environment(RAVELMOOR_BUILD_DIR=os.path.join(root, "build"),
                                                       RAVELMOOR_JOBS="2", **env))
        os.close(slave)
        self.chunks = []
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.chunks.append(chunk)

    def output(self):
        return b"".join(self.chunks).decode(errors="replace").replace("\r\n", "\n")

    def job(self):
        """scripts/test's process number."""
        until = time.monotonic() + 60
        while not os.path.exists(self.status_file + ".job"):
            if time.monotonic() > until:
                raise AssertionError("the run never started:\n" + self.output())
            time.sleep(0.02)
        with open(self.status_file + ".job") as f:
            return int(f.read())

    def status(self):
        """scripts/test's wait status, None while it runs."""
        if not os.path.exists(self.status_file):
            return None
        with open(self.status_file) as f:
            return int(f.read())

    def wait(self, seconds):
        until = time.monotonic() + seconds
        while self.status() is None and time.monotonic() < until:
            time.sleep(0.05)
        return self.status()

    def processes(self):
        return marked(MARK, self.mark)

    def close(self):
        for pid in self.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.leader.kill()
        self.leader.wait()
        self.reader.join(10)
        os.close(self.master)


class RunEndsTest(unittest.TestCase):
    """The project at ROOT, configured by its first run."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ravelmoor-run-ends-")
        scripts = os.path.join(cls.root, "scripts")
        os.mkdir(scripts)
        for name in SCRIPTS:
            os.symlink(os.path.join(SOURCE, "scripts", name), os.path.join(scripts, name))
        with open(os.path.join(scripts, "setup"), "w") as setup:
            setup.write(SETUP)
        os.chmod(os.path.join(scripts, "setup"), 0o755)
        with open(os.path.join(cls.root, "CMakeLists.txt"), "w") as lists:
            lists.write(PROJECT.format(source=SOURCE))
        os.mkdir(os.path.join(cls.root, "checks"))
        with open(os.path.join(cls.root, "checks", "CMakeLists.txt"), "w") as lists:
            lists.write(CHECKS_FOLDER.format(
                fixture=os.path.join(SOURCE, "tests", "VudaRovod", "Presence", "broker_fixture.py"),
                authority=os.path.join(BUILD, "tests", "presence-authority"), program=FIXTURE_PROGRAM,
                support=os.path.join(SOURCE, "tests", "VudaRovod", "support")))
        with open(os.path.join(cls.root, "checks", "StandInChecks.py"), "w") as checks:
            checks.write(STANDIN_CHECKS)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.note = os.path.join(self.root, "serving.txt")
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.close()
        if os.path.exists(self.note):
            os.remove(self.note)

    def start(self, phase):
        if os.path.exists(self.note):
            os.remove(self.note)
        run = Run(self.root, ["-R", phase.regex], dict(phase.env, **{NOTE: self.note}))
        self.runs.append(run)
        return run

    # Whether each phase has begun, from the run's processes.
    def broker_starting(self, found):
        commands = [os.path.basename(words[0]) for words in found.values() if words]
        return "beam.smp" in commands and "epmd" in commands

    def broker_test_running(self, found):
        state = os.path.join(self.root, "build", "presence-broker", "state")
        if not os.path.exists(state):
            return False
        with open(state) as f:
            return f.read().startswith("ready") and any("--gtest_filter=Hangs.*" in words for words in found.values())

    def broker_stopping(self, found):
        return any("stop" in words for words in self.fixture_script(found).values())

    def serving(self, _found):
        return os.path.exists(self.note)

    # The test's own process in each phase ({pid: command line}).
    @staticmethod
    def fixture_script(found):
        return {pid: words for pid, words in found.items() if any(w.endswith("broker_fixture.py") for w in words)}

    @staticmethod
    def program_watch(found):
        programs = [pid for pid, words in found.items() if words and words[0].endswith("layout_fixture_cases")]
        return {pid: found[pid] for pid in programs if parent_of(pid) not in programs}

    @staticmethod
    def checks_runner(found):
        return {pid: words for pid, words in found.items()
                if any(w.endswith("check_runner.py") for w in words) and "run" in words}

    def reach(self, run, phase):
        """Waits until the run is in the phase; its processes and the ports they listen on then."""
        until = time.monotonic() + 300
        while True:
            found = run.processes()
            if getattr(self, phase.reached)(found):
                ports = ports_of(found)
                if not phase.listens or ports:
                    return found, ports
            self.assertIsNone(run.status(), "the run ended before %s:\n%s" % (phase.name, run.output()))
            self.assertLess(time.monotonic(), until, "the run never reached %s:\n%s" % (phase.name, run.output()))
            time.sleep(0.02)

    def assert_nothing_left(self, run, ports, how):
        # What was killed may take a moment to go.
        until = time.monotonic() + 30
        while run.processes() and time.monotonic() < until:
            time.sleep(0.1)
        self.assertEqual(run.processes(), {}, "processes of the run left after %s:\n%s" % (how, run.output()))
        self.assertEqual(sorted(ports & set(listening().values())), [],
                         "ports of the run still open after %s" % how)

    def assert_ends_by(self, run, number, ports, how):
        status = run.wait(300)
        self.assertIsNotNone(status, "the run did not end after %s:\n%s" % (how, run.output()))
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == number,
                        "the run ended with wait status %d after %s:\n%s" % (status, how, run.output()))
        self.assert_nothing_left(run, ports, how)
        output = run.output()
        for said in ("Traceback", "KeyboardInterrupt"):
            self.assertNotIn(said, output)
        lines = [line for line in output.replace("^C", "").splitlines() if line.strip()]
        self.assertTrue(lines and CTEST_LINE.match(lines[-1]), "the last line is not CTest's:\n" + output)

    def test_a_run_stopped_by_ctrl_c_or_kill_term_ends_by_it_and_everything_it_started_ends(self):
        # How the run is stopped, by what signal it ends, and the phase it is stopped at by default.
        ways = [("^C in its terminal", signal.SIGINT, "broker start",
                 lambda run: os.write(run.master, b"\x03")),
                ("kill -TERM of scripts/test", signal.SIGTERM, "case",
                 lambda run: os.kill(run.job(), signal.SIGTERM))]
        for way, number, by_default, stop in ways:
            for phase in phases([by_default]):
                with self.subTest(way=way, phase=phase.name):
                    run = self.start(phase)
                    _, ports = self.reach(run, phase)
                    stop(run)
                    self.assert_ends_by(run, number, ports, "%s at %s" % (way, phase.name))

    def test_a_tests_own_process_killed_outright_leaves_nothing_once_the_run_ends(self):
        for phase in phases(["check"]):
            with self.subTest(phase=phase.name):
                run = self.start(phase)
                found, ports = self.reach(run, phase)
                own = getattr(self, phase.own)(found)
                self.assertEqual(len(own), 1, found)
                pid, words = own.popitem()
                os.kill(pid, signal.SIGKILL)
                how = "SIGKILL of %s at %s" % (os.path.basename(words[0]), phase.name)
                status = run.wait(300)
                self.assertIsNotNone(status, "the run did not end after %s:\n%s" % (how, run.output()))
                self.assertNotEqual(status, 0, run.output())
                self.assert_nothing_left(run, ports, how)

    def test_what_a_killed_run_left_is_ended_and_named_by_the_next_run(self):
        for phase in phases(["case"]):
            with self.subTest(phase=phase.name):
                run = self.start(phase)
                _, ports = self.reach(run, phase)
                os.kill(run.job(), signal.SIGKILL)
                self.assertEqual(run.wait(60), signal.SIGKILL)
                left = run.processes()
                self.assertTrue(left, "a run killed outright left nothing running: nothing to show")
                # The next run, of a passing case, under the same mark: its own processes go with it.
                following = Run(self.root, ["-R", r"^fixture_cases\.Passes$"], {}, mark=run.mark)
                self.runs.append(following)
                self.assertEqual(following.wait(300), 0, following.output())
                self.assert_nothing_left(following, ports, "the next run")
                said = re.search(r"^scripts/test: an earlier run of .* left \d+ process(?:es)? running, ended now: "
                                 r"(.*)$", following.output(), re.MULTILINE)
                self.assertIsNotNone(said, following.output())
                named = {int(pid) for pid in re.findall(r"(\d+) \(", said.group(1))}
                self.assertTrue(named, following.output())
                if phase.settled:
                    self.assertEqual(sorted(set(left) - named), [], "left by the killed run, not named: %s\n%s" %
                                     ({pid: left[pid] for pid in set(left) - named}, following.output()))


if __name__ == "__main__":
    unittest.main()
