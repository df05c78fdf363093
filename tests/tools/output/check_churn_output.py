#!/usr/bin/env python3
"""The churn programs the kill and hold checks run (save-churn, counter-churn, game-churn and
`vudarovod-offline churn`) write a line for their check at every step, some of them for ever: once
that line cannot be written (the check that read it left: a pipe whose reader is gone, before
reading or after the first line, as `| head -1`) each ends with status 1 and one line on standard
error saying its output was cut short (beside what it says at work), never writing its store into nothing for good.

    check_churn_output.py SAVE_CHURN COUNTER_CHURN GAME_CHURN VUDAROVOD_OFFLINE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SAVE_CHURN, COUNTER_CHURN, GAME_CHURN, VUDAROVOD_OFFLINE = [os.path.abspath(path) for path in sys.argv[1:5]]
del sys.argv[1:5]

# Each program's churn, {data} a data folder of the run's own.
CHURNS = {
    "save-churn": [SAVE_CHURN, "--data-dir", "{data}", "churn", "1"],
    "counter-churn": [COUNTER_CHURN, "--data-dir", "{data}", "--seed", "1"],
    "game-churn": [GAME_CHURN, "--data-dir", "{data}", "--seed", "1"],
    "vudarovod-offline churn": [VUDAROVOD_OFFLINE, "--data-dir", "{data}", "--user", "42", "churn", "1"],
}
# A run that never ends is cut off here, far beyond what any of them needs on a loaded machine.
LIMIT = 300


class ChurnOutputTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="churn-output-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def churn(self, name, command, reader):
        """Runs the churn with its standard output into a pipe read by reader ("none": closed
        before the churn starts; else a command that reads and leaves): (status, standard error)."""
        data = os.path.join(self.work, name.replace(" ", "-") + "-" + reader.split()[0])
        os.mkdir(data)
        home = os.path.join(data, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        command = [word.replace("{data}", data) for word in command]
        read_end, write_end = os.pipe()
        head = None
        if reader == "none":
            os.close(read_end)
        else:
            head = subprocess.Popen(reader.split(), stdin=read_end, stdout=subprocess.DEVNULL)
            os.close(read_end)
        try:
            # restore_signals (the default) gives the churn SIGPIPE as a shell does.
            result = subprocess.run(command, cwd=data, env=env, stdout=write_end, stderr=subprocess.PIPE,
                                    timeout=LIMIT)
        except subprocess.TimeoutExpired:
            self.fail("%s went on for %d s after its reader left" % (name, LIMIT))
        finally:
            os.close(write_end)
            if head:
                head.wait(LIMIT)
        return result.returncode, result.stderr.decode(errors="replace")

    def test_a_churn_whose_line_cannot_be_written_ends_with_status_1_and_one_line(self):
        for name, command in CHURNS.items():
            for reader in ("none", "head -n 1"):
                with self.subTest(program=name, reader=reader):
                    status, said = self.churn(name, command, reader)
                    self.assertEqual(status, 1, said)
                    # What the program says at work (the client's notes) aside, one line of the cut.
                    complaints = [line for line in said.splitlines() if "standard output" in line]
                    self.assertEqual(len(complaints), 1, said)
                    self.assertTrue(complaints[0].endswith("cannot write all of standard output (a pipe): Broken pipe"),
                                    said)


if __name__ == "__main__":
    unittest.main()
