#!/usr/bin/env python3
"""The tour of every screen: the game's executable, headless on the virtual clock, starts from a
seasoned profile (written by the game's own record writer into the --data-dir of each run) and is
walked by scripted touches from the title through every screen and box a player reaches by touch, a
battle (its guild menus, its score) and its options box included. Four runs side by side cover the
menu's side, the world map's screens, the way into battle and the tutorial (from the battle loader,
as --battle 0 --tutorial starts it); each screen is photographed at rest into
screens/tour/NN-Class.png of the build folder (the form's index in the game's registry and its
class; the battle also with its guild menus open, as NN-Class-guild-menu.png and
NN-Class-upgrade-menu.png, and in the tutorial's steps, as NN-Class-tutorialS.png), and
screens/tour/contact.png shows them all side by side, named, for a person to look at. No run may ask
for a resource missing from the bundle, and no two photographs are alike. The screens touches cannot
reach quickly or hold at rest (the promotion, the purchase wait box and the end-of-battle banner)
are photographed into the same folder by the screens' test program
(TourDirectScreens), which the tour runs first.

Beside each picture the game writes the table of its frame's draw calls (NN-Class.draws.tsv), and
every screen is checked by what it shows (DrawnChecks.py): no text under a later opaque picture or
cut by the screen's edge or its box, every text's ink at least 3:1 against its ground on the
picture, and the screen's own rules in SCREEN_CHECKS below (the tutorial's arrow on the flag of
the slot its text speaks of, neither covered by its text box)."""
import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import DrawnChecks  # noqa: E402
from GamePictures import png_pixels  # noqa: E402
from ScriptedTaps import script_lines  # noqa: E402

PROGRAM = sys.argv.pop(1)
PROFILE_WRITER = sys.argv.pop(1)
SCREENS_TESTS = sys.argv.pop(1)
BUILD = sys.argv.pop(1)
BUNDLE = os.path.join(BUILD, "bundle")

# The screens the screens' test program photographs.
DIRECT_SHOTS = ["19-FormPromo", "32-DialogMenuWaitIAP", "34-DialogGameEnd"]

# Each step: (frame, x, y) a tap (press, release a frame later), or (frame, x0, y0, x1, y1) a drag
# (press, five moves a frame apart, release). The title is tapped at frame 240; the menu's first
# showing brings the notice the seasoned profile asks for, closed with "OK".
START = [(240, 240, 160), (340, 240, 192)]

MENU_SIDE = {
    "steps": START + [
        (380, 75, 294),     # Options
        (420, 240, 233),    # Reset Profile: the question
        (480, 240, 177),    # Cancel: the options again
        (540, 372, 116),    # the high-quality switch: the question
        (600, 240, 221),    # Confirm: the message
        (660, 240, 199),    # Close: the options again
        (720, 453, 292),    # back to the menu
        (770, 405, 294),    # Extras
        (810, 240, 107),    # How to Play
        (880, 453, 292),    # back to the menu, which plays its entrance again
        (1000, 405, 294),   # Extras
        (1040, 240, 184),   # Credits
        (1160, 433, 278),   # back to the menu
        (1260, 240, 294),   # Custom Game
        (1320, 240, 184),   # Classic: the world map of that mode
        (1440, 95, 232),    # Dariviruvo: the plain difficulty picker
    ],
    "shots": {230: "00-FormLoading", 330: "29-DialogMenuSelect3LinesInfo", 372: "01-FormMenu",
              410: "27-DialogMenuOptions", 470: "28-DialogMenuSelect", 650: "31-DialogMenuInfo",
              800: "30-DialogMenuSelect4", 870: "02-FormHowToPlay", 1150: "09-FormCredits",
              1310: "25-DialogCustomGame", 1510: "22-DialogSelectDifficulty"},
    "frames": 1520,
}

MAP_SIDE = {
    "steps": START + [
        (380, 240, 221),    # Continue: the campaign's world map
        (450, 30, 30),      # the log book
        (530, 240, 296),    # Close
        (630, 450, 80),     # the high scores
        (730, 240, 296),    # Close
        (830, 30, 290),     # the hero
        (950, 152, 264),    # VIEW SKILLS
        (1050, 434, 276),   # back to the hero
        (1110, 434, 276),   # back to the map
        (1210, 188, 167),   # the trade shop
        (1290, 433, 275),   # back
        (1390, 288, 138),   # the library
        (1470, 197, 268),   # the bought secrets' second page
        (1500, 120, 163, 200, 163),  # the boss bestiary's switch on
        (1590, 433, 275),   # back to the library
        (1690, 120, 213, 200, 213),  # the comic's switch on
        (1770, 30, 30),     # the comic's back: the world map
        (1860, 288, 138),   # the library
        (1930, 75, 113),    # a bought secret's picture: its message
        (2000, 240, 214),   # Close
        (2050, 120, 163, 200, 163),  # the Empire's bestiary switch on: its unit pages
    ],
    "shots": {440: "03-FormWorldMap", 520: "10-FormLogBook", 700: "11-FormHighscores", 900: "06-FormHero",
              1040: "07-FormHeroStatus", 1250: "13-FormTradeShop", 1460: "12-FormLibrary",
              1580: "17-FormBeastiary", 1760: "05-FormComic", 1990: "33-DialogMenu4LinesInfo",
              2110: "18-FormText"},
    "frames": 2120,
}

BATTLE_SIDE = {
    "steps": START + [
        (380, 240, 221),    # Continue
        (450, 97, 232),     # Dariviruvo: the warrior has every golden star, so the legend picker
        (540, 453, 292),    # its back
        (600, 120, 65, 350, 65),  # the map dragged to its western buildings
        (640, 214, 93),     # the elf hut
        (720, 433, 275),    # back
        (800, 110, 178),    # the merchant
        (880, 433, 275),    # back
        (960, 236, 188),    # the stronghold
        (1040, 260, 267),   # its hero switch
        (1110, 170, 185),   # the mage, with every double golden star
        (1150, 433, 275),   # back to the stronghold
        (1230, 433, 275),   # back to the map
        (1320, 326, 232),   # Dariviruvo: the ultimate picker
        (1420, 240, 116),   # Novice: the story
        (1540, 165, 295),   # CONTINUE: the briefing
        (1640, 165, 295),   # CONTINUE: the battle loader
        (1760, 240, 160),   # the loader's picture
        (1850, 240, 160),   # the introduction
        (1880, 139, 62),    # the first guild slot: its guild menu, five build buttons
        (1895, 454, 294),   # the elves' button: its tooltip in the info panel
        (1920, 139, 40),    # the confirmation over the slot: the elves' embassy
        (1930, 139, 62),    # the embassy's guild menu: its upgrade, with the level marker, and its sale
        (1950, 300, 200),   # the map beside it: the menu closes
        (1960, 383, 22),    # fast forward to the first wave
        (2400, 383, 22),    # normal speed, the first enemy fallen: the score shows
        (2450, 86, 22),     # pause
        (2490, 40, 283),    # the options box
    ],
    "shots": {530: "23-DialogSelectDifficultyLegend", 700: "14-FormTradeShop",
              860: "15-FormTradeShop", 1030: "16-FormStronghold", 1140: "08-FormSwitchHero",
              1410: "24-DialogSelectDifficultyUltimate", 1530: "04-FormStory", 1700: "20-FormGameLoader",
              1910: "21-FormGame-guild-menu", 1945: "21-FormGame-upgrade-menu", 2430: "21-FormGame",
              2580: "26-DialogGameOptions"},
    "frames": 2590,
}

# The tutorial, on the first map straight from the battle loader (--battle 0 --tutorial): the
# player drags the view to the arrow of step 1, builds the archers step 2 asks for on the flag the
# arrow points at, waits for step 6 and builds the warriors it asks for; steps 2, 6 and 7 are
# photographed, each pointing at the flag of a slot above its text.
TUTORIAL = {
    "options": ["--battle", "0", "--tutorial"],
    "steps": [
        (20, 240, 160),             # the loader's picture
        (100, 240, 160),            # the introduction: step 1
        (200, 100, 50, 0, 250),     # the view dragged to the arrow: step 2
        (260, 340, 147),            # the flag of slot 3
        (290, 454, 294),            # the archers' button
        (320, 340, 125),            # build, on the flag: steps 3 to 5, then step 6
        (2260, 149, 177),           # the flag of slot 2
        (2290, 444, 278),           # the warriors' button
        (2320, 149, 155),           # build, on the flag: step 7
    ],
    "shots": {240: "21-FormGame-tutorial2", 2250: "21-FormGame-tutorial6", 2360: "21-FormGame-tutorial7"},
    "frames": 2370,
}



def reading(calls, picture, sprites):
    """Texts a player can read: none under a later opaque picture, none cut by the screen's edge or
    its box, every ink at least 3:1 against its ground."""
    return DrawnChecks.covered_texts(calls) + DrawnChecks.cut_texts(calls, sprites) + \
        DrawnChecks.low_contrast(calls, picture)


ITEMS = set(range(204, 300))  # the item icons
PRICE_TAG = 203


def hero_panels(calls, picture, sprites):
    """The hero's equipment and backpack panels hold the items placed in them."""
    return DrawnChecks.outside_panels(calls, sprites, {153, 157}, ITEMS)


def shop_panels(calls, picture, sprites):
    """The shop's counter holds its goods and their price tags; the equipment and backpack panels
    hold the hero's items."""
    return DrawnChecks.outside_panels(calls, sprites, {201, 153, 157}, ITEMS | {PRICE_TAG})


def stronghold_panels(calls, picture, sprites):
    """The storage cells, the equipment and the backpack hold the items placed in them."""
    return DrawnChecks.outside_panels(calls, sprites, {202, 153, 157}, ITEMS)


def library_switches(calls, picture, sprites):
    """The bought secrets' switches show the word of their state: the seasoned profile's first
    three bought secrets are on, off and on."""
    return DrawnChecks.switch_labels(calls, sprites, 349, ["ON", "OFF", "ON"])


GUILD_MENU_BUTTONS = set(range(7, 23))  # build, upgrade and advance by guild, potion, spell, sell


def guild_menu_prices(calls, picture, sprites):
    """Each button of the guild menu shows its price (or its potion's or spell's name) on the
    button, readable against it."""
    return DrawnChecks.labels_on_buttons(calls, picture, sprites, GUILD_MENU_BUTTONS)


def touch_areas(calls, picture, sprites):
    """No touch area shows as a faint rectangle."""
    return DrawnChecks.touch_areas_show_nothing(calls, sprites, BUNDLE)


def painted_words(calls, picture, sprites):
    """No word painted on a button lies under a later picture."""
    return DrawnChecks.covered_words(calls, sprites)


def promotion_buttons(calls, picture, sprites):
    """The promotion's four buttons each say what they do, and each shows its whole face, none
    under another."""
    return DrawnChecks.distinct_words(calls, sprites, {372, 374, 376, 378}) + \
        DrawnChecks.button_faces(calls, sprites, {372, 374, 376, 378})


def token_count(calls, picture, sprites):
    """The token count runs beside the token painted on its badge, not into it (nor into the
    badge's words)."""
    return DrawnChecks.missing_marks(calls, sprites, {156: "token"}) + DrawnChecks.texts_over_paint(calls, sprites)


def skill_rows(calls, picture, sprites):
    """The skill points stand in their badge and each rank in its box; the boxes leave the "+" and
    "-" signs of their buttons in sight, and no text runs into a painted word or sign."""
    return DrawnChecks.texts_inside(calls, sprites, str.isdigit, {154, 161}) + \
        DrawnChecks.missing_marks(calls, sprites, {159: "icon", 160: "icon"}) + \
        DrawnChecks.covered_words(calls, sprites) + DrawnChecks.texts_over_paint(calls, sprites)


def comic_arrows(calls, picture, sprites):
    """The comic's page-turn zones show where they turn: its first page turns on, not back."""
    return DrawnChecks.turn_arrows(calls, sprites, 166, {"back": 189, "on": 190}, {"on"})


# The names the world map writes under its cities and buildings: they belong to the map, a
# panorama dragged sideways under the screen's buttons, so the screen's edge and its buttons may
# cut them as they cut the map; they must still read.
MAP_LABELS = {"Dariviruvo", "Cloudpass", "Marshwood", "Silverkeep", "Breewich", "Gardbridge", "Tarnwood", "Helegom",
              "Siria", "Trade Shop", "Great Library", "Elf Hut", "IAP Merchant", "Stronghold"}


def reading_over_the_map(calls, picture, sprites):
    """As reading, with the world map's own names cut or covered only as the map is."""
    return DrawnChecks.covered_texts(calls, MAP_LABELS) + DrawnChecks.cut_texts(calls, sprites, MAP_LABELS) + \
        DrawnChecks.low_contrast(calls, picture)


ARROW, SITE = 107, 6
# The arrow's picture points left, its tip the middle of its left edge; it bounces up to 31 pixels
# back along its own axis.
ARROW_TIP, ARROW_BOUNCE = (0, 24), 32


def tutorial_arrow(calls, picture, sprites):
    """The tutorial's arrow points down at the building site of the slot its text speaks of: its
    tip lies on the site, and nothing drawn after it (the text box, the HUD) covers the tip or the
    site."""
    return DrawnChecks.arrow_on_target(calls, sprites, ARROW, ARROW_TIP, SITE, ARROW_BOUNCE)


def flag_pointed_at(calls, picture, sprites):
    """The site the arrow points at shows the flag the text speaks of ("Touch the flag"): the red
    of a flag's cloth covers a fair part of the site's upper half on the picture."""
    problems = []
    for _, _, site in DrawnChecks.pointed_targets(calls, sprites, ARROW, ARROW_TIP, SITE, ARROW_BOUNCE):
        if site is None:
            continue
        box = (site["x"], site["y"], site["w"], site["h"] // 2)
        red = DrawnChecks.pixels_in(picture, box, lambda p: p[0] >= 170 and p[1] <= 90 and p[2] <= 90)
        if red < 150:
            problems.append("%s shows no flag: %d red pixels in its upper half" % (DrawnChecks.describe(site), red))
    return problems


# The checks of each photographed screen, by the picture's name: functions of (calls, picture,
# sprites) returning problems.
SCREEN_CHECKS = {
    "00-FormLoading": [reading],
    "01-FormMenu": [reading],
    "02-FormHowToPlay": [reading],
    "03-FormWorldMap": [reading_over_the_map],
    "04-FormStory": [reading],
    "05-FormComic": [reading, touch_areas, comic_arrows],
    "06-FormHero": [reading, hero_panels, token_count],
    "07-FormHeroStatus": [reading, skill_rows],
    "08-FormSwitchHero": [reading, touch_areas],
    "09-FormCredits": [reading],
    "10-FormLogBook": [reading],
    "11-FormHighscores": [reading],
    "12-FormLibrary": [reading, library_switches],
    "13-FormTradeShop": [reading, shop_panels, token_count],
    "14-FormTradeShop": [reading, shop_panels, token_count],
    "15-FormTradeShop": [reading, shop_panels, token_count],
    "16-FormStronghold": [reading, stronghold_panels],
    "17-FormBeastiary": [reading],
    "18-FormText": [reading],
    "19-FormPromo": [reading, painted_words, promotion_buttons],
    "20-FormGameLoader": [reading],
    "21-FormGame": [reading],
    "21-FormGame-guild-menu": [reading, guild_menu_prices],
    "21-FormGame-upgrade-menu": [reading, guild_menu_prices],
    "21-FormGame-tutorial2": [reading, tutorial_arrow, flag_pointed_at],
    "21-FormGame-tutorial6": [reading, tutorial_arrow, flag_pointed_at],
    "21-FormGame-tutorial7": [reading, tutorial_arrow, flag_pointed_at],
    "22-DialogSelectDifficulty": [reading],
    "23-DialogSelectDifficultyLegend": [reading_over_the_map],
    "24-DialogSelectDifficultyUltimate": [reading_over_the_map],
    "25-DialogCustomGame": [reading],
    "26-DialogGameOptions": [reading, touch_areas],
    "27-DialogMenuOptions": [reading, touch_areas],
    "28-DialogMenuSelect": [reading],
    "29-DialogMenuSelect3LinesInfo": [reading],
    "30-DialogMenuSelect4": [reading],
    "31-DialogMenuInfo": [reading],
    "32-DialogMenuWaitIAP": [reading, shop_panels],
    "33-DialogMenu4LinesInfo": [reading],
    "34-DialogGameEnd": [reading_over_the_map],
}


def check_screen(shot, calls, picture, sprites):
    """The problems of one photographed screen."""
    problems = []
    for check in SCREEN_CHECKS.get(shot, []):
        problems += check(calls, picture, sprites)
    return problems


class TourTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ravelmoor-tour-")
        self.folder = os.path.join(BUILD, "screens", "tour")
        os.makedirs(self.folder, exist_ok=True)
        self.profile = os.path.join(self.work, "profile.bin")
        subprocess.run([PROFILE_WRITER, self.profile], check=True, timeout=60)

    def tearDown(self):
        shutil.rmtree(self.work)

    def start(self, name, run):
        """Starts one run in a data folder holding the seasoned profile; returns the process."""
        data = os.path.join(self.work, name)
        os.makedirs(data)
        with open(self.profile, "rb") as f:
            record = f.read()
        database = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"))
        database.execute("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)")
        database.execute("INSERT INTO entries (key, value) VALUES (?, ?)", ("profile", record))
        database.commit()
        database.close()
        script = os.path.join(self.work, name + ".txt")
        with open(script, "w") as f:
            f.write(script_lines(run["steps"]))
        args = [PROGRAM, "--headless", "--virtual-clock", "--seed", "3", "--frames", str(run["frames"]),
                "--data-dir", data, "--input", script, "--social-approval", "no", "--draw-record"] + \
            run.get("options", [])
        for frame, shot in sorted(run["shots"].items()):
            self.assertLess(frame, run["frames"])
            args += ["--screenshot-at", "%d=%s" % (frame, os.path.join(self.folder, shot + ".png"))]
        env = dict(os.environ)
        env.pop("RAVELMOOR_AUDIO_OUTPUT", None)
        return subprocess.Popen(args, cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=env)

    def test_every_screen_reached_by_touch_is_photographed_at_rest(self):
        runs = {"menu": MENU_SIDE, "map": MAP_SIDE, "battle": BATTLE_SIDE, "tutorial": TUTORIAL}
        shots = [shot for run in runs.values() for shot in run["shots"].values()]
        # A picture is named by its form (a second picture of a form says what it shows beside).
        self.assertEqual(len(set(shots)), len(shots), "one name a picture")
        for shot in shots:
            path = os.path.join(self.folder, shot + ".png")
            if os.path.exists(path):
                os.remove(path)
        for shot in DIRECT_SHOTS:
            path = os.path.join(self.folder, shot + ".png")
            if os.path.exists(path):
                os.remove(path)
        env = dict(os.environ, RAVELMOOR_TOUR_DIR=self.folder)
        direct = subprocess.Popen([SCREENS_TESTS, "--gtest_filter=TourDirectScreens.*"], cwd=self.work, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        processes = {name: self.start(name, run) for name, run in runs.items()}
        outputs = {}
        # The runs take their time, which on a busy machine is many times the 20 s they take on a
        # quiet one: the check's own limit ends one that hangs.
        for name, process in processes.items():
            stdout, stderr = process.communicate()
            outputs[name] = stdout
            self.assertEqual(process.returncode, 0, "%s run: %s" % (name, stderr))
            self.assertNotIn("bundle: missing", stderr, name)
        output, _ = direct.communicate()
        self.assertEqual(direct.returncode, 0, output)
        shots += DIRECT_SHOTS
        # The battle run ends on the battle screen, paused with its options box open, in the
        # campaign's first map.
        battle = [line for line in outputs["battle"].splitlines() if line.startswith("battle:")]
        self.assertEqual(len(battle), 1, outputs["battle"])
        self.assertTrue(battle[0].endswith("tutorial 0"), battle[0])
        # The tutorial run ends in step 7, its warriors and archers built.
        tutorial = [line for line in outputs["tutorial"].splitlines() if line.startswith("battle:")]
        self.assertEqual(len(tutorial), 1, outputs["tutorial"])
        self.assertRegex(tutorial[0], r"guilds 3 tutorial 7$")
        # Every picture a real one, not a black screen, none the same as another.
        digests = {}
        for shot in shots:
            path = os.path.join(self.folder, shot + ".png")
            width, height, rows = png_pixels(path)
            self.assertEqual((width, height), (480, 320), shot)
            channels = len(rows[0]) // width
            lit = sum(1 for row in rows[::4] for x in range(0, width, 4)
                      if max(row[x * channels:x * channels + 3]) > 40)
            self.assertGreater(lit, 80 * 120 // 100, "%s is nearly black" % shot)
            digest = hashlib.sha256(b"".join(rows)).hexdigest()
            self.assertNotIn(digest, digests, "%s looks like %s" % (shot, digests.get(digest)))
            digests[digest] = shot
        # The contact sheet of the tour's pictures, by ImageMagick.
        contact = os.path.join(self.folder, "contact.png")
        if os.path.exists(contact):
            os.remove(contact)
        font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
        subprocess.run(["montage"] + (["-font", font] if os.path.exists(font) else []) +
                       ["-pointsize", "14", "-label", "%t", "-geometry", "480x320+4+4", "-tile", "4x",
                        "-background", "#303038", "-fill", "white"] +
                       [os.path.join(self.folder, shot + ".png") for shot in sorted(shots)] + ["PNG24:" + contact],
                       check=True, timeout=120)
        width, height, _ = png_pixels(contact)
        self.assertEqual(width, 4 * 488)
        self.assertGreater(height, (len(shots) + 3) // 4 * 320)
        # Every screen by what it shows, each by its own table of checks.
        self.assertEqual(sorted(SCREEN_CHECKS), sorted(shots))
        sprites = DrawnChecks.read_sprites(BUNDLE)
        problems = []
        for shot in sorted(shots):
            picture = os.path.join(self.folder, shot + ".png")
            calls = DrawnChecks.read_record(os.path.join(self.folder, shot + ".draws.tsv"))
            for problem in check_screen(shot, calls, picture, sprites):
                problems.append("%s: %s" % (shot, problem))
        self.assertEqual(problems, [], "\n".join(problems))


if __name__ == "__main__":
    unittest.main()
