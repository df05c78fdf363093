#!/usr/bin/python3
"""scripts/cpu-count, the number of jobs scripts/build and scripts/test run at once, is no more
than the processors this process may run on, and no more than the processor time its control
group grants (version 2's cpu.max, version 1's quota over period), rounded up to whole
processors; a group without a limit, or with one it cannot read, leaves the count alone.

Usage: CpuCountTest.py PATH_TO_CPU_COUNT [unittest arguments]"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CPU_COUNT = sys.argv.pop(1)


class CpuCountTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="cpu-count-")
        self.processors = len(os.sched_getaffinity(0))

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text + "\n")

    def count(self, processors=None):
        command = [CPU_COUNT]
        if processors is not None:
            command = ["taskset", "-c", ",".join(str(p) for p in sorted(os.sched_getaffinity(0))[:processors])] + command
        run = subprocess.run(command, capture_output=True, text=True, timeout=30,
                             env=dict(os.environ, RAVELMOOR_CGROUP_ROOT=self.root))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        return int(run.stdout)

    def test_the_count_is_the_processors_unless_the_group_grants_less_time(self):
        many = 1000  # more than any machine this runs on has
        cases = [
            ({}, self.processors),
            ({"cpu.max": "max 100000"}, self.processors),
            ({"cpu.max": "200000 100000"}, min(2, self.processors)),
            ({"cpu.max": "150000 100000"}, min(2, self.processors)),
            ({"cpu.max": "50000 100000"}, 1),
            ({"cpu.max": "%d 100000" % (many * 100000)}, self.processors),
            ({"cpu.max": "0 100000"}, self.processors),
            ({"cpu.max": "lots"}, self.processors),
            ({"cpu.max": ""}, self.processors),
            ({"cpu/cpu.cfs_quota_us": "-1", "cpu/cpu.cfs_period_us": "100000"}, self.processors),
            ({"cpu/cpu.cfs_quota_us": "100000", "cpu/cpu.cfs_period_us": "100000"}, 1),
            ({"cpu,cpuacct/cpu.cfs_quota_us": "250000", "cpu,cpuacct/cpu.cfs_period_us": "100000"},
             min(3, self.processors)),
            ({"cpu.max": "max 100000", "cpu/cpu.cfs_quota_us": "100000", "cpu/cpu.cfs_period_us": "100000"}, 1),
        ]
        for files, expected in cases:
            with self.subTest(files=files):
                shutil.rmtree(self.root)
                os.makedirs(self.root)
                for name, text in files.items():
                    self.write(name, text)
                self.assertEqual(self.count(), expected)

    def test_the_processors_this_process_may_run_on_bound_the_count(self):
        self.write("cpu.max", "max 100000")
        self.assertEqual(self.count(processors=1), 1)
        if self.processors >= 2:
            self.assertEqual(self.count(processors=2), 2)


if __name__ == "__main__":
    unittest.main()
