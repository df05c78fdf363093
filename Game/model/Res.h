// The sprite table: where each shared picture lies in its sheet, and the three picture strips.
#pragma once

#include <cstdint>

#include "BXRect.h"

class Res {
public:
    enum { COUNT = 390 };

    // Entries that callers address by a base number plus a variable.
    enum {
        RES_GOLD_PANEL = 0,
        RES_BUILDING_SITE = 6, // strip of 6
        RES_HERO_FLAG = 36,    // + picture 0-2
        RES_LEVEL_DIGITS = 47, // strip of 4: levels 1-4
        RES_HP_FRAME = 56,
        RES_HP_FILL = 57,
        RES_POTION_DRINK = 72, // + picture 0-6
        RES_ICE_BOLT = 115,    // strip of 6
        RES_ITEM_ICON = 204,   // + icon number 0-95
        ITEM_ICON_COUNT = 96,
        RES_EVENT_ICON = 308,  // + event type 0-19
    };

    // The sheet an entry's rectangle belongs to; the caller draws it from that sheet's image.
    enum Sheet : uint8_t {
        SHEET_INTERFACE,  // the battle interface ("ingame_gui.png", "ingame_gui_snow.png")
        SHEET_SOLDIERS,   // "soldiers_warrior.png", "soldiers_mage.png"
        SHEET_EXTRA,      // "extra.png"
        SHEET_MENU,       // the menu image ("gui_menu_warrior.png", "gui_menu_mage.png")
        SHEET_MAP,        // the world map image
        SHEET_STORY,      // "gui_story.png"
        SHEET_EVENT,      // "gui_event.png"
        SHEET_HIGHSCORES, // "gui_highscores.png"
        SHEET_LIBRARY,    // the library book
        SHEET_PROMO,      // "gui_promo.png"
        SHEET_PAPER,      // the log book's paper ("gui_paper_bkg.pvr")
        SHEET_COUNT
    };

    // Fills every entry from the constants of the shipped sheets.
    Res();

    const BXRect& getRect(int nEntry) const;
    int getFrameCount(int nEntry) const;
    int getFrameStep(int nEntry) const;
    Sheet getSheet(int nEntry) const;
    // Picture f of a strip: the entry's rectangle moved right by f frame steps.
    BXRect getFrameRect(int nEntry, int nFrame) const;
    // The icon picture of an item with the given icon number.
    static int itemIconEntry(int nIcon) { return RES_ITEM_ICON + nIcon; }

private:
    BXRect m_Rect[COUNT];          // in pixels of the entry's sheet
    int16_t m_nFrameCount[COUNT]; // pictures in the strip starting at the rectangle
    int16_t m_nFrameStep[COUNT];  // pixels from one picture of a strip to the next, 0 for single pictures
    Sheet m_nSheet[COUNT];
};
