// The unit, enemy and map tables and the speed names, as printed by ravelmoor-tables.
#include <array>
#include <memory>
#include <span>
#include <string>

#include "model/DataTowerType.h"
#include "model/DataType.h"
#include "TableSection.h"

namespace {

// Prints the unit, enemy, map and speed tables as CSV, one function for each registered section.
// They read two shared tables, built on first use and kept for the rest of the run: towerTypes()
// for units, and dataType() for enemies, maps and speed names. The animation and frame sections
// use templates that take either kind of type through a span. Within a row the fields must follow
// the header's order, the only link between a value and its column name.
const std::array<DataTowerType, DataTowerType::TYPE_COUNT>& towerTypes()
{
    // The lambda runs once, on the first call. The array is made on the heap, so it takes no stack
    // space while loadTable fills it, and the static pointer owns it from then on.
    static const auto s_pTypes = [] {
        auto pTypes = std::make_unique<std::array<DataTowerType, DataTowerType::TYPE_COUNT>>();
        DataTowerType::loadTable(*pTypes);
        return pTypes;
    }();
    return *s_pTypes;
}

const DataType& dataType()
{
    static const DataType s_Types;
    return s_Types;
}

// Indexed by animation number for units and enemies alike, so the order must follow that numbering
// and there must be a name for each number below either type's ANIM_COUNT.
const char* kAnimNames[] = {"standby", "walk", "idle", "attack", "death"};

// One row per unit type and level; fighting values in tenths.
void printUnitTypes(CsvWriter& out)
{
    out.header({"type", "name", "possessive", "level", "cost", "total_cost", "sell_value", "units", "attack", "hp",
                "armor", "resist", "radius", "special", "special2", "min_radius", "move_speed", "attack_speed",
                "basic_unit_total_cost", "hero", "group", "track", "head_x", "head_y", "wander", "color", "locked",
                "available", "max_level"});
    for (int t = 0; t < DataTowerType::TYPE_COUNT; t++) {
        const DataTowerType& type = towerTypes()[t];
        // Levels count from 0 and run to MAX_LEVEL whatever the type's own m_nMaxLevel says; that
        // figure is printed in the last column.
        for (int k = 0; k < DataTowerType::MAX_LEVEL; k++) {
            out.number(t).text(type.m_strName.getText()).text(type.m_strPossessive.getText()).number(k);
            out.number(type.m_nCost[k]).number(type.m_nTotalCost[k]).number(type.getSellValue(k));
            out.number(type.m_nUnitCount[k]).number(type.m_nAttack[k]).number(type.m_nHP[k]);
            out.number(type.m_nArmor[k]).number(type.m_nResist[k]).number(type.m_nRadius[k]);
            out.hex(type.m_nSpecial[k]).hex(type.m_nSpecial2[k]);
            // From here on the values belong to the type and not to the level, so they repeat in
            // each of its rows.
            out.number(type.m_nMinRadius).number(type.m_nMoveSpeed).number(type.m_nAttackSpeed);
            out.number(type.m_nBasicUnitTotalCost).flag(type.m_bHero).number(type.m_nGroup).number(type.m_nTrackID);
            out.number(type.m_HeadOffset.m_nX).number(type.m_HeadOffset.m_nY).flag(type.m_bWander);
            // The cast keeps the low 32 bits as an unsigned pattern: a colour of -1 would print as
            // 0xFFFFFFFF.
            out.hex(static_cast<uint32_t>(type.m_nColor)).flag(type.m_bLocked).flag(type.m_bAvailable);
            out.number(type.m_nMaxLevel);
            out.endRow();
        }
    }
}

// Frame counts per animation and the cells in use, for unit or enemy types.
template <typename Type>
void printAnimations(CsvWriter& out, std::span<const Type> types)
{
    // Written field by field instead of through header(), as the number of animation columns
    // depends on the type's ANIM_COUNT.
    out.text("type").text("name");
    for (int a = 0; a < Type::ANIM_COUNT; a++)
        out.text(kAnimNames[a]);
    out.text("rects").endRow();
    for (size_t t = 0; t < types.size(); t++) {
        out.number(static_cast<long long>(t)).text(types[t].m_strName.getText());
        for (int a = 0; a < Type::ANIM_COUNT; a++)
            out.number(types[t].m_nFrameCount[a]);
        out.number(types[t].m_nRectCount);
        out.endRow();
    }
}

// One row per frame: which cell of the sheet each step shows, for unit or enemy types.
template <typename Type>
void printFrames(CsvWriter& out, std::span<const Type> types)
{
    out.header({"type", "animation", "frame", "rect", "x", "y", "width", "height", "offset_x", "offset_y"});
    for (size_t t = 0; t < types.size(); t++) {
        const Type& type = types[t];
        // An animation with a frame count of 0 gives no rows.
        for (int a = 0; a < Type::ANIM_COUNT; a++)
            for (int f = 0; f < type.m_nFrameCount[a]; f++) {
                // A frame names its cell by index, so several frames can share one. Rectangle and
                // offset are both looked up by the cell, not by the frame: if frame 2 holds cell
                // 5, its row shows rectangle 5 and offset 5.
                const int nRect = type.m_nFrame[a][f];
                const BXRect& rect = type.m_Rect[nRect];
                out.number(static_cast<long long>(t)).text(kAnimNames[a]).number(f).number(nRect);
                out.number(rect.m_nX).number(rect.m_nY).number(rect.m_nWidth).number(rect.m_nHeight);
                out.number(type.m_Offset[nRect].m_nX).number(type.m_Offset[nRect].m_nY);
                out.endRow();
            }
    }
}

void printUnitAnimations(CsvWriter& out)
{
    // The span is spelled out because the template can't deduce Type from an array that would
    // first need converting.
    printAnimations(out, std::span<const DataTowerType>(towerTypes()));
}

void printUnitFrames(CsvWriter& out)
{
    printFrames(out, std::span<const DataTowerType>(towerTypes()));
}

void printEnemyAnimations(CsvWriter& out)
{
    // The span only points into the table held by dataType(), which outlives the call.
    printAnimations(out, std::span<const DataWalkerType>(dataType().m_WalkerTypes));
}

void printEnemyFrames(CsvWriter& out)
{
    printFrames(out, std::span<const DataWalkerType>(dataType().m_WalkerTypes));
}

// One row per enemy type and level; fighting values in tenths.
void printEnemyTypes(CsvWriter& out)
{
    out.header({"type", "name", "level", "attack", "hp", "armor", "spell_power", "radius", "move_speed",
                "attack_speed", "special", "special2", "gold", "score", "lives", "airborne", "corpse", "color",
                "scale", "rank", "multiply", "track", "head_x", "head_y"});
    for (int t = 0; t < DataType::WALKER_TYPE_COUNT; t++) {
        const DataWalkerType& type = dataType().m_WalkerTypes[t];
        for (int k = 0; k < DataWalkerType::MAX_LEVEL; k++) {
            out.number(t).text(type.m_strName.getText()).number(k);
            out.number(type.m_nAttack[k]).number(type.m_nHP[k]).number(type.m_nArmor[k]);
            out.number(type.m_nSpellPower[k]).number(type.m_nRadius[k]);
            // The special bits are held once per enemy type, unlike the per-level arrays of the
            // units, so all rows of a type show the same ones.
            out.number(type.m_nMoveSpeed).number(type.m_nAttackSpeed).hex(type.m_nSpecial).hex(type.m_nSpecial2);
            out.number(type.m_nGold).number(type.m_nScore).number(type.m_nLives);
            out.flag(type.m_bFlying).flag(type.m_bLeaveCorpse).hex(static_cast<uint32_t>(type.m_nColor));
            out.number(type.m_nScale).number(type.m_nRank).number(type.m_nMultiply).number(type.m_nTrackID);
            out.number(type.m_HeadOffset.m_nX).number(type.m_HeadOffset.m_nY);
            out.endRow();
        }
    }
}

void printMaps(CsvWriter& out)
{
    out.header({"map", "name", "world_x", "world_y", "required"});
    for (int m = 0; m < DataType::MAP_COUNT; m++) {
        const DataMapType& map = dataType().m_MapTypes[m];
        out.number(m).text(map.m_strName.getText()).number(map.m_WorldPos.m_nX).number(map.m_WorldPos.m_nY);
        std::string required; // map numbers separated by spaces
        // Requirements 1 and 4 give "1 4"; a map with no requirement gets an empty cell.
        for (int i = 0; i < map.m_nReqCount; i++)
            required += (i ? " " : "") + std::to_string(map.m_nReq[i]);
        out.text(required.c_str());
        out.endRow();
    }
}

void printMoveSpeeds(CsvWriter& out)
{
    out.header({"speed", "name"});
    // Move speeds are numbered from 1 up to and including MOVE_SPEED_COUNT, while the attack
    // speeds below start at 0. Giving both loops the same bounds would ask for the wrong numbers.
    for (int s = 1; s <= DataType::MOVE_SPEED_COUNT; s++) {
        out.number(s).text(dataType().getMoveSpeedName(s));
        out.endRow();
    }
}

void printAttackSpeeds(CsvWriter& out)
{
    out.header({"speed", "name"});
    // The last number asked for is ATTACK_SPEED_COUNT - 1.
    for (int s = 0; s < DataType::ATTACK_SPEED_COUNT; s++) {
        out.number(s).text(dataType().getAttackSpeedName(s));
        out.endRow();
    }
}

} // namespace

// The order of these lines has no effect on the output, as main sorts the sections by name;
// sections named on the command line are printed in the order given there. The quoted name is what
// the user types, so changing it changes the command line.
RAVELMOOR_TABLE_SECTION(unitTypes, "unit_types", printUnitTypes);
RAVELMOOR_TABLE_SECTION(unitAnimations, "unit_animations", printUnitAnimations);
RAVELMOOR_TABLE_SECTION(unitFrames, "unit_frames", printUnitFrames);
RAVELMOOR_TABLE_SECTION(enemyTypes, "enemy_types", printEnemyTypes);
RAVELMOOR_TABLE_SECTION(enemyAnimations, "enemy_animations", printEnemyAnimations);
RAVELMOOR_TABLE_SECTION(enemyFrames, "enemy_frames", printEnemyFrames);
RAVELMOOR_TABLE_SECTION(maps, "maps", printMaps);
RAVELMOOR_TABLE_SECTION(moveSpeeds, "move_speed_names", printMoveSpeeds);
RAVELMOOR_TABLE_SECTION(attackSpeeds, "attack_speed_names", printAttackSpeeds);
