// The battle screen's enemy sprite sheets and the enemy types drawn from each.
#pragma once

struct EnemySheetRow {
    const char* szFile;  // bundle file of the sheet
    int nTypes[6];       // enemy type numbers drawn from it, the first nTypeCount valid
    int nTypeCount;      // 0..6; 0 for a sheet no type uses
};

namespace EnemySheets {

enum {
    COUNT = 17,        // sheets, in the order the battle screen keeps them
    ENEMY_TYPES = 40,  // enemy type numbers 0..39
    SHEET_FLY_GOBLIN = 3,
    SHEET_BALLOON_GOBLIN = 4, // created with the others, but no type draws from it
};

extern const EnemySheetRow ROWS[COUNT];

// The sheet index (0..COUNT - 1) an enemy type draws from; -1 for a number outside 0..39.
int sheetOfType(int nType);

} // namespace EnemySheets
