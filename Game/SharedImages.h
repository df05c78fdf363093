// The eight pictures the application shares between its screens, by index, with the bundle file
// each one starts with and the other file two of them switch to.
#pragma once

namespace SharedImages {

enum {
    IMAGE_EXTRA,            // tooltip box, loader bar, small interface pieces
    IMAGE_INGAME_GUI,       // the battle interface; the snow look on snow maps
    IMAGE_SOLDIERS_WARRIOR, // unit cells with the warrior hero
    IMAGE_SOLDIERS_MAGE,    // unit cells with the mage hero
    IMAGE_GUI_MENU,         // the menu image of the active hero
    IMAGE_GUI_MAP,          // the world map
    IMAGE_BESTIARY_EMPIRE,  // bestiary portraits of the player's units
    IMAGE_BESTIARY_ORC,     // bestiary portraits of the enemies
    COUNT
};

inline constexpr const char* FILES[COUNT] = {
    "extra.png",
    "ingame_gui.png",
    "soldiers_warrior.png",
    "soldiers_mage.png",
    "gui_menu_warrior.png",
    "gui_map.pvr",
    "bestiary_empire.png",
    "bestiary_orc.png",
};

// IMAGE_INGAME_GUI while the battle's map has snow.
inline constexpr const char* FILE_INGAME_GUI_SNOW = "ingame_gui_snow.png";
// IMAGE_GUI_MENU while any hero but the warrior is active.
inline constexpr const char* FILE_GUI_MENU_MAGE = "gui_menu_mage.png";

} // namespace SharedImages
