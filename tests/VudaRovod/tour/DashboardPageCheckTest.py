#!/usr/bin/python3
"""Runs scripts/dashboard-page-check against stand-ins for vudarovod-dashboard (a build folder
holding a script in the tool's place): a bad command line is refused in a line, not a traceback;
the plain page must pass before any other is judged; a page is judged by the processor time its
run spent, never by the time it waited.

Usage: DashboardPageCheckTest.py PATH_TO_DASHBOARD_PAGE_CHECK [unittest arguments]"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1)

# What the stand-in prints for a run that went as it should: the page over the error screen, and
# Back leaving it.
SCREENS = 'print(\'screen VRDashboardToolWebPage "Web Page"\'); print(\'screen VRDeadEndErrorController "Error"\')'


class DashboardPageCheckTest(unittest.TestCase):
    def setUp(self):
        self.build = tempfile.mkdtemp(prefix="dashboard-page-check-test-")

    def tearDown(self):
        shutil.rmtree(self.build, ignore_errors=True)

    def stand_in(self, body):
        """A build folder whose tool runs `body` (Python; `page` is the page's name, from --web)
        and then prints the screens of a run that went as it should."""
        tools = os.path.join(self.build, "tools")
        os.makedirs(tools, exist_ok=True)
        path = os.path.join(tools, "vudarovod-dashboard")
        with open(path, "w") as out:
            out.write("#!/usr/bin/python3\nimport sys, time\npage = sys.argv[sys.argv.index('--web') + 1][len('pages/'):]\n"
                      "open(%r, 'a').write(page + '\\n')\n%s\n%s\n" % (os.path.join(self.build, "runs"), body, SCREENS))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def runs(self):
        """The pages the stand-in was run on, in order."""
        with open(os.path.join(self.build, "runs")) as f:
            return f.read().split()

    def check(self, *args):
        # The runs the check keeps for a person go with the test's folder. The check makes its
        # hostile pictures first, seconds of work that a busy machine stretches to minutes: the
        # test's own limit ends a run that hangs.
        return subprocess.run(["/usr/bin/python3", CHECK] + list(args), capture_output=True, text=True,
                              env=dict(os.environ, TMPDIR=self.build))

    def test_bad_command_lines_are_refused_in_a_line(self):
        self.stand_in("")
        cases = [
            (["--build", self.build, "no-such-page"], "no page called no-such-page"),
            (["--build", os.path.join(self.build, "missing"), "words"], "no dashboard tool at"),
            (["--build", os.path.join(self.build, "tools", "vudarovod-dashboard"), "words"], "no dashboard tool at"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.check(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.build, "runs")), "no page was run")

    def test_a_plain_page_that_fails_fails_the_check_before_any_other_is_run(self):
        self.stand_in("if page == 'plain':\n    sys.stderr.write('the plain page broke\\n'); sys.exit(3)")
        result = self.check("--build", self.build, "words", "floats")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("status 3: the plain page broke", result.stdout)
        self.assertIn("the plain page failed", result.stdout)
        self.assertEqual(self.runs(), ["plain"])

    def test_a_page_is_judged_by_its_processor_time_not_by_when_it_ended(self):
        # "words" waits 5 s without working (a run waiting for a processor on a loaded machine);
        # "floats" works 4.5 s of processor time more than the plain page.
        self.stand_in("if page == 'words':\n    time.sleep(5)\n"
                      "if page == 'floats':\n    while time.process_time() < 4.5:\n        pass")
        result = self.check("--build", self.build, "words", "floats")
        self.assertEqual(self.runs(), ["plain", "words", "floats"])
        lines = {line.split()[0]: line for line in result.stdout.splitlines() if line.split()}
        self.assertTrue(lines["words"].endswith("ok"), result.stdout)
        self.assertIn("of processor time past the plain page's", lines["floats"])
        self.assertIn("1 of 2 pages failed", result.stdout)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
