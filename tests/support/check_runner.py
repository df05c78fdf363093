#!/usr/bin/python3
"""Runs the checks of a Python unittest script the way the shared test main runs GoogleTest cases:
each check within a limit of its own, named before it starts and named again when it overruns.

  check_runner.py list SCRIPT [ARGS...]
      Prints, one a line as CLASS.check, every check the script's own unittest.main() would run:
      the test methods of every TestCase class in its namespace, found by unittest's loader after
      the script ran as __main__ with ARGS (what it takes from sys.argv). Nothing is run.

  check_runner.py run --limit SECONDS [--all-skipped-code CODE] SCRIPT [ARGS...] -- CHECK...
      Runs the named checks (CLASS.check) in one process, in the order given, each as
      "[ RUN      ] CLASS.check" ... "[       OK ] CLASS.check (N s)" (or FAILED, SKIPPED), then
      unittest's own account of the failures. A check still running after SECONDS, or a stretch
      between checks (importing the script, a class's set-up or tear-down) that lasts as long, is
      named ("[ TIMEOUT  ] ...") and its process and every process it started are killed: status 1.
      So is a run that ends before its last check has (a check that called os._exit, say), and one
      whose exit sets another status than its checks' own ends gave (an atexit handler calling
      os._exit(0) after a failed check). SIGINT, SIGTERM, SIGHUP and SIGQUIT are passed on to the
      check's process group, and the runner ends by the same signal once the group has; the check
      is killed when the runner ends however it ends (its parent-death signal). Whatever the checks
      left running, in any process group or session, is killed once they have ended (but a server
      of the whole run, RAVELMOOR_RUN_FIXTURE=1 in its environment): the runner is the subreaper of
      everything below it (run_keeper.py; killed outright itself, it leaves them to the run above
      it, or to the next run, by the run's mark in their environment). With
      --all-skipped-code, a run whose every check skipped ends with CODE, so that CTest reports it
      skipped only when nothing in it ran.

With RAVELMOOR_SKIPPED_CASES naming a file in the environment, each skipped check is added to it as
a line "CLASS.check (SCRIPT): reason", as the shared test main does for GoogleTest cases."""
import ctypes
import os
import runpy
import select
import signal
import subprocess
import sys
import time
import unittest

import run_keeper


def usage():
    sys.stderr.write("usage: check_runner.py list SCRIPT [ARGS...]\n"
                     "       check_runner.py run --limit SECONDS [--all-skipped-code CODE] SCRIPT [ARGS...] -- CHECK...\n")
    return 2


def checks_of(module):
    """Every CLASS.check unittest's loader finds in the module's namespace, as unittest.main() would."""
    loader = unittest.defaultTestLoader
    names = []
    for name in dir(module):
        value = getattr(module, name)
        if isinstance(value, type) and issubclass(value, unittest.TestCase):
            names.extend("%s.%s" % (name, method) for method in loader.getTestCaseNames(value))
    return names


# Where skipped checks are noted (RAVELMOOR_SKIPPED_CASES), taken out of the environment of the
# checks: a program a check starts does not note its own skips as this run's.
SKIPPED_FILE = os.environ.pop("RAVELMOOR_SKIPPED_CASES", "")


# Whether a skipped check could not be noted there: the run fails, as the run's summary would
# leave the check out in silence.
skip_lost = False


def record_skip(name, script, reason):
    """Notes the skip in SKIPPED_FILE in one write (lines from runs side by side do not mix); where
    it cannot, says so naming the file, and the run fails. A relative name would be taken from this
    run's folder, not from where the whole run was started."""
    global skip_lost
    path = SKIPPED_FILE
    if not path:
        return
    line = ("%s (%s): %s\n" % (name, os.path.basename(script), " ".join(str(reason).split()))).encode()
    try:
        if not os.path.isabs(path):
            raise OSError("not an absolute path")
        fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
        try:
            if os.write(fd, line) != len(line):
                raise OSError("written in part")
        finally:
            os.close(fd)
    except OSError as error:
        sys.stderr.write("[  FAILED  ] %s: its skip cannot be noted in RAVELMOOR_SKIPPED_CASES, %s (%s)\n" %
                         (name, path, error.strerror or error))
        skip_lost = True


class CheckResult(unittest.TextTestResult):
    """unittest's text result with a line of its own for each check, as GoogleTest prints, and each
    check's start and end told to the runner through the events pipe."""
    events = None  # the pipe to the runner
    script = ""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._outcome = {}

    @staticmethod
    def name(test):
        return "%s.%s" % (type(test).__name__, getattr(test, "_testMethodName", str(test)))

    def tell(self, *words):
        os.write(self.events, (" ".join(words) + "\n").encode())

    def startTest(self, test):
        super().startTest(test)
        self._outcome[test] = ("OK", None, time.monotonic())
        self.stream.write("[ RUN      ] %s\n" % self.name(test))
        self.stream.flush()
        self.tell("start", self.name(test))

    def _failed(self, test):
        _, _, began = self._outcome.get(test, (None, None, time.monotonic()))
        self._outcome[test] = ("FAILED", None, began)

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._failed(test)

    def addError(self, test, err):
        super().addError(test, err)
        self._failed(test)

    def addUnexpectedSuccess(self, test):
        super().addUnexpectedSuccess(test)
        self._failed(test)

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self._failed(test)

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        if not hasattr(test, "_testMethodName"):
            # A whole class or module skipped in its set-up: its checks never start.
            self.stream.write("[  SKIPPED ] %s: %s\n" % (test, reason))
            record_skip(str(test), self.script, reason)
            return
        _, _, began = self._outcome.get(test, (None, None, time.monotonic()))
        self._outcome[test] = ("SKIPPED", reason, began)

    def stopTest(self, test):
        super().stopTest(test)
        kind, reason, began = self._outcome.pop(test, ("OK", None, time.monotonic()))
        name = self.name(test)
        if kind == "SKIPPED":
            self.stream.write("[  SKIPPED ] %s: %s\n" % (name, reason))
            record_skip(name, self.script, reason)
        else:
            mark = "[       OK ]" if kind == "OK" else "[  FAILED  ]"
            self.stream.write("%s %s (%.1f s)\n" % (mark, name, time.monotonic() - began))
        self.stream.flush()
        self.tell("end", kind.lower(), name)


def child(events, script, args, names):
    """Runs SCRIPT as __main__ with ARGS; its unittest.main() runs NAMES with CheckResult."""
    def main(*_ignored, **_also_ignored):
        module = sys.modules["__main__"]
        suite = unittest.defaultTestLoader.loadTestsFromNames(names, module)
        CheckResult.events = events
        CheckResult.script = script
        runner = unittest.TextTestRunner(stream=sys.stderr, verbosity=0, resultclass=CheckResult,
                                         warnings=None if sys.warnoptions else "default")
        result = runner.run(suite)
        status = 0 if result.wasSuccessful() and not skip_lost else 1
        # The status the run ends with, told before the exit: what the exit does after (an atexit
        # handler calling os._exit(0)) cannot pass a failed run.
        os.write(events, ("done %d %d\n" % (result.testsRun, status)).encode())
        sys.exit(status)

    sys.stdout.reconfigure(line_buffering=True)
    return run_script(script, args, main)


def run_script(script, args, main):
    """Runs SCRIPT as `python3 SCRIPT ARGS...` would, its unittest.main() being MAIN."""
    unittest.main = main
    sys.argv = [script] + args
    sys.path[0] = os.path.dirname(os.path.abspath(script))
    runpy.run_path(script, run_name="__main__")
    sys.stderr.write("check_runner.py: %s never called unittest.main()\n" % script)
    return 1


class Listed(BaseException):
    """Ends a script's run once its checks are listed (a BaseException: no `except Exception` in the
    script stops it)."""


def used_files(within):
    """The source files of the modules loaded from the folder WITHIN: the script and its helpers."""
    within = os.path.join(os.path.realpath(within), "")
    files = set()
    for module in list(sys.modules.values()):
        path = getattr(module, "__file__", None)
        if path and path.endswith(".py") and os.path.realpath(path).startswith(within):
            files.add(os.path.realpath(path))
    return sorted(files)


def listing(script, args, within="/", seconds=60):
    """(checks, files under WITHIN the script used, None) for SCRIPT run as __main__ with ARGS in a
    child process of this one, or (None, None, reason) when it could not be listed."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        os.dup2(2, 1)  # what the script prints as it loads is not part of the answer
        signal.alarm(int(seconds))
        lines = []

        def main(*_ignored, **_also_ignored):
            lines.extend("check " + name for name in checks_of(sys.modules["__main__"]))
            lines.extend("uses " + path for path in used_files(within))
            raise Listed()

        try:
            run_script(script, args, main)
            lines = ["failed it never calls unittest.main()"]
        except Listed:
            pass
        except SystemExit as end:
            lines = ["failed it exited (%s) before unittest.main()" % (end.code,)]
        except BaseException as error:  # noqa: B902 (any failure of the script is its answer)
            import traceback
            traceback.print_exc()
            lines = ["failed %s: %s" % (type(error).__name__, " ".join(str(error).split()))]
        os.write(write_end, "".join(line + "\n" for line in lines).encode())
        os._exit(0)
    os.close(write_end)
    chunks = []
    while True:
        chunk = os.read(read_end, 65536)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(read_end)
    _, status = os.waitpid(pid, 0)
    checks, files = [], []
    for line in b"".join(chunks).decode().splitlines():
        kind, _, value = line.partition(" ")
        if kind == "failed":
            return None, None, value
        (checks if kind == "check" else files).append(value)
    if status != 0:
        return None, None, ("its listing did not end within %g s" % seconds if os.WIFSIGNALED(status)
                            else "its listing ended with status %d" % os.waitstatus_to_exitcode(status))
    return checks, files, None


def list_checks(script, args):
    checks, _, failure = listing(script, args)
    if failure is not None:
        sys.stderr.write("check_runner.py: cannot list the checks of %s: %s\n" % (script, failure))
        return 1
    for name in checks:
        print(name)
    return 0


# Modules most scripts import, loaded once before the scripts are listed in children of this
# process, which then find them loaded.
SHARED_MODULES = ["email.parser", "http.client", "http.server", "json", "socket", "socketserver", "sqlite3", "ssl",
                  "tempfile", "threading", "urllib.parse", "urllib.request", "wave", "xml.dom.minidom"]


def list_many(request, within):
    """For each line "ID<tab>SCRIPT<tab>ARG..." of the file REQUEST, the lines "ID check CLASS.check",
    "ID uses FILE" (each file under WITHIN the script used) and "ID failed REASON"
    (cmake/RavelmoorPythonChecks.cmake reads them)."""
    for name in SHARED_MODULES:
        try:
            __import__(name)
        except ImportError:
            pass
    with open(request) as lines:
        for line in lines:
            words = line.rstrip("\n").split("\t")
            if len(words) < 2:
                continue
            checks, files, failure = listing(words[1], words[2:], within)
            if failure is not None:
                print("%s failed %s" % (words[0], failure))
                continue
            for name in checks:
                print("%s check %s" % (words[0], name))
            for path in files:
                print("%s uses %s" % (words[0], path))
    return 0


# The signals that stop a run from outside: passed on to the child's process group, which is then
# waited for, and the runner ends by the same signal.
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
PR_SET_PDEATHSIG = 1


def dies_with(parent):
    """For the child, between fork and exec: killed when the runner PARENT ends, however it ends (a
    check left without its runner would run on, forever if it hangs); ends at once if it already
    has."""
    libc = ctypes.CDLL(None, use_errno=True)

    def arrange():
        # The stop signals at their defaults, even where the runner started with them ignored (in
        # the background of a shell): the runner passes them on, and they end the check.
        for number in STOP_SIGNALS:
            signal.signal(number, signal.SIG_DFL)
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
        if os.getppid() != parent:
            os._exit(1)
    return arrange


class Supervisor:
    """Watches the child's events and copies its output; kills its process group on an overrun,
    passes on a signal that stops the run, and arranges that the child dies with the runner."""

    def __init__(self, limit, script, args, names):
        self.limit = limit
        self.script = script
        self.names = names
        self.expected = len(names)
        read_end, write_end = os.pipe()
        self.events = read_end
        command = [sys.executable, os.path.abspath(__file__), "child", str(write_end), script] + args + ["--"] + names
        run_keeper.mark_unmarked_run()
        run_keeper.become_subreaper()
        env = dict(os.environ, RAVELMOOR_SKIPPED_CASES=SKIPPED_FILE) if SKIPPED_FILE else None
        self.child = subprocess.Popen(command, pass_fds=(write_end,), env=env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      start_new_session=True, preexec_fn=dies_with(os.getpid()))
        os.close(write_end)
        self.stop_signal = None  # a signal that stopped the run from outside
        for number in STOP_SIGNALS:
            signal.signal(number, self.pass_on)
        self.output = self.child.stdout.fileno()
        self.running = None      # the check running, or None between checks
        self.after = None        # the check that ended last
        self.ended = 0
        self.finished = set()    # the checks that ended
        self.failed = []         # the checks that ended failed, in the order they ended
        self.skipped = 0
        self.done = False
        self.done_status = 0     # the status the run said it ends with
        self.pending = b""
        self.deadline = time.monotonic() + limit

    def pass_on(self, number, _frame):
        """Passes a signal that stops the run on to the child's group: the watch goes on until the
        group has ended (or the limit ends it), then the runner ends by the same signal."""
        self.stop_signal = number
        try:
            os.killpg(self.child.pid, number)
        except ProcessLookupError:
            pass

    def what_overran(self):
        if self.running:
            return "%s ran past its limit of %g s" % (self.running, self.limit)
        if self.after:
            return ("%s: what came after %s (a class's tear-down, the next one's set-up) ran past the limit of %g s"
                    % (os.path.basename(self.script), self.after, self.limit))
        return ("%s: its start (importing it, the first class's set-up) ran past the limit of %g s"
                % (os.path.basename(self.script), self.limit))

    def copy(self, fd):
        data = os.read(fd, 65536)
        if data:
            sys.stdout.buffer.write(data)
            sys.stdout.buffer.flush()
        return data

    def take_events(self, data):
        self.pending += data
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            words = line.decode().split()
            if not words:
                continue
            if words[0] == "start":
                self.running = words[1]
            elif words[0] == "end":
                self.running = None
                self.after = words[2]
                self.ended += 1
                self.finished.add(words[2])
                self.skipped += words[1] == "skipped"
                if words[1] == "failed":
                    self.failed.append(words[2])
            elif words[0] == "done":
                self.done = True
                self.done_status = int(words[2]) if len(words) > 2 else 1
            self.deadline = time.monotonic() + self.limit

    def unrun(self):
        """"; the checks left unrun: ..." for the checks given that neither ended nor are running."""
        left = [name for name in self.names if name not in self.finished and name != self.running]
        return "; the checks left unrun: " + ", ".join(left) if left else ""

    def say(self, line):
        sys.stdout.write("\n" + line + "\n")
        sys.stdout.flush()

    def end_group(self):
        """Kills the child's group, and then (the child reaped) every process left below the runner."""
        try:
            os.killpg(self.child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.child.wait()
        run_keeper.end_children(leave_run_fixtures=True)

    def drain(self, seconds):
        """What is left of the output, until it closes or SECONDS pass (a process that left the
        group may hold it open)."""
        until = time.monotonic() + seconds
        while True:
            left = until - time.monotonic()
            if left <= 0 or not select.select([self.output], [], [], left)[0] or not self.copy(self.output):
                return

    def read_events(self, wait):
        """Takes the events the child has told, waiting up to WAIT seconds for the first; False once
        the pipe has closed."""
        while select.select([self.events], [], [], wait)[0]:
            data = os.read(self.events, 65536)
            if not data:
                return False
            self.take_events(data)
            wait = 0
        return True

    def watch(self):
        events_open = output_open = True
        while self.child.poll() is None:
            left = self.deadline - time.monotonic()
            if left <= 0:
                self.end_group()
                self.drain(5)
                self.say("[ TIMEOUT  ] " + self.what_overran() + self.unrun())
                return 1
            # A short wait at a time: the child's end is looked for even while a process it left
            # behind holds its pipes open.
            ready = select.select([fd for fd, is_open in ((self.events, events_open), (self.output, output_open))
                                   if is_open], [], [], min(left, 0.5))[0]
            if self.events in ready:
                events_open = self.read_events(0)
            if self.output in ready:
                output_open = bool(self.copy(self.output))
            if not ready and not events_open and not output_open:
                time.sleep(min(left, 0.5))
        status = self.child.returncode
        if events_open:
            self.read_events(0)
        # Whatever the checks left running goes with them.
        self.end_group()
        self.drain(5)
        if self.running:
            self.say("[  FAILED  ] %s: the run ended during it (status %d)%s" % (self.running, status, self.unrun()))
            return 1
        if not self.done:
            self.say("[  FAILED  ] %s: the run ended (status %d) after %d of its %d checks, before its end%s" %
                     (os.path.basename(self.script), status, self.ended, self.expected, self.unrun()))
            return 1
        # The run's own account decides, not the exit's status alone: a check that failed fails
        # the run whatever status its exit then set.
        if status != self.done_status or (status == 0 and self.failed):
            failed = "; the checks that failed: " + ", ".join(self.failed) if self.failed else ""
            self.say("[  FAILED  ] %s: its exit after the run (an atexit handler, a thread joined at exit, a "
                     "finaliser calling os._exit) ended it with status %d, where the run had ended with %d%s" %
                     (os.path.basename(self.script), status, self.done_status, failed))
            return 1
        return status


def run(argv):
    limit = None
    skipped_code = None
    while argv and argv[0].startswith("--"):
        if argv[0] == "--limit" and len(argv) > 1:
            limit = float(argv[1])
        elif argv[0] == "--all-skipped-code" and len(argv) > 1:
            skipped_code = int(argv[1])
        else:
            return usage()
        argv = argv[2:]
    if limit is None or limit <= 0 or "--" not in argv or argv.index("--") == 0:
        return usage()
    split = len(argv) - 1 - argv[::-1].index("--")  # the last: no check is named "--"
    script, args, names = argv[0], argv[1:split], argv[split + 1:]
    if not names:
        sys.stderr.write("check_runner.py: no check named to run\n")
        return 1
    supervisor = Supervisor(limit, script, args, names)
    status = supervisor.watch()
    if supervisor.stop_signal is not None:
        sys.stdout.flush()
        signal.signal(supervisor.stop_signal, signal.SIG_DFL)
        os.kill(os.getpid(), supervisor.stop_signal)
    if status == 0 and skipped_code is not None and supervisor.skipped == supervisor.ended:
        return skipped_code
    return status


def main(argv):
    if len(argv) >= 2 and argv[0] == "list":
        return list_checks(argv[1], argv[2:])
    if len(argv) == 4 and argv[0] == "list-many" and argv[2] == "--within":
        return list_many(argv[1], argv[3])
    if argv and argv[0] == "run":
        return run(argv[1:])
    if len(argv) >= 3 and argv[0] == "child":
        split = len(argv) - 1 - argv[::-1].index("--")
        return child(int(argv[1]), argv[2], argv[3:split], argv[split + 1:])
    return usage()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
