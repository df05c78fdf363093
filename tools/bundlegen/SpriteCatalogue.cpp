// The catalogue of the sprite table's entries, from the screens and the battle that draw them.
#include "SpriteCatalogue.h"

namespace SpriteCatalogue {

namespace {

// Rows stand in ascending entry order and their ranges never overlap, so an entry belongs to at
// most one row; keep both when adding one. Numbers left out, such as 35, 53 to 55, 63 and 178, are
// gaps that roleOf answers with null. Initialisers are positional: a row that stops early takes
// the defaults of Role, no glyph, no word and no digits. A later field therefore needs the earlier
// ones spelled out, which is why the row of entry 47 gives GLYPH_NONE and nullptr before its true.
constexpr Role kRoles[] = {
    // the battle's HUD
    {0, 0, "gold panel (the battle writes the gold beside the coin)", "battle HUD", DRAW_ICON, GLYPH_GOLD},
    {1, 1, "pause button", "battle HUD", DRAW_ICON, GLYPH_PAUSE},
    {2, 2, "pause button while paused (play)", "battle HUD", DRAW_ICON, GLYPH_PLAY},
    {3, 3, "lives panel (the battle writes the lives beside the heart)", "battle HUD", DRAW_ICON, GLYPH_LIVES},
    {4, 4, "fast-forward button", "battle HUD", DRAW_ICON, GLYPH_FAST},
    {5, 5, "fast-forward button while fast", "battle HUD", DRAW_ICON, GLYPH_FASTER},
    {6, 6, "empty building site: a flag on its pole, a glint running across the cloth", "battle", DRAW_SCENE},
    // the guild menu: build, upgrade and advance by guild type
    {7, 7, "guild-menu button: warriors guild", "guild menu", DRAW_ICON},
    {8, 8, "guild-menu button: archers guild", "guild menu", DRAW_ICON},
    {9, 9, "guild-menu button: mages guild, archmages", "guild menu", DRAW_ICON},
    {10, 10, "guild-menu button: berserkers guild", "guild menu", DRAW_ICON},
    {11, 11, "guild-menu button: knights and paladins chapter", "guild menu", DRAW_ICON},
    {12, 12, "guild-menu button: sun tower", "guild menu", DRAW_ICON},
    {13, 13, "guild-menu button: moon tower", "guild menu", DRAW_ICON},
    {14, 14, "guild-menu button: elven embassy", "guild menu", DRAW_ICON},
    {15, 15, "guild-menu button: dwarven embassy", "guild menu", DRAW_ICON},
    {16, 16, "guild-menu button: halflings, gnome and lizardman embassies", "guild menu", DRAW_ICON},
    {17, 17, "guild-menu button: mini ogres embassy", "guild menu", DRAW_ICON},
    {18, 18, "guild-menu button: potion", "guild menu", DRAW_ICON, GLYPH_POTION},
    {19, 19, "guild-menu button: spell", "guild menu", DRAW_ICON, GLYPH_SPELL},
    {20, 20, "guild-menu button: sell", "guild menu", DRAW_ICON, GLYPH_SELL},
    {21, 21, "guild-menu button: rangers guild", "guild menu", DRAW_ICON},
    {22, 22, "guild-menu button: snipers guild", "guild menu", DRAW_ICON},
    {23, 23, "confirmation: build", "guild menu", DRAW_ICON, GLYPH_CHECK},
    {24, 24, "confirmation: upgrade or advance", "guild menu", DRAW_ICON, GLYPH_CHECK},
    {25, 25, "confirmation: sell", "guild menu", DRAW_ICON, GLYPH_SELL},
    {26, 26, "confirmation: potion", "guild menu", DRAW_ICON, GLYPH_POTION},
    {27, 27, "confirmation: spell", "guild menu", DRAW_ICON, GLYPH_SPELL},
    {28, 28, "marker over the selected guild-menu button", "guild menu", DRAW_MARKER},
    {29, 34, "guild building by unit type", "battle", DRAW_SCENE},
    {36, 38, "a hero guild's waving flag", "battle", DRAW_SCENE},
    {39, 39, "guild building: halflings", "battle", DRAW_SCENE},
    {40, 45, "trap", "battle", DRAW_SCENE},
    {46, 46, "guild building: the mini ogre", "battle", DRAW_SCENE},
    {47, 47, "level digits 1-4 of guilds and guild-menu buttons", "guild menu", DRAW_MARKER, GLYPH_NONE, nullptr, true},
    {48, 48, "level-5 marker", "guild menu", DRAW_MARKER},
    {49, 49, "Archmage marker", "guild menu", DRAW_MARKER},
    {50, 50, "veil over an unaffordable button", "guild menu", DRAW_FILL},
    {51, 51, "info panel (the battle writes on it)", "battle HUD", DRAW_FACE},
    {52, 52, "options button", "battle HUD", DRAW_ICON, GLYPH_OPTIONS},
    {56, 56, "health bar frame", "battle", DRAW_FRAME},
    {57, 57, "health bar fill", "battle", DRAW_FILL},
    {58, 59, "entry markers pointing right and left", "battle", DRAW_MARKER},
    {60, 60, "battle options panel with its switch labels", "battle options box", DRAW_WORD, GLYPH_NONE, "Music|Voice|Sound"},
    {61, 62, "battle options button and its highlight (the box writes the label)", "battle options box", DRAW_FACE},
    {64, 64, "battle options back button", "battle options box", DRAW_ICON, GLYPH_BACK},
    {65, 65, "battle options check mark", "battle options box", DRAW_MARKER, GLYPH_CHECK},
    {66, 66, "battle options touch area", "battle options box", DRAW_TOUCH},
    {67, 69, "status icons: giant, poisoned, slowed", "battle", DRAW_MARKER},
    {71, 71, "knocked-back icon", "battle", DRAW_MARKER},
    {72, 78, "potion drinking, the bottle emptying", "battle", DRAW_MARKER},
    {79, 84, "spell casting sparkle", "battle", DRAW_MARKER},
    {85, 85, "marker over a unit walking home", "battle", DRAW_MARKER},
    {86, 86, "dropped coin", "battle", DRAW_MARKER},
    {87, 87, "victory banner", "end-of-battle banner", DRAW_WORD, GLYPH_NONE, "Victory!"},
    {88, 88, "defeat banner", "end-of-battle banner", DRAW_WORD, GLYPH_NONE, "Defeat"},
    {89, 91, "stars of the end-of-battle banner: star, golden, double golden", "end-of-battle banner", DRAW_MARKER},
    {92, 93, "snowflakes", "battle", DRAW_MARKER},
    {94, 102, "the nine pieces of the text-box frame", "battle text boxes", DRAW_FRAME},
    {103, 106, "text-box pointers (left, up)", "battle text boxes", DRAW_MARKER},
    {107, 107, "tutorial arrow, pointing left with its tip at the left edge", "tutorial", DRAW_MARKER},
    {108, 109, "arrow and poisoned arrow in flight", "battle", DRAW_SCENE},
    {110, 111, "meteors", "battle", DRAW_SCENE},
    {112, 112, "meteor crater", "battle", DRAW_SCENE},
    {113, 114, "lightning bolt and flash", "battle", DRAW_SCENE},
    {115, 115, "ice bolt", "battle", DRAW_SCENE},
    // the menu screens and dialogs
    {116, 116, "the game's logo", "loading screen, main menu", DRAW_WORD, GLYPH_NONE, "Ravelmoor"},
    {117, 117, "title banner (the screen writes its title)", "world map, log book, high scores, pages", DRAW_FACE},
    {118, 118, "credits banner (the screen writes its title)", "credits", DRAW_FACE},
    {121, 129, "the nine tiles of the screen frame and dialog box, row by row", "dialogs, trade shops, stronghold, pages", DRAW_TILE},
    {130, 131, "wide button and its highlight (the screen writes the label)", "dialogs, hero, log book, high scores", DRAW_FACE},
    {133, 133, "difficulty picker banner (the box writes the title)", "difficulty pickers", DRAW_FACE},
    {136, 137, "New Game button and its highlight", "main menu", DRAW_WORD, GLYPH_NONE, "New Game"},
    {138, 139, "Continue button and its highlight", "main menu", DRAW_WORD, GLYPH_NONE, "Continue"},
    {140, 141, "difficulty button and its highlight (the box writes the label)", "difficulty pickers", DRAW_FACE},
    {142, 143, "Custom Game button and its highlight", "main menu", DRAW_WORD, GLYPH_NONE, "Custom Game"},
    {144, 145, "Extras button and its highlight", "main menu", DRAW_WORD, GLYPH_NONE, "Extras"},
    {146, 147, "Options button and its highlight", "main menu", DRAW_WORD, GLYPH_NONE, "Options"},
    {148, 148, "back button", "every screen and dialog", DRAW_ICON, GLYPH_BACK},
    {149, 149, "frame around the city's picture", "difficulty pickers", DRAW_FRAME},
    {150, 150, "the menu's bottom bar", "main menu", DRAW_FRAME},
    {151, 151, "frame around the main menu's first button", "main menu", DRAW_FRAME},
    {152, 152, "the menu's background: the castle at dusk", "loading screen, main menu", DRAW_SCENE},
    {153, 153, "equipment panel: the hero's helmet, weapon, armour and extra", "hero, trade shops, stronghold", DRAW_FRAME},
    {154, 154, "skill points badge", "hero skills", DRAW_WORD, GLYPH_NONE, "Skill Points"},
    {155, 155, "stats badge with the level and experience", "hero", DRAW_FACE},
    {156, 156, "tokens badge", "hero, trade shops", DRAW_ICON, GLYPH_TOKEN, "Imperial|Tokens"},
    {157, 157, "backpack panel: six carried items", "hero, trade shops, stronghold", DRAW_FRAME},
    {158, 158, "experience bar", "hero", DRAW_FILL},
    {159, 159, "minus button", "hero skills", DRAW_ICON, GLYPH_MINUS},
    {160, 160, "plus button", "hero skills", DRAW_ICON, GLYPH_PLUS},
    {161, 161, "skill rank box", "hero skills", DRAW_FRAME},
    {162, 162, "portrait of the warrior hero", "hero, hero skills, hero switch", DRAW_SCENE},
    {163, 163, "portrait of the mage hero", "hero, hero skills, hero switch", DRAW_SCENE},
    {164, 164, "option switch on (a ticked box)", "options, hero switch", DRAW_MARKER, GLYPH_CHECK},
    {165, 165, "option switch off (an empty box)", "options, hero switch", DRAW_MARKER},
    {166, 166, "touch area", "options, hero switch, comic", DRAW_TOUCH},
    {167, 167, "city marker: won, with its stars", "world map", DRAW_MARKER},
    {168, 168, "city marker: open", "world map", DRAW_MARKER},
    {169, 169, "city marker: locked", "world map", DRAW_MARKER},
    {170, 171, "a city's star", "world map", DRAW_MARKER},
    {172, 172, "city marker: all golden stars", "world map", DRAW_MARKER},
    {173, 173, "city marker: all double golden stars", "world map", DRAW_MARKER},
    {174, 174, "hero button", "world map", DRAW_ICON, GLYPH_HERO},
    {175, 175, "high scores button", "world map", DRAW_ICON, GLYPH_HIGH_SCORES},
    {176, 176, "log book button", "world map", DRAW_ICON, GLYPH_LOG_BOOK},
    {177, 177, "social dashboard button", "world map", DRAW_ICON, GLYPH_DASHBOARD},
    {179, 179, "building: the Great Library", "world map", DRAW_SCENE},
    {180, 180, "building: the Trade Shop", "world map", DRAW_SCENE},
    {181, 181, "building: the Elf Hut", "world map", DRAW_SCENE},
    {182, 182, "building: the Stronghold", "world map", DRAW_SCENE},
    {183, 183, "building: the IAP Merchant", "world map", DRAW_SCENE},
    {184, 184, "highlight of a dragged item's target slot", "hero, trade shops, stronghold", DRAW_FRAME},
    {185, 185, "previous-page button", "how to play, pages", DRAW_ICON, GLYPH_PREVIOUS},
    {186, 186, "next-page button", "how to play, pages", DRAW_ICON, GLYPH_NEXT},
    {187, 187, "previous-page button pressed", "how to play, pages", DRAW_ICON, GLYPH_PREVIOUS},
    {188, 188, "next-page button pressed", "how to play, pages", DRAW_ICON, GLYPH_NEXT},
    {189, 189, "previous button", "trade shops, stronghold, comic (its previous-page zone)", DRAW_ICON, GLYPH_PREVIOUS},
    {190, 190, "next button", "trade shops, stronghold, comic (its next-page zone)", DRAW_ICON, GLYPH_NEXT},
    {191, 191, "previous button pressed", "trade shops, stronghold", DRAW_ICON, GLYPH_PREVIOUS},
    {192, 192, "next button pressed", "trade shops, stronghold", DRAW_ICON, GLYPH_NEXT},
    {193, 193, "previous button disabled", "trade shops, stronghold", DRAW_ICON, GLYPH_PREVIOUS},
    {194, 194, "next button disabled", "trade shops, stronghold", DRAW_ICON, GLYPH_NEXT},
    {195, 196, "switch-hero button and its highlight", "stronghold", DRAW_ICON, GLYPH_SWITCH_HERO, "Switch"},
    {197, 197, "Trade Shop banner", "trade shops", DRAW_WORD, GLYPH_NONE, "Trade Shop"},
    {198, 198, "Elf Hut banner", "trade shops", DRAW_WORD, GLYPH_NONE, "Elf Hut"},
    {199, 199, "IAP Merchant banner", "trade shops", DRAW_WORD, GLYPH_NONE, "Merchant"},
    {200, 200, "Stronghold banner", "stronghold", DRAW_WORD, GLYPH_NONE, "Stronghold"},
    {201, 201, "the shop's counter: its goods", "trade shops", DRAW_FRAME},
    {202, 202, "storage slot frame", "stronghold", DRAW_FRAME},
    {203, 203, "price tag (the shop writes the price)", "trade shops", DRAW_FACE},
    {204, 299, "item icon", "hero, trade shops, stronghold", DRAW_ICON},
    // screen pictures
    {300, 300, "the world map's panorama", "world map", DRAW_SCENE},
    {301, 301, "the map background of the hero screens, credits and bestiary", "hero, credits, bestiary", DRAW_SCENE},
    {302, 302, "the story's title and button bars", "story", DRAW_FRAME},
    {303, 303, "the story's page (the screen writes the story on it)", "story", DRAW_TILE},
    {304, 304, "the story teller's portrait", "story", DRAW_SCENE},
    {305, 306, "story button and its highlight (the screen writes the label)", "story", DRAW_FACE},
    {307, 307, "the log book's paper", "log book", DRAW_TILE},
    {308, 327, "log-book event icon", "log book", DRAW_ICON},
    {328, 328, "the high scores' paper", "high scores", DRAW_TILE},
    {329, 347, "rank picture: a medal of the score's rank", "high scores", DRAW_MARKER},
    {348, 348, "the library's open book", "library", DRAW_SCENE},
    {349, 350, "the library's switch and its knob", "library", DRAW_MARKER},
    {351, 351, "library previous-page button", "library", DRAW_ICON, GLYPH_PREVIOUS},
    {352, 352, "library next-page button", "library", DRAW_ICON, GLYPH_NEXT},
    {353, 353, "library left page: previous", "library", DRAW_ICON, GLYPH_PREVIOUS},
    {354, 354, "library left page: next", "library", DRAW_ICON, GLYPH_NEXT},
    {355, 355, "library previous-page button disabled", "library", DRAW_ICON, GLYPH_PREVIOUS},
    {356, 356, "library next-page button disabled", "library", DRAW_ICON, GLYPH_NEXT},
    {357, 357, "library back button", "library", DRAW_ICON, GLYPH_BACK},
    {358, 358, "library price tag (the screen writes the price)", "library", DRAW_FACE},
    {359, 370, "library secret icon", "library", DRAW_ICON},
    {371, 371, "the promotion's background", "promotion", DRAW_SCENE},
    {372, 373, "promotion movie button of the Helegom trailer and its highlight", "promotion", DRAW_WORD, GLYPH_PLAY, "Helegom Trailer"},
    {374, 375, "promotion movie button of the Breewich trailer and its highlight", "promotion", DRAW_WORD, GLYPH_PLAY, "Breewich Trailer"},
    {376, 377, "promotion store button and its highlight (its face right of the close button)", "promotion", DRAW_WORD, GLYPH_NONE, "Store"},
    {378, 379, "promotion close button and its highlight", "promotion", DRAW_WORD, GLYPH_CLOSE, "Close"},
    {380, 381, "promotion pictures", "promotion", DRAW_SCENE},
    {382, 382, "the battle loader's progress bar", "battle loader", DRAW_FRAME},
    {383, 383, "the battle loader's progress mark", "battle loader", DRAW_MARKER},
    {384, 384, "dimmer and fade", "every screen", DRAW_FILL},
    {385, 386, "darkness overlays of the Armageddon effect", "battle", DRAW_FILL},
    {387, 387, "Tap the screen", "loading screen, battle loader", DRAW_WORD, GLYPH_NONE, "Tap the screen"},
    {388, 388, "padlock over a locked choice", "difficulty pickers, custom game, hero switch", DRAW_ICON, GLYPH_PADLOCK},
    {389, 389, "the comic's back button", "comic", DRAW_ICON, GLYPH_BACK},
};

} // namespace

// The span takes its length from the array, so a new row reaches callers without a count to
// update. It views the table and copies nothing; the table is a constant with static storage, so
// the span and the pointers in its rows stay valid for the whole run. Walking it visits rows, not
// entries: a row such as 204 to 299 comes up once for 96 entries, and the gaps do not come up at
// all.
std::span<const Role> roles() { return kRoles; }

// The result points into kRoles, so the caller neither frees it nor has to copy it, and two
// entries of one range get the same pointer. A caller that must tell them apart subtracts nFirst:
// entry 125 lies in the row 121 to 129, and 125 - 121 = 4 makes it the fifth of the nine tiles,
// counted row by row. In a pair such as 130 and 131 the offset is 0 for the button and 1 for its
// highlight. Check for null before reading any field.
const Role* roleOf(int nEntry)
{
    // Both bounds are inclusive, so a row with equal bounds matches exactly one entry. Entry 100
    // fails the row 92 to 93 because it is above 93, then matches 94 to 102. The scan stops at the
    // first match; with overlapping ranges the earlier row would hide the later one. The loop
    // variable has to stay a reference: with a copy, the address returned would be that of a local
    // gone by the time the caller reads it. The scan is linear, at worst one pass over the table
    // per lookup.
    for (const Role& role : kRoles)
        if (nEntry >= role.nFirst && nEntry <= role.nLast)
            return &role;
    // Reached by the gaps inside the table and by numbers outside it. Entry 35 is above the row 29
    // to 34 and below the row 36 to 38, so no row takes it; a negative number is below the first
    // row's 0, and 390 is above the last row's 389. Null is thus an ordinary answer and not a sign
    // of a broken table.
    return nullptr;
}

// Gives a readable name for a Drawing value. The result is a string literal, so it lives for the
// whole run, must not be freed or written to, and is never null, whatever value comes in. It
// depends on the enumerator alone, not on a row's glyph or word.
const char* drawingName(Drawing how)
{
    // Every case returns, so none falls through into the next. Because there is a default,
    // compilers normally do not warn when an enumerator has no case: a Drawing added to the header
    // needs its own line here, or it will silently be named like the plain panel.
    switch (how) {
    // Being an icon does not promise a glyph: the guild buttons 7 to 17 and the item icons 204 to
    // 299 leave it at GLYPH_NONE, so their picture has to be chosen by other means.
    case DRAW_ICON: return "icon";
    // Each row drawn this way sets pWord, but the reverse does not hold: the tokens badge and the
    // switch-hero button are icons that carry a word too.
    case DRAW_WORD: return "word";
    // Rows of this kind leave both glyph and pWord unset, since the lettering arrives at run time
    // and a word in the picture would show beneath it.
    case DRAW_FACE: return "face";
    // A marker may still name a glyph, as the check marks of entries 65 and 164 do, and the one
    // row with bDigits set, entry 47, is a marker as well.
    case DRAW_MARKER: return "marker";
    // Most rows of this kind cover a single entry; the exception is 94 to 102, where one frame is
    // cut into nine pieces.
    case DRAW_FRAME: return "frame";
    // Kept apart from frames because the edges of a tile have to meet its neighbours without a
    // seam.
    case DRAW_TILE: return "tile";
    // These rows set neither glyph nor word, so the role text and the entry number are all the
    // table offers to tell one scene from another.
    case DRAW_SCENE: return "scene";
    // Such a picture gets stretched, so detail in it would be distorted.
    case DRAW_FILL: return "fill";
    // This name and the default one contain a space, so text built from these names cannot be
    // split at blanks.
    case DRAW_TOUCH: return "touch area";
    // Takes DRAW_PANEL and any value outside the enum. No row of kRoles uses DRAW_PANEL; it
    // belongs to the entries for which roleOf returns null, so a caller must pass it itself to get
    // this name.
    default: return "plain panel";
    }
}

} // namespace SpriteCatalogue
