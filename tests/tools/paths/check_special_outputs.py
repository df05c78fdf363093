#!/usr/bin/env python3
"""Each program given, run with a named pipe where it writes a file it is told to: one nobody reads
(opening it would wait for good) and one a reader holds without reading (a write would wait once
it is full). Each is refused in a moment, naming the path and saying what it is, with the
program's failure status, and is left as it was; /dev/null takes the output and stays a device.
A terminal whose output is stopped (nothing written to it goes anywhere) fails the output in a
moment, naming it, with the failure status; a new terminal (/dev/ptmx) nobody reads ends the run
by itself too, whether or not its room took the output. (A socket is refused the same way, as
WholeFileTest checks.)

    check_special_outputs.py PROGRAM...

The cases of a program are chosen by its name. A program that still waits is stopped after a
time-out, which only catches one that waits for good, and fails the check.
"""
import os
import pty
import stat
import subprocess
import sys
import tempfile
import termios
import unittest
import wave

PROGRAMS = [os.path.abspath(program) for program in sys.argv[1:]]
TIME_OUT = 60  # seconds a refusal may take, on a loaded machine
ANY = "either outcome"


def cases(name):
    """(arguments with OUT where the output goes, failure status); "DATA" is a data folder, "TONE"
    a short WAV, "IN" a small file."""
    shell = ["--headless", "--virtual-clock", "--frames", "1", "--data-dir", "DATA"]
    table = {
        "ravelmoor": [(shell + ["--screenshot", "OUT"], 1), (shell + ["--audio-out", "OUT"], 1)],
        "ui-gallery": [(["--headless", "--frames", "1", "--screenshot", "OUT"], 1)],
        "vr-interface": [(["--show", "Loading", "--screenshot", "OUT"], 1)],
        "vudarovod-notice": [(["--text", "Hi", "--at", "0", "--screenshot", "OUT"], 1)],
        "vudarovod-blob": [(["pack", "IN", "OUT"], 1)],
        "zvon-render": [(["-o", "OUT", "TONE"], 1)],
    }
    return table[name]


def describe(path):
    status = os.lstat(path)
    return (stat.S_IFMT(status.st_mode), status.st_ino, status.st_rdev)


class SpecialOutputTest(unittest.TestCase):
    def test_outputs_that_are_not_files_are_refused_at_once_and_named(self):
        for program in PROGRAMS:
            name = os.path.basename(program)
            with tempfile.TemporaryDirectory() as top:
                pipe = os.path.join(top, "pipe")
                os.mkfifo(pipe)
                held = os.path.join(top, "held")
                os.mkfifo(held)
                reader = os.open(held, os.O_RDONLY | os.O_NONBLOCK)
                terminal, device = pty.openpty()
                termios.tcflow(device, termios.TCOOFF)
                stopped = os.ttyname(device)
                tone = os.path.join(top, "tone.wav")
                with wave.open(tone, "wb") as w:
                    w.setnchannels(1)
                    w.setsampwidth(2)
                    w.setframerate(8000)
                    w.writeframes(bytes(1600))
                small = os.path.join(top, "small")
                with open(small, "wb") as f:
                    f.write(b"a few bytes\n")
                work = os.path.join(top, "work")
                os.mkdir(work)
                environment = dict(os.environ, HOME=os.path.join(top, "home"), SDL_VIDEODRIVER="offscreen",
                                   SDL_AUDIODRIVER="dummy")
                environment.pop("RAVELMOOR_AUDIO_OUTPUT", None)
                try:
                    for arguments, status in cases(name):
                        # said: what the refusal says after the path; None: taken; "": the path
                        # named with the failure status; ANY: either outcome.
                        for path, said in [(pipe, "is a pipe"), (held, "is a pipe"), ("/dev/null", None),
                                           (stopped, ""), ("/dev/ptmx", ANY)]:
                            places = {"OUT": path, "DATA": os.path.join(top, "data"), "TONE": tone, "IN": small}
                            replaced = [places.get(a, a) for a in arguments]
                            before = describe(path)
                            with self.subTest(program=name, arguments=replaced):
                                try:
                                    result = subprocess.run([program] + replaced, cwd=work, env=environment,
                                                            capture_output=True, text=True, timeout=TIME_OUT)
                                except subprocess.TimeoutExpired:
                                    self.fail("still waiting after %d s" % TIME_OUT)
                                if said is ANY and result.returncode == 0:
                                    pass
                                elif said is None:
                                    self.assertEqual(result.returncode, 0, result.stderr)
                                else:
                                    self.assertEqual(result.returncode, status, result.stderr)
                                    self.assertIn(path + (" " + said if said and said is not ANY else ""),
                                                  result.stderr)
                                self.assertEqual(describe(path), before)
                                self.assertEqual(os.listdir(work), [], "something was left beside the output")
                    try:
                        found = os.read(reader, 1)
                    except BlockingIOError:
                        found = b""
                    self.assertEqual(found, b"", "the held pipe's reader found bytes in it")
                finally:
                    os.close(reader)
                    os.close(device)
                    os.close(terminal)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
