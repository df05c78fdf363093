"""Reads the PNG screenshots the game writes, for the tests that run its executable."""
import struct
import zlib


def png_pixels(path):
    """Width, height and the decoded RGB rows of an 8-bit RGB or RGBA PNG without interlacing.

    Alpha is dropped: screenshots are opaque, so sums and maxima over a row are colour alone."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        # Each filter undone on its own, a channel at a time: left of the first pixel and above the
        # first row count 0.
        if kind == 2:
            line = bytearray((x + b) & 255 for x, b in zip(line, previous))
        elif kind in (1, 3, 4):
            for k in range(channels):
                out, a, c = [], 0, 0
                if kind == 1:
                    for x in line[k::channels]:
                        a = (x + a) & 255
                        out.append(a)
                elif kind == 3:
                    for x, b in zip(line[k::channels], previous[k::channels]):
                        a = (x + (a + b) // 2) & 255
                        out.append(a)
                else:
                    for x, b in zip(line[k::channels], previous[k::channels]):
                        pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - c - c)
                        a = (x + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
                        out.append(a)
                        c = b
                line[k::channels] = bytes(out)
        previous = line
        if channels == 4:
            line = bytearray(line)
            del line[3::4]
        rows.append(bytes(line))
    return width, height, rows
