"""Checks of a photographed screen by what it shows: the table of the frame's draw calls that the
game writes beside each picture (--draw-record), the picture itself, and SPRITES.tsv of the bundle
(which sprite-table entry a drawn part of a sheet is, where the words painted on it lie, and where
the parts lie that the screens must leave in sight: button faces, signs, the token).
Each check returns a list of problems, one line each; none means it holds."""
import math
import os
import subprocess

from GamePictures import png_pixels

SCREEN_W, SCREEN_H = 480, 320


def read_record(path):
    """The draw calls of a frame, in order: dicts of the table's columns (numbers as ints)."""
    calls = []
    with open(path, encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            fields = line.rstrip("\n").split("\t")
            call = dict(zip(header, fields + [""] * (len(header) - len(fields))))
            for key in ("index", "layer", "x", "y", "w", "h", "tx", "ty", "tw", "th", "angle", "mirror", "alpha",
                        "covered", "covered_by", "turn_x", "turn_y"):
                if key in call:
                    call[key] = int(call[key])
            call["colour"] = tuple(int(call["colour"][i:i + 2], 16) for i in (0, 2, 4))
            calls.append(call)
    return calls


def parts(field):
    """[(name, x, y, w, h)] of a words or marks field: "NAME X Y W H", '|' between them."""
    return [(w[0], int(w[1]), int(w[2]), int(w[3]), int(w[4]))
            for w in (part.rsplit(" ", 4) for part in field.split("|") if part)]


def read_sprites(bundle):
    """{entry: row} of SPRITES.tsv, with the words and the marks as [(name, x, y, w, h)] in sheet
    pixels."""
    rows = {}
    with open(os.path.join(bundle, "SPRITES.tsv"), encoding="utf-8") as f:
        header = f.readline().lstrip("# ").rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            for key in ("entry", "x", "y", "width", "height", "frames"):
                row[key] = int(row[key])
            row["words"] = parts(row.get("words", ""))
            row["marks"] = parts(row.get("marks", ""))
            rows[row["entry"]] = row
    return rows


def entry_of(call, sprites):
    """The sprite-table entry a drawn sprite shows: the smallest entry of its sheet whose rectangle
    holds the texture rectangle (a frame of a strip counts as its entry); None for other pictures."""
    if call["kind"] != "sprite":
        return None
    best = None
    for e, row in sprites.items():
        if row["sheet"] != call["sheet"]:
            continue
        right = row["x"] + row["width"] * max(1, row["frames"]) + 8 * (row["frames"] - 1)
        if (row["x"] <= call["tx"] and row["y"] <= call["ty"] and call["tx"] + call["tw"] <= right and
                call["ty"] + call["th"] <= row["y"] + row["height"]):
            if best is None or row["width"] * row["height"] < sprites[best]["width"] * sprites[best]["height"]:
                best = e
    return best


def texts(calls):
    return [c for c in calls if c["kind"] == "text" and c["w"] > 0 and c["h"] > 0 and c["alpha"] >= 128]


def inside(inner, outer, slack=0):
    return (outer["x"] - slack <= inner["x"] and outer["y"] - slack <= inner["y"] and
            inner["x"] + inner["w"] <= outer["x"] + outer["w"] + slack and
            inner["y"] + inner["h"] <= outer["y"] + outer["h"] + slack)


def describe(call):
    if call["kind"] == "text":
        return "text %r at %d,%d %dx%d" % (call["text"], call["x"], call["y"], call["w"], call["h"])
    return "%s %s (%d,%d %dx%d) at %d,%d %dx%d" % (call["kind"], call["sheet"], call["tx"], call["ty"], call["tw"],
                                                   call["th"], call["x"], call["y"], call["w"], call["h"])


def hidden(call):
    """A text wholly under later opaque pictures (a line of a list scrolled under its header) is
    not shown at all."""
    return call["covered"] >= call["w"] * call["h"] * 95 // 100


def covered_texts(calls, ignore=()):
    """No text is drawn under a later opaque picture of its own layer: at most two of its pixels'
    worth, or a fiftieth of its box, may lie under opaque texels drawn after it, unless the whole
    text is hidden."""
    problems = []
    for t in texts(calls):
        if t["text"] in ignore or hidden(t):
            continue
        if t["covered"] > max(2, t["w"] * t["h"] // 50):
            problems.append("%s is covered over %d pixels by %s" % (describe(t), t["covered"],
                                                                      describe(calls[t["covered_by"]])))
    return problems


def cut_texts(calls, sprites, ignore=()):
    """No text is cut by the screen's edge (a text wholly off the screen is not shown at all), nor
    by the box it is written on: the smallest face (a button face, plaque or tag the screen writes
    its own text on) of its layer, drawn before it, that holds the middle of the text holds the
    whole text."""
    problems = []
    screen = {"x": 0, "y": 0, "w": SCREEN_W, "h": SCREEN_H}
    faces = [c for c in calls if c["kind"] == "sprite" and c["alpha"] >= 128 and c["angle"] == 0 and
             sprites.get(entry_of(c, sprites), {}).get("drawn") == "face"]
    for t in texts(calls):
        if t["text"] in ignore or not t["text"].strip():
            continue
        if not inside(t, screen):
            if (t["x"] < SCREEN_W and t["x"] + t["w"] > 0 and t["y"] < SCREEN_H and t["y"] + t["h"] > 0):
                problems.append("%s is cut by the screen's edge" % describe(t))
            continue
        mx, my = t["x"] + t["w"] // 2, t["y"] + t["h"] // 2
        box = None
        for c in faces:
            if c["index"] < t["index"] and c["layer"] == t["layer"] and \
                    c["x"] <= mx < c["x"] + c["w"] and c["y"] <= my < c["y"] + c["h"]:
                if box is None or c["w"] * c["h"] < box["w"] * box["h"]:
                    box = c
        # A text's line box is taller than its letters: a few pixels of it may pass the box.
        if box is not None and not inside(t, box, slack=3):
            problems.append("%s is cut by its box, %s" % (describe(t), describe(box)))
    return problems


def luminance(rgb):
    def channel(v):
        v /= 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def text_contrast(call, rows):
    """The contrast of a text's ink with the ground under it, measured on the picture: the ground is
    the median (by luminance) of the pixels of the text's box that are not its ink."""
    ink = call["colour"]
    ground = []
    x0, y0 = max(0, call["x"]), max(0, call["y"])
    x1, y1 = min(SCREEN_W, call["x"] + call["w"]), min(SCREEN_H, call["y"] + call["h"])
    channels = len(rows[0]) // SCREEN_W
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            p = tuple(row[x * channels:x * channels + 3])
            if sum((p[i] - ink[i]) ** 2 for i in range(3)) > 60 ** 2:
                ground.append(p)
    if not ground:
        return None
    ground.sort(key=luminance)
    return contrast(ink, ground[len(ground) // 2])


def box_contrast(call, rows):
    """The contrast of a text's ink with the median (by luminance) of all the pixels of its box on
    the picture: a line of text is thin strokes over its ground, so most of its box is ground, even
    where the ground has the ink's own colour (which text_contrast, leaving out the ink's colour,
    cannot see)."""
    x0, y0 = max(0, call["x"]), max(0, call["y"])
    x1, y1 = min(SCREEN_W, call["x"] + call["w"]), min(SCREEN_H, call["y"] + call["h"])
    channels = len(rows[0]) // SCREEN_W
    box = [tuple(rows[y][x * channels:x * channels + 3]) for y in range(y0, y1) for x in range(x0, x1)]
    if not box:
        return None
    box.sort(key=luminance)
    return contrast(call["colour"], box[len(box) // 2])


def labels_on_buttons(calls, picture, sprites, buttons, least=3.0):
    """Every drawn button of the entries in buttons carries a label the screen writes on it (a text
    drawn after it whose middle lies on it); each such label lies wholly on its button, and its ink
    stands at least 3:1 against the button under it (box_contrast, measured on the picture)."""
    _, _, rows = png_pixels(picture) if isinstance(picture, str) else picture
    problems = []
    for b in calls:
        if b["kind"] != "sprite" or entry_of(b, sprites) not in buttons:
            continue
        labels = [t for t in texts(calls) if t["index"] > b["index"] and t["text"].strip() and
                  b["x"] <= t["x"] + t["w"] // 2 < b["x"] + b["w"] and b["y"] <= t["y"] + t["h"] // 2 < b["y"] + b["h"]]
        if not labels:
            problems.append("%s carries no label" % describe(b))
        for t in labels:
            if not inside(t, b):
                problems.append("%s is not wholly on its button, %s" % (describe(t), describe(b)))
            ratio = box_contrast(t, rows)
            if ratio is not None and ratio < least:
                problems.append("%s in %02X%02X%02X stands only %.2f:1 against its button, %s" %
                                ((describe(t),) + t["colour"] + (ratio, describe(b))))
    return problems


def visible_texels(path, x, y, w, h):
    """How many texels of a rectangle of a picture file are not wholly transparent (read by
    ImageMagick)."""
    result = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-alpha", "extract",
                             "-threshold", "0", "-format", "%[fx:round(mean*w*h)]", "info:"],
                            capture_output=True, text=True, check=True, timeout=60)
    return int(result.stdout.strip())


def touch_areas_show_nothing(calls, sprites, bundle):
    """A touch area only takes taps: every texel of the part of its sheet a screen draws is wholly
    transparent, so no faint rectangle shows where the screen has no art."""
    problems = []
    for c in calls:
        e = entry_of(c, sprites)
        if e is None or sprites[e]["drawn"] != "touch area" or c["tw"] <= 0 or c["th"] <= 0:
            continue
        shown = visible_texels(os.path.join(bundle, c["sheet"]), c["tx"], c["ty"], c["tw"], c["th"])
        if shown:
            problems.append("%s, a touch area, shows %d texels" % (describe(c), shown))
    return problems


def low_contrast(calls, picture, least=3.0, ignore=()):
    """Every text's ink stands at least 3:1 against the ground under it (measured on the picture).
    Only the top layer is read: a screen under a box is dimmed on purpose."""
    _, _, rows = png_pixels(picture) if isinstance(picture, str) else picture
    problems = []
    top = max([c["layer"] for c in calls] + [0])
    for t in texts(calls):
        if t["text"] in ignore or hidden(t) or not t["text"].strip() or t["layer"] != top:
            continue
        ratio = text_contrast(t, rows)
        if ratio is not None and ratio < least:
            problems.append("%s in %02X%02X%02X stands only %.2f:1 against its ground" %
                            ((describe(t),) + t["colour"] + (ratio,)))
    return problems


def outside_panels(calls, sprites, panels, contents):
    """Every item and price a panel shows lies inside that panel: each drawn sprite whose entry is
    in contents lies wholly inside a drawn sprite whose entry is in panels."""
    drawn = [c for c in calls if c["kind"] == "sprite" and entry_of(c, sprites) in panels]
    if not drawn:
        return ["no panel of %s is drawn" % sorted(panels)]
    problems = []
    for c in calls:
        if c["kind"] == "sprite" and entry_of(c, sprites) in contents and \
                not any(inside(c, p, slack=1) for p in drawn):
            problems.append("%s lies outside its panel" % describe(c))
    return problems


def switch_labels(calls, sprites, entry, states):
    """A switch shows the word of its state: for each drawn part of the switch's strip (entry), top
    to bottom, the words painted on the strip that lie wholly in the part shown are exactly the
    word of its state in states ("ON" or "OFF")."""
    strip = sprites[entry]
    drawn = sorted((c for c in calls if c["kind"] == "sprite" and c["sheet"] == strip["sheet"] and
                    c["ty"] == strip["y"] and strip["x"] <= c["tx"] and
                    c["tx"] + c["tw"] <= strip["x"] + strip["width"]), key=lambda c: c["y"])
    if len(drawn) != len(states):
        return ["%d switches drawn, %d expected" % (len(drawn), len(states))]
    problems = []
    for c, state in zip(drawn, states):
        shown = [w for w, x, y, width, height in strip["words"]
                 if c["tx"] <= x and x + width <= c["tx"] + c["tw"]]
        if shown != [state]:
            problems.append("the switch at %d,%d is %s and shows %s" % (c["x"], c["y"], state, shown or "no word"))
    return problems


def turned_point(call, u, v):
    """Where the point (u, v) of a drawn picture's texture rectangle (texture pixels from its
    top-left corner) lands on the screen: placed in the picture's bounds before the turn, then
    turned counter-clockwise by its angle about its turning point."""
    if call["mirror"]:
        u = call["tw"] - u
    x = call["x"] + u * call["w"] / call["tw"]
    y = call["y"] + v * call["h"] / call["th"]
    a = math.radians(call["angle"])
    dx, dy = x - call["turn_x"], y - call["turn_y"]
    return (call["turn_x"] + dx * math.cos(a) + dy * math.sin(a), call["turn_y"] - dx * math.sin(a) + dy * math.cos(a))


def pointed_targets(calls, sprites, arrow_entry, tip, target_entry, reach):
    """For each drawn arrow (a picture of arrow_entry): the arrow, its tip on the screen and the
    picture of target_entry it points at (the one whose rectangle, reaching reach pixels higher,
    holds the tip), or None. tip is the tip's point in the arrow's texture rectangle."""
    found = []
    for a in calls:
        if entry_of(a, sprites) != arrow_entry:
            continue
        if "turn_x" not in a:
            found.append((a, None, None))
            continue
        x, y = turned_point(a, *tip)
        target = None
        for c in calls:
            if entry_of(c, sprites) == target_entry and c["x"] <= x < c["x"] + c["w"] and \
                    c["y"] - reach <= y < c["y"] + c["h"]:
                target = c
        found.append((a, (x, y), target))
    return found


def arrow_on_target(calls, sprites, arrow_entry, tip, target_entry, reach):
    """A pointing arrow's tip lies on the picture it points at (a picture of target_entry, whose
    rectangle counts reach pixels higher: the arrow bounces along its own axis), and nothing drawn
    after the arrow covers the tip or that picture."""
    found = pointed_targets(calls, sprites, arrow_entry, tip, target_entry, reach)
    if not found:
        return ["no arrow drawn"]
    problems = []
    for a, at, target in found:
        if at is None:
            problems.append("the record does not say where %s turns" % describe(a))
            continue
        x, y = at
        if target is None:
            problems.append("the tip %d,%d of %s points at no picture of entry %d" % (x, y, describe(a), target_entry))
        later = [c for c in calls[a["index"] + 1:] if c["kind"] in ("sprite", "fill") and c["alpha"] >= 128]
        over_tip = [c for c in later if c["x"] <= x < c["x"] + c["w"] and c["y"] <= y < c["y"] + c["h"]]
        if over_tip:
            problems.append("the arrow's tip %d,%d is covered by %s" % (x, y, describe(over_tip[0])))
        if target is not None:
            over = [c for c in later if c["x"] < target["x"] + target["w"] and target["x"] < c["x"] + c["w"] and
                    c["y"] < target["y"] + target["h"] and target["y"] < c["y"] + c["h"]]
            if over:
                problems.append("the arrow's target %s is covered by %d pictures, the first %s" %
                                (describe(target), len(over), describe(over[0])))
    return problems


def pixels_in(picture, box, wanted):
    """How many pixels of the box (x, y, w, h) on the picture satisfy wanted((r, g, b))."""
    _, _, rows = png_pixels(picture) if isinstance(picture, str) else picture
    channels = len(rows[0]) // SCREEN_W
    x, y, w, h = box
    count = 0
    for row in rows[max(0, y):min(SCREEN_H, y + h)]:
        for i in range(max(0, x), min(SCREEN_W, x + w)):
            count += bool(wanted(tuple(row[i * channels:i * channels + 3])))
    return count


def shown_parts(call, sprites, kind="words"):
    """The words (or marks) painted on a drawn sprite, [(name, x, y, w, h)] on the screen (those
    wholly in the part of the sheet it shows)."""
    e = entry_of(call, sprites)
    if e is None or call["tw"] <= 0 or call["th"] <= 0:
        return []
    shown = []
    for name, x, y, w, h in sprites[e][kind]:
        if call["tx"] <= x and x + w <= call["tx"] + call["tw"] and call["ty"] <= y and y + h <= call["ty"] + call["th"]:
            sx = call["x"] + (x - call["tx"]) * call["w"] // call["tw"]
            sy = call["y"] + (y - call["ty"]) * call["h"] // call["th"]
            shown.append((name, sx, sy, w * call["w"] // call["tw"], h * call["h"] // call["th"]))
    return shown


def shown_words(call, sprites):
    """The words painted on a drawn sprite, [(word, x, y, w, h)] on the screen."""
    return shown_parts(call, sprites, "words")


def painted_parts(call, sprites):
    """[(kind, (name, x, y, w, h))] of the words and signs painted on a drawn sprite (faces aside)."""
    return [("word", p) for p in shown_words(call, sprites)] + \
        [("mark", p) for p in shown_parts(call, sprites, "marks") if p[0] != "face"]


def overlaps(a, x, y, w, h):
    return a["x"] < x + w and x < a["x"] + a["w"] and a["y"] < y + h and y < a["y"] + a["h"]


def covered_words(calls, sprites):
    """No word or sign painted on a picture lies under a later picture of its layer (other than
    the faint fills the screens stretch over everything)."""
    problems = []
    for c in calls:
        if c["kind"] != "sprite":
            continue
        for kind, (word, x, y, w, h) in painted_parts(c, sprites):
            for later in calls[c["index"] + 1:]:
                if later["kind"] != "sprite" or later["layer"] != c["layer"] or later["alpha"] < 128 or \
                        sprites.get(entry_of(later, sprites), {}).get("drawn") in (None, "fill", "touch"):
                    continue
                if overlaps(later, x, y, w, h):
                    problems.append("the %s %r of %s lies under %s" % (kind, word, describe(c), describe(later)))
    return problems


def texts_over_paint(calls, sprites):
    """No text is written over a word or a mark (a sign, a token) painted on a picture drawn
    before it in its layer: a count runs beside its coin, not into it."""
    problems = []
    for t in texts(calls):
        if not t["text"].strip() or hidden(t):
            continue
        for c in calls[:t["index"]]:
            if c["kind"] != "sprite" or c["layer"] != t["layer"] or c["alpha"] < 128:
                continue
            for _, (name, x, y, w, h) in painted_parts(c, sprites):
                if overlaps(t, x, y, w, h):
                    problems.append("%s runs into the %r painted on %s" % (describe(t), name, describe(c)))
    return problems


def missing_marks(calls, sprites, needs):
    """Each drawn picture of an entry in needs ({entry: mark}) shows that mark (a check over a mark
    the bundle does not record would hold by default)."""
    problems = []
    for c in calls:
        e = entry_of(c, sprites)
        if e in needs and needs[e] not in [p[0] for p in shown_parts(c, sprites, "marks")]:
            problems.append("%s shows no %s" % (describe(c), needs[e]))
    return problems


def texts_inside(calls, sprites, select, entries):
    """Each text that select(text) picks lies inside a drawn picture of those entries (its badge or
    box), a pixel of slack."""
    boxes = [c for c in calls if c["kind"] == "sprite" and entry_of(c, sprites) in entries]
    problems = []
    for t in texts(calls):
        if select(t["text"]) and not any(inside(t, b, slack=1) for b in boxes):
            problems.append("%s lies outside its box %s" % (describe(t), sorted(entries)))
    return problems


def button_faces(calls, sprites, entries, least=30):
    """Each drawn button of those entries shows its face whole, clear of the later buttons of
    those entries, and at least least rows tall (a finger's height): its face is the face painted
    on it where the bundle says so, else its whole picture."""
    drawn = [c for c in calls if c["kind"] == "sprite" and entry_of(c, sprites) in entries]
    problems = []
    for c in drawn:
        faces = [p for p in shown_parts(c, sprites, "marks") if p[0] == "face"] or \
            [("face", c["x"], c["y"], c["w"], c["h"])]
        for _, x, y, w, h in faces:
            for later in drawn:
                if later["index"] > c["index"] and overlaps(later, x, y, w, h):
                    problems.append("the face of %s lies under %s" % (describe(c), describe(later)))
            if h < least:
                problems.append("the face of %s is only %d rows tall" % (describe(c), h))
    return problems


def turn_arrows(calls, sprites, zone_entry, arrows, turns):
    """The page-turn zones (drawn pictures of zone_entry) show their arrows: the zone at the
    screen's left edge turns back, the other onward; arrows is {"back": entry, "on": entry} and
    turns the ways the page can turn. A zone that turns holds its arrow wholly inside it; a zone
    that cannot turn shows none."""
    zones = [c for c in calls if c["kind"] == "sprite" and entry_of(c, sprites) == zone_entry]
    if not zones:
        return ["no page-turn zone drawn"]
    problems = []
    for z in zones:
        way = "back" if z["x"] == 0 else "on"
        shown = [c for c in calls if c["kind"] == "sprite" and entry_of(c, sprites) == arrows[way] and
                 inside(c, z) and c["alpha"] >= 128]
        if way in turns and not shown:
            problems.append("the zone at %d,%d %dx%d turns %s and shows no arrow" % (z["x"], z["y"], z["w"], z["h"], way))
        if way not in turns and shown:
            problems.append("the zone at %d,%d %dx%d cannot turn %s and shows an arrow" % (z["x"], z["y"], z["w"], z["h"],
                                                                                       way))
    return problems


def distinct_words(calls, sprites, entries):
    """The pictures of those entries that the screen draws carry different words (two buttons that
    do different things say different things)."""
    seen = {}
    problems = []
    for c in calls:
        e = entry_of(c, sprites)
        if e not in entries:
            continue
        words = tuple(w[0] for w in shown_words(c, sprites))
        if words in seen:
            problems.append("%s says %s, as %s does" % (describe(c), list(words), describe(seen[words])))
        seen[words] = c
    return problems
