// The enemy sheets' table, and the stand-in of a sheet that cannot load. The balloon goblins
// (types 23 and 24) share the flying goblins' sheet, so the balloon sheet is never loaded; its
// cells are laid out like the flyers'.
#include "EnemySheets.h"

#include "model/DataType.h"
#include "model/DataWalkerType.h"

#include <algorithm>
#include <cstddef>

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
    // The first sheet that lists the type wins. Types 23 and 24 are found at sheet 3, and sheet 4
    // can't be returned because its nTypeCount is 0.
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

EnemySheets::StandIn EnemySheets::standIn(const DataType& types, int nSheet)
{
    if (nSheet < 0 || nSheet >= COUNT)
        return StandIn{};
    const EnemySheetRow& row = ROWS[nSheet];
    // Starts from 0 x 0 instead of the struct's default 1 x 1, so that a sheet without cells can
    // be told apart below.
    StandIn standIn{0, 0, {}};
    for (int i = 0; i < row.nTypeCount; ++i) {
        const DataWalkerType& type = types.m_WalkerTypes[row.nTypes[i]];
        for (int r = 0; r < type.m_nRectCount; ++r) {
            // Keeps the furthest right edge of the cells. A cell at x 100 that is 60 wide needs a
            // width of at least 160.
            standIn.nWidth = std::max(standIn.nWidth, type.m_Rect[r].m_nX + type.m_Rect[r].m_nWidth);
            standIn.nHeight = std::max(standIn.nHeight, type.m_Rect[r].m_nY + type.m_Rect[r].m_nHeight);
        }
    }
    // Still zero when the row lists no types, as with sheet 4, or when its types have no
    // rectangles.
    if (standIn.nWidth <= 0 || standIn.nHeight <= 0)
        return StandIn{};
    // A texture's sides are powers of two and its texels are handed over whole.
    const auto powerOfTwo = [](int n) {
        // Rounds up: 300 becomes 512 and 256 stays 256. The bound of 1 << 30 keeps the shift from
        // overflowing an int.
        int p = 1;
        while (p < n && p < (1 << 30))
            p <<= 1;
        return p;
    };
    standIn.nWidth = powerOfTwo(standIn.nWidth);
    standIn.nHeight = powerOfTwo(standIn.nHeight);
    // Texel value 0 is transparent, so what the boxes below leave unpainted doesn't show.
    standIn.texels.assign(static_cast<size_t>(standIn.nWidth) * static_cast<size_t>(standIn.nHeight), 0);
    for (int i = 0; i < row.nTypeCount; ++i) {
        const DataWalkerType& type = types.m_WalkerTypes[row.nTypes[i]];
        for (int r = 0; r < type.m_nRectCount; ++r) {
            const BXRect& cell = type.m_Rect[r];
            // A quarter of the cell, rounded down, is left free on each side. A cell at x 10 that
            // is 41 wide has margins of 10, so the box runs from 20 up to, not including, 41.
            const int x0 = std::max(0, cell.m_nX + cell.m_nWidth / 4);
            const int y0 = std::max(0, cell.m_nY + cell.m_nHeight / 4);
            const int x1 = cell.m_nX + cell.m_nWidth - cell.m_nWidth / 4;
            const int y1 = cell.m_nY + cell.m_nHeight - cell.m_nHeight / 4;
            // Texels lie row by row, so row y starts at y * nWidth. The first pass measured these
            // same cells, so x1 and y1 stay within the texture.
            for (int y = y0; y < y1; ++y)
                std::fill_n(standIn.texels.begin() + static_cast<std::ptrdiff_t>(y) * standIn.nWidth + x0,
                            std::max(0, x1 - x0), STAND_IN_RGBA);
        }
    }
    return standIn;
}
