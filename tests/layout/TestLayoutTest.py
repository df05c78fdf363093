#!/usr/bin/python3
"""The test layout: this build's default layout runs every Python check and every GoogleTest case
that exists, each under a limit of its own (layout_audit.py); and the build's own functions, on a
small project of fixtures (fixture/: a script of checks, and the program layout_fixture_cases),
register a check added to a script at the next build (the audit naming it until then), cut a hang at
its own limit and name it, fail a case that ends the program early naming it, name every skipped
case before CTest's closing lines (scripts/name-skipped-cases), make a list of cases again when a
variable that shapes it changes, run the checks a list leaves out, and refuse a check named that
the script does not define.

Usage: TestLayoutTest.py SOURCE BUILD FIXTURE_PROGRAM [unittest arguments]"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1)
BUILD = sys.argv.pop(1)
FIXTURE_PROGRAM = sys.argv.pop(1)
HERE = os.path.dirname(os.path.abspath(__file__))
AUDIT = os.path.join(HERE, "layout_audit.py")
NAME_SKIPPED = os.path.join(SOURCE, "scripts", "name-skipped-cases")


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


class TestLayoutTest(unittest.TestCase):
    def test_every_check_and_case_of_this_build_is_run_by_the_default_layout_under_a_limit_of_its_own(self):
        result = audit(SOURCE, BUILD)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("each run by a test of the default layout under a limit of its own", result.stdout)
        counts = re.search(r"(\d+) checks of (\d+) scripts and (\d+) cases of (\d+) programs", result.stdout)
        self.assertIsNotNone(counts, result.stdout)
        self.assertTrue(all(int(n) > 0 for n in counts.groups()), result.stdout)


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

    def test_a_hang_is_cut_at_its_own_limit_and_named_and_the_rest_still_runs(self):
        self.configured()
        run = self.ctest("-j4", LAYOUT_FIXTURE_HANG="1")
        self.assertNotEqual(run.returncode, 0)
        # Cut by the runner and the test main at a check's limit (3 s), not by CTest's own later one.
        self.assertEqual(self.status_of(run.stdout, "fixture_checks"), "Failed")
        self.assertIn("[ TIMEOUT  ] FixtureChecks.test_hangs_when_asked ran past its limit of 3 s", run.stdout)
        self.assertEqual(self.status_of(run.stdout, "layout_fixture_cases.Hangs"), "Failed")
        self.assertIn("[ TIMEOUT  ] Hangs.WhenAsked ran past its limit of 3 s", run.stdout)
        for test in ("fixture_checks.OtherChecks", "layout_fixture_cases.Passes", "layout_fixture_cases.Exits"):
            self.assertEqual(self.status_of(run.stdout, test), "Passed", run.stdout)

    def test_a_case_that_ends_the_program_fails_naming_it(self):
        self.configured()
        run = self.ctest("-j4", LAYOUT_FIXTURE_EXIT="1")
        self.assertEqual(self.status_of(run.stdout, "fixture_checks"), "Failed")
        self.assertIn("[  FAILED  ] FixtureChecks.test_exits_when_asked: the run ended during it (status 0)", run.stdout)
        self.assertEqual(self.status_of(run.stdout, "layout_fixture_cases.Exits"), "Failed")
        self.assertIn("[  FAILED  ] Exits.WhenAsked: the program exited before the run's end", run.stdout)
        self.assertEqual(self.status_of(run.stdout, "layout_fixture_cases.Hangs"), "Passed", run.stdout)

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

        self.assertEqual(listed(), ([], 3 * 2 + 30))
        self.assertEqual(len(listed(RAVELMOOR_TEST_CASES="1")[0]), 2)
        self.assertEqual(len(listed(RAVELMOOR_TEST_CASES="1", LAYOUT_FIXTURE_CASES="5")[0]), 5)
        self.assertEqual(listed(LAYOUT_FIXTURE_CASES="5"), ([], 3 * 5 + 30))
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
