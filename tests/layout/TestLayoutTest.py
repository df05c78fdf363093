#!/usr/bin/python3
"""The test layout: this build's default layout runs every Python check and every GoogleTest case
that exists, each under a limit of its own (layout_audit.py), and the audit names each way one is
not, made on purpose; and the build's own functions, on a small project of fixtures (fixture/: a
script of checks, and the program layout_fixture_cases), register a check added to a script at the
next build (the audit naming it until then), cut a hang at its own limit and name it wherever it
comes (a case, a set-up or tear-down, the program's start or exit, a helper holding the output),
fail a run that ends early however it ends (exit, quick_exit, _exit, _Exit, exec, a signal, a status
changed at exit) naming where and the cases left unrun, in a suite's run and a case's alike, name
every skipped case before CTest's closing lines (scripts/name-skipped-cases), make a list of cases
again when a variable that shapes it changes, run the checks a list leaves out, and refuse a check
named that the script does not define.

Usage: TestLayoutTest.py SOURCE BUILD FIXTURE_PROGRAM [unittest arguments]"""
import collections
import json
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

SOURCE = sys.argv.pop(1)
BUILD = sys.argv.pop(1)
FIXTURE_PROGRAM = sys.argv.pop(1)
HERE = os.path.dirname(os.path.abspath(__file__))
AUDIT = os.path.join(HERE, "layout_audit.py")
NAME_SKIPPED = os.path.join(SOURCE, "scripts", "name-skipped-cases")
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from marked_processes import live, marked  # noqa: E402


def environment(**changes):
    """This process's environment without the variables the fixtures or the layout react to, with
    CHANGES."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LAYOUT_FIXTURE_") and k not in ("RAVELMOOR_TEST_CASES", "RAVELMOOR_SKIPPED_CASES")}
    env.update(changes)
    return env


def audit(source, build):
    return subprocess.run(["/usr/bin/python3", AUDIT, source, build], capture_output=True, text=True,
                          env=environment(), timeout=900)


def unittest_script(name, before=""):
    """A Python script of one unittest class NAME with one check; BEFORE runs first."""
    return ("import unittest\n%s\n\nclass %s(unittest.TestCase):\n    def test_something(self):\n        pass\n\n\n"
            "if __name__ == \"__main__\":\n    unittest.main()\n" % (before, name))


# A way a run of a test program can hang or end, shown by a suite of the fixture program
# (LayoutFixtureCases.cpp) when the test asks for it: the suite, its cases, where the fault comes
# ("case" in the case AT, "before" the cases run, "start" before the cases are known, "after" the
# last one), and what the program's watch says of it, without the cases left unrun.
Way = collections.namedtuple("Way", "suite cases where at said")
PROGRAM = "layout_fixture_cases"
AT_EXIT = PROGRAM + ": its exit after the run (a static's destructor, an atexit handler, a thread joined at exit)"
WAYS = [
    Way("Hangs", ["WhenAsked", "AfterTheHang"], "case", "WhenAsked",
        "[ TIMEOUT  ] Hangs.WhenAsked ran past its limit of 3 s"),
    Way("HangAtStart", ["NeverRuns"], "start", None,
        "[ TIMEOUT  ] %s: its start (static constructors, main, the test framework's set-up) ran past the limit of 3 s"
        % PROGRAM),
    Way("HangInEnvironmentSetUp", ["NeverRuns"], "before", None,
        "[ TIMEOUT  ] %s: the set-up of the global test environments (Environment::SetUp) ran past the limit of 3 s"
        % PROGRAM),
    Way("HangInSuiteSetUp", ["NeverRuns"], "before", None,
        "[ TIMEOUT  ] %s: the set-up of HangInSuiteSetUp (SetUpTestSuite) ran past the limit of 3 s" % PROGRAM),
    Way("HangInSuiteTearDown", ["Runs"], "after", None,
        "[ TIMEOUT  ] %s: the tear-down of HangInSuiteTearDown (TearDownTestSuite) after its last case ran past the "
        "limit of 3 s" % PROGRAM),
    Way("HangInEnvironmentTearDown", ["Runs"], "after", None,
        "[ TIMEOUT  ] %s: the tear-down of the global test environments (Environment::TearDown) ran past the limit of "
        "3 s" % PROGRAM),
    Way("HangInAStaticsDestructor", ["AsksForIt"], "after", None,
        "[ TIMEOUT  ] %s ran past the limit of 3 s" % AT_EXIT),
    Way("HangInAThreadJoinedAtExit", ["StartsIt"], "after", None,
        "[ TIMEOUT  ] %s ran past the limit of 3 s" % AT_EXIT),
    Way("HangWithAHelper", ["StartsOneAndHangs", "AfterTheHang"], "case", "StartsOneAndHangs",
        "[ TIMEOUT  ] HangWithAHelper.StartsOneAndHangs ran past its limit of 3 s"),
    Way("Exits", ["WhenAsked", "AfterTheExit"], "case", "WhenAsked",
        "[  FAILED  ] Exits.WhenAsked: the program exited before the run's end (status 0)"),
    Way("EndByQuickExit", ["Ends", "AfterTheEnd"], "case", "Ends",
        "[  FAILED  ] EndByQuickExit.Ends: the program exited before the run's end (status 0)"),
    Way("EndByPosixExit", ["Ends", "AfterTheEnd"], "case", "Ends",
        "[  FAILED  ] EndByPosixExit.Ends: the program exited before the run's end (status 0)"),
    Way("EndByImmediateExit", ["Ends", "AfterTheEnd"], "case", "Ends",
        "[  FAILED  ] EndByImmediateExit.Ends: the program exited before the run's end (status 0)"),
    Way("EndByExec", ["Ends", "AfterTheEnd"], "case", "Ends",
        "[  FAILED  ] EndByExec.Ends: the program exited before the run's end (status 0)"),
    Way("EndByASignal", ["Ends", "AfterTheEnd"], "case", "Ends",
        "[  FAILED  ] EndByASignal.Ends: the program was ended by signal 9 (Killed) before the run's end"),
    Way("ClosesEveryDescriptor", ["ClosesThem", "AfterTheClose"], "case", "ClosesThem",
        "[  FAILED  ] ClosesEveryDescriptor.ClosesThem: the program exited before the run's end (status 1)"),
    Way("EndInSuiteSetUp", ["NeverRuns"], "before", None,
        "[  FAILED  ] %s, in the set-up of EndInSuiteSetUp (SetUpTestSuite): the program exited before the run's end "
        "(status 0)" % PROGRAM),
    Way("EndAtExitWithAnotherStatus", ["FailsAndAsksForIt"], "after", None,
        "[  FAILED  ] %s ended it with status 0, where the run had ended with 1" % AT_EXIT),
]


class TestLayoutTest(unittest.TestCase):
    def test_every_check_and_case_of_this_build_is_run_by_the_default_layout_under_a_limit_of_its_own(self):
        result = audit(SOURCE, BUILD)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("each run by a test of the default layout under a limit of its own", result.stdout)
        counts = re.search(r"(\d+) checks of (\d+) scripts and (\d+) cases of (\d+) programs", result.stdout)
        self.assertIsNotNone(counts, result.stdout)
        self.assertTrue(all(int(n) > 0 for n in counts.groups()), result.stdout)


class CutOutputTest(unittest.TestCase):
    """A test program run as CTest runs it (its run watched) whose output is cut ends with status 1
    and one line naming where, as every program does."""

    def run_into(self, place):
        command = [FIXTURE_PROGRAM, "--gtest_filter=Passes.*", "--ravelmoor_case_timeout=60"]
        if place == "/dev/full":
            with open("/dev/full", "wb") as out:
                return subprocess.run(command, stdout=out, stderr=subprocess.PIPE, text=True, timeout=300)
        reader, writer = os.pipe()
        os.close(reader)
        try:
            return subprocess.run(command, stdout=writer, stderr=subprocess.PIPE, text=True, timeout=300)
        finally:
            os.close(writer)

    def test_a_watched_run_whose_output_is_cut_fails_saying_so_in_one_line(self):
        for place, said in (("/dev/full", "(/dev/full): No space left on device"),
                            ("a pipe its reader left", "(a pipe): Broken pipe")):
            with self.subTest(place=place):
                run = self.run_into(place)
                self.assertEqual(run.returncode, 1, run.stderr)
                complaints = [line for line in run.stderr.splitlines() if "standard output" in line]
                self.assertEqual(complaints, ["%s: cannot write all of standard output %s" %
                                              (os.path.basename(FIXTURE_PROGRAM), said)], run.stderr)


class LeftRunningTest(unittest.TestCase):
    """What a case or a check leaves running, in the case's process group, in a group or a session
    of its own or as a daemon, ends with the program or the runner that ran it, however the run
    ends: at its end, cut at its limit, stopped by SIGINT or SIGTERM; but a server of the whole test
    run it started (as a case starts the presence tests' broker again) is left to the run. And a
    program started with SIGINT or SIGQUIT ignored (in the background of a shell) is stopped by it
    all the same."""

    WAYS = [("at its end", False, 60, None), ("cut at its limit", True, 3, None),
            ("stopped by SIGINT", True, 600, signal.SIGINT), ("stopped by SIGTERM", True, 600, signal.SIGTERM)]

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ravelmoor-left-running-")
        self.helpers = os.path.join(self.folder, "helpers.txt")
        self.run_server = os.path.join(self.folder, "run-server.txt")
        self.marks = []

    def tearDown(self):
        for mark in self.marks:
            for pid in marked("LAYOUT_FIXTURE_MARK", mark):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.folder, ignore_errors=True)

    def mark(self):
        """A value of its own for LAYOUT_FIXTURE_MARK, which every process a run starts inherits."""
        self.marks.append(uuid.uuid4().hex)
        return self.marks[-1]

    @staticmethod
    def noted(path):
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [int(pid) for pid in f.read().split()]

    def test_what_a_run_leaves_running_in_any_group_or_session_ends_with_it_however_it_ends(self):
        runner = os.path.join(SOURCE, "tests", "support", "check_runner.py")
        checks = os.path.join(HERE, "fixture", "FixtureChecks.py")
        for kind in ("program", "checks"):
            for way, hangs, limit, number in self.WAYS:
                with self.subTest(kind=kind, way=way):
                    for path in (self.helpers, self.run_server):
                        if os.path.exists(path):
                            os.remove(path)
                    if kind == "program":
                        command = [FIXTURE_PROGRAM, "--ravelmoor_case_timeout=%d" % limit,
                                   "--gtest_filter=LeavesHelpers.*"]
                    else:
                        command = ["/usr/bin/python3", runner, "run", "--limit", str(limit), checks, "word", "--",
                                   "OtherChecks.test_leaves_helpers_when_asked"]
                    mark = self.mark()
                    env = environment(LAYOUT_FIXTURE_HELPERS=self.helpers, LAYOUT_FIXTURE_RUN_SERVER=self.run_server,
                                      LAYOUT_FIXTURE_MARK=mark, **({"LAYOUT_FIXTURE_HANG": "1"} if hangs else {}))
                    run = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                                           cwd=self.folder)
                    try:
                        if number is not None:
                            until = time.monotonic() + 120
                            while ((len(self.noted(self.helpers)) < 4 or not self.noted(self.run_server)) and
                                   run.poll() is None and time.monotonic() < until):
                                time.sleep(0.05)
                            run.send_signal(number)
                        run.wait(300)
                    finally:
                        run.kill()
                        run.wait()
                    self.assertEqual(len(self.noted(self.helpers)), 4, "the helpers did not all start")
                    self.assertEqual(len(self.noted(self.run_server)), 1, "the run's server did not start")
                    # Killed, they may take a moment to go; the run's server stays.
                    until = time.monotonic() + 30
                    while set(marked("LAYOUT_FIXTURE_MARK", mark)) - set(self.noted(self.run_server)) and \
                            time.monotonic() < until:
                        time.sleep(0.1)
                    self.assertEqual(sorted(marked("LAYOUT_FIXTURE_MARK", mark)), self.noted(self.run_server))

    def test_a_program_started_with_sigint_or_sigquit_ignored_is_stopped_by_it(self):
        def ignoring():
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            signal.signal(signal.SIGQUIT, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        for number in (signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=number.name):
                # The case's limit far off: a run the signal does not stop would run on to it.
                run = subprocess.Popen([FIXTURE_PROGRAM, "--ravelmoor_case_timeout=3600", "--gtest_filter=Hangs.WhenAsked"],
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=self.folder,
                                       env=environment(LAYOUT_FIXTURE_HANG="1", LAYOUT_FIXTURE_MARK=self.mark()),
                                       preexec_fn=ignoring)
                try:
                    said = b""
                    while b"[ RUN      ] Hangs.WhenAsked" not in said:
                        self.assertTrue(select.select([run.stdout], [], [], 120)[0], said)
                        chunk = os.read(run.stdout.fileno(), 65536)
                        self.assertTrue(chunk, said)
                        said += chunk
                    run.send_signal(number)
                    try:
                        status = run.wait(120)
                    except subprocess.TimeoutExpired:
                        status = None
                    self.assertEqual(status, -number, "the run was not stopped by %s" % number.name)
                finally:
                    run.kill()
                    run.wait()
                    run.stdout.close()


class FixtureProjectTest(unittest.TestCase):
    """A copy of fixture/ configured in a folder of its own."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ravelmoor-layout-")
        self.source = os.path.join(self.root, "source")
        self.build = os.path.join(self.root, "build")
        shutil.copytree(os.path.join(HERE, "fixture"), self.source)
        self.script = os.path.join(self.source, "FixtureChecks.py")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def configure(self):
        return subprocess.run(["cmake", "-S", self.source, "-B", self.build, "-G", "Ninja",
                               "-DRAVELMOOR_SOURCE=" + SOURCE, "-DLAYOUT_FIXTURE_PROGRAM=" + FIXTURE_PROGRAM],
                              capture_output=True, text=True, env=environment(), timeout=300)

    def configured(self):
        result = self.configure()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def ctest(self, *args, **env):
        return subprocess.run(["ctest", "--output-on-failure"] + list(args), cwd=self.build, capture_output=True,
                              text=True, env=environment(**env), timeout=600)

    def registered(self, **env):
        result = subprocess.run(["ctest", "--show-only=json-v1"], cwd=self.build, capture_output=True, text=True,
                                env=environment(**env), timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        return {t["name"]: t for t in json.loads(result.stdout)["tests"]}

    def add_check(self, name):
        with open(self.script) as f:
            text = f.read()
        text = text.replace("    # (checks the test adds go here)\n",
                            "    def %s(self):\n        pass\n\n    # (checks the test adds go here)\n" % name)
        with open(self.script, "w") as f:
            f.write(text)

    def status_of(self, output, test):
        """CTest's word for TEST in its output (Passed, Failed, ***Timeout, ...)."""
        line = re.search(r"Test +#\d+: %s \.+\**\s*(\S+)" % re.escape(test), output)
        self.assertIsNotNone(line, output)
        return line.group(1)

    def test_a_check_added_to_a_script_runs_from_the_next_build_and_the_audit_names_it_until_then(self):
        self.configured()
        before = audit(self.source, self.build)
        self.assertEqual(before.returncode, 0, before.stdout + before.stderr)
        self.add_check("test_added_later")
        stale = audit(self.source, self.build)
        self.assertEqual(stale.returncode, 1, stale.stdout)
        self.assertIn("FixtureChecks.test_added_later is run by no test", stale.stdout)
        # The script is a dependency of the configuration: the next build registers the check.
        build = subprocess.run(["cmake", "--build", self.build], capture_output=True, text=True, env=environment(),
                               timeout=300)
        self.assertEqual(build.returncode, 0, build.stdout + build.stderr)
        after = audit(self.source, self.build)
        self.assertEqual(after.returncode, 0, after.stdout + after.stderr)
        run = self.ctest("-V", "-R", "^fixture_checks$")
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn("[       OK ] FixtureChecks.test_added_later", run.stdout)
        self.assertIn("fixture_checks.OtherChecks", self.registered())

    def test_checks_and_cases_that_could_not_be_listed_are_listed_again_or_fail_saying_why(self):
        """A script that reads at import a file the build makes cannot be listed when the build is
        configured: its checks are listed when CTest starts, after the build, and run. A script that
        never lists, and a program whose listing failed when CTest started, fail as a test of their
        own, saying why and what to do, however a listing would go when that test runs."""
        source = os.path.realpath(self.source)
        with open(os.path.join(self.source, "MadeByTheBuild.py"), "w") as f:
            f.write(unittest_script("MadeByTheBuild", before="import sys\nwith open(sys.argv.pop(1)) as made:\n"
                                                           "    WORD = made.read()"))
        with open(os.path.join(self.source, "NeverListed.py"), "w") as f:
            f.write(unittest_script("NeverListed", before="raise RuntimeError('broken on purpose')"))
        with open(os.path.join(self.source, "CMakeLists.txt"), "a") as lists:
            lists.write("""
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/made.txt COMMAND ${CMAKE_COMMAND} -E touch made.txt)
add_custom_target(made ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/made.txt)
ravelmoor_python_tests(made_by_the_build LABEL framework SCRIPT MadeByTheBuild.py TIMEOUT 3
  ARGS ${CMAKE_CURRENT_BINARY_DIR}/made.txt)
ravelmoor_python_tests(never_listed LABEL framework SCRIPT NeverListed.py TIMEOUT 3)
ravelmoor_test_program(NAME listed_late PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/listed_late LABEL framework TIMEOUT 3)
""")
        configured = self.configure()
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        self.assertIn("cannot list the checks of %s/MadeByTheBuild.py" % source, " ".join(configured.stderr.split()))
        build = subprocess.run(["cmake", "--build", self.build], capture_output=True, text=True, env=environment(),
                               timeout=300)
        self.assertEqual(build.returncode, 0, build.stdout + build.stderr)
        # A program whose first listing fails (as one cut by the listing's limit on a busy machine
        # would), and whose later ones do.
        late = os.path.join(self.build, "listed_late")
        with open(late, "w") as f:
            f.write('#!/bin/sh\nif [ ! -e "$0.tried" ]; then : > "$0.tried"; echo "not this time" >&2; exit 3; fi\n'
                    'exec %s "$@"\n' % FIXTURE_PROGRAM)
        os.chmod(late, 0o755)

        run = self.ctest("-V", "-R", "^(made_by_the_build|never_listed|listed_late)")
        self.assertEqual(self.status_of(run.stdout, "made_by_the_build"), "Passed", run.stdout)
        self.assertIn("[       OK ] MadeByTheBuild.test_something", run.stdout)
        self.assertEqual(self.status_of(run.stdout, "never_listed.list"), "Failed", run.stdout)
        said = " ".join(run.stdout.split())
        self.assertIn("[ FAILED ] %s/NeverListed.py: its checks could not be listed when the build was configured "
                      "(RuntimeError: broken on purpose) nor when CTest started (the listing ended with 1: "
                      "check_runner.py: cannot list the checks of %s/NeverListed.py: RuntimeError: broken on purpose), "
                      "so none of them ran." % (source, source), said)
        self.assertEqual(self.status_of(run.stdout, "listed_late.list"), "Failed", run.stdout)
        self.assertIn("[ FAILED ] %s: its cases could not be listed when CTest started (--gtest_list_tests ended with "
                      "3: not this time), so none of them ran." % late, said)
        # The next start of CTest lists the program again.
        tests = self.registered()
        self.assertIn("listed_late.Passes", tests)
        self.assertNotIn("listed_late.list", tests)
        self.assertNotIn("made_by_the_build.list", tests)

    def test_the_audit_names_each_check_case_script_and_program_not_run_as_it_should_be(self):
        """Every problem the audit knows, made in the fixture project beside what the build's own
        functions register, each named by a line of its own; and what is run as it should be, not."""
        source, build = os.path.realpath(self.source), os.path.realpath(self.build)

        def write(name, text):
            with open(os.path.join(self.source, name), "w") as f:
                f.write(text)

        write("Unregistered.py", unittest_script("Unregistered"))
        write("Broken.py", unittest_script("Broken", before="raise RuntimeError('broken on purpose')"))
        write("Later.py", unittest_script("Later"))
        with open(os.path.join(self.source, "CMakeLists.txt"), "a") as lists:
            lists.write("""
ravelmoor_python_tests(broken LABEL framework SCRIPT Broken.py TIMEOUT 3)
ravelmoor_python_tests(later LABEL framework SCRIPT Later.py TIMEOUT 3)
ravelmoor_test_program(NAME never_built PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/never_built LABEL framework TIMEOUT 3)
ravelmoor_test_program(NAME cannot_list PROGRAM /bin/false LABEL framework TIMEOUT 3)
add_test(NAME checks_without_a_limit COMMAND ${RAVELMOOR_PYTHON} ${RAVELMOOR_CHECK_RUNNER} run
  ${CMAKE_CURRENT_SOURCE_DIR}/FixtureChecks.py word -- FixtureChecks.test_passes)
add_test(NAME script_run_whole COMMAND ${RAVELMOOR_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/FixtureChecks.py word)
add_test(NAME cases_without_a_limit COMMAND ${LAYOUT_FIXTURE_PROGRAM} --gtest_filter=Passes.*)
add_test(NAME some_cases COMMAND ${CMAKE_CURRENT_BINARY_DIR}/copies/partial_cases --gtest_filter=Passes.*
  --ravelmoor_case_timeout=3)
add_test(NAME unlistable COMMAND ${CMAKE_CURRENT_BINARY_DIR}/copies/unlistable_cases --gtest_filter=Passes.*
  --ravelmoor_case_timeout=3)
""")
        self.configured()
        # After the configuration: programs built with the shared test main (one no test runs, one
        # run for a suite of its cases only, one that cannot list them), a check added to a script
        # and one taken out, and a script that no longer loads.
        for folder, name in (("copies", "partial_cases"), ("copies", "unlistable_cases"), ("tests", "unregistered_cases")):
            os.makedirs(os.path.join(self.build, folder), exist_ok=True)
            shutil.copy2(FIXTURE_PROGRAM, os.path.join(self.build, folder, name))
        self.add_check("test_added_later")
        with open(self.script) as f:
            text = f.read()
        with open(self.script, "w") as f:
            f.write(text.replace('    def test_skips(self):\n        self.skipTest("nothing to do here")\n\n', ""))
        write("Later.py", unittest_script("Later", before="raise RuntimeError('broken on purpose')"))

        result = audit(self.source, self.build)
        named = result.stdout.splitlines()
        for problem, line in [
                ("a script no test runs", "%s/Unregistered.py: no test runs its checks" % source),
                ("a script that could not be listed when configured",
                 "broken.list: the checks of %s/Broken.py could not be listed when the build was configured nor when "
                 "CTest started" % source),
                ("...and so runs nowhere", "%s/Broken.py: no test runs its checks" % source),
                ("a script that cannot be listed now",
                 "%s/Later.py: its checks cannot be listed (check_runner.py list %s/Later.py)" % (source, source)),
                ("a check no test runs", "%s/FixtureChecks.py: FixtureChecks.test_added_later is run by no test" % source),
                ("a check run that the script does not define",
                 "%s/FixtureChecks.py: a test runs FixtureChecks.test_skips, which the script does not define" % source),
                ("checks run without a limit", "checks_without_a_limit: its checks run without a limit of their own"),
                ("a script run whole", "script_run_whole: runs the checks of %s/FixtureChecks.py without a limit of "
                                       "each check's own" % source),
                ("cases run without a limit", "cases_without_a_limit: its cases run without a limit of their own"),
                ("a program no test runs", "%s/tests/unregistered_cases: no test runs its cases" % build),
                ("a case no test runs", "partial_cases: Skips.Always is run by no test"),
                ("a program that could not list its cases when registered",
                 "cannot_list.list: /bin/false cannot list its cases"),
                ("a program that cannot list its cases now", "%s/copies/unlistable_cases: cannot list its cases" % build),
                ("a program not built", "never_built_NOT_BUILT: the program is not built")]:
            with self.subTest(problem=problem):
                self.assertIn(line, named, result.stdout + result.stderr)
        # What is run as it should be goes unnamed: the cases the filter takes, the class left whole.
        self.assertNotIn("partial_cases: Passes.Quickly is run by no test", named)
        self.assertFalse([line for line in named if "OtherChecks" in line], result.stdout)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)

    def test_a_hang_is_cut_at_its_own_limit_and_named_and_the_rest_still_runs(self):
        self.configured()
        run = self.ctest("-j4", LAYOUT_FIXTURE_HANG="1")
        self.assertNotEqual(run.returncode, 0)
        # Cut by the runner and the test main at a check's limit (3 s), not by CTest's own later one.
        self.assertEqual(self.status_of(run.stdout, "fixture_checks"), "Failed")
        self.assertIn("[ TIMEOUT  ] FixtureChecks.test_hangs_when_asked ran past its limit of 3 s; the checks left unrun: "
                      "FixtureChecks.test_passes, FixtureChecks.test_skips", run.stdout)
        self.assertEqual(self.status_of(run.stdout, "layout_fixture_cases.Hangs"), "Failed")
        self.assertIn("[ TIMEOUT  ] Hangs.WhenAsked ran past its limit of 3 s", run.stdout)
        for test in ("fixture_checks.OtherChecks", "layout_fixture_cases.Passes", "layout_fixture_cases.Exits"):
            self.assertEqual(self.status_of(run.stdout, test), "Passed", run.stdout)

    def test_every_way_a_run_hangs_or_ends_is_cut_at_its_own_limit_and_named_by_suite_and_by_case(self):
        self.configured()
        helpers = os.path.join(self.root, "helpers.txt")
        pattern = "^(%s\\.)?(%s)(\\.|$)" % (PROGRAM, "|".join(way.suite for way in WAYS))
        try:
            for each_case in (False, True):
                mode = {"RAVELMOOR_TEST_CASES": "1"} if each_case else {}
                run = self.ctest("-j16", "-R", pattern, LAYOUT_FIXTURE_FAULTS="1", LAYOUT_FIXTURE_HANG="1",
                                 LAYOUT_FIXTURE_EXIT="1", LAYOUT_FIXTURE_HELPERS=helpers, **mode)
                self.assertNotEqual(run.returncode, 0)
                lines = run.stdout.splitlines()
                for way in WAYS:
                    with self.subTest(suite=way.suite, each_case=each_case):
                        names = ["%s.%s" % (way.suite, case) for case in way.cases]
                        if not each_case:
                            # The whole suite in one process: the program's own limit ends it (CTest's
                            # would say Timeout), and the cases after the fault are named unrun.
                            self.assertEqual(self.status_of(run.stdout, "%s.%s" % (PROGRAM, way.suite)), "Failed")
                            left = {"case": names[names.index("%s.%s" % (way.suite, way.at)) + 1:] if way.at else [],
                                    "before": names}.get(way.where, [])
                            self.assertIn(self.said(way.said, left), lines, run.stdout)
                            continue
                        for name in names:
                            faulty = way.where != "case" or name == "%s.%s" % (way.suite, way.at)
                            self.assertEqual(self.status_of(run.stdout, name), "Failed" if faulty else "Passed")
                            if faulty:
                                self.assertIn(self.said(way.said, [name] if way.where == "before" else []), lines,
                                              run.stdout)
                # The run that lost its events says so, and ends where it lost them.
                self.assertIn("[  FAILED  ] the run's events could not be told to its watch (descriptor 100: Bad "
                              "file descriptor; a case closed it, as closing every descriptor from 3 up does): the run "
                              "ends here", lines, run.stdout)
                # The helper went with the case that started it.
                with open(helpers) as f:
                    started = [int(pid) for pid in f.read().split()]
                self.assertEqual(len(started), 1)
                self.assertFalse(self.alive(started[0], 30), "the helper outlived its case")
                os.remove(helpers)
        finally:
            if os.path.exists(helpers):
                with open(helpers) as f:
                    for pid in f.read().split():
                        try:
                            os.kill(int(pid), signal.SIGKILL)
                        except (ProcessLookupError, ValueError):
                            pass

    @staticmethod
    def said(line, unrun):
        return line + ("; the cases left unrun: " + ", ".join(unrun) if unrun else "")

    @staticmethod
    def alive(pid, seconds):
        """Whether the process PID still runs after SECONDS (a killed one may take a moment)."""
        until = time.monotonic() + seconds
        while True:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except (OSError, IndexError):
                return False
            if state in ("Z", "X"):
                return False
            if time.monotonic() > until:
                return True
            time.sleep(0.1)

    @staticmethod
    def processes(*words):
        """{pid: parent pid} of the processes whose command line holds every one of WORDS."""
        return {pid: parent for pid, (parent, command, _) in live().items()
                if all(any(word in part for part in command) for word in words)}

    def test_a_run_of_checks_stopped_from_outside_takes_its_hanging_check_with_it(self):
        """CTest stopped by SIGINT (^C in a terminal) or the runner alone by SIGTERM or SIGKILL: the
        check it ran, hanging, ends too and leaves no process behind."""
        # Each check's own limit far off: the run is stopped while the check hangs.
        lists = os.path.join(self.source, "CMakeLists.txt")
        with open(lists) as f:
            text = f.read()
        with open(lists, "w") as f:
            f.write(text.replace("TIMEOUT 3 ARGS word)", "TIMEOUT 600 ARGS word)"))
        self.configured()
        script = os.path.realpath(self.script)
        note = os.path.join(self.root, "hanging.txt")
        for way in ("SIGINT to CTest's group", "SIGTERM to the runner", "SIGKILL to the runner"):
            with self.subTest(way=way):
                if os.path.exists(note):
                    os.remove(note)
                ctest = subprocess.Popen(["ctest", "-j4", "-R", "^fixture_checks$"], cwd=self.build,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         env=environment(LAYOUT_FIXTURE_HANG="1", LAYOUT_FIXTURE_HANGING_NOTE=note),
                                         start_new_session=True)
                try:
                    # Until the check hangs (a bound for a run that never gets there).
                    until = time.monotonic() + 300
                    while not (os.path.exists(note) and os.path.getsize(note)) and time.monotonic() < until:
                        time.sleep(0.1)
                    children = self.processes("check_runner.py", "child", script)
                    self.assertEqual(len(children), 1, "the check never started")
                    if way.startswith("SIGINT"):
                        os.killpg(ctest.pid, signal.SIGINT)
                    else:
                        runner = list(children.values())[0]
                        os.kill(runner, signal.SIGTERM if "SIGTERM" in way else signal.SIGKILL)
                    for pid in children:
                        self.assertFalse(self.alive(pid, 30), "the check outlived its runner: %s" %
                                         self.processes("check_runner.py", script))
                finally:
                    try:
                        os.killpg(ctest.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    ctest.wait()
                    for pid in self.processes("check_runner.py", script):
                        os.kill(pid, signal.SIGKILL)

    def test_a_case_that_ends_the_program_fails_naming_it(self):
        self.configured()
        run = self.ctest("-j4", LAYOUT_FIXTURE_EXIT="1")
        self.assertEqual(self.status_of(run.stdout, "fixture_checks"), "Failed")
        self.assertIn("[  FAILED  ] FixtureChecks.test_exits_when_asked: the run ended during it (status 0); the checks left "
                      "unrun: FixtureChecks.test_hangs_when_asked, FixtureChecks.test_passes, FixtureChecks.test_skips",
                      run.stdout)
        self.assertEqual(self.status_of(run.stdout, "layout_fixture_cases.Exits"), "Failed")
        self.assertIn("[  FAILED  ] Exits.WhenAsked: the program exited before the run's end", run.stdout)
        self.assertEqual(self.status_of(run.stdout, "layout_fixture_cases.Hangs"), "Passed", run.stdout)

    def test_a_failed_check_fails_its_run_whatever_status_the_exit_sets(self):
        self.configured()
        run = self.ctest("-R", "^fixture_checks.OtherChecks$", LAYOUT_FIXTURE_EXIT_ZERO="1")
        self.assertEqual(self.status_of(run.stdout, "fixture_checks.OtherChecks"), "Failed", run.stdout)
        self.assertIn("[  FAILED  ] FixtureChecks.py: its exit after the run (an atexit handler, a thread joined at exit, "
                      "a finaliser calling os._exit) ended it with status 0, where the run had ended with 1; the checks "
                      "that failed: OtherChecks.test_fails_and_its_exit_says_zero_when_asked", run.stdout)

    def test_every_skipped_case_is_named_before_ctests_closing_lines(self):
        self.configured()
        skipped = os.path.join(self.root, "skipped-cases.txt")
        ctest = subprocess.Popen(["ctest", "-j4"], cwd=self.build, stdout=subprocess.PIPE,
                                 env=environment(RAVELMOOR_SKIPPED_CASES=skipped))
        named = subprocess.run(["/usr/bin/python3", NAME_SKIPPED, skipped], stdin=ctest.stdout, capture_output=True,
                               text=True, timeout=600)
        ctest.stdout.close()
        self.assertEqual(ctest.wait(timeout=600), 0, named.stdout)
        self.assertEqual(named.returncode, 0)
        output = named.stdout
        # The suite and the class with a skip among passes show as passed: the cases are named below.
        self.assertEqual(self.status_of(output, "layout_fixture_cases.Skips"), "Passed")
        self.assertEqual(self.status_of(output, "fixture_checks"), "Passed")
        closing = output.index("% tests passed")
        for line in ("Skips.Always (layout_fixture_cases): nothing to do here",
                     "FixtureChecks.test_skips (FixtureChecks.py): nothing to do here"):
            self.assertIn(line, output)
            self.assertLess(output.index(line), closing, output)
        self.assertIn("2 cases skipped", output)
        self.assertNotIn("Skips.Never", output)

    def test_a_case_list_is_made_again_when_a_variable_that_shapes_it_changes(self):
        self.configured()

        def listed(**env):
            tests = self.registered(**env)
            each = sorted(t for t in tests if t.startswith("Listed/ByEnvironment.Case/"))
            batch = tests.get("layout_fixture_cases.Listed/ByEnvironment")
            limit = {p["name"]: p["value"] for p in batch["properties"]}["TIMEOUT"] if batch else None
            return each, limit

        # CTest's own limit: each case's and each of the six stretches around them (start, the
        # environments' and the suite's set-up and tear-down, exit), and a margin.
        self.assertEqual(listed(), ([], 3 * (2 + 6) + 30))
        self.assertEqual(len(listed(RAVELMOOR_TEST_CASES="1")[0]), 2)
        self.assertEqual(len(listed(RAVELMOOR_TEST_CASES="1", LAYOUT_FIXTURE_CASES="5")[0]), 5)
        self.assertEqual(listed(LAYOUT_FIXTURE_CASES="5"), ([], 3 * (5 + 6) + 30))
        self.assertEqual(len(listed(RAVELMOOR_TEST_CASES="1")[0]), 2)
        # A variable the program never looks at leaves the kept list as it is.
        lists = [os.path.join(self.build, f) for f in os.listdir(self.build) if f.endswith(".cases")]
        self.assertEqual(len(lists), 1)
        made = os.stat(lists[0]).st_mtime_ns
        listed(LAYOUT_FIXTURE_UNREAD="1")
        self.assertEqual(os.stat(lists[0]).st_mtime_ns, made)

    def test_a_list_of_checks_leaves_out_none_that_the_script_defines(self):
        lists = os.path.join(self.source, "CMakeLists.txt")
        with open(lists) as f:
            text = f.read()
        with open(lists, "w") as f:
            f.write(text.replace("TIMEOUT 3 ARGS word)", "TIMEOUT 3 ARGS word CHECKS test_passes)"))
        self.configured()
        tests = self.registered()
        run = [c for name in ("fixture_checks", "fixture_checks.OtherChecks") for c in tests[name]["command"]]
        for check in ("FixtureChecks.test_passes", "FixtureChecks.test_skips", "FixtureChecks.test_hangs_when_asked",
                      "FixtureChecks.test_exits_when_asked", "OtherChecks.test_in_another_class"):
            self.assertIn(check, run)

    def test_a_check_named_that_the_script_does_not_define_stops_the_configuration(self):
        with open(os.path.join(self.source, "CMakeLists.txt"), "a") as lists:
            lists.write("ravelmoor_python_tests(fixture_checks LABEL social SCRIPT FixtureChecks.py TIMEOUT 3 ARGS word\n"
                        "  CHECKS test_passes test_never_written)\n")
        result = self.configure()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("has no check FixtureChecks.test_never_written", " ".join(result.stderr.split()))


if __name__ == "__main__":
    unittest.main()
