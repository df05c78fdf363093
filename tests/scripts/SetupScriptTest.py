#!/usr/bin/python3
"""scripts/setup asks apt only for the packages its list names that dpkg does not have installed,
and nothing when it has them all: a package held at its version, one selected for removal but
still there, or one whose triggers wait for another program's install to run them, is installed; one
unpacked or half-configured (another program's install under way, or one that failed), one removed
with its configuration left, and one dpkg has never heard of are not.

Each run is of the real script, linked beside a list of packages of the test's own; dpkg-query
itself reads a database of dpkg's own format that the test writes (DPKG_ADMINDIR), and the commands
that would change the machine (apt-get, apt, sudo) are stand-ins that note how they were called.

Usage: SetupScriptTest.py PATH_TO_SETUP [unittest arguments]"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SETUP = os.path.abspath(sys.argv.pop(1))

# A stand-in for a command that changes the machine: notes its name and arguments, one line a call.
NOTING = '''#!/bin/sh
echo "$(basename "$0") $*" >> "%s"
'''

# Packages in each of dpkg's states (the third word of their Status field): the Status, what else
# dpkg's database holds for that state, and whether setup may take the package as there. The one
# awaiting triggers waits on the one whose triggers are pending.
PACKAGES = [
    ("ravelmoor-installed", "install ok installed", "", True),
    ("ravelmoor-held", "hold ok installed", "", True),
    ("ravelmoor-deselected", "deinstall ok installed", "", True),
    ("ravelmoor-triggered", "install ok triggers-pending", "Triggers-Pending: ldconfig\n", True),
    ("ravelmoor-awaiting", "install ok triggers-awaited", "Triggers-Awaited: ravelmoor-triggered\n", True),
    ("ravelmoor-half-configured", "install ok half-configured", "", False),
    ("ravelmoor-unpacked", "install ok unpacked", "", False),
    ("ravelmoor-half-installed", "install reinstreq half-installed", "", False),
    ("ravelmoor-removed", "deinstall ok config-files", "", False),
]


class SetupScriptTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ravelmoor-setup-")
        self.scripts = os.path.join(self.root, "scripts")
        self.database = os.path.join(self.root, "dpkg")
        self.commands = os.path.join(self.root, "bin")
        self.calls = os.path.join(self.root, "calls.txt")
        for folder in (self.scripts, self.database, self.commands):
            os.mkdir(folder)
        os.symlink(SETUP, os.path.join(self.scripts, "setup"))
        for name in ("apt-get", "apt", "sudo"):
            path = os.path.join(self.commands, name)
            with open(path, "w") as command:
                command.write(NOTING % self.calls)
            os.chmod(path, 0o755)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_setup(self, packages, unknown=()):
        """setup over a list of the PACKAGES (rows of PACKAGES above) and the UNKNOWN, with dpkg's
        database holding PACKAGES; the run and the calls of the stand-ins."""
        with open(os.path.join(self.scripts, "packages.txt"), "w") as wanted:
            wanted.write("# The packages of the test's own\n")
            for name in [row[0] for row in packages] + list(unknown):
                wanted.write("%s\n" % name)
            wanted.write("\n  # an indented note\n")
        with open(os.path.join(self.database, "status"), "w") as database:
            for name, status, more, _ in packages:
                database.write("Package: %s\nStatus: %s\nPriority: optional\nSection: misc\n"
                               "Maintainer: Nobody <nobody@example.org>\nArchitecture: all\nVersion: 1.0\n%s"
                               "Description: a package of the test's own\n\n" % (name, status, more))
        env = dict(os.environ, DPKG_ADMINDIR=self.database, PATH=self.commands + os.pathsep + os.environ["PATH"])
        run = subprocess.run([os.path.join(self.scripts, "setup")], capture_output=True, text=True, timeout=120,
                             env=env)
        calls = []
        if os.path.exists(self.calls):
            with open(self.calls) as noted:
                calls = [line.split() for line in noted.read().splitlines()]
            os.remove(self.calls)
        return run, calls

    def test_packages_dpkg_has_installed_ask_apt_nothing(self):
        present = [row for row in PACKAGES if row[3]]
        run, calls = self.run_setup(present)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(calls, [], run.stdout + run.stderr)
        self.assertEqual(run.stdout, "setup: all %d packages present\n" % len(present))

    def test_apt_installs_exactly_the_packages_dpkg_has_not_installed(self):
        run, calls = self.run_setup(PACKAGES, unknown=["ravelmoor-unknown"])
        output = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, output)
        # As root apt-get is run itself, otherwise through sudo.
        calls = [call[1:] if call[0] == "sudo" else call for call in calls]
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], ["apt-get", "update", "-qq"], output)
        self.assertEqual(calls[1][:5], ["apt-get", "install", "-y", "-qq", "--no-install-recommends"], output)
        expected = [name for name, _, _, present in PACKAGES if not present] + ["ravelmoor-unknown"]
        self.assertEqual(calls[1][5:], expected, output)


if __name__ == "__main__":
    unittest.main()
