#!/usr/bin/env python3
"""vr-interface prints each object of the files it reads, indented two spaces per depth, with its
tag and the outlets it fills; it stops with FILE:LINE:COLUMN: reason on standard error and status 1
at the first mistake; --show photographs a screen loaded by name. Pictures are read back with ImageMagick.

    check_vr_interface.py VR_INTERFACE BUNDLE_DIR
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


SAMPLE = """# A form with a header, two fields and a button.
VRLoadingController id=screen view=@root title=Sample
View id=root tag=9 frame="0 0 480 320" backgroundColor=#203040
  Label tag=1 frame="20 20 200 21" text="Name" outlet=nameLabel
  View id=box frame="20 60 300 100"
    TextField tag=2 frame="0 0 200 31" outlet=nameField
    TextField tag=3 frame="0 40 200 31"
  Button tag=4 title=Send action=onSubmitForm: events=touchUpInside
end
"""

SAMPLE_TREE = """VRLoadingController
View tag=9 outlet=view
  Label tag=1 outlet=nameLabel
  View
    TextField tag=2 outlet=nameField
    TextField tag=3
  Button tag=4
"""

BROKEN = [
    ("View\n  Label colour=red\nend\n", "2:9: Label has no property colour"),
    ("View frame=\"1 2\"\nend\n", "1:12: the value \"1 2\" does not suit frame"),
    ("VRLoadingController view=@nobody\nend\n", "1:26: no object with id nobody"),
    ("View\n  NoSuchThing\nend\n", "2:3: no class NoSuchThing to make"),
    ("View\n", "2:1: missing end"),
]


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def pixels(path):
    size = run(["identify", "-format", "%w %h", path]).stdout
    data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
    return size, data


# The table screens' interface files, as the loader finds them in the bundle.
TABLE_TREES = {
    "TableSequenceControllerLoadMoreCellVr.nib": """VRTableSequenceControllerLoadMoreCell
  ImageView outlet=backgroundImageView
  ActivityIndicator tag=1
  Label tag=2
  Label tag=3
""",
    "PlainTableSectionHeaderVr.nib": """View
  Label tag=1
""",
    "EmptyDataSetControllerVr.nib": """VRDeadEndErrorController
VRDeadEndErrorView outlet=view
  Label tag=1 outlet=messageView
""",
}


def check_table_interfaces(tool, bundle, folder):
    for name, tree in TABLE_TREES.items():
        result = run([tool, os.path.join(bundle, name)])
        check(result.returncode == 0 and result.stdout == tree, "%s reads as\n%s" % (name, result.stdout + result.stderr))

    # The load-more row photographed: its dark green band across the top of the screen with the
    # yellow "Load More" in the middle, the dimmed game below.
    out = os.path.join(folder, "loadmore.png")
    result = run([tool, "--show", "TableSequenceControllerLoadMore", "--screenshot", out, "--landscape"])
    check(result.returncode == 0, "--show TableSequenceControllerLoadMore: " + result.stderr)
    size, data = pixels(out)
    check(size == "480 320", "load-more screenshot size " + size)
    at = lambda x, y: data[(y * 480 + x) * 4:(y * 480 + x) * 4 + 3]
    band = at(5, 25)
    check(abs(band[0] - 24) < 6 and abs(band[1] - 81) < 6 and abs(band[2] - 80) < 6, "load-more band %r" % (band,))
    below = at(5, 100)
    check(abs(below[0] - 26) < 8 and abs(below[2] - 51) < 8, "the game below the row %r" % (below,))
    yellow = sum(1 for y in range(5, 30) for x in range(180, 300)
                 if at(x, y)[0] > 180 and at(x, y)[1] > 170 and at(x, y)[2] < 140)
    check(yellow > 20, "the yellow label shows (%d pixels)" % yellow)


def check_plain_buttons(bundle):
    """A plain Button from an interface file is a white rounded box unless it says otherwise: one
    that shows a picture, or none and no title (an invisible tap area over other views), must be
    custom, or the box shows around or over what it covers. A text button's title is white: on
    such a box it cannot be read."""
    for name in sorted(os.listdir(bundle)):
        if not name.endswith(".nib"):
            continue
        with open(os.path.join(bundle, name), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                words = line.split()
                if not words or words[0] not in ("Button", "VRTextButton") or "buttonType=" in line:
                    continue
                if words[0] == "VRTextButton":
                    check(False, "%s:%d: a text button is custom" % (name, number))
                    continue
                pictured = "image=" in line.lower()
                check(not pictured and "title=" in line,
                      "%s:%d: a plain button with a picture or no title is custom" % (name, number))


def main():
    tool, bundle = sys.argv[1], sys.argv[2]
    loading = os.path.join(bundle, "LoadingControllerVr.nib")
    result = run([tool, loading])
    check(result.returncode == 0, "the installed Loading interface reads: " + result.stdout + result.stderr)
    check(result.stdout.splitlines()[:1] == ["VRLoadingController"],
          "its first top-level object is the loading controller: " + result.stdout)

    with tempfile.TemporaryDirectory() as folder:
        sample = os.path.join(folder, "Sample.nib")
        with open(sample, "w", encoding="utf-8") as f:
            f.write(SAMPLE)
        result = run([tool, sample, loading])
        check(result.returncode == 0, "the sample reads")
        check(result.stdout.startswith(SAMPLE_TREE), "the sample's tree:\n" + result.stdout)
        check(result.stdout[len(SAMPLE_TREE):].startswith("VRLoadingController\n"), "the second file follows")

        for i, (text, error) in enumerate(BROKEN):
            path = os.path.join(folder, "broken%d.nib" % i)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            result = run([tool, sample, path, loading])
            check(result.returncode == 1, "%s: status %d" % (error, result.returncode))
            # The refusal on standard error, the trees of the files before it on standard output.
            check(result.stderr == "%s:%s\n" % (path, error), "%s: said %r" % (error, result.stderr))
            check(result.stdout == SAMPLE_TREE, "%s: printed %r" % (error, result.stdout))

        for args in ([], ["--show"], ["--show", "Loading"], ["--landscape", loading], ["--bogus"]):
            check(run([tool] + args).returncode == 64, "bad command line %r" % args)
        missing = run([tool, "--show", "NoSuchScreen", "--screenshot", os.path.join(folder, "x.png")])
        check(missing.returncode == 1 and "NoSuchScreen" in missing.stderr, "an unknown name fails")

        shots = {}
        for landscape in (False, True):
            out = os.path.join(folder, "loading%d.png" % landscape)
            result = run([tool, "--show", "Loading", "--screenshot", out] + (["--landscape"] if landscape else []))
            check(result.returncode == 0, "--show Loading: " + result.stderr)
            size, data = pixels(out)
            # The screen shows the interface upright: portrait pictures are 320 x 480.
            check(size == ("480 320" if landscape else "320 480"), "screenshot size " + size)
            shots[landscape] = data

        # The landscape overlay: the strip along the bottom edge with the dark green centre panel
        # and the light spinner on it, its patterned edges out to the sides, the game dimmed above.
        data = shots[True]
        at = lambda x, y: data[(y * 480 + x) * 4:(y * 480 + x) * 4 + 3]
        corner = at(195, 300)
        check(abs(corner[0] - 30) < 16 and abs(corner[1] - 82) < 16 and abs(corner[2] - 81) < 16,
              "panel colour %r" % (corner,))
        edge = at(20, 20)
        check(max(edge) < 40, "dimmed game %r" % (edge,))
        strip = at(20, 300)
        check(max(strip) < 60 and strip[1] > edge[1], "the strip's edge beside the panel %r" % (strip,))
        light = sum(1 for y in range(262, 310) for x in range(215, 265) if min(at(x, y)) > 150)
        check(light > 20, "the spinner shows (%d light pixels)" % light)

        # The tabbed page header: its file reads, and its screenshot shows the segments, the
        # selected one light, the other darker, each with its grey title.
        header = os.path.join(bundle, "TabbedPageHeaderControllerVr.nib")
        result = run([tool, header])
        check(result.returncode == 0 and result.stdout.splitlines() ==
              ["VRTabbedPageHeaderController outlet=delegate", "View outlet=view", "  VRSegmentedView outlet=tabBar"],
              "the header's tree: " + result.stdout + result.stderr)
        result = run([tool, os.path.join(bundle, "SelectUserWidgetHeaderVr.nib")])
        check(result.returncode == 0 and result.stdout.splitlines() == ["View", "  ImageView", "  Label tag=1"],
              "the select-user header's tree: " + result.stdout + result.stderr)
        portrait = os.path.join(folder, "header.png")
        result = run([tool, "--show", "TabbedPageHeader", "--screenshot", portrait])
        check(result.returncode == 0 and pixels(portrait)[0] == "320 480", "--show TabbedPageHeader: " + result.stderr)
        tabbed = os.path.join(folder, "header-landscape.png")
        result = run([tool, "--show", "TabbedPageHeader", "--screenshot", tabbed, "--landscape", "--tabs", "Global,Friends,Near Me"])
        check(result.returncode == 0, "--show TabbedPageHeader --tabs: " + result.stderr)
        size, data = pixels(tabbed)
        at = lambda x, y: data[(y * 480 + x) * 4:(y * 480 + x) * 4 + 3]
        selected, other, below = at(40, 6), at(200, 6), at(200, 60)
        check(min(selected) > 215, "the selected segment is light: %r" % (selected,))
        check(150 < other[0] < 200 and abs(other[0] - selected[0]) > 30, "the other segment is darker: %r" % (other,))
        check(max(below) < 60, "the game shows below the header: %r" % (below,))
        grey = sum(1 for y in range(8, 28) for x in range(100, 220) if max(at(x, y)) < 130 and max(at(x, y)) > 70)
        check(grey > 30, "a grey title on the second segment (%d pixels)" % grey)
        check(run([tool, header, "--tabs", "A"]).returncode == 64, "--tabs needs --show")

        check_table_interfaces(tool, bundle, folder)
    check_plain_buttons(bundle)

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
