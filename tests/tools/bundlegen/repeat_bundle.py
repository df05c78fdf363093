#!/usr/bin/env python3
"""The generator writes identical bytes every time: a second run into a fresh folder (with the
same font pictures) matches the build's bundle file for file.

    repeat_bundle.py BUNDLEGEN BUNDLE_DIR
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    tool, bundle = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as temp:
        for font in ("ComicSansMS9.png", "ErinGoBragh19.png", "BookAntiqua19.png"):
            shutil.copy(os.path.join(bundle, font), temp)
        subprocess.run([tool, temp], check=True)
        # Every file, in folders too (a bundle inside the bundle keeps its pictures in a folder).
        names, leftovers = [], []
        for folder, _, files in os.walk(temp):
            for n in files:
                relative = os.path.relpath(os.path.join(folder, n), temp)
                (leftovers if n.startswith(".") else names).append(relative)
        names.sort()
        failures = [n for n in names
                    if not os.path.isfile(os.path.join(bundle, n))
                    or not filecmp.cmp(os.path.join(temp, n), os.path.join(bundle, n), shallow=False)]
    for name in failures:
        print("FAIL: %s differs from the build's copy" % name)
    if leftovers:
        print("FAIL: temporary files left: %s" % leftovers)
    print("%d files compared" % len(names))
    return 1 if failures or leftovers or len(names) < 150 else 0


if __name__ == "__main__":
    sys.exit(main())
