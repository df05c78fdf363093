#!/usr/bin/env python3
"""Runs ravelmoor-tables and checks its figures against the game's type tables as designed.

The expected values below are the design tables themselves (shown ratings, costs, speeds, looks),
written down independently of the C++ tables; per-level values are derived here with the level
rule: level k holds b + (k b + 2) / 4 with b = 10 v.
Usage: check_tables.py path/to/ravelmoor-tables
"""
import csv
import io
import subprocess
import sys

# Unit types: name, possessive, track, basic cost, cost, units by level, move and attack speed,
# radius and step, attack, hp, armour (shown ratings), head offset, group, frames, rects.
UNITS = [
    ("Hero Warrior", "Hero's", 25, 0, 0, [1, 1, 1, 1, 1, 1], 5, 2, 120, 0, 100, 400, 40, (10, 20), 0, [8, 32, 32, 40], 12),
    ("Hero Archer", "Hero's", 25, 0, 0, [1, 1, 1, 1, 1, 1], 5, 2, 120, 0, 100, 400, 40, (10, 20), 0, [8, 32, 32, 40], 12),
    ("Hero Cavalry", "Hero's", 25, 0, 0, [1, 1, 1, 1, 1, 1], 5, 2, 120, 0, 100, 400, 40, (10, 20), 0, [8, 32, 32, 40], 12),
    ("Hero Mage", "Hero's", 25, 0, 0, [1, 1, 1, 1, 1, 1], 5, 1, 160, 0, 160, 200, 0, (0, 5), 0, [8, 32, 40, 80], 10),
    ("Warrior", "Warrior's", 17, 0, 20, [1, 1, 2, 2, 2, 2], 5, 2, 120, 0, 60, 400, 20, (0, -2), 0, [8, 48, 32, 40], 15),
    ("Berserker", "Berserker's", 18, 120, 80, [2, 2, 2, 2, 2, 2], 5, 3, 120, 0, 90, 800, 40, (0, 5), 0, [8, 32, 40, 27], 10),
    ("Barog, Chief Berserker", "Barog's", 18, 0, 0, [1, 1, 1, 1, 1, 1], 5, 3, 120, 0, 180, 1600, 80, (0, 5), 0, [8, 32, 40, 27], 10),
    ("Knight", "Knight's", 25, 120, 200, [2, 2, 2, 2, 2, 2], 3, 1, 120, 0, 300, 1000, 75, (0, -2), 0, [8, 40, 32, 80], 14),
    ("Cavalry", "Cavalry's", 25, 0, 20, [1, 1, 2, 2, 2, 2], 5, 2, 120, 0, 60, 400, 20, (0, -2), 0, [8, 48, 32, 40], 15),
    ("Amazon", "Amazon's", 25, 0, 20, [1, 1, 2, 2, 2, 2], 5, 2, 120, 0, 60, 400, 20, (0, -2), 0, [8, 48, 32, 40], 15),
    ("Paladin", "Paladin's", 25, 0, 20, [1, 1, 2, 2, 2, 2], 5, 2, 120, 0, 60, 400, 20, (0, -2), 0, [8, 48, 32, 40], 15),
    ("Archer", "Archer's", 19, 0, 20, [1, 1, 2, 2, 2, 2], 5, 6, 220, 20, 20, 300, 0, (0, -2), 0, [8, 32, 32, 13], 10),
    ("Ranger", "Ranger's", 20, 120, 90, [2, 2, 3, 3, 3, 3], 5, 5, 300, 0, 30, 650, 0, (0, -2), 0, [8, 32, 32, 16], 10),
    ("Orrin, Head of Rangers", "Orrin's", 20, 0, 0, [1, 1, 1, 1, 1, 1], 5, 5, 300, 0, 60, 1300, 0, (0, -2), 0, [8, 32, 32, 16], 10),
    ("Sniper", "Sniper's", 25, 120, 120, [2, 2, 2, 2, 2, 2], 5, 3, 320, 20, 80, 0, 0, (0, -2), 0, [8, 40, 32, 27], 14),
    ("Mage", "Mage's", 21, 0, 20, [1, 1, 1, 1, 1, 1], 3, 0, 160, 0, 160, 200, 0, (0, -2), 0, [8, 32, 40, 120], 9),
    ("Archmage", "Archmage's", 22, 120, 100, [1, 1, 1, 1, 1, 1], 3, 0, 160, 0, 450, 500, 0, (0, -2), 0, [8, 32, 40, 120], 9),
    ("Sun Mage", "Sun Mage's", 25, 120, 100, [1, 1, 1, 1, 1, 1], 3, 0, 160, 0, 230, 0, 0, (0, -2), 2, [8, 40, 32, 160], 14),
    ("Moon Mage", "Moon Mage's", 25, 120, 100, [1, 1, 1, 1, 1, 1], 3, 1, 160, 0, 115, 0, 0, (0, -2), 2, [8, 40, 32, 160], 14),
    ("Elf", "Elf's", 25, 0, 40, [1, 1, 2, 2, 2, 2], 7, 4, 200, 0, 30, 0, 0, (0, -2), 1, [8, 40, 32, 40], 14),
    ("Dwarf", "Dwarf's", 25, 0, 40, [1, 1, 1, 1, 1, 1], 3, 2, 120, 0, 90, 800, 20, (0, -2), 1, [8, 40, 32, 40], 14),
    ("Halfling Thief", "Halfling's", 23, 0, 20, [1, 1, 2, 2, 3, 3], 7, 3, 120, 0, 25, 225, 0, (-5, 0), 1, [16, 32, 32, 27], 9),
    ("Gnome", "Gnome's", 25, 0, 0, [0, 0, 0, 0, 0, 0], 5, 2, 120, 0, 30, 240, 0, (0, -2), 1, [8, 40, 32, 40], 14),
    ("Lizardman", "Lizardman's", 25, 0, 0, [0, 0, 0, 0, 0, 0], 5, 2, 120, 0, 30, 240, 0, (0, -2), 1, [8, 40, 32, 40], 14),
    ("Mini Ogre", "Mini Ogre's", 24, 0, 120, [1, 1, 1, 1, 1, 1], 3, 2, 120, 0, 192, 950, 63, (0, -2), 1, [16, 40, 32, 40], 10),
]
# Enemy types: name, attack, hp, armour, spell power (shown ratings), move, attack speed, gold, score,
# lives, rank, ability bits, second ability bits.
ENEMIES = [
    ("Gnoll", 30, 240, 0, 0, 5, 2, 1, 50, 1, 1, 0, 0x1),
    ("Gnoll Captain", 60, 480, 0, 0, 5, 2, 2, 100, 2, 1, 0, 0x1),
    ("Gnoll Lord", 120, 960, 0, 0, 5, 2, 3, 150, 3, 1, 0, 0x1),
    ("Goblin", 20, 200, 0, 0, 9, 3, 1, 75, 1, 1, 0, 0x1),
    ("Goblin Champion", 40, 400, 0, 0, 9, 3, 2, 150, 2, 1, 0, 0x1),
    ("Thief", 25, 225, 0, 0, 7, 3, 1, 80, 1, 1, 0x4, 0x1),
    ("Thief Leader", 50, 450, 0, 0, 7, 3, 2, 160, 2, 1, 0x4, 0x1),
    ("Thief Boss", 100, 900, 0, 0, 7, 3, 3, 240, 3, 1, 0x4, 0x1),
    ("Royal Goblin", 0, 300, 0, 0, 5, 3, 1, 100, 1, 1, 0, 0x200),
    ("Queen Goblin", 0, 600, 0, 0, 5, 3, 2, 200, 2, 1, 0, 0x200),
    ("Orc", 75, 240, 25, 0, 5, 2, 2, 150, 2, 2, 0, 0x1),
    ("Orc General", 150, 480, 50, 0, 5, 2, 4, 300, 4, 2, 0, 0x1),
    ("Orc2", 75, 240, 25, 0, 5, 2, 2, 150, 2, 2, 0, 0x1),
    ("Orc2 General", 150, 480, 50, 0, 5, 2, 4, 300, 4, 2, 0, 0x1),
    ("Orc2 Lord", 300, 960, 100, 0, 5, 2, 6, 450, 6, 2, 0, 0x1),
    ("Wyrm Rider", 0, 360, 18, 0, 3, 2, 2, 200, 2, 2, 0, 0x240),
    ("Wyrm Marauder+", 0, 720, 36, 0, 3, 2, 4, 400, 4, 2, 0, 0x240),
    ("Slimeball (big)", 110, 2300, 0, 0, 3, 2, 3, 475, 3, 3, 0, 0x181),
    ("Slimeball (big)", 220, 4600, 0, 0, 3, 2, 6, 950, 6, 3, 0, 0x181),
    ("Slimeball (med)", 36, 500, 0, 0, 5, 3, 1, 165, 2, 2, 0, 0x181),
    ("Slimeball (med)", 72, 1000, 0, 0, 5, 3, 2, 330, 4, 2, 0, 0x181),
    ("Slimeball (small)", 13, 230, 0, 0, 9, 4, 1, 55, 1, 1, 0, 0x101),
    ("Slimeball (small)", 26, 460, 0, 0, 9, 4, 2, 110, 2, 1, 0, 0x101),
    ("Goblin Aviator", 120, 970, 0, 0, 5, 0, 3, 100, 3, 3, 0, 0xA00),
    ("Queen Goblin", 0, 1940, 0, 0, 5, 0, 6, 200, 6, 3, 0, 0xA00),
    ("Ogre", 155, 1420, 63, 0, 3, 2, 3, 450, 3, 3, 0, 0x1),
    ("Ogre General", 310, 2840, 126, 0, 3, 2, 6, 900, 6, 3, 0, 0x1),
    ("Ogre Magi", 525, 2620, 133, 200, 3, 1, 4, 1350, 4, 4, 0, 0x401),
    ("Ogre Magi Elite", 1050, 5240, 266, 400, 3, 1, 8, 2700, 8, 4, 0, 0x401),
    ("Ogre Magi Lord", 2100, 10480, 532, 800, 3, 1, 12, 4050, 12, 4, 0, 0x401),
    ("War Machine", 0, 1840, 135, 0, 2, 2, 3, 550, 3, 3, 0x8100000, 0x1040),
    ("Giant Golem", 469, 3550, 156, 0, 1, 1, 4, 1750, 4, 4, 0x140100, 0x1),
    ("Giant Golem", 469, 3550, 156, 0, 1, 1, 4, 1750, 4, 4, 0x140100, 0x1),
    ("Super Giant Golem", 366, 2100, 126, 0, 3, 2, 8, 3500, 8, 4, 0x140100, 0x1),
    ("Crystal Golem", 276, 2160, 308, 0, 3, 2, 4, 1500, 4, 4, 0x140000, 0x1),
    ("Crystal Golem", 276, 2160, 308, 0, 3, 2, 4, 1500, 4, 4, 0x140000, 0x1),
    ("Skeleton", 35, 160, 0, 0, 4, 2, 1, 60, 1, 1, 0x80040, 0x1),
    ("Skeleton Champion", 70, 320, 0, 0, 4, 2, 2, 120, 2, 1, 0x80040, 0x1),
    ("Banshee", 220, 180, 0, 0, 6, 1, 2, 180, 2, 2, 0x9F000, 0x200),
    ("Banshee Queen", 440, 360, 0, 0, 6, 1, 4, 360, 4, 2, 0x9F000, 0x200),
]
# Enemy looks: airborne, corpse, tint, scale, counter, head offset, frame size, inset, frames, rects.
ENEMY_LOOKS = [
    (False, False, 0, 0, 3, (0, 8), (81, 77), True, [16, 40, 32, 40, 24], 17),
    (False, False, 0xFF8080, 0, 3, (0, 8), (81, 77), True, [16, 40, 32, 40, 24], 17),
    (False, False, 0xFF00FF, 0, 3, (0, 8), (81, 77), True, [16, 40, 32, 40, 24], 17),
    (False, False, 0, 0, 4, (0, -2), (78, 60), False, [16, 32, 24, 27, 24], 12),
    (False, False, 0x8080FF, 0, 4, (0, -2), (78, 60), False, [16, 32, 24, 27, 24], 12),
    (False, False, 0, 0, 5, (-5, 0), (48, 52), True, [16, 32, 32, 27, 24], 12),
    (False, False, 0x8080FF, 0, 5, (-5, 0), (48, 52), True, [16, 32, 32, 27, 24], 12),
    (False, False, 0x80FF80, 0, 5, (-5, 0), (48, 52), True, [16, 32, 32, 27, 24], 12),
    (True, False, 0, 0, 6, (0, 12), (61, 75), True, [16, 32, 32, 0, 18], 28),
    (True, False, 0xFF8080, 0, 6, (0, 12), (61, 75), True, [16, 32, 32, 0, 18], 28),
    (False, False, 0, 0, 8, (0, 3), (67, 73), True, [16, 32, 32, 40, 24], 14),
    (False, False, 0x8080FF, 0, 8, (0, 3), (67, 73), True, [16, 32, 32, 40, 24], 14),
    (False, False, 0, 0, 8, (0, 3), (67, 73), True, [16, 32, 32, 40, 24], 14),
    (False, False, 0x8080FF, 0, 8, (0, 3), (67, 73), True, [16, 32, 32, 40, 24], 14),
    (False, False, 0xFF00FF, 0, 8, (0, 3), (67, 73), True, [16, 32, 32, 40, 24], 14),
    (True, False, 0, 0, 10, (0, 5), (119, 158), False, [16, 32, 32, 0, 18], 19),
    (True, False, 0x8080FF, 0, 10, (0, 5), (119, 158), False, [16, 32, 32, 0, 18], 6),
    (False, False, 0, 0, 12, (0, -7), (84, 71), True, [16, 36, 30, 40, 1], 9),
    (False, False, 0x2020FF, 0, 12, (0, -7), (84, 71), True, [16, 36, 30, 40, 1], 9),
    (False, False, 0, 128, 12, (0, -5), (84, 71), True, [16, 36, 32, 27, 1], 9),
    (False, False, 0x2020FF, 128, 12, (0, -5), (84, 71), True, [16, 36, 32, 27, 1], 9),
    (False, False, 0, 64, 12, (0, -3), (84, 71), True, [16, 24, 32, 20, 24], 13),
    (False, False, 0x2020FF, 64, 12, (0, -3), (84, 71), True, [16, 24, 32, 20, 24], 13),
    (True, True, 0, 0, 9, (0, -2), (65, 79), False, [16, 40, 32, 0, 40], 2),
    (True, True, 0x8080FF, 0, 9, (0, -2), (65, 79), False, [16, 40, 32, 0, 40], 2),
    (False, False, 0, 0, 13, (0, -2), (106, 113), True, [16, 40, 36, 40, 24], 16),
    (False, False, 0x2020FF, 0, 13, (0, -2), (106, 113), True, [16, 40, 36, 40, 24], 16),
    (False, False, 0, 0, 54, (0, -2), (89, 113), True, [16, 40, 36, 80, 24], 17),
    (False, False, 0x2020FF, 0, 54, (0, -2), (89, 113), True, [16, 40, 36, 80, 24], 17),
    (False, False, 0xFF00FF, 0, 54, (0, -2), (89, 113), True, [16, 40, 36, 80, 24], 17),
    (False, False, 0, 0, 14, (0, -2), (159, 163), True, [16, 16, 32, 40, 24], 8),
    (False, False, 0, 512, 15, (0, -2), (81, 85), True, [16, 80, 56, 80, 24], 16),
    (False, False, 0, 0, 15, (0, -2), (162, 170), True, [16, 80, 56, 80, 24], 16),
    (False, False, 0x8080FF, 512, 15, (0, -2), (36, 35), False, [16, 40, 32, 40, 40], 19),
    (False, False, 0, 512, 16, (0, -2), (80, 84), True, [16, 40, 32, 40, 24], 16),
    (False, False, 0, 0, 16, (0, -2), (162, 170), True, [16, 40, 32, 40, 24], 16),
    (False, True, 0, 0, 7, (0, 8), (73, 71), False, [16, 40, 32, 40, 40], 19),
    (False, True, 0x8080FF, 0, 7, (0, 8), (73, 71), False, [16, 40, 32, 40, 40], 19),
    (False, False, 0, 0, 11, (0, 3), (99, 86), True, [16, 16, 24, 80, 24], 22),
    (False, False, 0xFF8080, 0, 11, (0, 3), (99, 86), True, [16, 16, 24, 80, 24], 22),
]

MAPS = [("Dariviruvo", 456, 235, ""), ("Cloudpass", 553, 279, "0"), ("Marshwood", 697, 268, "1"),
        ("Silverkeep", 736, 136, "2"), ("Breewich", 566, 102, "2"), ("Gardbridge", 449, 145, ""),
        ("Tarnwood", 262, 100, "4"), ("Helegom", 145, 116, "6"), ("Siria", 64, 185, "7")]
MOVE_SPEEDS = ["crawling", "ultra slow", "very slow", "slow", "average", "fast", "very fast", "ultra fast",
               "blazing"]
ATTACK_SPEEDS = ["very slow", "slow", "average", "fast", "very fast", "ultra fast", "dominating"]
# Sprite entries: (entry, x, y, width, height, frames, step).
SPRITES = [(0, 1, 1, 63, 30, 1, 0), (6, 1, 440, 47, 71, 6, 48), (47, 289, 480, 40, 31, 4, 41),
           (56, 731, 504, 34, 7, 1, 0), (57, 766, 504, 34, 7, 1, 0), (115, 568, 404, 38, 42, 6, 39),
           (204, 241, 928, 47, 47, 1, 0), (300, 0, 1, 1024, 320, 1, 0), (307, 5, 4, 480, 320, 1, 0),
           (385, 204, 12, 2, 2, 1, 0)]

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def level_value(v, k):
    b = 10 * v
    return b + (b * k + 2) // 4  # b >= 0 throughout the tables, so floor equals truncation


def sections(text):
    out = {}
    for block in text.strip().split("\n\n"):
        lines = block.split("\n")
        assert lines[0].startswith("# "), lines[0]
        out[lines[0][2:]] = list(csv.DictReader(io.StringIO("\n".join(lines[1:]))))
    return out


def main():
    text = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    tables = sections(text)
    mine = ["attack_speed_names", "enemy_animations", "enemy_frames", "enemy_types", "maps", "move_speed_names",
            "sprites", "unit_animations", "unit_frames", "unit_types"]
    check("sections", [name for name in mine if name in tables], mine)  # other files may add more

    units = tables["unit_types"]
    check("unit rows", len(units), 25 * 6)
    for t, (name, poss, track, basic, cost, count, move, atk, radius, step, attack, hp, armour, head, group,
            frames, rects) in enumerate(UNITS):
        total = basic
        for k in range(6):
            row = units[t * 6 + k]
            level_cost = cost if k == 0 else k * cost // 2
            total += level_cost
            got = (row["name"], row["possessive"], int(row["track"]), int(row["cost"]), int(row["total_cost"]),
                   int(row["sell_value"]), int(row["units"]), int(row["move_speed"]), int(row["attack_speed"]),
                   int(row["radius"]), int(row["attack"]), int(row["hp"]), int(row["armor"]), int(row["resist"]),
                   (int(row["head_x"]), int(row["head_y"])), int(row["group"]))
            want = (name, poss, track, level_cost, total, (3 * total + 2) // 4, count[k], move, atk,
                    radius + k * step, level_value(attack, k), level_value(hp, k), level_value(armour, k), 0, head,
                    group)
            check(f"unit {t} level {k}", got, want)
        anim = tables["unit_animations"][t]
        check(f"unit {t} animations", [int(anim[a]) for a in ("standby", "walk", "idle", "attack", "rects")],
              frames + [rects])

    # The Part's worked examples.
    warrior = units[4 * 6:5 * 6]
    check("warrior costs", [int(r["cost"]) for r in warrior], [20, 10, 20, 30, 40, 50])
    check("warrior totals", [int(r["total_cost"]) for r in warrior], [20, 30, 50, 80, 120, 170])
    check("warrior attack", [int(r["attack"]) for r in warrior], [600, 750, 900, 1050, 1200, 1350])
    check("warrior sell values", (warrior[0]["sell_value"], warrior[5]["sell_value"]), ("15", "128"))
    check("knight armour", [int(r["armor"]) for r in units[7 * 6:8 * 6]], [750, 938, 1125, 1313, 1500, 1688])
    check("berserker bits", [r["special"] for r in units[5 * 6:6 * 6]],
          ["0x1", "0x200000", "0x600000", "0x600000", "0xE00000", "0xE00000"])
    check("halfling bits", [r["special"] for r in units[21 * 6:22 * 6]],
          ["0x82", "0x86", "0x86", "0x96", "0x96", "0x96"])
    check("ranger bits", (units[12 * 6]["special"], units[12 * 6]["special2"]), ("0x8", "0x6"))
    check("mage bits", (units[15 * 6]["special2"], units[16 * 6]["special2"]), ("0x28", "0x30"))

    enemies = tables["enemy_types"]
    check("enemy rows", len(enemies), 40 * 10)
    for t, ((name, attack, hp, armour, spell, move, atk, gold, score, lives, rank, special, special2),
            (airborne, corpse, tint, scale, counter, head, size, inset, frames, rects)) in enumerate(
                zip(ENEMIES, ENEMY_LOOKS)):
        for k in range(10):
            row = enemies[t * 10 + k]
            got = (row["name"], int(row["attack"]), int(row["hp"]), int(row["armor"]), int(row["spell_power"]),
                   int(row["radius"]), int(row["move_speed"]), int(row["attack_speed"]), int(row["gold"]),
                   int(row["score"]), int(row["lives"]), int(row["rank"]), int(row["special"], 16),
                   int(row["special2"], 16), row["airborne"] == "1", row["corpse"] == "1", int(row["color"], 16),
                   int(row["scale"]), int(row["track"]), (int(row["head_x"]), int(row["head_y"])))
            want = (name, level_value(attack, k), level_value(hp, k), level_value(armour, k),
                    level_value(spell, k), 120, move, atk, gold, score, lives, rank, special, special2, airborne,
                    corpse, tint, scale, counter, head)
            check(f"enemy {t} level {k}", got, want)
        anim = tables["enemy_animations"][t]
        check(f"enemy {t} animations",
              [int(anim[a]) for a in ("standby", "walk", "idle", "attack", "death", "rects")], frames + [rects])
        shown = {(int(f["width"]), int(f["height"])) for f in tables["enemy_frames"] if int(f["type"]) == t}
        check(f"enemy {t} frame size", shown, {(size[0] - inset, size[1] - inset)})
    check("ogre magi lord attack", [int(r["attack"]) for r in enemies[290:300]],
          [21000, 26250, 31500, 36750, 42000, 47250, 52500, 57750, 63000, 68250])
    check("gnoll hit points", [int(r["hp"]) for r in enemies[0:10]],
          [2400, 3000, 3600, 4200, 4800, 5400, 6000, 6600, 7200, 7800])

    check("maps", [(m["name"], int(m["world_x"]), int(m["world_y"]), m["required"]) for m in tables["maps"]], MAPS)
    check("move speeds", [(int(r["speed"]), r["name"]) for r in tables["move_speed_names"]],
          list(enumerate(MOVE_SPEEDS, 1)))
    check("attack speeds", [(int(r["speed"]), r["name"]) for r in tables["attack_speed_names"]],
          list(enumerate(ATTACK_SPEEDS)))

    sprites = tables["sprites"]
    check("sprite rows", len(sprites), 390)
    for entry, x, y, w, h, frames, step in SPRITES:
        row = sprites[entry]
        check(f"sprite {entry}", tuple(int(row[c]) for c in ("entry", "x", "y", "width", "height", "frames", "step")),
              (entry, x, y, w, h, frames, step))
    check("strips", [int(r["entry"]) for r in sprites if r["frames"] != "1"], [6, 47, 115])

    # A command line it cannot serve is refused in one line that names what is wrong; nothing printed.
    for args, said in ((["--list", "extra"], '--list takes no section names ("extra" given)'),
                       (["maps", "--list"], '--list takes no section names ("maps" given)'),
                       (["--lsit"], 'unknown option "--lsit"'),
                       (["maps", "-x"], 'unknown option "-x"'),
                       (["maps", "no_such_table"], 'no table named "no_such_table"')):
        run = subprocess.run([sys.argv[1]] + args, capture_output=True, text=True)
        check(f"refusal of {args}", (run.returncode, run.stdout, run.stderr.count("\n"), said in run.stderr),
              (2, "", 1, True))

    for failure in failures:
        print(failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
