#!/usr/bin/env python3
"""Every WAV of the bundle plays through the audio engine's public API: zvon-render renders each
without an error, the rendering is louder than -40 dBFS and holds no clipped sample.

    play_sounds.py BUNDLE_DIR ZVON_RENDER
"""
import os
import subprocess
import sys
import tempfile
import wave
from array import array


def main():
    bundle, render = sys.argv[1:3]
    names = []
    with open(os.path.join(bundle, "MANIFEST.tsv")) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if not line.startswith("#") and len(fields) > 2 and fields[2] == "wav":
                names.append(fields[0])
    failures = 0
    with tempfile.TemporaryDirectory() as temp:
        out = os.path.join(temp, "out.wav")
        for name in names:
            run = subprocess.run([render, "-o", out, os.path.join(bundle, name)], capture_output=True, text=True)
            if run.returncode != 0:
                print("FAIL: %s: zvon-render exit %d: %s" % (name, run.returncode, run.stderr.strip()))
                failures += 1
                continue
            with wave.open(out, "rb") as w:
                samples = array("h")
                samples.frombytes(w.readframes(w.getnframes()))
            peak = max((abs(s) for s in samples), default=0)
            clipped = sum(1 for s in samples if s in (32767, -32768))
            if peak < 32768 * 0.01 or clipped:
                print("FAIL: %s: rendered peak %d, %d clipped samples" % (name, peak, clipped))
                failures += 1
    print("%d sounds rendered, %d failures" % (len(names), failures))
    return 1 if failures or not names else 0


if __name__ == "__main__":
    sys.exit(main())
