#!/usr/bin/python3
"""scripts/test, run on a small project of its own (a script of checks and a GoogleTest program on
the shared test main, registered by the build's own functions), sets the machine up first, names
every case that skipped before CTest's closing lines, also when the build folder is given relative
to where it is run (RAVELMOOR_BUILD_DIR=build-asan, as the README writes it); and a filter that
matches no test fails the run. None of it asks the machine's package manager anything: the
project's setup is a stand-in that notes it ran, and the package manager's commands refuse. A skip that cannot be noted where RAVELMOOR_SKIPPED_CASES says (a relative name, a folder
that is not there) fails the program or the run that skipped, naming the file, instead of leaving
the case out of the summary in silence.

Usage: RunTestsScriptTest.py SOURCE FIXTURE_PROGRAM [unittest arguments]
FIXTURE_PROGRAM is a program on the shared test main with a suite Skips (Skips.Always skips)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1))
FIXTURE_PROGRAM = os.path.abspath(sys.argv.pop(1))
RUNNER = os.path.join(SOURCE, "tests", "support", "check_runner.py")
# What scripts/test runs of the project: the scripts themselves, the project's own, but setup.
SCRIPTS = ["test", "build", "cpu-count", "name-skipped-cases"]
# The project's setup, which asks the package manager (tested on its own by SetupScriptTest.py),
# stands in here as a script that notes it ran.
SETUP = '''#!/bin/sh
echo "setup $*" >> "$(dirname "$0")/../setup-ran"
'''
# The machine's package manager, each command of it standing in front of the real one: none may
# be asked anything while the project's scripts run here (another program may be installing
# packages, holding dpkg's lock), so each stand-in fails saying who asked.
PACKAGE_MANAGER = ["apt", "apt-get", "apt-cache", "aptitude", "dpkg", "dpkg-query", "sudo"]
REFUSAL = '''#!/bin/sh
echo "the package manager was asked: $(basename "$0") $*" >&2
exit 100
'''

CHECKS = '''import unittest


class Checks(unittest.TestCase):
    def test_passes(self):
        pass

    def test_skips(self):
        self.skipTest("nothing to do here")


if __name__ == "__main__":
    unittest.main()
'''

# The tests are registered in a folder below the top, as the project's own are: they run there.
PROJECT = '''cmake_minimum_required(VERSION 3.25)
project(RunTestsFixture NONE)
set(RAVELMOOR_SANITIZER "")
list(APPEND CMAKE_MODULE_PATH [==[{source}/cmake]==])
include(Ravelmoor)
enable_testing()
add_subdirectory(checks)
'''
CHECKS_FOLDER = '''ravelmoor_python_tests(fixture_checks LABEL framework SCRIPT Checks.py TIMEOUT 60)
ravelmoor_test_program(NAME fixture_cases PROGRAM [==[{program}]==] LABEL framework TIMEOUT 60)
'''


def environment(**changes):
    """This process's environment without the variables of the run around it, with CHANGES."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("RAVELMOOR_", "LAYOUT_FIXTURE_"))}
    env.update(changes)
    return env


class RunTestsScriptTest(unittest.TestCase):
    """A project of its own at ROOT, with links to the project's scripts."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ravelmoor-run-tests-")
        os.mkdir(os.path.join(cls.root, "scripts"))
        for name in SCRIPTS:
            os.symlink(os.path.join(SOURCE, "scripts", name), os.path.join(cls.root, "scripts", name))
        with open(os.path.join(cls.root, "scripts", "setup"), "w") as setup:
            setup.write(SETUP)
        os.chmod(os.path.join(cls.root, "scripts", "setup"), 0o755)
        with open(os.path.join(cls.root, "CMakeLists.txt"), "w") as lists:
            lists.write(PROJECT.format(source=SOURCE))
        os.mkdir(os.path.join(cls.root, "checks"))
        with open(os.path.join(cls.root, "checks", "CMakeLists.txt"), "w") as lists:
            lists.write(CHECKS_FOLDER.format(program=FIXTURE_PROGRAM))
        with open(os.path.join(cls.root, "checks", "Checks.py"), "w") as checks:
            checks.write(CHECKS)
        cls.refusals = os.path.join(cls.root, "package-manager")
        os.mkdir(cls.refusals)
        for name in PACKAGE_MANAGER:
            with open(os.path.join(cls.refusals, name), "w") as command:
                command.write(REFUSAL)
            os.chmod(os.path.join(cls.refusals, name), 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def run_tests(self, *args, build="build-relative"):
        """scripts/test ARGS from ROOT, the build folder BUILD as given (relative to ROOT); with
        what the setup's stand-in noted (setups, a line for each time it ran)."""
        noted = os.path.join(self.root, "setup-ran")
        if os.path.exists(noted):
            os.remove(noted)
        run = subprocess.run([os.path.join(self.root, "scripts", "test")] + list(args), cwd=self.root,
                             capture_output=True, text=True, timeout=900,
                             env=environment(RAVELMOOR_BUILD_DIR=build, RAVELMOOR_JOBS="2",
                                             PATH=self.refusals + os.pathsep + os.environ["PATH"]))
        run.setups = []
        if os.path.exists(noted):
            with open(noted) as lines:
                run.setups = lines.read().splitlines()
        return run

    def test_every_skipped_case_is_named_with_a_relative_build_folder(self):
        run = self.run_tests()
        output = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, output)
        self.assertEqual(run.setups, ["setup "], output)
        self.assertTrue(os.path.isdir(os.path.join(self.root, "build-relative", "Testing")), output)
        closing = run.stdout.index("% tests passed")
        for line in ("\tSkips.Always (layout_fixture_cases): nothing to do here\n",
                     "\tChecks.test_skips (Checks.py): nothing to do here\n"):
            self.assertIn(line, run.stdout)
            self.assertLess(run.stdout.index(line), closing, output)
        self.assertIn("2 cases skipped:", run.stdout)

    def test_a_filter_that_matches_no_test_fails_the_run(self):
        run = self.run_tests("-R", "no-test-is-named-so")
        output = run.stdout + run.stderr
        self.assertNotEqual(run.returncode, 0, output)
        self.assertIn("No tests were found", output)


class SkipNotedTest(unittest.TestCase):
    """A skip noted where RAVELMOOR_SKIPPED_CASES says, or the program or the run fails saying so."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ravelmoor-skips-")
        self.checks = os.path.join(self.folder, "Checks.py")
        with open(self.checks, "w") as checks:
            checks.write(CHECKS)
        self.work = os.path.join(self.folder, "work")
        os.mkdir(self.work)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_skip(self, kind, skipped_file):
        if kind == "program":
            command = [FIXTURE_PROGRAM, "--gtest_filter=Skips.*"]
            name = "Skips.Always"
        else:
            command = ["/usr/bin/python3", RUNNER, "run", "--limit", "60", self.checks, "--",
                       "Checks.test_passes", "Checks.test_skips"]
            name = "Checks.test_skips"
        run = subprocess.run(command, cwd=self.work, capture_output=True, text=True, timeout=120,
                             env=environment(RAVELMOOR_SKIPPED_CASES=skipped_file))
        return run, name, run.stdout + run.stderr

    def test_a_skip_is_noted_in_the_file_named(self):
        skipped = os.path.join(self.folder, "skipped.txt")
        for kind in ("program", "checks"):
            with self.subTest(kind=kind):
                run, name, output = self.run_skip(kind, skipped)
                self.assertEqual(run.returncode, 0, output)
                with open(skipped) as lines:
                    self.assertIn(name + " (", lines.read())

    def test_a_skip_that_cannot_be_noted_fails_naming_the_file(self):
        places = ["skipped.txt", "work/skipped.txt", os.path.join(self.folder, "no-such-folder", "skipped.txt"),
                  self.folder]
        for kind in ("program", "checks"):
            for place in places:
                with self.subTest(kind=kind, place=place):
                    run, name, output = self.run_skip(kind, place)
                    self.assertNotEqual(run.returncode, 0, output)
                    self.assertIn("[  FAILED  ] %s: its skip cannot be noted in RAVELMOOR_SKIPPED_CASES, %s (" %
                                  (name, place), output)
                    # Nothing noted where the name would lead from the program's own folder.
                    self.assertEqual(os.listdir(self.work), [])


if __name__ == "__main__":
    unittest.main()
