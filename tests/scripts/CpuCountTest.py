#!/usr/bin/python3
"""scripts/cpu-count, the number of jobs scripts/build and scripts/test run at once, is no more
than the processors this process may run on (its affinity mask: taskset, a cpuset), whatever
OMP_NUM_THREADS says, and no more than the processor time granted to its own control group or to
any group above it (version 2's cpu.max, version 1's quota over period), rounded up to whole
processors; a group without a limit, or with one it cannot read, leaves the count alone.

The groups are tried twice: as a made-up hierarchy (a folder read in place of /proc/self names
the process's groups and the mounts), and as real groups made on this machine, a child moved
into them, where the machine lets the test make them (skipped, saying why, where it does not).

Usage: CpuCountTest.py PATH_TO_CPU_COUNT [unittest arguments]"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

CPU_COUNT = sys.argv.pop(1)
PROCESSORS = sorted(os.sched_getaffinity(0))
# Settings that nproc takes for the answer and cpu-count must not.
THREAD_SETTINGS = {"OMP_NUM_THREADS": "64", "OMP_THREAD_LIMIT": "1"}


def run_count(command, environment=None, preexec_fn=None):
    environment = dict({name: value for name, value in os.environ.items() if name not in THREAD_SETTINGS},
                       **(environment or {}))
    run = subprocess.run(command, capture_output=True, text=True, timeout=60, env=environment, preexec_fn=preexec_fn)
    if run.returncode != 0 or run.stderr != "":
        raise AssertionError("%s ended %d: %s" % (command, run.returncode, run.stderr))
    return int(run.stdout)


def on(processors):
    """The command prefix that runs a program on the first PROCESSORS processors this one may use."""
    return ["taskset", "-c", ",".join(str(p) for p in PROCESSORS[:processors])]


class CpuCountTest(unittest.TestCase):
    """A made-up hierarchy: version 2 mounted at the folder's top, version 1's cpu controller at
    cpu/ or cpu,cpuacct/ where the case has that folder, as a machine of both versions has them."""

    def setUp(self):
        # A space in the mount points: mountinfo writes it escaped.
        self.root = tempfile.mkdtemp(prefix="cpu count-")
        self.groups = os.path.join(self.root, "cgroup")
        self.proc = os.path.join(self.root, "proc-self")
        self.processors = len(PROCESSORS)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def reset(self, files):
        shutil.rmtree(self.groups, ignore_errors=True)
        os.makedirs(self.groups)
        for name, text in files.items():
            self.write(name, text)

    def write(self, name, text):
        path = os.path.join(self.groups, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text + "\n")

    def describe(self, group, mount_root="/"):
        """Writes the process's groups (GROUP in every hierarchy) and the mounts, each of the
        hierarchy from MOUNT_ROOT down."""
        os.makedirs(self.proc, exist_ok=True)
        escaped = lambda path: path.replace("\\", "\\134").replace(" ", "\\040")
        mounts = ["22 1 0:20 / /proc rw,nosuid - proc proc rw",
                  "30 25 0:26 %s %s rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw,nsdelegate" %
                  (mount_root, escaped(self.groups))]
        lines = ["0::%s" % group, "9:name=systemd:%s" % group, "3:cpuset:%s" % group]
        for index, controllers in enumerate(["cpu", "cpu,cpuacct"]):
            if os.path.isdir(os.path.join(self.groups, controllers)):
                mounts.append("%d 25 0:%d %s %s rw,relatime shared:%d - cgroup cgroup rw,%s" % (
                    31 + index, 27 + index, mount_root, escaped(os.path.join(self.groups, controllers)), 9 + index,
                    controllers))
                lines.insert(1, "%d:%s:%s" % (1 + index, controllers, group))
        with open(os.path.join(self.proc, "cgroup"), "w") as out:
            out.write("".join(line + "\n" for line in lines))
        with open(os.path.join(self.proc, "mountinfo"), "w") as out:
            out.write("".join(line + "\n" for line in mounts))

    def count(self, group="/", processors=None, mount_root="/", environment=None):
        self.describe(group, mount_root)
        command = (on(processors) if processors else []) + [CPU_COUNT]
        return run_count(command, dict(environment or {}, RAVELMOOR_PROC_SELF=self.proc))

    def test_the_count_is_the_processors_unless_a_group_on_the_path_grants_less_time(self):
        many = 1000  # more than any machine this runs on has
        job = "/build/job"  # the process's own group, below another
        cases = [
            ("/", {}, self.processors),
            ("/", {"cpu.max": "max 100000"}, self.processors),
            ("/", {"cpu.max": "200000 100000"}, min(2, self.processors)),
            ("/", {"cpu.max": "150000 100000"}, min(2, self.processors)),
            ("/", {"cpu.max": "50000 100000"}, 1),
            ("/", {"cpu.max": "%d 100000" % (many * 100000)}, self.processors),
            ("/", {"cpu.max": "0 100000"}, self.processors),
            ("/", {"cpu.max": "lots"}, self.processors),
            ("/", {"cpu.max": ""}, self.processors),
            ("/", {"cpu/cpu.cfs_quota_us": "-1", "cpu/cpu.cfs_period_us": "100000"}, self.processors),
            ("/", {"cpu/cpu.cfs_quota_us": "100000", "cpu/cpu.cfs_period_us": "100000"}, 1),
            ("/", {"cpu,cpuacct/cpu.cfs_quota_us": "250000", "cpu,cpuacct/cpu.cfs_period_us": "100000"},
             min(3, self.processors)),
            ("/", {"cpu.max": "max 100000", "cpu/cpu.cfs_quota_us": "100000", "cpu/cpu.cfs_period_us": "100000"}, 1),
            # Version 2: the process's own group, a group above it, the smallest along the path,
            # and never a group the process is not in.
            (job, {"build/job/cpu.max": "200000 100000"}, min(2, self.processors)),
            (job, {"build/cpu.max": "300000 100000", "build/job/cpu.max": "max 100000"}, min(3, self.processors)),
            (job, {"cpu.max": "500000 100000", "build/cpu.max": "200000 100000",
                   "build/job/cpu.max": "400000 100000"}, min(2, self.processors)),
            (job, {"cpu.max": "100000 100000", "build/job/cpu.max": "max 100000"}, 1),
            (job, {"other/cpu.max": "100000 100000", "build/other/cpu.max": "100000 100000",
                   "build/job/cpu.max": "max 100000"}, self.processors),
            # Version 1, likewise.
            (job, {"cpu/build/job/cpu.cfs_quota_us": "200000", "cpu/build/job/cpu.cfs_period_us": "100000"},
             min(2, self.processors)),
            (job, {"cpu/build/cpu.cfs_quota_us": "100000", "cpu/build/cpu.cfs_period_us": "100000",
                   "cpu/build/job/cpu.cfs_quota_us": "-1", "cpu/build/job/cpu.cfs_period_us": "100000"}, 1),
            (job, {"cpu,cpuacct/build/job/cpu.cfs_quota_us": "250000",
                   "cpu,cpuacct/build/job/cpu.cfs_period_us": "100000"}, min(3, self.processors)),
            (job, {"cpu/build/other/cpu.cfs_quota_us": "100000", "cpu/build/other/cpu.cfs_period_us": "100000",
                   "cpu/build/job/cpu.cfs_quota_us": "-1", "cpu/build/job/cpu.cfs_period_us": "100000"},
             self.processors),
            (job, {"cpu/build/job/cpu.cfs_quota_us": "200000"}, self.processors),
            # Both versions: the smaller.
            (job, {"build/job/cpu.max": "300000 100000", "cpu/build/cpu.cfs_quota_us": "200000",
                   "cpu/build/cpu.cfs_period_us": "100000"}, min(2, self.processors)),
        ]
        for group, files, expected in cases:
            with self.subTest(group=group, files=files):
                self.reset(files)
                self.assertEqual(self.count(group), expected)

    def test_a_mount_of_part_of_a_hierarchy_shows_the_groups_below_its_root(self):
        # A container's view: the mounts start at its group, /ctr, which the process's path names.
        self.reset({"job/cpu.max": "200000 100000", "cpu/job/cpu.cfs_quota_us": "-1",
                    "cpu/job/cpu.cfs_period_us": "100000", "cpu/cpu.cfs_quota_us": "300000",
                    "cpu/cpu.cfs_period_us": "100000"})
        self.assertEqual(self.count("/ctr/job", mount_root="/ctr"), min(2, self.processors))
        self.assertEqual(self.count("/ctr", mount_root="/ctr"), min(3, self.processors))
        # A group outside the mount's part (another namespace's) takes none of its limits.
        self.assertEqual(self.count("/elsewhere/job", mount_root="/ctr"), self.processors)
        self.assertEqual(self.count("/../job", mount_root="/"), self.processors)

    def test_a_namespace_of_groups_without_a_mount_of_its_own_finds_its_group_by_what_it_holds(self):
        # unshare -C without mounting again: the process's path starts at the namespace's group,
        # and the mount's root shows as /../.. above it; the folder that holds the process (by its
        # number in cgroup.procs) is its group, not a sibling with a smaller quota.
        os.makedirs(self.proc, exist_ok=True)
        with open(os.path.join(self.proc, "stat"), "w") as out:
            out.write("4242 (bash) S 1 4242 4242 0 -1\n")
        files = {"outer/small/cpu.max": "100000 100000", "outer/small/cgroup.procs": "7\n4243",
                 "outer/ns/cgroup.procs": "4242", "outer/ns/cpu.max": "200000 100000",
                 "cpu/outer/small/cgroup.procs": "7", "cpu/outer/small/cpu.cfs_quota_us": "100000",
                 "cpu/outer/small/cpu.cfs_period_us": "100000", "cpu/outer/ns/cgroup.procs": "4242"}
        self.reset(files)
        self.assertEqual(self.count("/", mount_root="/../.."), min(2, self.processors))
        # Its own group below the namespace's, and a limit above the namespace's group.
        self.reset(dict(files, **{"outer/ns/cgroup.procs": "", "outer/ns/job/cgroup.procs": "4242",
                                  "cpu/outer/ns/job/cgroup.procs": "4242", "cpu/outer/cpu.cfs_quota_us": "300000",
                                  "cpu/outer/cpu.cfs_period_us": "100000", "outer/ns/cpu.max": "max 100000"}))
        self.assertEqual(self.count("/job", mount_root="/../.."), min(3, self.processors))
        # No folder there holds it: no limit is taken.
        self.reset({"outer/small/cpu.max": "100000 100000", "outer/small/cgroup.procs": "7"})
        self.assertEqual(self.count("/", mount_root="/../.."), self.processors)

    def test_without_the_groups_described_the_count_is_the_processors(self):
        self.reset({"cpu.max": "100000 100000"})
        self.assertEqual(run_count([CPU_COUNT], {"RAVELMOOR_PROC_SELF": os.path.join(self.root, "none")}),
                         self.processors)

    def test_the_processors_this_process_may_run_on_bound_the_count(self):
        self.reset({"cpu.max": "max 100000"})
        self.assertEqual(self.count(processors=1), 1)
        if self.processors >= 2:
            self.assertEqual(self.count(processors=2), 2)

    def test_thread_settings_for_other_programs_do_not_move_the_count(self):
        self.reset({"cpu.max": "max 100000"})
        for name, value in THREAD_SETTINGS.items():
            with self.subTest(setting=name):
                self.assertEqual(self.count(environment={name: value}), self.processors)
                self.assertEqual(self.count(processors=1, environment={name: value}), 1)
        self.assertEqual(self.count(environment=THREAD_SETTINGS), self.processors)
        self.reset({"cpu.max": "200000 100000"})
        self.assertEqual(self.count(environment=THREAD_SETTINGS), min(2, self.processors))


def own_group_folders():
    """{controller or "": the folder of this process's own group} for version 2 ("") and each
    version 1 hierarchy mounted here, as this process's mounts show them from the hierarchy's top."""
    groups = {}
    with open("/proc/self/cgroup") as lines:
        for line in lines:
            number, controllers, path = line.rstrip("\n").split(":", 2)
            for controller in controllers.split(",") if controllers else [""]:
                groups[controller] = path
    folders = {}
    with open("/proc/self/mountinfo") as lines:
        for line in lines:
            fields = line.split()
            after = fields.index("-")
            kind, options = fields[after + 1], fields[after + 3].split(",")
            root, point = fields[3].rstrip("/"), fields[4].replace("\\040", " ")
            for controller in [""] if kind == "cgroup2" else options if kind == "cgroup" else []:
                path = groups.get(controller, "").rstrip("/")
                if controller in groups and (path == root or path.startswith(root + "/")):
                    folders.setdefault(controller, point + path[len(root):])
    return folders


class RealGroupTest(unittest.TestCase):
    """Groups made on this machine below this process's own, a child moved into the innermost
    before it runs cpu-count."""

    def setUp(self):
        self.made = []
        self.processors = len(PROCESSORS)
        self.folders = own_group_folders()

    def tearDown(self):
        for folder in reversed(self.made):
            try:
                os.rmdir(folder)
            except OSError as error:
                sys.stderr.write("could not remove the test's control group %s: %s\n" % (folder, error))

    def make(self, parent, name):
        """A new group below PARENT, or the test skipped saying why the machine does not allow it."""
        folder = os.path.join(parent, name)
        try:
            os.mkdir(folder)
        except OSError as error:
            self.skipTest("this machine does not let the test make a control group (%s: %s)" % (folder, error.strerror))
        self.made.append(folder)
        return folder

    def put(self, folder, name, text):
        try:
            with open(os.path.join(folder, name), "w") as out:
                out.write(text)
        except OSError as error:
            self.skipTest("this machine does not let the test set %s of a control group (%s)" % (name, error.strerror))

    def own(self, controller):
        """The folder of this process's own group where CONTROLLER can be set on the groups below it."""
        if controller in self.folders:
            return self.folders[controller]
        folder = self.folders.get("")
        if folder is None:
            self.skipTest("no control-group hierarchy is mounted here")
        try:
            with open(os.path.join(folder, "cgroup.subtree_control")) as control:
                enabled = control.read().split()
        except OSError:
            enabled = []
        if controller not in enabled:
            self.skipTest("the %s controller is neither a version 1 hierarchy here nor enabled below this "
                          "process's version 2 group (%s)" % (controller, folder))
        return folder

    def top(self, controller):
        """A group of the test's own below this process's, where CONTROLLER may be set below it too."""
        folder = self.make(self.own(controller), "ravelmoor-cpu-count-%d-%d" % (os.getpid(), random.randrange(1 << 30)))
        if controller not in self.folders:  # version 2: the groups below take the controller too
            self.put(folder, "cgroup.subtree_control", "+" + controller)
        return folder

    def count_in(self, folder, command_prefix=(), environment=None):
        procs = os.path.join(folder, "cgroup.procs")

        def move():
            with open(procs, "w") as out:
                out.write(str(os.getpid()))

        try:
            return run_count(list(command_prefix) + [CPU_COUNT], environment, preexec_fn=move)
        except subprocess.SubprocessError as error:
            if "preexec_fn" in str(error):
                self.skipTest("this machine does not let the test move a process into a control group (%s)" % procs)
            raise

    def quota(self, folder, processors):
        """Grants FOLDER's group PROCESSORS processors' time (None: no limit)."""
        if "cpu" in self.folders:
            self.put(folder, "cpu.cfs_period_us", "100000")
            self.put(folder, "cpu.cfs_quota_us", "-1" if processors is None else str(processors * 100000))
        else:
            self.put(folder, "cpu.max", "%s 100000" % ("max" if processors is None else processors * 100000))

    def test_a_quota_on_the_process_own_group_or_one_above_it_bounds_the_count(self):
        top = self.top("cpu")
        inner = self.make(top, "job")
        self.assertEqual(self.count_in(inner), self.processors)
        self.quota(top, 1)
        self.assertEqual(self.count_in(inner), 1)
        self.quota(top, None)
        self.quota(inner, 1)
        self.assertEqual(self.count_in(inner), 1)
        self.assertEqual(self.count_in(inner, environment=THREAD_SETTINGS), 1)
        self.assertEqual(self.count_in(top), self.processors)
        self.quota(top, 3)
        self.quota(inner, 2)
        self.assertEqual(self.count_in(inner), min(2, self.processors))
        self.assertEqual(self.count_in(inner, on(1)), 1)
        self.assertEqual(self.count_in(top), min(3, self.processors))

    def test_a_cpuset_bounds_the_count(self):
        top = self.top("cpuset")
        inner = self.make(top, "job")
        if "cpuset" in self.folders:
            # Version 1: a new cpuset has no processors and no memory nodes until it is given some.
            for folder in (top, inner):
                for name in ("cpuset.cpus", "cpuset.mems"):
                    with open(os.path.join(os.path.dirname(folder), name)) as parent:
                        self.put(folder, name, parent.read().strip())
        self.put(inner, "cpuset.cpus", str(PROCESSORS[0]))
        self.assertEqual(self.count_in(inner, environment=THREAD_SETTINGS), 1)
        if self.processors >= 2:
            self.put(inner, "cpuset.cpus", "%d,%d" % (PROCESSORS[0], PROCESSORS[1]))
            self.assertEqual(self.count_in(inner), 2)


if __name__ == "__main__":
    unittest.main()
