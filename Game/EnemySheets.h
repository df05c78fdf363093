// The battle screen's enemy sprite sheets, the enemy types drawn from each, and the stand-in of
// a sheet that cannot load.
#pragma once

#include <cstdint>
#include <vector>

class DataType;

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

// What the battle draws from in place of a sheet that cannot load: transparent texels covering
// every cell of the sheet's enemy types, each cell with a solid magenta box over its middle half,
// so that an enemy shows where it stands as a plain marker of its cell's size. A sheet no type
// draws a cell from gets a single magenta texel.
inline constexpr uint32_t STAND_IN_RGBA = 0xFFFF00FFu; // opaque magenta: bytes FF 00 FF FF in memory
struct StandIn {
    int nWidth = 1;                            // texels, a power of two
    int nHeight = 1;                           // texels, a power of two
    std::vector<uint32_t> texels{STAND_IN_RGBA}; // nWidth x nHeight, bytes R, G, B, A in memory order, premultiplied
};
StandIn standIn(const DataType& types, int nSheet);

} // namespace EnemySheets
