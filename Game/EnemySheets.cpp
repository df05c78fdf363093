// The enemy sheets' table. The balloon goblins (types 23 and 24) share the flying goblins'
// sheet, so the balloon sheet is never loaded; its cells are laid out like the flyers'.
#include "EnemySheets.h"

// clang-format off
const EnemySheetRow EnemySheets::ROWS[EnemySheets::COUNT] = {
    {"monster_gnoll.png", {0, 1, 2}, 3},
    {"monster_goblin.png", {3, 4}, 2},
    {"monster_thief.png", {5, 6, 7}, 3},
    {"monster_fly_goblin.png", {8, 9, 23, 24}, 4},
    {"monster_baloon_goblin.png", {}, 0},
    {"monster_orc.png", {10, 11}, 2},
    {"monster_wyrm_rider.png", {12, 13, 14, 15, 16}, 5},
    {"monster_slime.png", {17, 18, 19, 20, 21, 22}, 6},
    {"monster_ogre.png", {25, 26}, 2},
    {"monster_ogre_mage.png", {27, 28, 29}, 3},
    {"monster_war_machine.png", {30}, 1},
    {"monster_golemhalf.png", {31, 33}, 2},
    {"monster_skeleton.png", {36, 37}, 2},
    {"monster_banshee.png", {38, 39}, 2},
    {"monster_golem_crystal.png", {34}, 1},
    {"monster_golem.png", {32}, 1},
    {"monster_golem_crystal_actual.png", {35}, 1},
};
// clang-format on

int EnemySheets::sheetOfType(int nType)
{
    for (int nSheet = 0; nSheet < COUNT; ++nSheet) {
        const EnemySheetRow& row = ROWS[nSheet];
        for (int i = 0; i < row.nTypeCount; ++i) {
            if (row.nTypes[i] == nType) {
                return nSheet;
            }
        }
    }
    return -1;
}
