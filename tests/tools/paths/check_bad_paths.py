#!/usr/bin/env python3
"""Each program given, run with a bad path where it takes a file or a folder: a folder where a
file belongs, a file where a folder belongs, a path under a file, a folder that does not exist.
Each is refused with a message naming the path and a non-zero exit status, in a moment (nothing
is run on it); nothing the player named is deleted or changed, and no file is left behind.

    check_bad_paths.py PROGRAM...

The cases of a program are chosen by its name.
"""
import os
import subprocess
import sys
import tempfile
import unittest
import wave

PROGRAMS = [os.path.abspath(program) for program in sys.argv[1:]]


def cases(name, folder, plain, missing):
    """(arguments, status, text on stderr) for the program: folder is an empty folder, plain a
    file, missing a path that does not exist; "DATA" is a data folder and "TONE" a short WAV."""
    under = os.path.join(plain, "sub")
    shell = ["--headless", "--virtual-clock", "--frames", "1", "--data-dir", "DATA"]
    social = ["--data-dir", "DATA"]
    table = {
        "ravelmoor": [
            (shell + ["--input", folder], 1, folder + " is a folder"),
            (shell + ["--resources", missing], 1, "--resources: " + missing + " does not exist"),
            (shell + ["--resources", plain], 1, "--resources: " + plain + " is not a folder"),
            (shell + ["--audio-out", folder], 1, "--audio-out: " + folder + " is a folder"),
            (shell + ["--audio-out", os.path.join(missing, "run.wav")], 1,
             "cannot create " + os.path.join(missing, "run.wav") + ": No such file or directory"),
        ],
        "ui-gallery": [
            (["--headless", "--frames", "1", "--input", folder], 1, folder + " is a folder"),
        ],
        "vudarovod-dashboard": [
            (["--resources", folder] + social + ["--input", folder], 1, folder + " is a folder"),
            (["--resources", missing] + social, 1, "--resources: " + missing + " does not exist"),
        ],
        "vudarovod-session": [
            (["--resources", missing] + social, 1, "--resources: " + missing + " does not exist"),
            (["--resources", plain] + social, 1, "--resources: " + plain + " is not a folder"),
        ],
        "bundlegen": [
            ([under], 1, "cannot make the folder " + under),
            (["preview", under], 1, "cannot make the folder " + under),
        ],
        "zvon-render": [
            (["-o", folder, "TONE"], 1, folder + " is a folder"),
            (["-o", os.path.join(missing, "out.wav"), "TONE"], 1,
             "cannot create " + os.path.join(missing, "out.wav") + ": No such file or directory"),
            (["-o", os.path.join(under, "out.wav"), "TONE"], 1,
             "cannot create " + os.path.join(under, "out.wav") + ": Not a directory"),
        ],
    }
    return table[name]


def tone(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(bytes(1600))


def listing(folder):
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(root, name), folder)] = None
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class BadPathTest(unittest.TestCase):
    def test_bad_paths_are_refused_naming_the_path_and_change_nothing(self):
        for program in PROGRAMS:
            name = os.path.basename(program)
            with tempfile.TemporaryDirectory() as top:
                named = os.path.join(top, "named")  # what the player named, left as it was
                os.mkdir(named)
                folder = os.path.join(named, "folder")
                plain = os.path.join(named, "plain")
                os.mkdir(folder)
                with open(plain, "w") as f:
                    f.write("the player's file\n")
                tone(os.path.join(named, "tone.wav"))
                missing = os.path.join(top, "missing")
                work = os.path.join(top, "work")
                os.mkdir(work)
                environment = dict(os.environ, HOME=os.path.join(top, "home"), SDL_VIDEODRIVER="offscreen",
                                   SDL_AUDIODRIVER="dummy")
                for arguments, status, said in cases(name, folder, plain, missing):
                    arguments = [os.path.join(top, "data") if a == "DATA" else
                                 os.path.join(named, "tone.wav") if a == "TONE" else a for a in arguments]
                    before = listing(named)
                    with self.subTest(program=name, arguments=arguments):
                        result = subprocess.run([program] + arguments, cwd=work, env=environment, capture_output=True,
                                                text=True, timeout=60)
                        self.assertEqual(result.returncode, status, result.stderr)
                        self.assertIn(said, result.stderr)
                        self.assertEqual(listing(named), before)
                        self.assertFalse(os.path.exists(missing))
                        self.assertEqual(os.listdir(work), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
