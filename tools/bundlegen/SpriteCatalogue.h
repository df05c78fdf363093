// What each entry of the sprite table is, in the words of the screens that draw it: its role, the
// screen it belongs to and how the generator draws it. Entries no screen names are absent and get
// a plain panel in their sheet's colours.
#pragma once

#include <span>

namespace SpriteCatalogue {

// How an entry is drawn.
enum Drawing {
    DRAW_ICON,   // a button or badge with the icon of its action
    DRAW_WORD,   // a button, banner or label carrying its word
    DRAW_FACE,   // a plain button face or plaque the screen writes its own text on
    DRAW_MARKER, // markers, stars, arrows, pointers and small signs
    DRAW_FRAME,  // a frame, border or frame piece
    DRAW_TILE,   // a piece of a seamless tiled background
    DRAW_SCENE,  // a drawn picture of figures, places or items
    DRAW_FILL,   // a plain colour stretched by the screen (veils, darkness, fades)
    DRAW_TOUCH,  // a touch area: wholly transparent
    DRAW_PANEL,  // the plain panel of an entry no screen names
};

// Icons of buttons and badges.
enum Glyph {
    GLYPH_NONE,
    GLYPH_BACK,
    GLYPH_CLOSE,
    GLYPH_OPTIONS,
    GLYPH_HERO,
    GLYPH_SKILLS,
    GLYPH_HIGH_SCORES,
    GLYPH_LOG_BOOK,
    GLYPH_DASHBOARD,
    GLYPH_PAUSE,
    GLYPH_PLAY,
    GLYPH_FAST,
    GLYPH_FASTER,
    GLYPH_GOLD,
    GLYPH_LIVES,
    GLYPH_POTION,
    GLYPH_SPELL,
    GLYPH_SELL,
    GLYPH_PREVIOUS,
    GLYPH_NEXT,
    GLYPH_MINUS,
    GLYPH_PLUS,
    GLYPH_CHECK,
    GLYPH_PADLOCK,
    GLYPH_SWITCH_HERO,
    GLYPH_TOKEN,
};

struct Role {
    int nFirst; // entries nFirst to nLast
    int nLast;
    const char* pRole;   // what the entry is
    const char* pScreen; // where it is drawn
    Drawing how;
    Glyph glyph = GLYPH_NONE;
    const char* pWord = nullptr; // the word a picture carries
    bool bDigits = false;        // the picture is a number by its nature (level digits)
};

std::span<const Role> roles();
// The catalogue row of an entry; null for entries no screen names.
const Role* roleOf(int nEntry);
const char* drawingName(Drawing how);

} // namespace SpriteCatalogue
