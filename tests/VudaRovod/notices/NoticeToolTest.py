#!/usr/bin/python3
"""Runs build/tools/vudarovod-notice and judges its screenshots with ImageMagick: the notice shows
a second after it was asked for, is still sliding in at a tenth of a second, is gone after four,
and lies where the orientation puts it on the 480 x 320 screen.

Usage: NoticeToolTest.py PATH_TO_VUDAROVOD_NOTICE [unittest arguments]"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = sys.argv.pop(1)


def differing_pixels(first, second):
    """The number of pixels that differ, as ImageMagick's compare counts them."""
    result = subprocess.run(["compare", "-metric", "AE", first, second, "null:"], capture_output=True, text=True)
    assert result.returncode in (0, 1), result.stderr
    return int(float(result.stderr.split()[0]))


def size(path):
    result = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    return tuple(int(n) for n in result.stdout.split())


def mean_of(path, geometry):
    """The mean brightness (0..1) of a region "WxH+X+Y" of the picture."""
    result = subprocess.run(["convert", path, "-crop", geometry, "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                            capture_output=True, text=True, check=True)
    return float(result.stdout)


class NoticeToolTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vudarovod-notice-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def shot(self, name, *args):
        path = os.path.join(self.work, name)
        result = subprocess.run([TOOL, "--screenshot", path] + list(args), capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def test_the_notice_shows_slides_in_and_is_gone_after_four_seconds(self):
        shown = self.shot("shown.png", "--text", "Hello", "--at", "1.0")
        empty = self.shot("empty.png", "--text", "Hello", "--at", "10")
        sliding = self.shot("sliding.png", "--text", "Hello", "--at", "0.1")
        gone = self.shot("gone.png", "--text", "Hello", "--at", "4.0")
        self.assertEqual(size(shown), (480, 320))
        self.assertEqual(size(empty), (480, 320))
        self.assertGreater(differing_pixels(shown, empty), 5000)
        self.assertGreater(differing_pixels(sliding, shown), 1000)
        self.assertGreater(differing_pixels(sliding, empty), 0)
        self.assertEqual(differing_pixels(gone, empty), 0)

    def test_the_orientation_puts_the_notice_along_the_players_bottom_or_top(self):
        # Over the landscape game a notice lies upright whatever the dashboard's orientation: a
        # 48-point band along the bottom of the screen, or below the top edge when inverted. The
        # game's own orientation, portrait (1), is no longer a band along the screen's right edge.
        for orientation in ("3", "1"):
            bottom = self.shot("bottom.png", "--text", "Hello", "--orientation", orientation, "--status", "failure")
            self.assertEqual(size(bottom), (480, 320))
            self.assertGreater(mean_of(bottom, "480x40+0+276"), 0.1, orientation)
            self.assertEqual(mean_of(bottom, "480x260+0+0"), 0.0, orientation)
            top = self.shot("top.png", "--text", "Hello", "--orientation", orientation, "--inverted")
            self.assertGreater(mean_of(top, "480x40+0+4"), 0.1, orientation)
            self.assertEqual(mean_of(top, "480x260+0+60"), 0.0, orientation)
        portrait = self.shot("portrait.png", "--text", "Hello")
        self.assertEqual(mean_of(portrait, "40x260+436+0"), 0.0)

    def test_the_same_notice_draws_the_same_picture(self):
        first = self.shot("first.png", "--text", "Again", "--at", "0.5")
        second = self.shot("second.png", "--text", "Again", "--at", "0.5")
        self.assertEqual(differing_pixels(first, second), 0)

    def test_bad_command_lines_are_refused(self):
        path = os.path.join(self.work, "x.png")
        for args in (["--screenshot", path],
                     ["--text", "Hi"],
                     ["--text", "Hi", "--screenshot", path, "--orientation", "5"],
                     ["--text", "Hi", "--screenshot", path, "--orientation", "2.5"],
                     ["--text", "Hi", "--screenshot", path, "--at", "-1"],
                     ["--text", "Hi", "--screenshot", path, "--at", "soon"],
                     ["--text", "Hi", "--screenshot", path, "--at", "0x10"],
                     ["--text", "Hi", "--screenshot", path, "--at", "0x1p-2"],
                     ["--text", "Hi", "--screenshot", path, "--at", " 1"],
                     ["--text", "Hi", "--screenshot", path, "--at", "nan"],
                     ["--text", "Hi", "--screenshot", path, "--at", "1e9"],
                     ["--text", "Hi", "--screenshot", path, "--orientation", "0x2"],
                     ["--text", "Hi", "--screenshot", path, "--status", "success"],
                     ["--text", "Hi", "--screenshot", path, "--wobble"],
                     ["--text"]):
            result = subprocess.run([TOOL] + args, capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 64, args)
            self.assertIn("usage: vudarovod-notice", result.stderr)
            self.assertFalse(os.path.exists(path))

    def test_an_unwritable_screenshot_fails_and_is_named_once(self):
        for path in (os.path.join(self.work, "no", "such", "x.png"), "/dev/full"):
            with self.subTest(path=path):
                result = subprocess.run([TOOL, "--text", "Hi", "--screenshot", path], capture_output=True, text=True,
                                        timeout=60)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertRegex(result.stderr, r"^vudarovod-notice: cannot (write|create) %s: \S" % re.escape(path))
                self.assertEqual(result.stderr.count(path), 1, result.stderr)


if __name__ == "__main__":
    unittest.main()
