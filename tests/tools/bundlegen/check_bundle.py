#!/usr/bin/env python3
"""The generated bundle against readers nobody here wrote.

    check_bundle.py BUNDLE_DIR SOURCE_DIR RAVELMOOR_TABLES

Python's standard library reads the PNG, PVR and WAV files, FFmpeg the MP3 files and the movies,
ImageMagick the PNG pixels. Every cell of every sheet (sprite table, unit and enemy cells, decoration frames)
must lie inside its picture and hold visible pixels (but the touch areas, which show nothing), and
cells from different tables must not overlap. Every picture, sound, music or movie name quoted in Game/, BXFramework/ and app/ must be
in MANIFEST.tsv.
"""
import csv
import io
import json
import os
import re
import struct
import subprocess
import sys
import wave
import zlib
from array import array
from concurrent.futures import ThreadPoolExecutor

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def read_manifest(bundle):
    rows = {}
    with open(os.path.join(bundle, "MANIFEST.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, kind, fmt, detail, seconds = line.rstrip("\n").split("\t")
            rows[name] = (kind, fmt, detail, seconds)
    return rows


def png_header(path):
    """Width, height, bit depth, colour type; checks the chunks' CRCs and the pixel data size."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, ihdr, idat = 8, None, []
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(tag + body) != crc:
            raise ValueError("bad CRC in " + tag.decode())
        if tag == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour = ihdr[:4]
    raw = zlib.decompress(b"".join(idat))
    if len(raw) != height * (1 + width * 4):
        raise ValueError("pixel data of %d bytes, not %d" % (len(raw), height * (1 + width * 4)))
    return width, height, depth, colour


def pot(n):
    p = 1
    while p < n:
        p *= 2
    return p


def pvr_read(path):
    """Width, height and the alpha of each pixel (0 or 255) in the fourth byte of RGBA rows."""
    width, height = pvr_header(path)
    with open(path, "rb") as f:
        data = f.read()
    tw = pot(width)
    # the alpha is bit 0 of each little-endian texel, so of its first byte
    alpha = bytearray(width * height * 4)
    for y in range(height):
        row = data[52 + y * tw * 2:52 + (y * tw + width) * 2:2]
        alpha[y * width * 4 + 3:(y + 1) * width * 4:4] = bytes(255 if b & 1 else 0 for b in row)
    return width, height, alpha


def pvr_header(path):
    """Checks the header and the data size against the power-of-two texture; width, height."""
    with open(path, "rb") as f:
        head = f.read(52)
        f.seek(0, os.SEEK_END)
        size = f.tell()
    fields = struct.unpack("<13I", head)
    header_size, height, width, mipmaps, flags, data_size, bits, rm, gm, bm, am, tag, surfaces = fields
    if tag != 0x21525650:
        raise ValueError("no PVR! tag")
    if (header_size, mipmaps, bits, surfaces) != (52, 0, 16, 1):
        raise ValueError("header %r" % (fields,))
    if (rm, gm, bm, am) != (0xF800, 0x07C0, 0x003E, 0x0001):
        raise ValueError("not RGBA 5551")
    if data_size != pot(width) * pot(height) * 2 or size != 52 + data_size:
        raise ValueError("data size %d for a %dx%d picture, file %d bytes" % (data_size, width, height, size))
    return width, height


def png_pixels(path, width, height):
    out = subprocess.run(["stream", "-map", "rgba", "-storage-type", "char", path, "-"], capture_output=True, check=True).stdout
    if len(out) != width * height * 4:
        raise ValueError("ImageMagick read %d bytes" % len(out))
    return out


def wav_format_of_name(name):
    stem = name[:name.rfind(".")]
    for tag, rate in (("11k", 11025), ("12k", 12000), ("16k", 16000), ("22k", 22050)):
        at = stem.rfind(tag)
        if at >= 0:
            rest = stem[at + 3:]
            if rest.startswith("16"):
                rest = rest[2:]
            return rate, 2 if rest == "S" else 1
    return 22050, 1


def check_files(bundle, manifest):
    pictures = {}
    # the MP3s wait on FFmpeg processes: four at a time
    pool = ThreadPoolExecutor(max_workers=4)
    pending = []
    for name, (kind, fmt, detail, seconds) in sorted(manifest.items()):
        path = os.path.join(bundle, name)
        if not os.path.isfile(path):
            fail("%s: listed but missing" % name)
            continue
        try:
            if fmt == "png":
                w, h, depth, colour = png_header(path)
                if (depth, colour) != (8, 6):
                    fail("%s: PNG depth %d colour type %d, not 8-bit RGBA" % (name, depth, colour))
                if detail != "%dx%d" % (w, h):
                    fail("%s: %dx%d, listed %s" % (name, w, h, detail))
                pictures[name] = (w, h, "png")
            elif fmt == "pvr":
                w, h = pvr_header(path)
                if detail != "%dx%d" % (w, h):
                    fail("%s: %dx%d, listed %s" % (name, w, h, detail))
                pictures[name] = (w, h, "pvr")
            elif fmt == "wav":
                check_wav(name, path, detail, seconds)
            elif fmt == "mp3":
                pending.append((name, pool.submit(check_mp3, name, path, detail, seconds)))
            elif fmt == "m4v":
                pending.append((name, pool.submit(check_movie, name, path, detail, seconds)))
            else:
                fail("%s: unknown format %s" % (name, fmt))
        except (ValueError, wave.Error, subprocess.CalledProcessError, struct.error) as error:
            fail("%s: %s" % (name, error))
    for name, future in pending:
        try:
            future.result()
        except (ValueError, subprocess.CalledProcessError) as error:
            fail("%s: %s" % (name, error))
    pool.shutdown()
    return pictures


def check_wav(name, path, detail, seconds):
    with wave.open(path, "rb") as w:
        rate, channels, width, frames = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
        samples = array("h")
        samples.frombytes(w.readframes(frames))
    if (rate, channels) != wav_format_of_name(name):
        fail("%s: %d Hz %d channels, the name says %r" % (name, rate, channels, wav_format_of_name(name)))
    if width != 2:
        fail("%s: %d-byte samples" % (name, width))
    length = frames / rate
    if not 0.1 <= length <= 1.5:
        fail("%s: %.3f s long" % (name, length))
    if detail != "%d/%d/16" % (rate, channels) or abs(float(seconds) - length) > 0.002:
        fail("%s: manifest says %s %s" % (name, detail, seconds))
    peak = max(abs(s) for s in samples)
    if not 32768 * 0.01 < peak < 32768 * 0.708:  # between -40 and -3 dBFS
        fail("%s: peak %d" % (name, peak))
    # faded in and out: the first and last samples are near silence
    if abs(samples[0]) > 400 or abs(samples[-1]) > 400:
        fail("%s: starts or ends with a click (%d, %d)" % (name, samples[0], samples[-1]))


def check_mp3(name, path, detail, seconds):
    rate, channels, kbps = detail.split("/")
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels,bit_rate:format=duration",
                            "-of", "json", path], capture_output=True, text=True, check=True)
    info = json.loads(probe.stdout)
    stream = info["streams"][0]
    duration = float(info["format"]["duration"])
    if (int(stream["sample_rate"]), int(stream["channels"])) != (int(rate), int(channels)):
        fail("%s: ffprobe sees %s Hz %s channels, listed %s" % (name, stream["sample_rate"], stream["channels"], detail))
    looped = kbps == "128k"
    if looped and (int(rate), int(channels)) != (44100, 2) or not looped and (int(rate), int(channels), kbps) != (22050, 1, "64k"):
        fail("%s: %s is neither a looped track's nor a short piece's format" % (name, detail))
    low, high = (4.0, 10.2) if looped else (1.0, 6.2)
    if not low <= duration <= high or abs(duration - float(seconds)) > 0.15:
        fail("%s: ffprobe length %.3f s, listed %s" % (name, duration, seconds))
    decode = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-"],
                            capture_output=True)
    if decode.returncode != 0 or decode.stderr.strip():
        fail("%s: ffmpeg decoding: %s" % (name, decode.stderr.decode(errors="replace")))
    with open(path, "rb") as f:
        head = f.read(256)
    if head[:3] == b"ID3" or b"Xing" in head or b"Info" in head:
        fail("%s: begins with a tag or an informational frame" % name)
    # MPEG-1 for the 44.1 kHz tracks, MPEG-2 for the 22.05 kHz pieces
    version = (head[1] >> 3) & 3
    if head[0] != 0xFF or version != (3 if looped else 2):
        fail("%s: first frame header %02x %02x" % (name, head[0], head[1]))


def check_movie(name, path, detail, seconds):
    """A trailer: MPEG-4 pictures of the listed size and rate and a stereo AAC tone of the listed
    pitch, both as long as listed, decoding without a complaint."""
    size, fps, tone = detail.split("/")
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                            "stream=codec_type,codec_name,width,height,avg_frame_rate,sample_rate,channels,duration",
                            "-of", "json", path], capture_output=True, text=True, check=True)
    streams = {s["codec_type"]: s for s in json.loads(probe.stdout)["streams"]}
    video, audio = streams.get("video"), streams.get("audio")
    if video is None or audio is None:
        fail("%s: streams %s, not a picture and a sound" % (name, sorted(streams)))
        return
    if (video["codec_name"], "%sx%s" % (video["width"], video["height"])) != ("mpeg4", size):
        fail("%s: %s pictures of %sx%s, listed %s" % (name, video["codec_name"], video["width"], video["height"], size))
    if video["avg_frame_rate"] != fps.replace("fps", "") + "/1":
        fail("%s: %s pictures a second, listed %s" % (name, video["avg_frame_rate"], fps))
    if (audio["codec_name"], int(audio["channels"])) != ("aac", 2):
        fail("%s: %s sound of %s channels" % (name, audio["codec_name"], audio["channels"]))
    for stream in (video, audio):
        if abs(float(stream["duration"]) - float(seconds)) > 0.1:
            fail("%s: %s %.3f s long, listed %s" % (name, stream["codec_type"], float(stream["duration"]), seconds))
    decode = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1", "-ar", "44100", "-"],
                            capture_output=True)
    if decode.returncode != 0 or decode.stderr.strip():
        fail("%s: ffmpeg decoding: %s" % (name, decode.stderr.decode(errors="replace")))
        return
    # The tone's pitch from its zero crossings over the middle second.
    samples = array("h")
    samples.frombytes(decode.stdout[:len(decode.stdout) // 2 * 2])
    middle = samples[44100:88200]
    crossings = sum(1 for a, b in zip(middle, middle[1:]) if a < 0 <= b)
    if abs(crossings - int(tone.replace("Hz", ""))) > 3:
        fail("%s: a tone of about %d Hz, listed %s" % (name, crossings, tone))


def samples_of(path):
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        samples = array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    return rate, samples[::channels]  # the first channel


def pitch(path):
    """The fundamental (Hz) of the loudest 2048 samples' window, by autocorrelation."""
    rate, samples = samples_of(path)
    n = 2048
    start = max(range(0, max(1, len(samples) - n), n // 4), key=lambda i: sum(abs(v) for v in samples[i:i + n:16]))
    window = [float(v) for v in samples[start:start + n]]
    best, best_lag = None, 0
    for lag in range(rate // 500, rate // 60):
        score = sum(window[i] * window[i + lag] for i in range(0, n - lag, 2))
        if best is None or score > best:
            best, best_lag = score, lag
    return rate / best_lag


def crossing_rate(path):
    """Sign changes per second of the first channel."""
    rate, samples = samples_of(path)
    changes = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return changes * rate / len(samples)


def check_told_apart(bundle):
    """Each unit voice family speaks at its own pitch; positive and negative buttons differ."""
    families = ["Archer", "Archmage", "Berserker", "Halfling", "Mage", "MiniOgre2", "Ranger", "warrior", "HeroGeneral",
                "HeroElfPrincess"]
    pitches = {f: pitch(os.path.join(bundle, f + "_idleshort.wav")) for f in families}
    ordered = sorted(pitches.items(), key=lambda item: item[1])
    for (a, pa), (b, pb) in zip(ordered, ordered[1:]):
        if pb < pa * 1.04:
            fail("voices %s (%.0f Hz) and %s (%.0f Hz) are at one pitch" % (a, pa, b, pb))
    positive = crossing_rate(os.path.join(bundle, "ButtonPressedSoundAPositiveLight12k16S.wav"))
    negative = crossing_rate(os.path.join(bundle, "ButtonPressedSoundNegative16k16S.wav"))
    if positive < 2 * negative:
        fail("the positive button (%.0f crossings/s) sounds like the negative one (%.0f)" % (positive, negative))


def tables(tool, section):
    out = subprocess.run([tool, section], capture_output=True, text=True, check=True).stdout
    lines = [l for l in out.splitlines() if l and not l.startswith("#")]
    return list(csv.DictReader(io.StringIO("\n".join(lines))))


SPRITE_SHEETS = {
    "interface": ["ingame_gui.png", "ingame_gui_snow.png"],
    "soldiers": ["soldiers_warrior.png", "soldiers_mage.png"],
    "extra": ["extra.png"],
    "menu": ["gui_menu_warrior.png", "gui_menu_mage.png"],
    "map": ["gui_map.pvr"],
    "story": ["gui_story.png"],
    "event": ["gui_event.png"],
    "highscores": ["gui_highscores.png"],
    "library": ["gui_library.png"],
    "promo": ["gui_promo.png"],
    "paper": ["gui_paper_bkg.pvr"],
}


def cells_by_picture(tool, source):
    """picture name -> list of (table, label, x, y, w, h)."""
    cells = {}

    def add(picture, table, label, x, y, w, h):
        cells.setdefault(picture, set()).add((table, label, x, y, w, h))

    for row in tables(tool, "sprites"):
        for f in range(int(row["frames"])):
            x = int(row["x"]) + f * int(row["step"])
            for picture in SPRITE_SHEETS[row["sheet"]]:
                add(picture, "sprites", "entry " + row["entry"], x, int(row["y"]), int(row["width"]), int(row["height"]))
    for row in tables(tool, "unit_frames"):
        for picture in SPRITE_SHEETS["soldiers"]:
            add(picture, "units", "unit type " + row["type"], int(row["x"]), int(row["y"]), int(row["width"]), int(row["height"]))
    sheet_of_type = {}
    for row in tables(tool, "enemy_sheets"):
        if int(row["type"]) >= 0:
            sheet_of_type[row["type"]] = row["file"]
    for row in tables(tool, "enemy_frames"):
        add(sheet_of_type[row["type"]], "enemies", "enemy type " + row["type"], int(row["x"]), int(row["y"]),
            int(row["width"]), int(row["height"]))
    # decoration frames of the map scripts: "animation SHEET srcX srcY width height step frames x y period"
    maps = os.path.join(source, "data", "maps")
    for script in sorted(os.listdir(maps)):
        if not script.endswith(".map"):
            continue
        lower = None
        with open(os.path.join(maps, script)) as f:
            for line in f:
                tokens = line.split()
                if tokens and tokens[0].startswith("if:"):
                    tokens = tokens[1:]
                if not tokens:
                    continue
                if tokens[0] == "background" and len(tokens) == 3:
                    lower = tokens[2]
                if tokens[0] == "animation":
                    sx, sy, w, h, step, frames = (int(t) for t in tokens[2:8])
                    picture = "extra.png" if tokens[1] == "extra" else lower
                    for k in range(frames):
                        add(picture, "decorations", script, sx + k * step, sy, w, h)
    return cells


def touch_areas(bundle):
    """The sprite-table entries that are touch areas: they only take taps and show nothing, so they
    hold no visible pixel (SPRITES.tsv, written by the generator, names each entry's drawing)."""
    with open(os.path.join(bundle, "SPRITES.tsv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
    return {"entry " + row[0] for row in rows if len(row) > 9 and row[9] == "touch area"}


def check_cells(bundle, pictures, cells):
    invisible = touch_areas(bundle)
    for picture, picture_cells in sorted(cells.items()):
        if picture not in pictures:
            fail("%s: cells are drawn from a picture that is not in the manifest" % picture)
            continue
        width, height, kind = pictures[picture]
        if kind == "pvr":
            rgba = pvr_read(os.path.join(bundle, picture))[2]
        else:
            rgba = png_pixels(os.path.join(bundle, picture), width, height)
        for table, label, x, y, w, h in sorted(picture_cells):
            if x < 0 or y < 0 or x + w > width or y + h > height or w <= 0 or h <= 0:
                fail("%s: %s %s (%d, %d, %d x %d) lies outside the %dx%d picture" % (picture, table, label, x, y, w, h, width, height))
                continue
            if table == "sprites" and label in invisible:
                continue
            if not any(any(rgba[((y + j) * width + x) * 4 + 3:((y + j) * width + x + w) * 4:4]) for j in range(h)):
                fail("%s: %s %s (%d, %d, %d x %d) holds no visible pixel" % (picture, table, label, x, y, w, h))
        # cells of different tables never overlap: sweep the cells sorted by x
        ordered = sorted(picture_cells, key=lambda c: c[2])
        for i, a in enumerate(ordered):
            for b in ordered[i + 1:]:
                if b[2] >= a[2] + a[4]:
                    break
                if a[0] != b[0] and b[3] < a[3] + a[5] and a[3] < b[3] + b[5]:
                    fail("%s: %s %s overlaps %s %s" % (picture, a[0], a[1], b[0], b[1]))


def check_code_names(source, manifest):
    pattern = re.compile(r'"([A-Za-z0-9_./-]+\.(?:png|pvr|wav|mp3|m4v))"')
    for folder in ("Game", "BXFramework", "app"):
        for root, _, files in os.walk(os.path.join(source, folder)):
            for file in files:
                if not file.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(root, file), encoding="utf-8", errors="replace") as f:
                    for name in pattern.findall(f.read()):
                        if name not in manifest:
                            fail("%s/%s asks for %s, which the bundle does not list" % (os.path.relpath(root, source), file, name))


def main():
    bundle, source, tool = sys.argv[1:4]
    manifest = read_manifest(bundle)
    pictures = check_files(bundle, manifest)
    check_told_apart(bundle)
    check_cells(bundle, pictures, cells_by_picture(tool, source))
    check_code_names(source, manifest)
    print("%d files checked, %d failures" % (len(manifest), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
