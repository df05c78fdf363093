// Guild types: the level formula, costs and sell values, ability bits, skills and animations.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "LevelTables.h"
#include "model/DataTowerType.h"

namespace {

using TowerLevels = std::array<int, DataTowerType::MAX_LEVEL>;

// Loads the complete type table anew for each test, because GoogleTest builds a new fixture object
// every time. Tests may therefore change entries in place. Those that need the original figures
// for comparison work on a copy or load a second table.
class TowerTable : public ::testing::Test {
protected:
    void SetUp() override { DataTowerType::loadTable(m_Types); }
    std::array<DataTowerType, DataTowerType::TYPE_COUNT> m_Types;
};

// Gives a type with only its names set, so the stats, costs and animations seen in a test come
// from the calls that test makes.
DataTowerType blankType()
{
    DataTowerType type;
    type.init("Test", "Test's", 1);
    return type;
}

} // namespace

TEST(DataTowerTypeCost, UpgradesCostHalfTheBaseTimesTheLevelAndTotalsIncludeTheBasicGuild)
{
    DataTowerType type = blankType();
    // The 120 enters only the totals, not the level costs. With a base of 90, level k costs 45 * k
    // from level 1 on, and the totals run 120 + 90 = 210, then 210 + 45 = 255, and so on.
    type.setBasicUnitTotalCost(120);
    type.setCost(90);
    EXPECT_EQ(levels(type.m_nCost), (TowerLevels{90, 45, 90, 135, 180, 225}));
    EXPECT_EQ(levels(type.m_nTotalCost), (TowerLevels{210, 255, 345, 480, 660, 885}));
}

TEST(DataTowerTypeCost, AddCostNeverGoesBelowTen)
{
    struct Case {
        int nCost;
        int nDelta;
        int nExpected;
    };
    // The cases cover a sum far below the limit, one exactly on it and two above it. The last
    // shows that a base of 5 is raised to 10 even when nothing is added.
    for (const Case& c : {Case{20, -100, 10}, Case{20, -10, 10}, Case{20, -5, 15}, Case{20, 30, 50}, Case{5, 0, 10}}) {
        DataTowerType type = blankType();
        type.setCost(c.nCost);
        type.addCost(c.nDelta);
        EXPECT_EQ(type.m_nCost[0], c.nExpected) << c.nCost << " + " << c.nDelta;
        // The half is an integer division, so a new cost of 15 gives 7 for the first upgrade.
        EXPECT_EQ(type.m_nCost[1], c.nExpected / 2);
        EXPECT_EQ(type.m_nTotalCost[0], c.nExpected) << "totals follow the new cost";
    }
}

TEST(DataTowerTypeCost, PercentageScalesTheBuildCost)
{
    DataTowerType type = blankType();
    type.setCost(90);
    // 67 percent of 90 is 60.3, cut to 60.
    type.setCostAsPercentage(67);
    EXPECT_EQ(type.m_nCost[0], 60);
    // The percentage applies to the current cost, not to the first one: half of 60 is 30, where
    // half of 90 would be 45. Calling it twice therefore compounds.
    type.setCostAsPercentage(50);
    EXPECT_EQ(type.m_nCost[0], 30);
    EXPECT_EQ(type.m_nTotalCost[5], 30 + 15 + 30 + 45 + 60 + 75);
}

TEST(DataTowerTypeLevels, EachLevelAddsAQuarterOfTheBaseRounded)
{
    struct Case {
        int nValue;
        TowerLevels expected;
    };
    // Level k is 10 * v + (10 * v * k + 2) / 4 in integers. For 25 at level 1 that is 250 + 252 /
    // 4 = 313. For -4 it is -40 + (-38) / 4 = -49, because -9.5 is cut to -9.
    const Case cases[] = {
        {25, {250, 313, 375, 438, 500, 563}},
        {60, {600, 750, 900, 1050, 1200, 1350}},
        {75, {750, 938, 1125, 1313, 1500, 1688}},
        {0, {0, 0, 0, 0, 0, 0}},
        {-4, {-40, -49, -59, -69, -79, -89}}, // the division truncates toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nValue);
        expectStatLevels(blankType(), c.nValue, c.expected, &DataTowerType::setResist, &DataTowerType::m_nResist,
                         "m_nResist");
    }
}

TEST(DataTowerTypeLevels, AddersAddTenTimesTheValueAtEveryLevel)
{
    DataTowerType type = blankType();
    type.setAttack(25);
    // The added 30 does not grow with the level: 250 becomes 280 and 313 becomes 343. Adding 3 to
    // the base before setAttack() would give other figures.
    type.addAttack(3);
    EXPECT_EQ(levels(type.m_nAttack), (TowerLevels{280, 343, 405, 468, 530, 593}));
    // Starting from zero, the result is -20 at every level; adders do not stop at zero as
    // addCost() stops at ten.
    type.addMaxHP(-2);
    type.addArmor(1);
    type.addResist(100);
    EXPECT_EQ(levels(type.m_nHP), (TowerLevels{-20, -20, -20, -20, -20, -20}));
    EXPECT_EQ(levels(type.m_nArmor), (TowerLevels{10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(levels(type.m_nResist), (TowerLevels{1000, 1000, 1000, 1000, 1000, 1000}));
}

TEST(DataTowerTypeLevels, UnitCountsAndRadius)
{
    DataTowerType type = blankType();
    // With the flag set, one more unit joins from level 2 on; without it the count is the same at
    // all levels.
    type.setUnitCount(2, true);
    EXPECT_EQ(levels(type.m_nUnitCount), (TowerLevels{2, 2, 3, 3, 3, 3}));
    type.setUnitCount(2, false);
    EXPECT_EQ(levels(type.m_nUnitCount), (TowerLevels{2, 2, 2, 2, 2, 2}));
    // Five values are given for six levels, and the last one also serves level 5.
    type.setUnitCount(1, 1, 2, 2, 3);
    EXPECT_EQ(levels(type.m_nUnitCount), (TowerLevels{1, 1, 2, 2, 3, 3}));
    type.setRadius(220, 20);
    EXPECT_EQ(levels(type.m_nRadius), (TowerLevels{220, 240, 260, 280, 300, 320}));
    // The change shifts all levels equally, so the step of 20 between them is kept.
    type.addRadius(-20);
    EXPECT_EQ(levels(type.m_nRadius), (TowerLevels{200, 220, 240, 260, 280, 300}));
}

TEST(DataTowerTypeSpecial, LevelFiveAlwaysMirrorsLevelFour)
{
    DataTowerType type = blankType();
    type.m_nSpecial[4] = 0x100; // set there earlier, e.g. by an item
    type.m_nSpecial[5] = 0x8000; // stale; overwritten
    // Each mask belongs to one level and is not carried on to the next: level 3 holds only 0x8.
    // Level 4 keeps the earlier 0x100 and gains 0x10, giving 0x110, which is then copied to level
    // 5.
    type.addSpecial(0x1, 0x2, 0x4, 0x8, 0x10);
    EXPECT_EQ(type.m_nSpecial[0], 0x1u);
    EXPECT_EQ(type.m_nSpecial[3], 0x8u);
    EXPECT_EQ(type.m_nSpecial[4], 0x110u);
    EXPECT_EQ(type.m_nSpecial[5], 0x110u);

    type.m_nSpecial[5] = 0x8000;
    // Removing also renews the copy, so the 0x8000 at level 5 disappears although no mask names
    // it.
    type.removeSpecial(0, 0, 0, 0, 0x100);
    EXPECT_EQ(type.m_nSpecial[4], 0x10u);
    EXPECT_EQ(type.m_nSpecial[5], 0x10u);

    type.m_nSpecial2[4] = 0x40;
    type.addSpecial2(0, 0, 0, 0x2, 0x2);
    EXPECT_EQ(type.m_nSpecial2[3], 0x2u);
    // Level 4 held 0x40 and gains 0x2, and the copy at level 5 takes both.
    EXPECT_EQ(type.m_nSpecial2[5], 0x42u);
    EXPECT_EQ(type.m_nSpecial[5], 0x10u) << "the second set leaves the first alone";
}

TEST_F(TowerTable, TheWarriorsDerivedValues)
{
    const DataTowerType& warrior = m_Types[DataTowerType::WARRIOR];
    EXPECT_STREQ(warrior.m_strName.getText(), "Warrior");
    EXPECT_EQ(levels(warrior.m_nCost), (TowerLevels{20, 10, 20, 30, 40, 50}));
    // No basic guild cost is included here: the totals are the plain running sum of the costs,
    // beginning at 20.
    EXPECT_EQ(levels(warrior.m_nTotalCost), (TowerLevels{20, 30, 50, 80, 120, 170}));
    EXPECT_EQ(levels(warrior.m_nAttack), (TowerLevels{600, 750, 900, 1050, 1200, 1350}));
    EXPECT_EQ(levels(warrior.m_nUnitCount), (TowerLevels{1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(warrior.getSellValue(0), 15);
    // Three quarters of 170 is 127.5, rounded up to 128.
    EXPECT_EQ(warrior.getSellValue(5), 128);
    EXPECT_EQ(levels(m_Types[DataTowerType::KNIGHT].m_nArmor), (TowerLevels{750, 938, 1125, 1313, 1500, 1688}));
    EXPECT_EQ(m_Types[DataTowerType::BERSERKER].m_nTotalCost[0], 200);
    EXPECT_EQ(m_Types[DataTowerType::BERSERKER].getSellValue(0), 150);
}

TEST_F(TowerTable, SellValueIsThreeQuartersOfTheTotalRounded)
{
    // Adding 2 before dividing by 4 rounds to the nearest whole number, with halves going up. This
    // holds for each type at each level of the loaded table.
    for (int t = 0; t < DataTowerType::TYPE_COUNT; t++)
        for (int k = 0; k < DataTowerType::MAX_LEVEL; k++)
            EXPECT_EQ(m_Types[t].getSellValue(k), (3 * m_Types[t].m_nTotalCost[k] + 2) / 4) << t << " " << k;
    // The total includes the 120 of the basic guild: 120 + 90 + 45 + 90 = 345, which sells for
    // 259.
    EXPECT_EQ(m_Types[DataTowerType::RANGER].getSellValue(2), (3 * (120 + 90 + 45 + 90) + 2) / 4);
}

TEST_F(TowerTable, GnomeAndLizardmanHaveNoUnitsAndCostNothing)
{
    for (int t : {int(DataTowerType::GNOME), int(DataTowerType::LIZARDMAN)}) {
        // An empty TowerLevels{} is filled with zeros, so this compares all six levels with 0.
        EXPECT_EQ(levels(m_Types[t].m_nUnitCount), (TowerLevels{})) << t;
        EXPECT_EQ(levels(m_Types[t].m_nTotalCost), (TowerLevels{})) << t;
        EXPECT_EQ(m_Types[t].getSellValue(4), 0);
        EXPECT_EQ(m_Types[t].m_nGroup, DataTowerType::GROUP_EMBASSY);
    }
}

TEST_F(TowerTable, AbilityBitsByLevel)
{
    using Bits = std::array<uint32_t, DataTowerType::MAX_LEVEL>;
    // Copies the raw array into a std::array, so that one comparison covers all levels.
    auto bits = [](const uint32_t (&v)[DataTowerType::MAX_LEVEL]) {
        Bits out{};
        for (int k = 0; k < DataTowerType::MAX_LEVEL; k++)
            out[k] = v[k];
        return out;
    };
    // Bits can also go away with a level: 0x1 is set at level 0 only, while 0x200000 stays from
    // level 1 on.
    EXPECT_EQ(bits(m_Types[DataTowerType::BERSERKER].m_nSpecial),
              (Bits{0x1, 0x200000, 0x600000, 0x600000, 0xE00000, 0xE00000}));
    EXPECT_EQ(bits(m_Types[DataTowerType::HALFLING].m_nSpecial), (Bits{0x82, 0x86, 0x86, 0x96, 0x96, 0x96}));
    EXPECT_EQ(bits(m_Types[DataTowerType::RANGER].m_nSpecial2), (Bits{0x6, 0x6, 0x6, 0x6, 0x6, 0x6}));
    EXPECT_EQ(bits(m_Types[DataTowerType::ARCHMAGE].m_nSpecial2), (Bits{0x30, 0x30, 0x30, 0x30, 0x30, 0x30}));
    EXPECT_EQ(m_Types[DataTowerType::BABY_OGRE].m_nSpecial[5], 0x1000000u);
    EXPECT_EQ(m_Types[DataTowerType::LIZARDMAN].m_nSpecial[0], 0x8u);
    EXPECT_EQ(m_Types[DataTowerType::GNOME].m_nSpecial[0], 0u);
    // The rule that level 5 repeats level 4 must hold for the whole loaded table, in both sets.
    for (int t = 0; t < DataTowerType::TYPE_COUNT; t++) {
        EXPECT_EQ(m_Types[t].m_nSpecial[5], m_Types[t].m_nSpecial[4]) << t;
        EXPECT_EQ(m_Types[t].m_nSpecial2[5], m_Types[t].m_nSpecial2[4]) << t;
    }
}

TEST_F(TowerTable, PerTypeFlags)
{
    for (int t = 0; t < DataTowerType::TYPE_COUNT; t++) {
        const DataTowerType& type = m_Types[t];
        EXPECT_EQ(type.m_bHero, t <= 3) << t;
        EXPECT_EQ(type.m_bWander, t == 1 || t == 3 || (t >= 11 && t <= 19)) << t;
        EXPECT_EQ(type.m_nMinRadius, (t >= 11 && t <= 13) ? 120 : 0) << t;
        EXPECT_EQ(type.m_bLocked, t == 6 || t == 13) << t;
        // Only the two locked types, 6 and 13, have a colour other than 0.
        EXPECT_EQ(type.m_nColor, t == 6 ? 0xFF8080 : t == 13 ? 0xFFC0C0 : 0) << t;
        EXPECT_EQ(type.m_nGroup, t >= 19 ? 1 : (t == 17 || t == 18) ? 2 : 0) << t;
        // Loading leaves every type unavailable and limited to level 5; either can change only
        // afterwards.
        EXPECT_FALSE(type.m_bAvailable) << t;
        EXPECT_EQ(type.m_nMaxLevel, 5) << t;
        EXPECT_EQ(levels(type.m_nResist), (TowerLevels{})) << t;
    }
}

TEST_F(TowerTable, AnimationLengthsAndCellCounts)
{
    struct Case {
        // Frame counts are in ticks, one entry per animation. nRects counts the different cells
        // that all animations of the type share.
        int nType;
        std::array<int, 4> frames;
        int nRects;
    };
    const Case cases[] = {
        {0, {8, 32, 32, 40}, 12},  {1, {8, 32, 32, 40}, 12},  {2, {8, 32, 32, 40}, 12},  {3, {8, 32, 40, 80}, 10},
        {4, {8, 48, 32, 40}, 15},  {5, {8, 32, 40, 27}, 10},  {6, {8, 32, 40, 27}, 10},  {7, {8, 40, 32, 80}, 14},
        {8, {8, 48, 32, 40}, 15},  {9, {8, 48, 32, 40}, 15},  {10, {8, 48, 32, 40}, 15}, {11, {8, 32, 32, 13}, 10},
        {12, {8, 32, 32, 16}, 10}, {13, {8, 32, 32, 16}, 10}, {14, {8, 40, 32, 27}, 14}, {15, {8, 32, 40, 120}, 9},
        {16, {8, 32, 40, 120}, 9}, {17, {8, 40, 32, 160}, 14}, {18, {8, 40, 32, 160}, 14}, {19, {8, 40, 32, 40}, 14},
        {20, {8, 40, 32, 40}, 14}, {21, {16, 32, 32, 27}, 9}, {22, {8, 40, 32, 40}, 14}, {23, {8, 40, 32, 40}, 14},
        {24, {16, 40, 32, 40}, 10},
    };
    for (const Case& c : cases) {
        const DataTowerType& type = m_Types[c.nType];
        for (int a = 0; a < DataTowerType::ANIM_COUNT; a++)
            EXPECT_EQ(type.m_nFrameCount[a], c.frames[a]) << "type " << c.nType << " animation " << a;
        EXPECT_EQ(type.m_nRectCount, c.nRects) << "type " << c.nType;
        // Frame entries are indexes into the cell list, so any value at or above the count would
        // point at a cell that was never set. The assertion ends the test at the first such entry.
        for (int a = 0; a < DataTowerType::ANIM_COUNT; a++)
            for (int f = 0; f < type.m_nFrameCount[a]; f++)
                ASSERT_LT(type.m_nFrame[a][f], type.m_nRectCount) << c.nType;
    }
}

TEST_F(TowerTable, TheWarriorsCells)
{
    const DataTowerType& warrior = m_Types[DataTowerType::WARRIOR];
    // Cell x of the frame shown at each tick, inset by one pixel.
    auto cellsOf = [&](int nAnim) {
        std::vector<int> xs;
        for (int f = 0; f < warrior.m_nFrameCount[nAnim]; f++) {
            // Each tick leads to an index, and the same index selects both the rectangle and its
            // drawing offset.
            const BXRect& rect = warrior.m_Rect[warrior.m_nFrame[nAnim][f]];
            EXPECT_EQ(rect.m_nY, 1);
            EXPECT_EQ(rect.m_nWidth, 59);
            EXPECT_EQ(rect.m_nHeight, 71);
            EXPECT_EQ(warrior.m_Offset[warrior.m_nFrame[nAnim][f]], BXPoint(-41, -69));
            // Taking off the one-pixel inset gives the cell's left edge, a multiple of 60 for this
            // type.
            xs.push_back(rect.m_nX - 1);
        }
        return xs;
    };
    // Expands pairs of cell and ticks into one entry per tick: {780, 4} becomes 780 four times.
    auto run = [](std::initializer_list<std::pair<int, int>> holds) {
        std::vector<int> xs;
        for (auto [x, n] : holds)
            xs.insert(xs.end(), n, x);
        return xs;
    };
    EXPECT_EQ(cellsOf(DataTowerType::ANIM_STANDBY), run({{720, 8}}));
    EXPECT_EQ(cellsOf(DataTowerType::ANIM_WALK), run({{0, 8}, {60, 8}, {120, 8}, {180, 8}, {240, 8}, {300, 8}}));
    // Idle begins and ends on cell 720, the one used for standby, and lasts 8 + 4 + 12 + 8 = 32
    // ticks.
    EXPECT_EQ(cellsOf(DataTowerType::ANIM_IDLE), run({{720, 8}, {780, 4}, {840, 12}, {720, 8}}));
    EXPECT_EQ(cellsOf(DataTowerType::ANIM_ATTACK),
              run({{360, 30}, {420, 2}, {480, 2}, {540, 2}, {600, 2}, {660, 2}}));
}

TEST(DataTowerTypeAnim, EqualCellsShareAnIndexAndOverflowStops)
{
    DataTowerType type = blankType();
    // Two cells of three ticks each give six frames, with cells at x 0 and x 10 stored as indexes
    // 0 and 1.
    type.addAnimSet(0, 0, 0, 10, 10, 0, 0, 2, 3, false);
    type.addAnimSet(1, 10, 0, 10, 10, 0, 0, 1, 1, false); // the second cell again
    type.addAnimSet(1, 10, 0, 10, 10, 1, 0, 1, 1, false); // same cell, other offset: a new one
    // Three calls name four cells, but one repeats x 10 with the same offset, so three are stored.
    EXPECT_EQ(type.m_nRectCount, 3);
    EXPECT_EQ(type.m_nFrameCount[0], 6);
    EXPECT_EQ(type.m_nFrame[1][0], 1);
    EXPECT_EQ(type.m_nFrame[1][1], 2);

    // EXPECT_DEATH runs the call in a child process, so type is unchanged for the next line. The
    // pattern is matched against the assertion's own text, so renaming the limit or rewriting the
    // condition breaks the match.
    EXPECT_DEATH(type.addAnimSet(2, 0, 100, 10, 10, 0, 0, 18, 1, false), "m_nRectCount < MAX_RECT");
    // The cell equals index 0 and needs no new entry, so only the frame limit can stop this call:
    // 160 ticks fit, as two types in the table use that many, and 161 do not.
    EXPECT_DEATH(type.addAnimSet(3, 0, 0, 10, 10, 0, 0, 1, 161, false), "m_nFrameCount\\[type\\] < MAX_FRAMES");
}

TEST_F(TowerTable, CombatAndSorcerySkillsGrowLevelZeroOnly)
{
    // Works on a copy, so the table entry remains available for comparison.
    DataTowerType hero = m_Types[0];
    hero.applyCombatSkill(0);
    EXPECT_EQ(hero.m_nAttack[0], 1000);
    // Skill 0 changed nothing, so the 21 percent applies to the original 1000.
    hero.applyCombatSkill(3); // + 21 percent
    EXPECT_EQ(hero.m_nAttack[0], 1210);
    EXPECT_EQ(hero.m_nHP[0], 4840);
    EXPECT_EQ(hero.m_nArmor[0], 484);
    // Level 1 still equals the table's value, so the skill reaches level 0 only.
    EXPECT_EQ(hero.m_nAttack[1], m_Types[0].m_nAttack[1]);

    DataTowerType mage = m_Types[DataTowerType::HERO_MAGE];
    mage.applySorcerySkill(5); // + 35 percent, radius + 10
    EXPECT_EQ(mage.m_nAttack[0], 1600 + 560);
    EXPECT_EQ(mage.m_nRadius[0], 170);
    EXPECT_EQ(mage.m_nRadius[1], 160);
    EXPECT_EQ(mage.m_nHP[0], 2000);
}

TEST_F(TowerTable, CommanderSkillsGrowEveryLevel)
{
    DataTowerType warrior = m_Types[DataTowerType::WARRIOR];
    // The argument is a percentage applied to each level: 600 becomes 660 and 1350 becomes 1485.
    warrior.applyInfantrySkill(10);
    EXPECT_EQ(levels(warrior.m_nAttack), (TowerLevels{660, 825, 990, 1155, 1320, 1485}));
    EXPECT_EQ(warrior.m_nHP[5], 9000 + 900);

    DataTowerType archer = m_Types[DataTowerType::ARCHER];
    archer.applyBowmenSkill(20, true);
    EXPECT_EQ(levels(archer.m_nRadius), (TowerLevels{220, 240, 260, 280, 300, 320}));
    // Passing false adds 20 to the radius at every level, on top of the attack gain.
    archer.applyBowmenSkill(20, false);
    EXPECT_EQ(levels(archer.m_nRadius), (TowerLevels{240, 260, 280, 300, 320, 340}));
    // Both calls raise the attack, and the second builds on the first: 200 becomes 240, then 288.
    EXPECT_EQ(archer.m_nAttack[0], 200 * 12 / 10 * 12 / 10);

    DataTowerType mage = m_Types[DataTowerType::MAGE];
    mage.applyMageSkill(10, false);
    EXPECT_EQ(mage.m_nRadius[3], 160);
    // Here it is true that widens the radius, the reverse of the flag in applyBowmenSkill().
    mage.applyMageSkill(10, true);
    EXPECT_EQ(mage.m_nRadius[3], 180);
    // The second 10 percent is taken from 1760, which is why it adds 176 and not 160.
    EXPECT_EQ(mage.m_nAttack[0], 1600 + 160 + 176);
}

TEST_F(TowerTable, UltimateEffectOpensTheSixthLevel)
{
    DataTowerType mage = m_Types[DataTowerType::MAGE];
    mage.applyUltimateEffect(true, false, true);
    EXPECT_EQ(mage.m_nMaxLevel, 6);
    // The extra unit comes at index 5 only, the sixth level that the raised limit makes reachable.
    EXPECT_EQ(levels(mage.m_nUnitCount), (TowerLevels{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(levels(mage.m_nResist), (TowerLevels{1000, 1000, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(mage.m_nAttack[0], 1600);

    DataTowerType thief = m_Types[DataTowerType::HALFLING];
    thief.applyUltimateEffect(false, true, false);
    // The rounded level values are doubled, not worked out again: 313 becomes 626, while starting
    // from a base of 500 would give 625.
    EXPECT_EQ(levels(thief.m_nAttack), (TowerLevels{500, 626, 750, 876, 1000, 1126}));
    EXPECT_EQ(thief.m_nUnitCount[5], 3);
}

TEST_F(TowerTable, TahlAselEmpowersTheHeroAndTheWarriorGuilds)
{
    DataTowerType& hero = m_Types[0];
    // The whole table is passed because the call changes other types besides the hero it is made
    // on.
    hero.addTahlAsel(m_Types);
    EXPECT_EQ(hero.m_nAttack[0], 1000 + 1200);
    for (int k = 0; k < DataTowerType::MAX_LEVEL; k++)
        EXPECT_EQ(hero.m_nSpecial[k] & 0x20400u, 0x20400u) << k;

    // m_Types was changed in place, so a second load supplies the original values to compare with.
    std::array<DataTowerType, DataTowerType::TYPE_COUNT> fresh;
    DataTowerType::loadTable(fresh);
    for (int t = 0; t < DataTowerType::TYPE_COUNT; t++) {
        // Five types get double attack and the sixth level, but only types 4 and 5 also gain a
        // unit at index 5. All others must match the fresh table.
        const bool bDoubled = t == 4 || t == 5 || t == 6 || t == 21 || t == 24;
        const bool bExtra = t == 4 || t == 5;
        if (t == 0)
            continue;
        EXPECT_EQ(m_Types[t].m_nAttack[3], fresh[t].m_nAttack[3] * (bDoubled ? 2 : 1)) << t;
        EXPECT_EQ(m_Types[t].m_nUnitCount[5], fresh[t].m_nUnitCount[5] + (bExtra ? 1 : 0)) << t;
        EXPECT_EQ(m_Types[t].m_nMaxLevel, bDoubled ? 6 : 5) << t;
    }
}

TEST_F(TowerTable, ReloadingUndoesEveryBattleChange)
{
    m_Types[4].applyInfantrySkill(50);
    m_Types[4].addCost(100);
    m_Types[4].m_bAvailable = true;
    // Adds a cell and a tick to a type that already has its animations. Loading has to start both
    // counts from zero, or the table's own cells would be appended to these.
    m_Types[4].addAnimSet(0, 0, 0, 5, 5, 0, 0, 1, 1, false);
    // Loads over the changed entries, so each field touched above must be written again and not
    // kept.
    DataTowerType::loadTable(m_Types);
    EXPECT_EQ(m_Types[4].m_nAttack[0], 600);
    EXPECT_EQ(m_Types[4].m_nCost[0], 20);
    EXPECT_FALSE(m_Types[4].m_bAvailable);
    EXPECT_EQ(m_Types[4].m_nRectCount, 15);
    EXPECT_EQ(m_Types[4].m_nFrameCount[0], 8);
}

TEST(AbilityBits, MasksTheBattleTests)
{
    // Brace initialisation rejects a narrowing conversion, so a constant that does not fit 32 bits
    // would fail to compile.
    EXPECT_EQ(uint32_t{Special::POISON_IMMUNE_MASK}, 0x180008u);
    // The mask joins 0x1, 0x200000, 0x400000 and 0x10000000; the first three are bits the
    // Berserker has at its various levels.
    EXPECT_EQ(uint32_t{Special::RAGE_MASK}, 0x10600001u);
    // Both sets are 32 bits wide and every name stands for one bit.
    for (uint32_t nBit : {uint32_t{Special::RAGE}, uint32_t{Special::ALPHA_RAGE}, uint32_t{Special::HALFLING_LORD},
                          uint32_t{Special2::BLOCKING}, uint32_t{Special2::VAMPIRIC}})
        EXPECT_EQ(nBit & (nBit - 1), 0u) << nBit;
}
