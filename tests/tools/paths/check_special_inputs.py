#!/usr/bin/env python3
"""Each program given, run with something other than a file it can read whole where it reads a
file: a named pipe with no writer (opening it would wait for good), /dev/zero (a read that never
ends), a folder, and a file larger than the program takes (sparse: it costs no disk). Each is
refused in a moment, naming the path and saying what it is, with the program's failure status;
what was named is left as it was.

    check_special_inputs.py PROGRAM...

The cases of a program are chosen by its name. A program that still waits is stopped after a
time-out and fails the check; its memory is limited, so one reading without end fails instead of
taking the machine's.
"""
import os
import resource
import socket
import stat
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = [os.path.abspath(program) for program in sys.argv[1:]]
TIME_OUT = 30          # seconds a refusal may take, on a loaded machine
MEMORY = 2 << 30       # bytes of data a program may hold
LARGE = 1 << 30        # bytes of the sparse file, more than any of these programs takes


def cases(name, port):
    """(arguments with IN where the input goes, status) for the program; "DATA" is a data folder,
    "OUT" a file to write, "FOLDER" an empty folder; "=IN:" inside an argument names the input too."""
    shell = ["--headless", "--virtual-clock", "--frames", "1", "--data-dir", "DATA"]
    table = {
        "ravelmoor": [(shell + ["--input", "IN"], 1)],
        "ui-gallery": [(["--headless", "--frames", "1", "--input", "IN"], 1)],
        "vudarovod-dashboard": [(["--resources", "FOLDER", "--data-dir", "DATA", "--input", "IN"], 1)],
        "vr-interface": [(["IN"], 1)],
        "ravelmoor-maps": [(["check", "IN"], 1)],
        "vudarovod-sign": [(["--consumer-key", "k", "--consumer-secret", "s", "--blob", "file=IN:text/plain",
                             "http://127.0.0.1:9/blobs"], 2)],
        "vudarovod-blob": [(["pack", "IN", "OUT"], 64), (["unpack", "IN", "OUT"], 64),
                           (["s3-upload", "--action", "http://127.0.0.1:9/", "--key", "k", "--access-key-id", "a",
                             "--acl", "private", "--policy", "p", "--signature", "s", "IN"], 64)],
        # The authorities are read when TLS starts, once connected: a listener stands on the port.
        "vudarovod-stomp": [(["--host", "127.0.0.1", "--port", str(port), "--ca", "IN", "--login", "l",
                              "--passcode", "p", "--seconds", "2"], 1)],
        "vudarovod-offline": [(["--data-dir", "DATA", "--config", "IN", "open"], 1)],
    }
    return table[name]


# A build with a sanitizer maps terabytes of shadow memory, which a data limit refuses: there the
# sanitizer itself ends a program whose resident memory passes the cap.
SANITIZED = bool(os.environ.get("RAVELMOOR_SANITIZER"))
if SANITIZED:
    for variable in ("ASAN_OPTIONS", "TSAN_OPTIONS"):
        options = os.environ.get(variable, "")
        os.environ[variable] = (options + ":" if options else "") + "hard_rss_limit_mb=%d" % (MEMORY >> 20)


def limit_memory():
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_DATA, (MEMORY, MEMORY))


def describe(path):
    status = os.lstat(path)
    return (stat.S_IFMT(status.st_mode), status.st_ino, status.st_size, status.st_rdev)


class SpecialInputTest(unittest.TestCase):
    def test_inputs_that_are_not_readable_files_are_refused_at_once_and_named(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        try:
            for program in PROGRAMS:
                name = os.path.basename(program)
                with tempfile.TemporaryDirectory() as top:
                    pipe = os.path.join(top, "pipe")
                    os.mkfifo(pipe)
                    folder = os.path.join(top, "folder")
                    os.mkdir(folder)
                    large = os.path.join(top, "large")
                    with open(large, "wb") as out:
                        out.truncate(LARGE)
                    inputs = [(pipe, "is not a regular file"), ("/dev/zero", "is not a regular file"),
                              (folder, "is a folder"), (large, "is larger than")]
                    work = os.path.join(top, "work")
                    os.mkdir(work)
                    environment = dict(os.environ, HOME=os.path.join(top, "home"), SDL_VIDEODRIVER="offscreen",
                                       SDL_AUDIODRIVER="dummy")
                    for arguments, status in cases(name, listener.getsockname()[1]):
                        for path, said in inputs:
                            places = {"IN": path, "DATA": os.path.join(top, "data"), "OUT": os.path.join(top, "out"),
                                      "FOLDER": folder}
                            replaced = [places.get(a, a.replace("=IN:", "=" + path + ":")) for a in arguments]
                            before = describe(path)
                            with self.subTest(program=name, arguments=replaced):
                                try:
                                    result = subprocess.run([program] + replaced, cwd=work, env=environment,
                                                            capture_output=True, text=True, timeout=TIME_OUT,
                                                            preexec_fn=limit_memory)
                                except subprocess.TimeoutExpired:
                                    self.fail("still waiting after %d s" % TIME_OUT)
                                said_all = result.stdout + result.stderr
                                self.assertEqual(result.returncode, status, said_all)
                                self.assertIn(path + " " + said, said_all)
                                self.assertEqual(describe(path), before)
                                self.assertFalse(os.path.exists(os.path.join(top, "out")), "an output was written")
        finally:
            listener.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
