#!/usr/bin/env python3
"""ui-gallery writes a screenshot of each page (480 x 320, or 320 x 480 upright with --portrait);
scripted typing changes the text page, a scripted tap flips the controls page's switch, a
scripted drag scrolls the table and a tap on a row of the navigation page pushes the next page; the same input gives the same picture; bad
command lines and unknown pages are refused. Pictures are read back with ImageMagick.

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
        for page in ("views", "controls", "text", "alert", "sheet", "table", "navigation", "tabs", "modal"):
            for portrait in (False, True):
                name = page + ("-portrait" if portrait else "")
                shot = run(tool, folder, name, page, extra=["--portrait"] if portrait else [])
                size, data = pixels(shot)
                # The screen shows the page upright: a portrait one on a screen turned to 320 x 480.
                check(size == ("320 480" if portrait else "480 320"), "%s: size %s" % (name, size))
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

        # The table: 60 frames under a navigation bar, the first section's title bar and its rows.
        table = run(tool, folder, "table60", "table", extra=["--frames", "60"])
        size, data = pixels(table)
        check(size == "480 320", "table: size %s" % size)

        def at(data, x, y):
            i = (y * 480 + x) * 4
            return tuple(data[i:i + 3])
        check(at(data, 200, 30)[2] > at(data, 200, 30)[0] + 20, "table: a blue-grey navigation bar on top")
        check(at(data, 200, 55) == (144, 159, 170) or abs(at(data, 200, 55)[0] - 144) < 12,
              "table: the section title bar under it, got %s" % (at(data, 200, 55),))
        check(at(data, 200, 90) == (255, 255, 255), "table: white rows, got %s" % (at(data, 200, 90),))
        check(any(at(data, x, y)[0] < 60 for x in range(40, 160) for y in range(70, 90)), "table: row text is drawn")
        drag = "3 press 200 250\n4 drag 200 220\n5 drag 200 180\n6 drag 200 140\n7 drag 200 100\n30 release 200 100\n"
        dragged = run(tool, folder, "dragged", "table", drag, extra=["--frames", "60"])
        check(pixels(dragged)[1] != data, "a drag scrolls the table")
        pushed = run(tool, folder, "pushed", "navigation", "3 press 200 110\n4 release 200 110\n", extra=["--frames", "60"])
        check(pixels(pushed)[1] != shots["navigation"], "a tap on a row pushes the next page")

        switched = run(tool, folder, "switched", "tabs", "5 press 240 300\n6 release 240 300\n")
        check(pixels(switched)[1] != shots["tabs"], "a tap on the second tab shows its page")
        # Cancel on the modal page slides the sign-in page away, uncovering the menu.
        cancelled = run(tool, folder, "cancelled", "modal", "25 press 30 22\n26 release 30 22\n", extra=["--frames", "60"])
        cancelled_data = pixels(cancelled)[1]
        check(cancelled_data != shots["modal"], "Cancel dismisses the modal page")
        check(at(cancelled_data, 300, 100) == (255, 255, 255), "the menu's first row shows after Cancel")

        for args, status in ((["--page", "nosuchpage"], 2), (["--frames"], 64),
                             (["--colour"], 64)):
            result = subprocess.run([tool, "--headless"] + args, capture_output=True, text=True)
            check(result.returncode == status, "%s: exit %d, wanted %d" % (args, result.returncode, status))
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
