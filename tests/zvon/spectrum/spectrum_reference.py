#!/usr/bin/python3
"""numpy's spectrum of the cases the analyser test writes.

Usage: spectrum_reference.py IN OUT
IN holds cases one after another: int32 size, int32 window, then size float32 samples (the
history as the analyser reads it, oldest first). OUT receives, per case, size / 2 float32
magnitudes min(1, 2.5 |FFT(w x) / N|), with the window w from its textbook formula.
"""
import sys

import numpy as np


def window(kind, n):
    i = np.arange(n, dtype=np.float64)
    c = lambda k: np.cos(2.0 * np.pi * k * i / n)
    if kind == 1:
        return 1.0 - np.abs(2.0 * i / n - 1.0)
    if kind == 2:
        return 0.54 - 0.46 * c(1)
    if kind == 3:
        return 0.5 * (1.0 - c(1))
    if kind == 4:
        return 0.42 - 0.5 * c(1) + 0.08 * c(2)
    if kind == 5:
        return 0.35875 - 0.48829 * c(1) + 0.14128 * c(2) - 0.01168 * c(3)
    return np.ones(n)


def main():
    data = open(sys.argv[1], "rb").read()
    out = []
    at = 0
    while at < len(data):
        size, kind = np.frombuffer(data, dtype="<i4", count=2, offset=at)
        at += 8
        x = np.frombuffer(data, dtype="<f4", count=size, offset=at).astype(np.float64)
        at += 4 * size
        spectrum = np.abs(np.fft.fft(window(kind, size) * x)) / size
        out.append(np.minimum(1.0, 2.5 * spectrum[: size // 2]).astype("<f4").tobytes())
    open(sys.argv[2], "wb").write(b"".join(out))


if __name__ == "__main__":
    main()
