#!/usr/bin/env python3
"""ui-gallery writes a 480 x 320 screenshot of each built page; scripted typing changes the text
page and a scripted tap flips the controls page's switch; the same input gives the same picture;
bad command lines and pages not built are refused. Pictures are read back with ImageMagick.

    check_gallery.py UI_GALLERY
"""
import os
import subprocess
import sys
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def run(tool, folder, name, page, script=None, extra=()):
    out = os.path.join(folder, name + ".png")
    args = [tool, "--headless", "--virtual-clock", "--frames", "20", "--page", page, "--screenshot", out] + list(extra)
    if script is not None:
        path = os.path.join(folder, name + ".input")
        with open(path, "w", encoding="utf-8") as f:
            f.write(script)
        args += ["--input", path]
    result = subprocess.run(args, capture_output=True, text=True)
    check(result.returncode == 0, "%s: exit %d %s" % (name, result.returncode, result.stderr.strip()))
    return out


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout
    data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
    return size, data


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        shots = {}
        for page in ("views", "controls", "text", "alert", "sheet"):
            for portrait in (False, True):
                name = page + ("-portrait" if portrait else "")
                shot = run(tool, folder, name, page, extra=["--portrait"] if portrait else [])
                size, data = pixels(shot)
                check(size == "480 320", "%s: size %s" % (name, size))
                shots[name] = data
        check(len({shots[k] for k in shots}) == len(shots), "every page and orientation looks different")

        typed = run(tool, folder, "typed", "text", "5 text Zo\u00eb\n8 key backspace\n9 text e\n")
        again = run(tool, folder, "typed-again", "text", "5 text Zo\u00eb\n8 key backspace\n9 text e\n")
        check(pixels(typed)[1] != shots["text"], "typing changes the text page")
        check(pixels(typed)[1] == pixels(again)[1], "the same typing gives the same picture")

        # The OFF switch sits at (130, 105) .. (224, 132) on the landscape screen.
        tapped = run(tool, folder, "tapped", "controls", "3 press 150 118\n4 release 150 118\n")
        check(pixels(tapped)[1] != shots["controls"], "a tap flips the switch")
        missed = run(tool, folder, "missed", "controls", "3 press 470 310\n4 release 470 310\n")
        check(pixels(missed)[1] == shots["controls"], "a tap on the game changes nothing")

        for args, status in ((["--page", "nosuchpage"], 2), (["--page", "table"], 2), (["--frames"], 64),
                             (["--colour"], 64)):
            result = subprocess.run([tool, "--headless"] + args, capture_output=True, text=True)
            check(result.returncode == status, "%s: exit %d, wanted %d" % (args, result.returncode, status))
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
