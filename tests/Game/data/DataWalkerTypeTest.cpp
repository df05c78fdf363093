// Enemy types: the level formula, the wide attack table, shared cells and every type's animations.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "LevelTables.h"
#include "model/DataType.h"
#include "model/DataWalkerType.h"

namespace {

using WalkerLevels = std::array<int, DataWalkerType::MAX_LEVEL>;

// The forty types are built once for the whole suite.
class WalkerTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pTypes = std::make_unique<DataType>(); }
    static void TearDownTestSuite() { s_pTypes.reset(); }
    // The index is not checked here; callers stay within 0 and TYPE_COUNT - 1.
    static const DataWalkerType& type(int t) { return s_pTypes->m_WalkerTypes[t]; }
    static std::unique_ptr<DataType> s_pTypes;
};
std::unique_ptr<DataType> WalkerTable::s_pTypes;

} // namespace

TEST(DataWalkerTypeLevels, TheLevelFormulaOverTenLevels)
{
    struct Case {
        int nValue;
        WalkerLevels expected;
    };
    // Level index 0 is ten times the value, and each further level adds two and a half times the
    // value, halves rounded up. For 13 the step is 32.5: 130, then 162.5 stored as 163, then 195,
    // then 227.5 stored as 228. The rounding is applied to each level's exact result, not carried
    // on, or the third entry would be 196.
    const Case cases[] = {
        {240, {2400, 3000, 3600, 4200, 4800, 5400, 6000, 6600, 7200, 7800}},
        {13, {130, 163, 195, 228, 260, 293, 325, 358, 390, 423}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nValue);
        // A new type for each case keeps the levels of the case before from hiding a level that
        // was not written.
        DataWalkerType type;
        type.init(0);
        expectStatLevels(type, c.nValue, c.expected, &DataWalkerType::setSpellPower, &DataWalkerType::m_nSpellPower,
                         "m_nSpellPower");
    }
}

TEST(DataWalkerTypeAnim, ThirtyFiveCellsAndEightyStepsFit)
{
    DataWalkerType type;
    type.init(0);
    // 35 cells of 2 steps fill the cell table and 70 of the 80 walk steps.
    type.addAnimSet(DataWalkerType::ANIM_WALK, 0, 0, 10, 10, 0, 0, 35, 2, true);
    type.addAnimSet(DataWalkerType::ANIM_WALK, 0, 0, 10, 10, 0, 0, 5, 2, true); // reuses cells 0-4
    EXPECT_EQ(type.m_nRectCount, DataWalkerType::MAX_RECT);
    EXPECT_EQ(type.m_nFrameCount[DataWalkerType::ANIM_WALK], DataWalkerType::MAX_FRAMES);
    // The second call adds 5 times 2 steps, 70 to 79, and no cells. The last step therefore points
    // at its fifth cell, index 4.
    EXPECT_EQ(type.m_nFrame[DataWalkerType::ANIM_WALK][79], 4);
    // This start position is not among the stored cells, so a new cell is needed. Idle still has
    // free steps, which leaves the cell limit as the one that stops it.
    EXPECT_DEATH(type.addAnimSet(DataWalkerType::ANIM_IDLE, 0, 10, 10, 10, 0, 0, 1, 1, true), "m_nRectCount < MAX_RECT");
    // Here the cell is already stored and can be reused, so the full walk list is what stops the
    // call.
    EXPECT_DEATH(type.addAnimSet(DataWalkerType::ANIM_WALK, 0, 0, 10, 10, 0, 0, 1, 1, true),
                 "m_nFrameCount\\[type\\] < MAX_FRAMES");
}

TEST(DataWalkerTypeLevels, InitEmptiesTheTypeAndLeavesACorpse)
{
    DataWalkerType type;
    // Every field checked below, except the image, is first given a value that differs from what
    // the second init() must leave.
    type.init(7);
    type.setAttack(50);
    type.m_nGold = 9;
    type.m_bFlying = true;
    type.m_bLeaveCorpse = false;
    type.addAnimSet(0, 0, 0, 4, 4, 0, 0, 2, 8, false);
    type.init(3);
    EXPECT_EQ(type.m_nTrackID, 3);
    EXPECT_EQ(levels(type.m_nAttack), WalkerLevels{});
    EXPECT_EQ(type.m_nGold, 0);
    EXPECT_FALSE(type.m_bFlying);
    // Unlike the other flag, this one goes back to true, so a type that leaves no corpse has to
    // clear it after init().
    EXPECT_TRUE(type.m_bLeaveCorpse);
    EXPECT_EQ(type.m_nRectCount, 0);
    EXPECT_EQ(type.m_nFrameCount[0], 0);
    EXPECT_EQ(type.m_pImage, nullptr);
}

// The lord's last level, 68250, is also above 65535, so a 16-bit field would wrap whether signed
// or unsigned. Narrowing the attack table breaks these rows.
TEST_F(WalkerTable, OgreMagiAttackRatingsKeepTheirFullValue)
{
    // Beyond 32767 from level 3 of the lord and at level 9 of the elite: held without wrapping.
    EXPECT_EQ(levels(type(29).m_nAttack),
              (WalkerLevels{21000, 26250, 31500, 36750, 42000, 47250, 52500, 57750, 63000, 68250}));
    EXPECT_EQ(type(28).m_nAttack[9], 34125);
    EXPECT_EQ(type(29).m_nSpellPower[9], 26000);
    EXPECT_EQ(type(29).m_nArmor[9], 17290);
    EXPECT_EQ(type(29).m_nHP[9], 340600);
}

TEST_F(WalkerTable, TypesWithoutAnAttackKeepZeros)
{
    for (int t : {8, 9, 15, 16, 24, 30})
        EXPECT_EQ(levels(type(t).m_nAttack), WalkerLevels{}) << t;
    // The radius is the same for every type and is compared at the first and last level only.
    for (int t = 0; t < DataWalkerType::TYPE_COUNT; t++) {
        EXPECT_EQ(type(t).m_nRadius[0], 120) << t;
        EXPECT_EQ(type(t).m_nRadius[9], 120) << t;
        // Types 27 to 29 are left out because spell power is not zero throughout that group: type
        // 29 reaches 26000.
        if (t < 27 || t > 29) {
            EXPECT_EQ(levels(type(t).m_nSpellPower), WalkerLevels{}) << t;
        }
    }
}

TEST_F(WalkerTable, TheGnollsStripsShareCells)
{
    const DataWalkerType& gnoll = type(0);
    EXPECT_EQ(gnoll.m_nRectCount, 17);
    // Idle starts on the first standing cell and shows the (405, 0) cell twice through one index.
    EXPECT_EQ(gnoll.m_nFrame[DataWalkerType::ANIM_IDLE][0], gnoll.m_nFrame[DataWalkerType::ANIM_STANDBY][0]);
    // Step 4 is the first of the second idle cell, and step 31 is the last of the 32 idle steps.
    // Comparing the indices, not the rectangles, proves that the cell was stored once.
    const int nIdleSecond = gnoll.m_nFrame[DataWalkerType::ANIM_IDLE][4];
    EXPECT_EQ(gnoll.m_nFrame[DataWalkerType::ANIM_IDLE][31], nIdleSecond);
    EXPECT_EQ(gnoll.m_Rect[nIdleSecond], BXRect(406, 1, 80, 76));
    // Inset cells: one pixel in, the offset one pixel out, consecutive cells still 81 apart.
    const int nWalk = DataWalkerType::ANIM_WALK;
    for (int i = 0; i < 5; i++) {
        // The 40 walk steps are five cells of 8 steps, so i * 8 is the first step of cell i. For i
        // = 2 that is step 16, with its cell at x = 163.
        const int nIndex = gnoll.m_nFrame[nWalk][i * 8];
        EXPECT_EQ(gnoll.m_Rect[nIndex], BXRect(1 + 81 * i, 1, 80, 76)) << i;
        EXPECT_EQ(gnoll.m_Offset[nIndex], BXPoint(-51, -73)) << i;
    }
    // Attack: the ready pose for 30 steps, two cells of 2, one of 6.
    std::vector<int> attackX;
    // Each step is followed through its cell index to the x position in the image, so the test
    // holds however the cells are numbered.
    for (int f = 0; f < gnoll.m_nFrameCount[DataWalkerType::ANIM_ATTACK]; f++)
        attackX.push_back(gnoll.m_Rect[gnoll.m_nFrame[DataWalkerType::ANIM_ATTACK][f]].m_nX);
    // 30 steps at 406 and the 10 below make the 40 steps of the attack. The positions are 405, 0,
    // 81 and 162 with the inset pixel added.
    std::vector<int> expected(30, 406);
    expected.insert(expected.end(), {1, 1, 82, 82, 163, 163, 163, 163, 163, 163});
    EXPECT_EQ(attackX, expected);
}

TEST_F(WalkerTable, AnimationLengthsAndCellCountsOfEveryType)
{
    // The five lengths are in the order of the animation numbers. A zero, as for types 8 and 9, is
    // an animation without steps, which the index check further down then passes over.
    struct Case {
        std::array<int, 5> frames;
        int nRects;
    };
    // Index = enemy type number.
    const Case cases[DataWalkerType::TYPE_COUNT] = {
        {{16, 40, 32, 40, 24}, 17}, {{16, 40, 32, 40, 24}, 17}, {{16, 40, 32, 40, 24}, 17},
        {{16, 32, 24, 27, 24}, 12}, {{16, 32, 24, 27, 24}, 12}, {{16, 32, 32, 27, 24}, 12},
        {{16, 32, 32, 27, 24}, 12}, {{16, 32, 32, 27, 24}, 12}, {{16, 32, 32, 0, 18}, 28},
        {{16, 32, 32, 0, 18}, 28},  {{16, 32, 32, 40, 24}, 14}, {{16, 32, 32, 40, 24}, 14},
        {{16, 32, 32, 40, 24}, 14}, {{16, 32, 32, 40, 24}, 14}, {{16, 32, 32, 40, 24}, 14},
        {{16, 32, 32, 0, 18}, 19},  {{16, 32, 32, 0, 18}, 6},   {{16, 36, 30, 40, 1}, 9},
        {{16, 36, 30, 40, 1}, 9},   {{16, 36, 32, 27, 1}, 9},   {{16, 36, 32, 27, 1}, 9},
        {{16, 24, 32, 20, 24}, 13}, {{16, 24, 32, 20, 24}, 13}, {{16, 40, 32, 0, 40}, 2},
        {{16, 40, 32, 0, 40}, 2},   {{16, 40, 36, 40, 24}, 16}, {{16, 40, 36, 40, 24}, 16},
        {{16, 40, 36, 80, 24}, 17}, {{16, 40, 36, 80, 24}, 17}, {{16, 40, 36, 80, 24}, 17},
        {{16, 16, 32, 40, 24}, 8},  {{16, 80, 56, 80, 24}, 16}, {{16, 80, 56, 80, 24}, 16},
        {{16, 40, 32, 40, 40}, 19}, {{16, 40, 32, 40, 24}, 16}, {{16, 40, 32, 40, 24}, 16},
        {{16, 40, 32, 40, 40}, 19}, {{16, 40, 32, 40, 40}, 19}, {{16, 16, 24, 80, 24}, 22},
        {{16, 16, 24, 80, 24}, 22},
    };
    for (int t = 0; t < DataWalkerType::TYPE_COUNT; t++) {
        const DataWalkerType& walker = type(t);
        EXPECT_EQ(walker.m_nFrameCount[DataWalkerType::ANIM_STANDBY], DataWalkerType::STANDBY_DURATION) << t;
        for (int a = 0; a < DataWalkerType::ANIM_COUNT; a++)
            EXPECT_EQ(walker.m_nFrameCount[a], cases[t].frames[a]) << "type " << t << " animation " << a;
        EXPECT_EQ(walker.m_nRectCount, cases[t].nRects) << "type " << t;
        // A step's cell index is used to read m_Rect and m_Offset, so it must be below the number
        // of cells stored. The assertion ends the test at the first bad index.
        for (int a = 0; a < DataWalkerType::ANIM_COUNT; a++)
            for (int f = 0; f < walker.m_nFrameCount[a]; f++)
                ASSERT_LT(walker.m_nFrame[a][f], walker.m_nRectCount) << t;
    }
}

TEST_F(WalkerTable, FrameSizesOffsetsAndInsets)
{
    // Sizes and offsets are given as the full grid cell; the inset is taken off in the loop.
    struct Case {
        int nType;
        int nWidth;
        int nHeight;
        BXPoint offset; // the most common one, before the inset adjustment
        bool bInset;
    };
    const Case cases[] = {
        {0, 81, 77, {-50, -72}, true},     {3, 78, 60, {-47, -54}, false},    {5, 48, 52, {-32, -47}, true},
        {8, 61, 75, {-24, -61}, true},     {10, 67, 73, {-46, -70}, true},    {15, 119, 158, {-59, -158}, false},
        {16, 119, 158, {-59, -158}, false}, {17, 84, 71, {-42, -65}, true},   {21, 84, 71, {-42, -65}, true},
        {23, 65, 79, {-32, -79}, false},   {25, 106, 113, {-66, -108}, true}, {27, 89, 113, {-49, -108}, true},
        {30, 159, 163, {-68, -157}, true}, {31, 81, 85, {-50, -82}, true},    {32, 162, 170, {-100, -165}, true},
        {33, 36, 35, {-26, -47}, false},   {34, 80, 84, {-50, -80}, true},    {35, 162, 170, {-100, -165}, true},
        {36, 73, 71, {-52, -66}, false},   {38, 99, 86, {-68, -84}, true},
    };
    for (const Case& c : cases) {
        const DataWalkerType& walker = type(c.nType);
        const int nInset = c.bInset ? 1 : 0;
        // An inset cell starts one pixel further in, so its offset moves one pixel back to keep
        // the picture in place: (-50, -72) is stored as (-51, -73).
        const BXPoint stored(c.offset.m_nX - nInset, c.offset.m_nY - nInset);
        int nCommon = 0;
        for (int i = 0; i < walker.m_nRectCount; i++) {
            EXPECT_EQ(walker.m_Rect[i].m_nWidth, c.nWidth - nInset) << c.nType;
            EXPECT_EQ(walker.m_Rect[i].m_nHeight, c.nHeight - nInset) << c.nType;
            // With the inset removed, each cell must start on a multiple of the frame size: x = 82
            // in type 0 gives 81, exactly one width.
            EXPECT_EQ((walker.m_Rect[i].m_nX - nInset) % c.nWidth, 0) << c.nType;
            EXPECT_EQ((walker.m_Rect[i].m_nY - nInset) % c.nHeight, 0) << c.nType;
            nCommon += walker.m_Offset[i] == stored ? 1 : 0;
        }
        // More than half of the cells must have the listed offset, since some types store cells
        // with others. With 17 cells, 9 are enough and 8 are not. A type without cells fails too,
        // as 0 is not greater than 0.
        EXPECT_GT(2 * nCommon, walker.m_nRectCount) << c.nType;
    }
}

TEST_F(WalkerTable, OnlyTheBobbingTypesReuseACellWithAnotherOffset)
{
    const std::set<int> bobbing = {8, 9, 15, 17, 18, 19, 20, 27, 28, 29};
    for (int t = 0; t < DataWalkerType::TYPE_COUNT; t++) {
        const DataWalkerType& walker = type(t);
        // The key is the rectangle without its offset, so a cell stored twice with different
        // offsets counts once here but twice in m_nRectCount.
        std::set<std::tuple<int, int, int, int>> cells;
        for (int i = 0; i < walker.m_nRectCount; i++) {
            const BXRect& r = walker.m_Rect[i];
            cells.insert({r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight});
        }
        const bool bShared = static_cast<int>(cells.size()) < walker.m_nRectCount;
        // The comparison works both ways: a listed type has to repeat a cell, and an unlisted one
        // must not. Type 16 flies but is not in the list, so flying does not imply it.
        EXPECT_EQ(bShared, bobbing.count(t) == 1) << t;
    }
}

TEST_F(WalkerTable, FlagsRewardsAndFallingSpeeds)
{
    for (int t = 0; t < DataWalkerType::TYPE_COUNT; t++) {
        const DataWalkerType& walker = type(t);
        const bool bAirborne = t == 8 || t == 9 || t == 15 || t == 16 || t == 23 || t == 24;
        EXPECT_EQ(walker.m_bFlying, bAirborne) << t;
        EXPECT_EQ(walker.m_bLeaveCorpse, t == 23 || t == 24 || t == 36 || t == 37) << t;
        // The value is the same within each slimeball pair and falls from pair to pair; all other
        // types must have 0.
        const int nMultiply = (t == 17 || t == 18) ? 8 : (t == 19 || t == 20) ? 5 : (t == 21 || t == 22) ? 3 : 0;
        EXPECT_EQ(walker.m_nMultiply, nMultiply) << t;
        // Melee is shown by every type but the flyers and the war machine.
        const bool bMelee = !(t == 8 || t == 9 || t == 15 || t == 16 || t == 23 || t == 24 || t == 30 || t == 38 ||
                              t == 39);
        EXPECT_EQ((walker.m_nSpecial2 & Special2::MELEE) != 0, bMelee) << t;
        EXPECT_GE(walker.m_nRank, 1) << t;
        EXPECT_LE(walker.m_nRank, 4) << t;
        // 1 to 9 is exactly the range of the move speed names, so no type relies on the clamping
        // of the name lookup.
        EXPECT_GE(walker.m_nMoveSpeed, 1) << t;
        EXPECT_LE(walker.m_nMoveSpeed, 9) << t;
        // Building the tables loads no images, which is why this suite needs no art.
        EXPECT_EQ(walker.m_pImage, nullptr) << t;
    }
    // The banshees carry the Flying bit but walk on the ground.
    EXPECT_FALSE(type(DataWalkerType::BANSHEE).m_bFlying);
    // The special bit and m_bFlying are set independently, so neither can be worked out from the
    // other.
    EXPECT_TRUE(type(DataWalkerType::BANSHEE).m_nSpecial2 & Special2::FLYING);
    // The whole value is compared, so one bit more or less fails, unlike the single-bit checks
    // beside it.
    EXPECT_EQ(type(DataWalkerType::BANSHEE_ELITE).m_nSpecial, 0x9F000u);
    EXPECT_TRUE(type(DataWalkerType::BALOON_GOBLIN).m_nSpecial2 & Special2::BOMBER);
    EXPECT_EQ(type(DataWalkerType::BALOON_GOBLIN_ELITE).m_nLives, 6);
}

TEST_F(WalkerTable, WhoCanBePoisoned)
{
    // The border is the type number itself: 29 can be poisoned, 30 and everything after it cannot.
    // Renumbering types would move it.
    for (int t = 0; t < DataWalkerType::TYPE_COUNT; t++)
        EXPECT_EQ(type(t).isPoisonImmune(), t >= 30) << t;
}

TEST_F(WalkerTable, LookAlikeRowsStaySeparateTypes)
{
    // Same values, other art: the small golem frames are drawn at double scale.
    for (auto [a, b] : {std::pair{31, 32}, std::pair{34, 35}}) {
        EXPECT_EQ(levels(type(a).m_nHP), levels(type(b).m_nHP));
        EXPECT_EQ(type(a).m_nScore, type(b).m_nScore);
        EXPECT_EQ(type(a).m_nScale, 512);
        EXPECT_EQ(type(b).m_nScale, 0);
        // The large frame is twice as wide before the inset takes a pixel from each. For 31 and 32
        // the stored widths are 80 and 161, and 161 is above 80 * 2 - 2 = 158.
        EXPECT_GT(type(b).m_Rect[0].m_nWidth, type(a).m_Rect[0].m_nWidth * 2 - 2);
    }
    // The second of each slimeball pair doubles the first and is tinted.
    for (int t : {17, 19, 21}) {
        EXPECT_STREQ(type(t).m_strName.getText(), type(t + 1).m_strName.getText());
        // Only the first level is compared, because rounding spoils exact doubling later. By the
        // level formula tested above, 13 gives 163 at the second level, doubled 326, while 26
        // gives 325.
        EXPECT_EQ(type(t + 1).m_nHP[0], 2 * type(t).m_nHP[0]);
        EXPECT_EQ(type(t + 1).m_nAttack[0], 2 * type(t).m_nAttack[0]);
        EXPECT_EQ(type(t + 1).m_nColor, 0x2020FF);
    }
    // Two unrelated rows share this name, as both halves of a slimeball pair do, so a name does
    // not identify a type; the number does.
    EXPECT_STREQ(type(9).m_strName.getText(), "Queen Goblin");
    EXPECT_STREQ(type(24).m_strName.getText(), "Queen Goblin");
}
