// The guild types: level formulas, skill operations and the fixed table of the 25 types.
#include "model/DataTowerType.h"

#include <algorithm>

#include "BXAssert.h"
#include "model/AnimStrip.h"
#include "model/LevelFormula.h"

namespace {

// One row of the unit type table. Fighting values are the shown ratings v (stored as 10 v).
struct TowerRow {
    const char* pName;
    const char* pPossessive;
    int nTrack;
    // Counted once, in the level 0 total; the running totals of setCost carry it to the later
    // levels.
    int nBasicCost;
    int nCost;
    // Five numbers serve six levels. The Halfling Thief's {1, 1, 2, 2, 3} means 3 units at both
    // level 4 and level 5.
    int nUnits[5]; // levels 0-3, then levels 4-5
    int nMoveSpeed;
    int nAttackSpeed;
    int nRadius;
    // Added once for each level: the Archer's 220 with step 20 runs from 220 at level 0 to 320 at
    // level 5.
    int nRadiusStep;
    int nAttack;
    int nHP;
    int nArmor;
    uint32_t nSpecial[5]; // levels 0-4; level 5 mirrors level 4
    uint32_t nSpecial2;   // every level
    int nHeadX;
    int nHeadY;
    int nGroup;
    // Animation layout in the soldiers image: frames per animation, and how many distinct
    // cells the walk, the idle variation and the blow use.
    int nFrames[DataTowerType::ANIM_COUNT];
    // Must divide the walk's frame count exactly, because the hold of each cell is an integer
    // quotient: 48 / 6 = 8 for the Warrior.
    int nWalkCells;
    int nIdleCells; // 1 or 2
    // Twice this number must stay below the attack's frame count, since the remainder becomes the
    // hold on the ready pose.
    int nAttackCells;
};

constexpr uint32_t RAGE = Special::RAGE;
constexpr uint32_t TRUE_RAGE = Special::TRUE_RAGE;
// A level's mask is complete in itself and inherits nothing from the level before, so the higher
// masks repeat the bits they keep. TRUE_RAGE is repeated here, while the Berserker's plain RAGE
// bit is present at level 0 only.
constexpr uint32_t ETERNAL = Special::ETERNAL_RAGE | Special::TRUE_RAGE;
constexpr uint32_t MASTERY = ETERNAL | Special::RAGE_MASTERY;
constexpr uint32_t P_IMMUNE = Special::POISON_IMMUNITY;
constexpr uint32_t THIEF = Special::GREED | Special::COWARDICE;
constexpr uint32_t THIEF_POISON = THIEF | Special::POISON;
constexpr uint32_t THIEF_TRAP = THIEF_POISON | Special::BUILD_TRAP;
constexpr uint32_t INDUSTRIOUS = Special::INDUSTRIOUS;
constexpr uint32_t TOWER_MELEE = Special2::MELEE;
constexpr uint32_t ARCHERY = Special2::ARCHERY;
constexpr uint32_t RAIN = Special2::ARCHERY | Special2::RAIN_OF_ARROWS;
constexpr uint32_t LIGHTNING = Special2::LIGHTNING | Special2::INTELLIGENCE;
constexpr uint32_t CHAIN = Special2::CHAIN_LIGHTNING | Special2::INTELLIGENCE;

// clang-format off
constexpr TowerRow kTowerRows[DataTowerType::TYPE_COUNT] = {
    // name, possessive, track, basic, cost, units, move, atk, radius, step, attack, hp, armour,
    // special (levels 0-4), special2, head, group, frames, walk/idle/attack cells
    {"Hero Warrior", "Hero's", 25, 0, 0, {1, 1, 1, 1, 1}, 5, 2, 120, 0, 100, 400, 40, {}, 0, 10, 20, 0, {8, 32, 32, 40}, 4, 1, 5},
    {"Hero Archer", "Hero's", 25, 0, 0, {1, 1, 1, 1, 1}, 5, 2, 120, 0, 100, 400, 40, {}, 0, 10, 20, 0, {8, 32, 32, 40}, 4, 1, 5},
    {"Hero Cavalry", "Hero's", 25, 0, 0, {1, 1, 1, 1, 1}, 5, 2, 120, 0, 100, 400, 40, {}, 0, 10, 20, 0, {8, 32, 32, 40}, 4, 1, 5},
    {"Hero Mage", "Hero's", 25, 0, 0, {1, 1, 1, 1, 1}, 5, 1, 160, 0, 160, 200, 0, {}, 0, 0, 5, 0, {8, 32, 40, 80}, 4, 1, 3},
    {"Warrior", "Warrior's", 17, 0, 20, {1, 1, 2, 2, 2}, 5, 2, 120, 0, 60, 400, 20, {}, TOWER_MELEE, 0, -2, 0, {8, 48, 32, 40}, 6, 2, 5},
    {"Berserker", "Berserker's", 18, 120, 80, {2, 2, 2, 2, 2}, 5, 3, 120, 0, 90, 800, 40,
     {RAGE, TRUE_RAGE, ETERNAL, ETERNAL, MASTERY}, TOWER_MELEE, 0, 5, 0, {8, 32, 40, 27}, 4, 1, 3},
    {"Barog, Chief Berserker", "Barog's", 18, 0, 0, {1, 1, 1, 1, 1}, 5, 3, 120, 0, 180, 1600, 80, {}, TOWER_MELEE, 0, 5, 0, {8, 32, 40, 27}, 4, 1, 3},
    {"Knight", "Knight's", 25, 120, 200, {2, 2, 2, 2, 2}, 3, 1, 120, 0, 300, 1000, 75, {}, 0, 0, -2, 0, {8, 40, 32, 80}, 5, 2, 5},
    {"Cavalry", "Cavalry's", 25, 0, 20, {1, 1, 2, 2, 2}, 5, 2, 120, 0, 60, 400, 20, {}, 0, 0, -2, 0, {8, 48, 32, 40}, 6, 2, 5},
    {"Amazon", "Amazon's", 25, 0, 20, {1, 1, 2, 2, 2}, 5, 2, 120, 0, 60, 400, 20, {}, 0, 0, -2, 0, {8, 48, 32, 40}, 6, 2, 5},
    {"Paladin", "Paladin's", 25, 0, 20, {1, 1, 2, 2, 2}, 5, 2, 120, 0, 60, 400, 20, {}, 0, 0, -2, 0, {8, 48, 32, 40}, 6, 2, 5},
    {"Archer", "Archer's", 19, 0, 20, {1, 1, 2, 2, 2}, 5, 6, 220, 20, 20, 300, 0, {}, ARCHERY, 0, -2, 0, {8, 32, 32, 13}, 4, 1, 3},
    {"Ranger", "Ranger's", 20, 120, 90, {2, 2, 3, 3, 3}, 5, 5, 300, 0, 30, 650, 0,
     {P_IMMUNE, P_IMMUNE, P_IMMUNE, P_IMMUNE, P_IMMUNE}, RAIN, 0, -2, 0, {8, 32, 32, 16}, 4, 1, 3},
    {"Orrin, Head of Rangers", "Orrin's", 20, 0, 0, {1, 1, 1, 1, 1}, 5, 5, 300, 0, 60, 1300, 0,
     {P_IMMUNE, P_IMMUNE, P_IMMUNE, P_IMMUNE, P_IMMUNE}, RAIN, 0, -2, 0, {8, 32, 32, 16}, 4, 1, 3},
    {"Sniper", "Sniper's", 25, 120, 120, {2, 2, 2, 2, 2}, 5, 3, 320, 20, 80, 0, 0, {}, 0, 0, -2, 0, {8, 40, 32, 27}, 5, 2, 5},
    {"Mage", "Mage's", 21, 0, 20, {1, 1, 1, 1, 1}, 3, 0, 160, 0, 160, 200, 0, {}, LIGHTNING, 0, -2, 0, {8, 32, 40, 120}, 4, 1, 2},
    {"Archmage", "Archmage's", 22, 120, 100, {1, 1, 1, 1, 1}, 3, 0, 160, 0, 450, 500, 0, {}, CHAIN, 0, -2, 0, {8, 32, 40, 120}, 4, 1, 2},
    {"Sun Mage", "Sun Mage's", 25, 120, 100, {1, 1, 1, 1, 1}, 3, 0, 160, 0, 230, 0, 0, {}, 0, 0, -2, 2, {8, 40, 32, 160}, 5, 2, 5},
    {"Moon Mage", "Moon Mage's", 25, 120, 100, {1, 1, 1, 1, 1}, 3, 1, 160, 0, 115, 0, 0, {}, 0, 0, -2, 2, {8, 40, 32, 160}, 5, 2, 5},
    {"Elf", "Elf's", 25, 0, 40, {1, 1, 2, 2, 2}, 7, 4, 200, 0, 30, 0, 0, {}, 0, 0, -2, 1, {8, 40, 32, 40}, 5, 2, 5},
    {"Dwarf", "Dwarf's", 25, 0, 40, {1, 1, 1, 1, 1}, 3, 2, 120, 0, 90, 800, 20, {}, 0, 0, -2, 1, {8, 40, 32, 40}, 5, 2, 5},
    {"Halfling Thief", "Halfling's", 23, 0, 20, {1, 1, 2, 2, 3}, 7, 3, 120, 0, 25, 225, 0,
     {THIEF, THIEF_POISON, THIEF_POISON, THIEF_TRAP, THIEF_TRAP}, TOWER_MELEE, -5, 0, 1, {16, 32, 32, 27}, 4, 1, 2},
    {"Gnome", "Gnome's", 25, 0, 0, {0, 0, 0, 0, 0}, 5, 2, 120, 0, 30, 240, 0, {}, 0, 0, -2, 1, {8, 40, 32, 40}, 5, 2, 5},
    {"Lizardman", "Lizardman's", 25, 0, 0, {0, 0, 0, 0, 0}, 5, 2, 120, 0, 30, 240, 0,
     {P_IMMUNE, P_IMMUNE, P_IMMUNE, P_IMMUNE, P_IMMUNE}, 0, 0, -2, 1, {8, 40, 32, 40}, 5, 2, 5},
    {"Mini Ogre", "Mini Ogre's", 24, 0, 120, {1, 1, 1, 1, 1}, 3, 2, 120, 0, 192, 950, 63,
     {INDUSTRIOUS, INDUSTRIOUS, INDUSTRIOUS, INDUSTRIOUS, INDUSTRIOUS}, TOWER_MELEE, 0, -2, 1, {16, 40, 32, 40}, 5, 1, 2},
};
// clang-format on

// Cells of the soldiers image: 60 x 72, drawn from (-40, -68) of the unit's feet.
constexpr int kCellWidth = 60;
constexpr int kCellHeight = 72;
constexpr int kCellOffsetX = -40;
constexpr int kCellOffsetY = -68;
// Columns of a type's row: walk from 0, the ready pose at 6, the blow from 7, standing at 12,
// idle variations at 13 and 14.
constexpr int kReadyColumn = 6;
constexpr int kStandColumn = 12;
constexpr int kIdleColumn = 13;

// Row of a type in the soldiers image. The Warrior's row is the first; the band from 360 to 512
// holds the projectiles, so the rows go on below it.
int soldierRowY(int nType)
{
    // Rotates the type order so the Warrior, type 4, comes first and the four heroes wrap round to
    // the end. Type 5 gets row 1 at y 72, type 9 gets row 5 at y 512, and type 0 gets row 21 at
    // 512 + 16 * 72 = 1664.
    const int nRow = (nType - DataTowerType::WARRIOR + DataTowerType::TYPE_COUNT) % DataTowerType::TYPE_COUNT;
    return nRow < 5 ? nRow * kCellHeight : 512 + (nRow - 5) * kCellHeight;
}

// Builds the four animations out of strips. Strips added to the same animation play one after
// another, so their order here is the playing order, and their cells times repeats must add up to
// the row's frame count.
void addAnimations(DataTowerType& type, int nType, const TowerRow& row)
{
    const int nY = soldierRowY(nType);
    // Takes nCount neighbouring cells from nColumn on and holds each for nRepeat frames.
    auto cell = [&](int nAnim, int nColumn, int nCount, int nRepeat) {
        type.addAnimSet(nAnim, nColumn * kCellWidth, nY, kCellWidth, kCellHeight, kCellOffsetX, kCellOffsetY, nCount,
                        nRepeat, true);
    };
    cell(DataTowerType::ANIM_STANDBY, kStandColumn, 1, row.nFrames[DataTowerType::ANIM_STANDBY]);
    cell(DataTowerType::ANIM_WALK, 0, row.nWalkCells, row.nFrames[DataTowerType::ANIM_WALK] / row.nWalkCells);
    const int nIdle = row.nFrames[DataTowerType::ANIM_IDLE];
    if (row.nIdleCells == 2) {
        // stand, glance, look about, stand: 8 + 4 + 12 + 8
        cell(DataTowerType::ANIM_IDLE, kStandColumn, 1, 8);
        cell(DataTowerType::ANIM_IDLE, kIdleColumn, 1, 4);
        // The other three strips use 8 + 4 + 8 = 20 frames, so this one absorbs any change of the
        // idle length, which must stay above 20.
        cell(DataTowerType::ANIM_IDLE, kIdleColumn + 1, 1, nIdle - 20);
        cell(DataTowerType::ANIM_IDLE, kStandColumn, 1, 8);
    } else {
        cell(DataTowerType::ANIM_IDLE, kStandColumn, 1, 8);
        // The two standing strips use 16 frames; the single variation gets the rest, 24 of the
        // Mage's 40.
        cell(DataTowerType::ANIM_IDLE, kIdleColumn, 1, nIdle - 16);
        cell(DataTowerType::ANIM_IDLE, kStandColumn, 1, 8);
    }
    // The long hold on the ready pose sets the attack rate; the blow itself takes 2 ticks a cell.
    const int nBlow = 2 * row.nAttackCells;
    // For the Berserker the blow is 2 * 3 = 6 frames, which leaves 27 - 6 = 21 for the hold.
    cell(DataTowerType::ANIM_ATTACK, kReadyColumn, 1, row.nFrames[DataTowerType::ANIM_ATTACK] - nBlow);
    cell(DataTowerType::ANIM_ATTACK, kReadyColumn + 1, row.nAttackCells, 2);
}

int scalePercent(int nValue, int nPercent)
{
    // Multiplies in 64 bits so that large ratings cannot overflow before the division. The result
    // is cut toward zero: 7 percent of 150 is 10, not 10.5.
    return static_cast<int>(static_cast<int64_t>(nValue) * nPercent / 100);
}

} // namespace

// Rebuilds all the types from the constant table, dropping earlier upgrades. For each type init
// must come first, because the ability setters only add bits and the animation strips only append.
void DataTowerType::loadTable(std::span<DataTowerType, TYPE_COUNT> types)
{
    for (int t = 0; t < TYPE_COUNT; t++) {
        const TowerRow& row = kTowerRows[t];
        DataTowerType& type = types[t];
        type.init(row.pName, row.pPossessive, row.nTrack);
        // Has to precede setCost, which works this amount into its totals.
        type.setBasicUnitTotalCost(row.nBasicCost);
        type.setCost(row.nCost);
        type.setUnitCount(row.nUnits[0], row.nUnits[1], row.nUnits[2], row.nUnits[3], row.nUnits[4]);
        type.setSpeed(row.nMoveSpeed, row.nAttackSpeed);
        type.setRadius(row.nRadius, row.nRadiusStep);
        type.setAttack(row.nAttack);
        type.setHP(row.nHP);
        type.setArmor(row.nArmor);
        type.setResist(0);
        type.addSpecial(row.nSpecial[0], row.nSpecial[1], row.nSpecial[2], row.nSpecial[3], row.nSpecial[4]);
        type.addSpecial2(row.nSpecial2, row.nSpecial2, row.nSpecial2, row.nSpecial2, row.nSpecial2);
        type.m_HeadOffset.set(row.nHeadX, row.nHeadY);
        type.m_nGroup = row.nGroup;
        type.m_bHero = t < HERO_COUNT;
        // Type 1 is the Hero Archer; the range runs from the Archer through the Elf, types 11 to
        // 19.
        type.m_bWander = t == 1 || t == HERO_MAGE || (t >= ARCHER && t <= ELF);
        // Covers the Archer, the Ranger and Orrin. The Sniper, type 14, keeps the 0 set by init.
        if (t >= ARCHER && t <= 13)
            type.m_nMinRadius = 120;
    }
    // Types 6 and 13 are the two named leaders, Barog and Orrin; they alone start out locked and
    // with a colour of their own.
    types[6].m_nColor = 0xFF8080;
    types[6].m_bLocked = true;
    types[13].m_nColor = 0xFFC0C0;
    types[13].m_bLocked = true;

    for (int t = 0; t < TYPE_COUNT; t++)
        addAnimations(types[t], t, kTowerRows[t]);
}

// Brings a type back to a blank state: no cost, ratings, abilities or frames. It also undoes the
// level limit that applyUltimateEffect raises.
void DataTowerType::init(const char* pName, const char* pPossessive, int nTrackID)
{
    m_strName.set(pName);
    m_strPossessive.set(pPossessive);
    // Cleared before setCost(0), so that the totals come out as 0 and do not keep an old basic
    // cost.
    m_nBasicUnitTotalCost = 0;
    setCost(0);
    setRadius(0, 0);
    setUnitCount(0, false);
    setSpeed(0, 0);
    setArmor(0);
    setResist(0);
    setHP(0);
    setAttack(0);
    m_nMinRadius = 0;
    m_bAvailable = false;
    m_bHero = false;
    m_bWander = false;
    m_bLocked = false;
    m_HeadOffset.set(0, 0);
    m_nColor = 0;
    m_nMaxLevel = 5;
    m_nGroup = GROUP_HUMAN;
    m_nTrackID = nTrackID;
    std::fill(std::begin(m_nFrameCount), std::end(m_nFrameCount), uint8_t{0});
    // Together with the frame counts this empties the animation tables; without it a second load
    // would append behind the old rectangles.
    m_nRectCount = 0;
    std::fill(std::begin(m_nSpecial), std::end(m_nSpecial), 0u);
    std::fill(std::begin(m_nSpecial2), std::end(m_nSpecial2), 0u);
}

// Derives the price of each level and the running totals from one number. The first level costs
// nCost and level k costs k * nCost / 2. With a basic cost of 120 and nCost 80, the prices are 80,
// 40, 80, 120, 160, 200 and the totals 200, 240, 320, 440, 600, 800.
void DataTowerType::setCost(int nCost)
{
    m_nCost[0] = static_cast<int16_t>(nCost);
    m_nTotalCost[0] = static_cast<int16_t>(m_nBasicUnitTotalCost + nCost);
    for (int k = 1; k < MAX_LEVEL; k++) {
        // Multiplies before halving, so an odd cost loses at most a half: cost 25 at level 3 gives
        // 75 / 2 = 37.
        m_nCost[k] = static_cast<int16_t>(k * nCost / 2);
        m_nTotalCost[k] = static_cast<int16_t>(m_nTotalCost[k - 1] + m_nCost[k]);
    }
}

// Scales the level 0 price and rebuilds the others from it; the basic cost stays as it is. It
// works on the current price, so repeated calls compound: 80 at 50 percent twice gives 40, then
// 20.
void DataTowerType::setCostAsPercentage(int nPercent)
{
    setCost(scalePercent(m_nCost[0], nPercent));
}

// The floor of 10 applies to the level 0 price before the rest is rebuilt, so a type that cost 0
// rises to 10 even when nDelta is 0.
void DataTowerType::addCost(int nDelta)
{
    setCost(std::max(m_nCost[0] + nDelta, 10));
}

void DataTowerType::setRadius(int nRadius, int nStep)
{
    for (int k = 0; k < MAX_LEVEL; k++)
        m_nRadius[k] = static_cast<int16_t>(nRadius + k * nStep);
}

// The same shift at each level, so the step between levels is kept.
void DataTowerType::addRadius(int nDelta)
{
    for (int16_t& nRadius : m_nRadius)
        nRadius = static_cast<int16_t>(nRadius + nDelta);
}

// The extra unit arrives at level 2: a count of 1 with bExtra gives 1, 1, 2, 2, 2, 2.
void DataTowerType::setUnitCount(int nCount, bool bExtra)
{
    const int nLater = bExtra ? nCount + 1 : nCount;
    setUnitCount(nCount, nCount, nLater, nLater, nLater);
}

void DataTowerType::setUnitCount(int nA, int nB, int nC, int nD, int nE)
{
    const int nCounts[MAX_LEVEL] = {nA, nB, nC, nD, nE, nE};
    for (int k = 0; k < MAX_LEVEL; k++)
        m_nUnitCount[k] = static_cast<int16_t>(nCounts[k]);
}

void DataTowerType::setSpeed(int nMove, int nAttack)
{
    m_nMoveSpeed = static_cast<int16_t>(nMove);
    m_nAttackSpeed = static_cast<int16_t>(nAttack);
}

// The spread over the levels is decided in fillLevels, which attack, HP, armour and resistance
// share; a change there moves all four.
void DataTowerType::setAttack(int nValue)
{
    fillLevels(std::span<int32_t>(m_nAttack), nValue);
}

void DataTowerType::setHP(int nValue)
{
    fillLevels(std::span<int32_t>(m_nHP), nValue);
}

void DataTowerType::setArmor(int nValue)
{
    fillLevels(std::span<int32_t>(m_nArmor), nValue);
}

void DataTowerType::setResist(int nValue)
{
    fillLevels(std::span<int32_t>(m_nResist), nValue);
}

void DataTowerType::addAttack(int nValue)
{
    addToLevels(std::span<int32_t>(m_nAttack), nValue);
}

void DataTowerType::addMaxHP(int nValue)
{
    addToLevels(std::span<int32_t>(m_nHP), nValue);
}

void DataTowerType::addArmor(int nValue)
{
    addToLevels(std::span<int32_t>(m_nArmor), nValue);
}

void DataTowerType::addResist(int nValue)
{
    addToLevels(std::span<int32_t>(m_nResist), nValue);
}

// Merges bits into what each level already has; passing 0 leaves a level as it was.
void DataTowerType::addSpecial(uint32_t nA, uint32_t nB, uint32_t nC, uint32_t nD, uint32_t nE)
{
    const uint32_t nBits[5] = {nA, nB, nC, nD, nE};
    for (int k = 0; k < 5; k++)
        m_nSpecial[k] |= nBits[k];
    // Level 5 is a plain copy of level 4, so bits written to level 5 alone are lost at the next
    // call.
    m_nSpecial[5] = m_nSpecial[4];
}

// Clears only the given bits at each level and then copies level 4 to level 5 again, as addSpecial
// does.
void DataTowerType::removeSpecial(uint32_t nA, uint32_t nB, uint32_t nC, uint32_t nD, uint32_t nE)
{
    const uint32_t nBits[5] = {nA, nB, nC, nD, nE};
    for (int k = 0; k < 5; k++)
        m_nSpecial[k] &= ~nBits[k];
    m_nSpecial[5] = m_nSpecial[4];
}

void DataTowerType::addSpecial2(uint32_t nA, uint32_t nB, uint32_t nC, uint32_t nD, uint32_t nE)
{
    const uint32_t nBits[5] = {nA, nB, nC, nD, nE};
    for (int k = 0; k < 5; k++)
        m_nSpecial2[k] |= nBits[k];
    m_nSpecial2[5] = m_nSpecial2[4];
}

// Appends one strip to an animation, so several calls with the same nAnim make a longer sequence.
// All animations of a type draw on one rectangle table limited to MAX_RECT, while each has its own
// frame list limited to MAX_FRAMES.
void DataTowerType::addAnimSet(int nAnim, int nX, int nY, int nWidth, int nHeight, int nOffsetX, int nOffsetY,
                               int nCount, int nRepeat, bool bInset)
{
    BX_ASSERT(nAnim >= 0 && nAnim < ANIM_COUNT);
    addStrip(
        AnimSheet{m_Rect, m_Offset, m_nRectCount, MAX_RECT, m_nFrame[nAnim], m_nFrameCount[nAnim], MAX_FRAMES},
        AnimStrip{nX, nY, nWidth, nHeight, nOffsetX, nOffsetY, nCount, nRepeat, bInset});
}

// Three quarters of all that was spent up to this level, basic cost included, rounded to the
// nearest with halves going up. A total of 30 gives (90 + 2) / 4 = 23, and a total of 200 gives
// 150.
int DataTowerType::getSellValue(int nLevel) const
{
    BX_ASSERT(nLevel >= 0 && nLevel < MAX_LEVEL);
    return (3 * m_nTotalCost[nLevel] + 2) / 4;
}

// Raises the level 0 values alone, by 7 percent for each skill point. Skill 3 adds 21 percent, so
// a stored HP of 4000 becomes 4840. The share is taken from the current value, so a second call
// would build on the first.
void DataTowerType::applyCombatSkill(int nSkill)
{
    if (nSkill == 0)
        return;
    m_nHP[0] += scalePercent(m_nHP[0], 7 * nSkill);
    m_nAttack[0] += scalePercent(m_nAttack[0], 7 * nSkill);
    m_nArmor[0] += scalePercent(m_nArmor[0], 7 * nSkill);
}

// Radius grows by a flat 2 for each point beside the 7 percent of attack: skill 5 turns attack
// 1600 into 2160 and radius 160 into 170.
void DataTowerType::applySorcerySkill(int nSkill)
{
    if (nSkill == 0)
        return;
    m_nAttack[0] += scalePercent(m_nAttack[0], 7 * nSkill);
    m_nRadius[0] = static_cast<int16_t>(m_nRadius[0] + 2 * nSkill);
}

// Unlike the two hero skills above, this takes a finished percentage and works on all levels;
// armour is left alone.
void DataTowerType::applyInfantrySkill(int nPercent)
{
    for (int k = 0; k < MAX_LEVEL; k++) {
        m_nHP[k] += scalePercent(m_nHP[k], nPercent);
        m_nAttack[k] += scalePercent(m_nAttack[k], nPercent);
    }
}

// The same number serves as a percentage for attack and as a plain distance for radius: 10 means
// 10 percent more attack and 10 more radius. bKeepRadius limits the gain to attack.
void DataTowerType::applyBowmenSkill(int nPercent, bool bKeepRadius)
{
    for (int k = 0; k < MAX_LEVEL; k++) {
        m_nAttack[k] += scalePercent(m_nAttack[k], nPercent);
        if (!bKeepRadius)
            m_nRadius[k] = static_cast<int16_t>(m_nRadius[k] + nPercent);
    }
}

// The radius gain is twice the number given, so 10 adds 20, and the flag has the opposite sense to
// the one in applyBowmenSkill: radius grows only when it is true.
void DataTowerType::applyMageSkill(int nPercent, bool bWithRadius)
{
    for (int k = 0; k < MAX_LEVEL; k++) {
        m_nAttack[k] += scalePercent(m_nAttack[k], nPercent);
        if (bWithRadius)
            m_nRadius[k] = static_cast<int16_t>(m_nRadius[k] + 2 * nPercent);
    }
}

// Attack and resistance change at all levels, but the extra unit is added at level 5 alone. The
// level limit becomes 6 whichever flags are set. Attack is doubled from its current value, so each
// further call doubles it again.
void DataTowerType::applyUltimateEffect(bool bExtraUnit, bool bDoubleAttack, bool bResist)
{
    for (int k = 0; k < MAX_LEVEL; k++) {
        if (bDoubleAttack)
            m_nAttack[k] *= 2;
        if (bResist)
            m_nResist[k] += 1000;
    }
    if (bExtraUnit)
        m_nUnitCount[5] = static_cast<int16_t>(m_nUnitCount[5] + 1);
    m_nMaxLevel = 6;
}

// Changes two sides at once: the type it is called on gains attack and ability bits, while five
// types of playerTypes get the ultimate effect. The Warrior and the Berserker also gain a unit,
// going from 2 to 3 at level 5 with the table's counts; Barog, the Halfling and the ogre only
// double their attack.
void DataTowerType::addTahlAsel(std::span<DataTowerType, TYPE_COUNT> playerTypes)
{
    // Goes to level 0 only, whereas the two ability bits below are set at all levels.
    m_nAttack[0] += 1200;
    const uint32_t nBits = Special::GOLEM_SLAYER | Special::ULTIMATE;
    addSpecial(nBits, nBits, nBits, nBits, nBits);
    playerTypes[WARRIOR].applyUltimateEffect(true, true, false);
    playerTypes[BERSERKER].applyUltimateEffect(true, true, false);
    playerTypes[6].applyUltimateEffect(false, true, false);
    playerTypes[HALFLING].applyUltimateEffect(false, true, false);
    playerTypes[BABY_OGRE].applyUltimateEffect(false, true, false);
}
