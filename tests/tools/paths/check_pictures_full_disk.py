#!/usr/bin/env python3
"""The build's picture writers on a full disk: fontgen and bundlegen's preview, run again over the
pictures of an earlier run with files limited in size (a write past the limit fails as on a full
disk), fail with a non-zero status, and every picture of the earlier run is still there, byte for
byte; no temporary is left beside them.

    check_pictures_full_disk.py FONTGEN BUNDLEGEN BUNDLE_DIR SANS.ttf SANS_BOLD.ttf SERIF.ttf
"""
import os
import resource
import subprocess
import sys
import tempfile
import unittest

FONTGEN, BUNDLEGEN, BUNDLE = sys.argv[1:4]
FONTS = sys.argv[4:7]
LIMIT = 2000  # bytes: less than any of the pictures


def contents(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def full_disk():
    # The limit as a shell's `ulimit -f` sets it: the tool must not be ended by its signal.
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))


class PicturesOnAFullDiskTest(unittest.TestCase):
    def check(self, command, out):
        first = subprocess.run(command, capture_output=True, text=True, timeout=600)
        self.assertEqual(first.returncode, 0, first.stderr)
        before = contents(out)
        self.assertTrue(any(len(data) > LIMIT for name, data in before.items() if name.endswith(".png")))
        again = subprocess.run(command, capture_output=True, text=True, timeout=600, preexec_fn=full_disk)
        self.assertNotEqual(again.returncode, 0, again.stderr)
        self.assertIn("cannot write", again.stderr)
        self.assertEqual(contents(out), before)

    def test_fontgen_keeps_the_font_pictures_it_could_not_replace(self):
        with tempfile.TemporaryDirectory() as out:
            self.check([FONTGEN, "pictures", out] + FONTS, out)

    def test_bundlegen_preview_keeps_the_pictures_it_could_not_replace(self):
        with tempfile.TemporaryDirectory() as out:
            self.check([BUNDLEGEN, "preview", out, BUNDLE], out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
