#!/usr/bin/env python3
"""Every sprite-table entry the screens and the battle draw is drawn as what it is: SPRITES.tsv,
written by the generator beside MANIFEST.tsv, names a role other than the plain panel for each of
them; no picture of the bundle carries a number unless it is a number by nature (the guilds' level
digits); and the generator's debugging option still writes every entry's number over its picture.

The entries drawn are read from the game's code: the sprite numbers its screens and the battle
name (constants, fixed numbers, tables of sprites) and the groups they address as a base plus a
number (the nine frame pieces and tiles, item and event icons, flags and potions).

    sprite_roles.py BUNDLEGEN BUNDLE_DIR SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL, BUNDLE, SOURCE = sys.argv[1:4]
del sys.argv[1:4]

COLUMNS = ["entry", "sheet", "x", "y", "width", "height", "frames", "role", "screen", "drawn", "text", "words"]


def read_sprites(folder):
    rows = {}
    with open(os.path.join(folder, "SPRITES.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            row = dict(zip(COLUMNS, fields))
            rows[int(row["entry"])] = row
    return rows


def drawn_entries():
    """{entry: where} for the entries the game's screens and battle draw."""
    found = {}
    files = []
    for folder in ("Game/screens", "Game/battle"):
        for name in sorted(os.listdir(os.path.join(SOURCE, folder))):
            if name.endswith((".cpp", ".h")):
                files.append(os.path.join(folder, name))
    files += ["Game/Game.cpp", "Game/model/DataGameCombat.cpp"]
    with open(os.path.join(SOURCE, "Game/model/Res.h"), encoding="utf-8") as f:
        named = {name: int(number) for name, number in re.findall(r"\b(RES_[A-Z_]+) = (\d+)", f.read())}
    patterns = [
        r"getRect\((\d+)\)",                                  # a fixed number
        r"getFrameRect\((\d+),",                               # a strip
        r"\b(?:RES|IMAGE|CONFIRM|ICON)_[A-Z0-9_]+ = (\d+)",    # named sprite constants
        r"\bn[A-Za-z]*Res = (\d+)",                            # a dialog layout's pictures
        r"getRect\((\d+) \+ std::clamp",                       # a banner by shop type
        r"Sprite\(\) const override \{ return (\d+); \}",        # a paper list's background
        r"button\(\d+, (\d+)\)",                                  # the main menu's buttons
    ]
    for path in files:
        with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
            text = f.read()
        for pattern in patterns:
            for number in re.findall(pattern, text):
                found.setdefault(int(number), path)
        for pair in re.findall(r"getRect\(\w+ \? (\d+) : (\d+)\)", text):  # one of two pictures
            for number in pair:
                found.setdefault(int(number), path)
        for name in re.findall(r"Res::(RES_[A-Z_]+)", text):  # the sprite table's own names
            if name in named:
                found.setdefault(named[name], path)
        # tables of sprite numbers: the rank pictures and the HUD's buttons
        for body in re.findall(r"[A-Z_]*SPRITES?[A-Z_]*\[[^\]]*\] = \{([^}]*)\}", text):
            for number in re.findall(r"-?\d+", body):
                if int(number) >= 0:
                    found.setdefault(int(number), path)
        # the guild menu's type table (build, upgrade and advance pictures) and the library's
        # secrets (their icons)
        for row in re.findall(r'\{"[^"]*", (\d+), [^,]*, (\d+), [^,]*, (\d+),', text):
            for number in row:
                if int(number) > 0:
                    found.setdefault(int(number), path)
        for icon in re.findall(r'\{\d+, "[^"]*", \d+, "[^"]*", "[^"]*", (\d+), \d+\}', text):
            found.setdefault(int(icon), path)
        # the world map's buildings
        for number in re.findall(r"\{\d+, \d+, (\d+), \"[^\"]*\", Game::FORM_", text):
            found.setdefault(int(number), path)
    # groups addressed as a base plus a number
    groups = {
        "the text-box frame's nine pieces": range(94, 103),
        "the frame tiles of the screens and dialogs": range(121, 130),
        "the shops' banners by shop type": range(197, 200),
        "a hero guild's flag": range(36, 39),
        "potion drinking": range(72, 79),
        "spell casting": range(79, 85),
        "item icons": range(204, 300),
        "log-book event icons": range(308, 328),
        "the battle's guild buildings": [29, 30, 31, 32, 33, 34, 39, 46],
        "traps": range(40, 46),
        "the promotion's buttons and their highlights": range(372, 380),
        "the main menu's buttons' highlights": [137, 139, 143, 145, 147],
    }
    for where, entries in groups.items():
        for e in entries:
            found.setdefault(e, where)
    return {e: where for e, where in found.items() if 0 <= e < 390}


class SpriteRolesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = read_sprites(BUNDLE)

    def test_the_table_lists_every_entry_with_its_sheet_and_rectangle(self):
        self.assertEqual(sorted(self.rows), list(range(390)))
        for e, row in self.rows.items():
            self.assertTrue(row["sheet"], e)
            self.assertGreater(int(row["width"]), 0, e)
            self.assertGreater(int(row["height"]), 0, e)
            self.assertIn(row["drawn"], {"icon", "word", "face", "marker", "frame", "tile", "scene", "fill",
                                         "touch area", "plain panel"}, e)
        # the spot checks of the table: the gold panel, the building site's strip, the item icons
        self.assertEqual([self.rows[0][k] for k in ("x", "y", "width", "height")], ["1", "1", "63", "30"])
        self.assertEqual(self.rows[6]["frames"], "6")
        self.assertEqual(self.rows[204]["sheet"], self.rows[299]["sheet"])

    def test_every_entry_the_game_draws_has_a_role(self):
        drawn = drawn_entries()
        self.assertGreater(len(drawn), 300, "the scan of the game's code found too little")
        for e, where in sorted(drawn.items()):
            with self.subTest(entry=e, where=where):
                self.assertNotEqual(self.rows[e]["drawn"], "plain panel")
                self.assertNotEqual(self.rows[e]["role"], "unnamed")

    def test_no_picture_carries_a_number_unless_it_is_one(self):
        for e, row in self.rows.items():
            if "level digits" in row["role"]:
                self.assertEqual(row["text"], "1|2|3|4")
                continue
            self.assertFalse(re.search(r"\d", row["text"]), "entry %d carries %r" % (e, row["text"]))

    def test_pictures_carry_the_words_the_screens_rely_on(self):
        self.assertEqual(self.rows[60]["text"], "Music|Voice|Sound")
        self.assertIn("Victory", self.rows[87]["text"])
        self.assertIn("Defeat", self.rows[88]["text"])
        self.assertEqual(self.rows[387]["text"], "Tap the screen")
        self.assertEqual(self.rows[382]["text"], "Loading")
        for e in (66, 166):
            self.assertEqual(self.rows[e]["drawn"], "touch area")

    def test_the_debugging_option_numbers_every_entry(self):
        with tempfile.TemporaryDirectory() as temp:
            for font in ("ComicSansMS9.png", "ErinGoBragh19.png", "BookAntiqua19.png"):
                shutil.copy(os.path.join(BUNDLE, font), temp)
            subprocess.run([TOOL, "--label-sprites", temp], check=True, stdout=subprocess.DEVNULL)
            labelled = read_sprites(temp)
            for e, row in labelled.items():
                self.assertIn(str(e), row["text"].split("|"), e)
            with open(os.path.join(temp, "gui_menu_warrior.png"), "rb") as f:
                numbered = f.read()
        with open(os.path.join(BUNDLE, "gui_menu_warrior.png"), "rb") as f:
            self.assertNotEqual(numbered, f.read())


if __name__ == "__main__":
    unittest.main()
