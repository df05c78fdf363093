// The wave schedule: building it, its stretch by difficulty, spawn times and attack groups, the HP
// formula, seeded showers, the scheduler tick by tick and endless passes.
#include "BattleTestSupport.h"

#include "BXRandom.h"
#include "model/DataSpawn.h"
#include "model/DataSpecialSpawn.h"

#include <gtest/gtest.h>

namespace {

using namespace battletest;

// Expectations on gold and HP read the same table the battle is built with, so retuning a type
// there does not upset them. Walking speeds are different: several tests below write them as plain
// numbers, 5 for type 0, 3 for type 17 and 9 for type 3.
const DataWalkerType& walkerType(int n)
{
    return types().m_WalkerTypes[n];
}

class WavesTest : public ::testing::Test {
protected:
    // Paths come first because both the showers and the spawn times are worked out from them. The
    // host's fixed draw makes the lead-in predictable, and the exact turn numbers below depend on
    // that.
    void SetUp() override
    {
        b.buildPaths();
        b.host.m_nFixed = 0; // lead-in slack 150
    }
    DataGame& game() { return b.game(); }
    // Turns of play from the current one through nTurn, as the battle screen runs them.
    void runTo(int nTurn)
    {
        // Each round checks the schedule for the current turn and then advances it, so the check
        // for nTurn itself has not run on return. A wave with spawn time 500 is absent after
        // runTo(500) and present after runTo(501). With the counter already at nTurn or beyond,
        // nothing happens.
        while (game().m_nTurnCounter < nTurn) {
            b.data.checkForWave(0);
            b.data.tick();
        }
    }
    // Brings the waves added so far into play at turn 0. Difficulty and map go in first because
    // the stretch depends on both. Spawn times are computed after the stretch, since they are
    // counted back from the stretched attack times. The counter is set last, after
    // initDataForNewMap, so that runTo starts at turn 0.
    void prepare(int nDifficulty, int nMap = 1, int nEndTurn = 5000)
    {
        b.data.m_nDifficulty = nDifficulty;
        b.data.m_nMap = nMap;
        game().rescaleSchedule(nEndTurn);
        game().scheduleWaves();
        game().initDataForNewMap();
        game().m_nTurnCounter = 0;
    }
    Battle b;
};

// The gold returned is count times the type's gold times a factor of the type: 3 of type 17 pay 93
// shares, 31 each, while type 15 pays 2 shares each, type 19 pays 6 and type 0 just one.
TEST_F(WavesTest, AddSpawnToWaveReturnsTheGroupsGold)
{
    game().addWave(300);
    EXPECT_EQ(game().addSpawnToWave(17, 3, 50, 0, 0, -1), 93 * walkerType(17).m_nGold);
    EXPECT_EQ(game().addSpawnToWave(0, 10, 50, 0, 0, -1), 10 * walkerType(0).m_nGold);
    EXPECT_EQ(game().addSpawnToWave(15, 2, 50, 0, 0, -1), 4 * walkerType(15).m_nGold);
    EXPECT_EQ(game().addSpawnToWave(19, 1, 50, 0, 0, -1), 6 * walkerType(19).m_nGold);
    // Wave index -1 appends to the latest wave, so the first group added is still group 0 after
    // four calls.
    EXPECT_EQ(game().getWave(0)->m_nSpawnCount, 4);
    EXPECT_EQ(game().getWave(0)->m_nHP[0], walkerType(17).m_nHP[0]);
}

// The last argument selects both the wave and the place in it: -1 means the end of the latest
// wave, while an index means the front of that wave. The setters follow the same rule, so a setter
// called with index 0 changes the group just inserted there.
TEST_F(WavesTest, InsertionMakesGroupZeroAndAddressesIt)
{
    game().addWave(300);
    game().addSpawnToWave(0, 5, 40, 1, 0, -1);
    game().addWave(600);
    game().addSpawnToWave(3, 4, 30, 2, 1, -1);
    // Goes in front of the type 0 group of wave 0, which moves to index 1 with its level and HP.
    // The latest wave, at 600, is not touched.
    game().addSpawnToWave(5, 2, 20, 3, 2, 0);
    DataWave* pWave = game().getWave(0);
    ASSERT_EQ(pWave->m_nSpawnCount, 2);
    EXPECT_EQ(pWave->m_nWalkerType[0], 5);
    EXPECT_EQ(pWave->m_nWalkerType[1], 0);
    EXPECT_EQ(pWave->m_nLevel[1], 1);
    game().setSpawnModHP(77, 0);
    EXPECT_EQ(pWave->m_nHP[0], walkerType(5).m_nHP[3] + 77);
    EXPECT_EQ(pWave->m_nHP[1], walkerType(0).m_nHP[1]);
    // With -1 the setter reaches the latest wave, whose single group has level 2, so the 11 is
    // added to the level 2 HP of type 3.
    game().setSpawnModHP(11, -1);
    EXPECT_EQ(game().getWave(1)->m_nHP[0], walkerType(3).m_nHP[2] + 11);
    game().setSpawnExtraDelay(5, 9, 0);
    game().setSpawnPriority(0);
    game().setSpawnModSpawnHP(40, 0);
    EXPECT_EQ(pWave->m_nSpawnDelay[0], 5);
    EXPECT_EQ(pWave->m_nAttackDelay[0], 9);
    EXPECT_TRUE(pWave->m_bPriority[0]);
    EXPECT_FALSE(pWave->m_bPriority[1]);
    EXPECT_EQ(pWave->m_nSpawnHP[0], 40);
    // Features accumulate as bits: 0x1 and then 0x4 leave 0x5, and the second call does not
    // replace the first.
    game().setSpawnFeature(0x1);
    game().setSpawnFeature(0x4);
    EXPECT_EQ(game().getWave(1)->m_nFeatures[0], 0x5);
}

TEST_F(WavesTest, SpacingAndLevelHelpersFollowTheDifficulty)
{
    b.data.m_nDifficulty = 2;
    game().addWave(300);
    game().addSpawnToWave(0, 5, 40, 1, 0, -1);
    // The difficulty is 2, so the call meant for 1 leaves the spacing at 40; the call for 2 with
    // the value 100 doubles it to 80.
    game().setSpawnDistanceIf(1, 100);
    EXPECT_EQ(game().getWave(0)->m_nSpacing[0], 40);
    game().setSpawnDistanceIf(2, 100);
    EXPECT_EQ(game().getWave(0)->m_nSpacing[0], 80);
    game().setSpawnLevelIfNotHeroic(6);
    EXPECT_EQ(game().getWave(0)->m_nLevel[0], 6);
    // Raising the difficulty to 4 makes the next level change a no-op, so the 6 set before stays.
    b.data.m_nDifficulty = 4;
    game().setSpawnLevelIfNotHeroic(2);
    EXPECT_EQ(game().getWave(0)->m_nLevel[0], 6);
}

TEST(WavesDeathTest, MapDataErrorsStop)
{
    Battle b;
    b.buildPaths();
    b.game().addWave(300);
    // EXPECT_DEATH runs its statement in a child process. The wave in this process stays empty
    // after both calls, and the three groups added below are its first.
    EXPECT_DEATH(b.game().addSpawnToWave(0, 1, 0, 10, 0, -1), "level < DataWalkerType::MAX_LEVEL");
    EXPECT_DEATH(b.game().addSpawnToWave(DataWalkerType::BALOON_GOBLIN, 1, 0, 0, 2, -1), "path < 2");
    b.game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    b.game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    b.game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    // Insertion needs a spare place: with three groups in the wave it already stops, although
    // appending a fourth is accepted, as the gold test shows.
    EXPECT_DEATH(b.game().addSpawnToWave(0, 1, 0, 0, 0, 0), "m_nSpawnCount \\+ 1 < DataWave::MAX_SPAWNS_PER_WAVE");
}

struct StretchCase {
    const char* pName;
    int nDifficulty;
    int nMap;
    int nWave1Time;     // the second wave, first at 300
    int nSpecialTime;   // a special spawn at 900
    int nBigGroup;      // a group of 5
    int nSmallGroup;    // a group of 4
    int nSpacing;       // of 60
    int nGap;
    int nEndTurn;       // of 3000
};

class StretchTest : public WavesTest, public ::testing::WithParamInterface<StretchCase> {};

// The first wave stays at 300 and everything else stretches away from it, by 4/3 on difficulties 0
// and 1 and by 5/4 on 2. On difficulty 0 the wave at 600 moves to 300 + 300 * 4 / 3 = 700 and the
// end turn to 300 + 2700 * 4 / 3 = 3900.
TEST_P(StretchTest, TimesSpacingAndGroupSizes)
{
    const StretchCase& c = GetParam();
    b.data.m_nDifficulty = c.nDifficulty;
    b.data.m_nMap = c.nMap;
    game().addWave(300);
    game().addSpawnToWave(0, 5, 60, 0, 0, -1);
    game().addSpawnToWave(3, 4, 60, 0, 0, -1);
    game().addWave(600);
    // Special spawns are timed from the wave they are added to: 600 plus a delay of 300 gives the
    // 900 that is stretched below.
    game().addFallingToWave(0, 0, 100, 300, 0, false, 0);
    game().rescaleSchedule(3000);
    EXPECT_EQ(game().getWave(0)->m_nAttackTime, 300);
    EXPECT_EQ(game().getWave(1)->m_nAttackTime, c.nWave1Time);
    EXPECT_EQ(game().getSpecialSpawn(0)->m_nTime, c.nSpecialTime);
    // A group of 5 grows by 3, 2 or 3/2 depending on difficulty and map, rounding down, so 7.5
    // becomes 7. A group of 4 keeps its size in all these cases.
    EXPECT_EQ(game().getWave(0)->m_nCount[0], c.nBigGroup);
    EXPECT_EQ(game().getWave(0)->m_nCount[1], c.nSmallGroup);
    EXPECT_EQ(game().getWave(0)->m_nSpacing[0], c.nSpacing);
    // The gap starts from 150 and stretches like the spacing: 150 * 5 / 4 = 187 on difficulty 2,
    // with the half dropped.
    EXPECT_EQ(game().m_nAttackGroupGap, c.nGap);
    EXPECT_EQ(game().m_nRepeatAdvanceTime, c.nEndTurn);
}

// The names become part of the test names, where googletest accepts letters and digits but no
// spaces. Maps 3 and 0 on the same difficulty show that the tripling depends on the map.
INSTANTIATE_TEST_SUITE_P(
    Difficulties, StretchTest,
    ::testing::Values(StretchCase{"NoviceMap3", 0, 3, 700, 1100, 15, 4, 80, 200, 3900},
                      StretchCase{"NoviceMap0", 0, 0, 700, 1100, 10, 4, 80, 200, 3900},
                      StretchCase{"CasualMap8", 1, 8, 700, 1100, 10, 4, 80, 200, 3900},
                      StretchCase{"Veteran", 2, 3, 675, 1050, 7, 4, 75, 187, 3675},
                      StretchCase{"Master", 3, 3, 600, 900, 5, 4, 60, 150, 3000},
                      StretchCase{"Legend", 5, 3, 600, 900, 5, 4, 60, 150, 3000}),
    [](const ::testing::TestParamInfo<StretchCase>& param) { return param.param.pName; });

TEST_F(WavesTest, LegendDoublesLoneEnemiesButNotLoneBosses)
{
    b.data.m_nDifficulty = 5;
    game().addWave(300);
    game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    game().addSpawnToWave(2, 1, 0, 0, 0, -1);
    game().rescaleSchedule(3000);
    EXPECT_EQ(game().getWave(0)->m_nCount[0], 2);
    // The group was added with spacing 0, which would leave its two enemies with no distance
    // between them. The doubling therefore brings its own spacing of 180, or 36 ticks at speed 5.
    EXPECT_EQ(game().getWave(0)->m_nSpacing[0], 180);
    EXPECT_EQ(game().getWave(0)->m_nCount[1], 1);
}

TEST_F(WavesTest, UltimateDifficultyGrowsWithTheUltimateLevel)
{
    b.data.m_nDifficulty = 6;
    b.data.m_nMap = 2;
    for (DataHero& hero : b.data.m_Profile.m_Heroes) {
        for (int& n : hero.m_nUltimate)
            n = 40; // lowest 40: q = 2, U capped at 60
        for (int& n : hero.m_nStars)
            n = 7;
    }
    // The active hero's 70 on map 2 counts as 60 after the cap. That gives 60 / 20 + 3 = 6
    // enemies, a spacing of 180 * 2 + 360 = 720, and 60 / 80, or three quarters, more HP for the
    // boss.
    b.data.m_Profile.getActiveHero().m_nUltimate[2] = 70;
    game().addWave(300);
    game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    game().addSpawnToWave(27, 1, 0, 0, 0, -1);
    // Read before the rescale, which changes the HP stored in the wave itself.
    const int nBossHP = game().getWave(0)->m_nHP[1];
    game().rescaleSchedule(3000);
    EXPECT_EQ(b.data.getCappedUltimateLevel(), 60);
    EXPECT_EQ(game().getWave(0)->m_nCount[0], 60 / 20 + 3);
    EXPECT_EQ(game().getWave(0)->m_nSpacing[0], 180 * 2 + 360);
    EXPECT_EQ(game().getWave(0)->m_nHP[1], nBossHP + nBossHP * 60 / 80);
}

TEST_F(WavesTest, SpawnTimesLeaveTheLeadInBeforeTheAttack)
{
    game().addWave(300);
    game().addSpawnToWave(0, 3, 50, 0, 0, -1);
    game().addWave(1000);
    game().addSpawnToWave(0, 3, 50, 0, 0, -1);
    game().addSpawnToWave(17, 1, 0, 0, 0, -1);
    game().setSpawnExtraDelay(20, 0, -1);
    game().addWave(2000); // no groups: anchors special spawns only
    prepare(3);
    const int W = b.data.getPathPtr(0)->m_nWaitingLimit;
    // Counting back from an attack at 300 would give a negative turn here; the first wave's spawn
    // time is 0 instead.
    EXPECT_EQ(game().getWave(0)->m_nSpawnTime, 0);
    // (W - 1 + v) / v is W / v rounded up, the ticks needed to reach the waiting limit at speed v.
    // For W = 100 that is 20 at speed 5 and 34 at speed 3; the slower group also adds its spawn
    // delay of 20, making 54. The longest time decides for the whole wave.
    const int L = std::max((W - 1 + 5) / 5, (W - 1 + 3) / 3 + 20);
    EXPECT_EQ(game().getWave(1)->m_nSpawnTime, 1000 - 300 - L);
    // Without groups there is no walk to allow for, so just the fixed 300 are taken off: 2000 -
    // 300.
    EXPECT_EQ(game().getWave(2)->m_nSpawnTime, 1700);
}

TEST_F(WavesTest, EnemiesAttackAtTheirScheduledTimes)
{
    game().addWave(300);
    game().addSpawnToWave(0, 2, 50, 0, 0, -1); // speed 5: 10 ticks apart
    game().addWave(1000);
    game().addSpawnToWave(3, 1, 0, 2, 0, -1);
    game().setSpawnExtraDelay(0, 40, -1);
    prepare(3);
    const int W = b.data.getPathPtr(0)->m_nWaitingLimit;

    // One scheduler call at turn 0 creates both enemies of the wave, although the second enters
    // much later. A negative path index holds the ticks still to wait before entering.
    runTo(1);
    ASSERT_EQ(game().m_Walkers.size(), 2);
    const DataWalker* pFirst = game().getWalker(0);
    const DataWalker* pSecond = game().getWalker(1);
    // The very first enemy enters at once (turn 0 + 1) and attacks at 300.
    EXPECT_EQ(pFirst->m_nPathIdx, -1); // created at turn 0 to enter at turn 1
    EXPECT_EQ(pFirst->m_nTodo, DataWalker::TODO_NOT_SPAWNED);
    EXPECT_EQ(pFirst->m_nAttackTimeDelay, 300 - 1);
    // The second: attack 300 + 50 / 5, created (W - 1 + 5) / 5 + 150 ticks earlier.
    const int nTc = 300 + 10 - (W - 1 + 5) / 5 - 150;
    EXPECT_EQ(pSecond->m_nAttackTimeDelay, 310 - nTc);
    EXPECT_EQ(pSecond->m_nTodo, DataWalker::TODO_NOT_SPAWNED);
    EXPECT_EQ(pSecond->m_nPathIdx, 0 - nTc);
    EXPECT_EQ(pSecond->m_nSerial, 2);
    // Difficulty 3 takes a fifth off the table HP here, in line with the 800 out of 1000 in the HP
    // formula test.
    EXPECT_EQ(pSecond->m_nHP, walkerType(0).m_nHP[0] * 4 / 5);
    EXPECT_EQ(b.host.m_DrawLevels[0], 1);

    const int nWave1 = game().getWave(1)->m_nSpawnTime;
    runTo(nWave1);
    EXPECT_EQ(game().m_Walkers.size(), 2);
    runTo(nWave1 + 1);
    ASSERT_EQ(game().m_Walkers.size(), 3);
    const DataWalker* pThird = game().getWalker(2);
    // The attack delay of 40 postpones the attack to 1040 but not the entry, which is still
    // counted back from 1000. The enemy simply waits 40 ticks longer.
    const int nTc3 = 1000 - (W - 1 + 9) / 9 - 150;
    EXPECT_EQ(pThird->m_nAttackTimeDelay, 1040 - nTc3);
    EXPECT_EQ(pThird->m_nLevel, 2);
    // With the last wave created the answer turns false.
    EXPECT_FALSE(game().checkForWave(0));
    // The data root passes the answer on: the battle screen's idle skip stops on it.
    EXPECT_FALSE(b.data.checkForWave(0));
}

TEST_F(WavesTest, DuelOpponentsEnemiesCarryTheMirrorAxisAndDrawLevelsFollowPriorityAndFlight)
{
    b.data.m_nGameMode = Data::GAME_MODE_DUEL;
    for (DataGame* g : {&b.data.m_Game, &b.data.m_GameOpponent}) {
        g->addWave(300);
        g->addSpawnToWave(0, 1, 0, 0, 0, -1);
        g->addSpawnToWave(8, 1, 0, 0, 0, -1); // airborne
        g->addSpawnToWave(3, 1, 0, 0, 0, -1);
        g->setSpawnPriority(-1);
        g->addWave(900);
        g->addSpawnToWave(0, 1, 0, 0, 0, -1);
        g->rescaleSchedule(3000);
        g->scheduleWaves();
        g->initDataForNewMap();
        g->m_nTurnCounter = 0;
    }
    // The argument is the mirror axis. It reaches the opponent's enemies alone; the player's keep
    // 0. The wave at 900 is not due at turn 0, so each side gets just the three enemies of its
    // first wave.
    EXPECT_TRUE(b.data.checkForWave(1950));   // waves left on both sides
    ASSERT_EQ(b.data.m_GameOpponent.m_Walkers.size(), 3);
    ASSERT_EQ(game().m_Walkers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.data.m_GameOpponent.getWalker(i)->m_nMirrorX, 1950);
        EXPECT_EQ(game().getWalker(i)->m_nMirrorX, 0);
    }
    // The opponent's enemies are created first, then the player's.
    EXPECT_EQ(b.host.m_DrawLevels, (std::vector<int>{1, 2, 2, 1, 2, 2}));
    // Still a wave to come: the scheduler reports it.
    EXPECT_TRUE(game().checkForWave(0));
}

TEST_F(WavesTest, AGroupCreatedAfterItsAttackTimeAttacksOnAppearing)
{
    game().addWave(300);
    game().addSpawnToWave(0, 2, 50, 0, 0, -1);
    game().setSpawnExtraDelay(1000, 0, -1); // created long after its attack time
    prepare(3);
    game().checkForWave(0);
    ASSERT_EQ(game().m_Walkers.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const DataWalker* p = game().getWalker(i);
        EXPECT_EQ(p->m_nTodo, DataWalker::TODO_NOT_SPAWNED);
        EXPECT_EQ(p->m_nAttackTimeDelay, 1);
    }
    // An enemy yet to appear counts as its attack delay minus its path index. The first one enters
    // 1001 ticks from now, at index -1001, so the result is 1 - (-1001) = 1002.
    EXPECT_EQ(game().calcAllAttackDelay(), 1 + 1001);
}

TEST_F(WavesTest, ShowersOnAPathWithoutLevelStretchesAddNothing)
{
    UnitPath* p = b.data.getPathPtr(2);
    // Path 2 is laid anew as one slope falling 400 over 200 across. Appearing and rising showers
    // look for level ground when they are added, so here they add no spawns at all, rather than
    // some at a poor place.
    p->reset();
    p->addAuto(0, 0, UnitPath::TYPE_WALK);
    p->addAuto(200, 400, UnitPath::TYPE_WALK); // steep all along
    game().addWave(300);
    game().addAppearToWave(38, 0, 2, 100, 600, 0, 50, 3, 0, true, 5);
    game().addRisingToWave(0, 0, 2, 100, 600, 2, 100, 600, 1, 0, 50, 3, 0, true, 6);
    EXPECT_EQ(game().m_SpecialSpawns.size(), 0);
}

TEST_F(WavesTest, AttackGroupsSplitOnTypeOrADelayGapAboveTheLimit)
{
    struct Case {
        int nType2;
        int nDelay2;
        bool bSameGroup;
    };
    // At difficulty 3 the limit is the unstretched 150: a delay of exactly 150 still joins the
    // group, 151 opens a new one, and another type opens one even with no delay.
    const Case cases[] = {{0, 150, true}, {0, 151, false}, {3, 0, false}};
    for (const Case& c : cases) {
        Battle local;
        local.buildPaths();
        local.host.m_nFixed = 0;
        DataGame& g = local.game();
        g.addWave(300);
        g.addSpawnToWave(0, 1, 0, 0, 0, -1);
        g.addSpawnToWave(c.nType2, 1, 0, 0, 0, -1);
        g.setSpawnExtraDelay(0, c.nDelay2, -1);
        // Setting the difficulty after the groups are added is early enough, because
        // rescaleSchedule is what turns it into the gap.
        local.data.m_nDifficulty = 3;
        g.rescaleSchedule(3000);
        g.scheduleWaves();
        g.initDataForNewMap();
        g.m_nTurnCounter = 0;
        g.checkForWave(0);
        ASSERT_EQ(g.m_Walkers.size(), 2);
        EXPECT_EQ(g.getWalker(0)->m_nAttackGroup == g.getWalker(1)->m_nAttackGroup, c.bSameGroup)
            << c.nType2 << " " << c.nDelay2;
    }
}

struct HPCase {
    const char* pName;
    int nDifficulty;
    int nMap;
    int nHP;
    int nTime;
    int nFactor;
    int nExpected;
};

// The same base HP of 1000 at time 9000 shows the effect of difficulty and map alone, from 650 on
// novice map 0 up to 1000 on heroic. The factor of 2000 on legend gives twice that, and a base of
// 0 still comes out as 1 HP.
TEST(MonsterHPTest, FormulaByDifficultyAndMap)
{
    const HPCase cases[] = {
        {"novice map 0", 0, 0, 1000, 9000, 1000, 650},
        {"novice map 1", 0, 1, 1000, 9000, 1000, 800},
        {"casual early", 1, 2, 1000, 0, 1000, 500},
        {"veteran", 2, 2, 1000, 9000, 1000, 900},
        {"veteran late doubles k", 2, 2, 1000, 30000, 1000, 1750},
        {"master", 3, 2, 1000, 9000, 1000, 800},
        {"heroic", 4, 2, 1000, 9000, 1000, 1000},
        {"legend factor", 5, 2, 1000, 9000, 2000, 2000},
        {"never below one", 3, 2, 0, 0, 1000, 1},
    };
    for (const HPCase& c : cases) {
        Battle b;
        b.data.m_nDifficulty = c.nDifficulty;
        b.data.m_nMap = c.nMap;
        b.game().m_nEnemyHPFactor = c.nFactor;
        EXPECT_EQ(b.game().calcMonsterHP(c.nHP, c.nTime, false), c.nExpected) << c.pName;
    }
}

TEST(MonsterHPTest, LaterPassesUseTheMultiplier)
{
    Battle b;
    b.data.m_nDifficulty = 4;
    DataGame& g = b.game();
    g.m_nCycleStart = 5000;
    g.m_nCycleHPMultiplier = 2;
    g.m_nTurnCounter = 5000;
    // Time counts in whole steps of 3000: 6000 is 2 steps, so 1000 * 7 / 5 = 1400, and the pass
    // multiplier of 2 makes it 2800.
    EXPECT_EQ(g.calcMonsterHP(1000, 6000, false), 1000 * (2 + 5) / 5 * 2);
    // Enemies entering at once count as a later pass only 3600 ticks into it.
    EXPECT_EQ(g.calcMonsterHP(1000, 6000, true), 1000);
    // 8600 is exactly 5000 + 3600, the first turn at which an immediate enemy gets the multiplier.
    g.m_nTurnCounter = 8600;
    EXPECT_EQ(g.calcMonsterHP(1000, 6000, true), 2800);
}

TEST_F(WavesTest, SeededShowersAreTheSameOnEveryLoad)
{
    // Each call builds a complete battle of its own, so equal results can come only from the
    // seeds. The difficulty has to be set before the showers are added, because their size is
    // fixed at that moment.
    auto build = [](int nDifficulty) {
        auto pBattle = std::make_unique<Battle>();
        pBattle->buildPaths();
        pBattle->data.m_nDifficulty = nDifficulty;
        DataGame& g = pBattle->game();
        g.addWave(1000);
        // Four enemies within 200 ticks, beginning 10 after the wave at 1000: their times lie in
        // 1010 to 1209, as checked below.
        g.addFallingToWave(8, 1, 10, 200, 4, 0, true, 777);
        g.addAppearToWave(38, 0, 0, 100, 800, 0, 100, 2, 0, false, 778);
        g.addRisingToWave(0, 0, 0, 100, 800, 1, 0, 100, 2, 0, true, 779);
        return pBattle;
    };
    auto a = build(3);
    auto c = build(3);
    ASSERT_EQ(a->game().m_SpecialSpawns.size(), 4 + 2 + 2);
    ASSERT_EQ(c->game().m_SpecialSpawns.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const DataSpecialSpawn* p = a->game().getSpecialSpawn(i);
        const DataSpecialSpawn* q = c->game().getSpecialSpawn(i);
        EXPECT_EQ(p->m_nPos, q->m_nPos);
        EXPECT_EQ(p->m_nTime, q->m_nTime);
        EXPECT_EQ(p->m_nFrame, q->m_nFrame);
    }
    // Sorted by time within each shower, the new-wave mark on the earliest only.
    for (int i = 1; i < 4; ++i) {
        EXPECT_LE(a->game().getSpecialSpawn(i - 1)->m_nTime, a->game().getSpecialSpawn(i)->m_nTime);
        EXPECT_FALSE(a->game().getSpecialSpawn(i)->m_bNewWave);
    }
    EXPECT_TRUE(a->game().getSpecialSpawn(0)->m_bNewWave);
    for (int i = 0; i < 4; ++i) {
        const DataSpecialSpawn* p = a->game().getSpecialSpawn(i);
        EXPECT_GE(p->m_nTime, 1010);
        EXPECT_LT(p->m_nTime, 1210);
        EXPECT_GE(p->m_nPos, 0);
        EXPECT_LT(p->m_nPos, 960);
    }
    // Showers grow like large groups, though even a shower of 2 does so: threefold on difficulty
    // 0, and by half on 2, where 4, 2 and 2 become 6, 3 and 3.
    EXPECT_EQ(build(0)->game().m_SpecialSpawns.size(), 12 + 6 + 6);
    EXPECT_EQ(build(2)->game().m_SpecialSpawns.size(), 6 + 3 + 3);
}

TEST_F(WavesTest, SpecialSpawnsBecomeSpawnAnimations)
{
    game().addWave(300);
    game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    game().addFallingToWave(8, 0, 100, 10, 0, true, 0);  // lands on path 0 at x 100
    game().addFallingToWave(8, 0, 2000, 10, 0, false, 0); // no path there: dropped
    game().addRisingToWave(0, 0, 1, 60, 1, 2, 20, 5, false);
    game().addAppearToWave(38, 0, 0, 500, 30, 0, false);
    prepare(3);
    // The spawns are due at 310, 320 and 330. The check for turn 330 has not run yet at this
    // point, so the appearing enemy is absent until one turn later.
    runTo(330);
    EXPECT_EQ(game().m_SpawnObjects.size(), 2);
    runTo(331);
    ASSERT_EQ(game().m_SpawnObjects.size(), 3);
    const DataSpawn* pFall = game().m_SpawnObjects.at<DataSpawn>(0);
    EXPECT_EQ(pFall->m_nState, DataSpawn::STATE_FALLING);
    EXPECT_EQ(pFall->m_nTargetY, 300);
    EXPECT_EQ(pFall->m_Velocity.m_nY, -3);
    EXPECT_TRUE(pFall->m_bNewWave);
    const UnitPath* p0 = b.data.getPathPtr(0);
    // A falling spawn is given an x coordinate, for which the path index is looked up; rising and
    // appearing spawns are given the path index directly, 60 and 500.
    EXPECT_EQ(p0->m_nX[pFall->m_nPathIdx], 100);
    const DataSpawn* pRise = game().m_SpawnObjects.at<DataSpawn>(1);
    EXPECT_EQ(pRise->m_nState, DataSpawn::STATE_RISING);
    EXPECT_EQ(pRise->m_nPath, 1);
    EXPECT_EQ(pRise->m_nHPDelta, 5);
    EXPECT_EQ(pRise->m_Pos.m_nX, b.data.getPathPtr(1)->m_nX[60]);
    const DataSpawn* pAppear = game().m_SpawnObjects.at<DataSpawn>(2);
    EXPECT_EQ(pAppear->m_nState, DataSpawn::STATE_APPEARING);
    EXPECT_EQ(pAppear->m_Pos.m_nX, p0->m_nX[500]);
    EXPECT_TRUE(pAppear->m_bFacing);
}

TEST_F(WavesTest, ImmediateEnemiesAreWeakerOnEasyDifficultiesAndAttackAtOnce)
{
    game().m_nTurnCounter = 100;
    b.data.m_nDifficulty = 0;
    DataWalker* p = game().spawnMonsterImmediate(0, 1, 0, 200, 0, 30);
    // The extra 30 HP joins the table HP before the formula runs, and difficulty 0 then halves the
    // whole result.
    EXPECT_EQ(p->m_nHP, game().calcMonsterHP(walkerType(0).m_nHP[1] + 30, 100, true) / 2);
    EXPECT_EQ(p->m_nTodo, DataWalker::TODO_WALK_FORWARD);
    EXPECT_EQ(game().m_nAttackingWalkerCount, 1);
    EXPECT_EQ(b.host.m_WalkerActors.back()->m_nPlacedAt, 200);
    EXPECT_EQ(b.host.m_DrawLevels.back(), 2);
    EXPECT_TRUE(p->m_bFacing);
}

TEST_F(WavesTest, EndlessPassesShiftTheScheduleAndDoubleTheHP)
{
    b.data.m_bEndless = true;
    game().addWave(300);
    game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    game().addWave(600);
    game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    prepare(4, 1, 1000);
    runTo(1);
    // No actors run in this test, so no enemy leaves the list and its size counts every creation
    // so far.
    ASSERT_EQ(game().m_Walkers.size(), 1);
    const int nSecond = game().getWave(1)->m_nSpawnTime;
    // The check at nSecond creates the last enemy of the pass. The new pass begins with the
    // following check, long before turn 1000, and moves every wave by the end turn of 1000.
    runTo(nSecond + 1);
    ASSERT_EQ(game().m_Walkers.size(), 2);
    EXPECT_EQ(game().getWalker(1)->m_nHP, walkerType(0).m_nHP[0]);
    // The next call starts the second pass.
    runTo(nSecond + 2);
    EXPECT_EQ(game().m_nCycleStart, 1000);
    EXPECT_EQ(game().m_nCycleCount, 1);
    EXPECT_EQ(game().m_nCycleHPMultiplier, 2);
    EXPECT_EQ(game().getWave(0)->m_nSpawnTime, 1000);
    EXPECT_EQ(game().getWave(1)->m_nAttackTime, 1600);
    runTo(1001);
    ASSERT_EQ(game().m_Walkers.size(), 3);
    // 300 of the schedule plus the pass start of 1000 gives 1300, which is 0 whole steps of 3000.
    // The HP is therefore exactly doubled.
    EXPECT_EQ(game().getWalker(2)->m_nHP, walkerType(0).m_nHP[0] * (1300 / 3000 + 5) / 5 * 2);
}

TEST_F(WavesTest, AttackDelayCountsDownFromTheNextEnemyOrWave)
{
    game().addWave(300);
    game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    game().addWave(2000);
    game().addSpawnToWave(0, 1, 0, 0, 0, -1);
    game().setSpawnExtraDelay(0, 25, -1);
    prepare(3);
    EXPECT_EQ(game().calcAllAttackDelay(), -1); // turn 0: nothing counted yet
    runTo(10);
    // The enemy actors count the delays down; here the test does.
    DataWalker* pWalker = game().getWalker(0);
    EXPECT_EQ(game().calcAllAttackDelay(), 299 + 1); // waiting to appear: delay - path index
    pWalker->m_nTodo = DataWalker::TODO_FREE;
    pWalker->m_nAttackTimeDelay = 290;
    EXPECT_EQ(game().calcAllAttackDelay(), 290);
    // With no delay left on the living enemy, the next wave decides: its attack at 2000 plus the
    // group's attack delay of 25, seen from turn 10, gives 2015.
    game().getWalker(0)->m_nAttackTimeDelay = 0;
    EXPECT_EQ(game().calcAllAttackDelay(), 2025 - 10);
}

TEST_F(WavesTest, RandomWavesAreTheSameForTheSameSeed)
{
    auto generate = [](int nSeed, int& nLength, int& nWalk, int& nBossGold) {
        auto pBattle = std::make_unique<Battle>();
        pBattle->buildPaths();
        BXRandom random;
        random.seed(static_cast<uint32_t>(nSeed));
        DataGame& g = pBattle->game();
        int nGold = 0;
        for (int i = 0; i < 5; ++i)
            nGold += g.addWaveRandom(random, 300 + 400 * i, 3, 0, 400 + 100 * i, nLength, nWalk);
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int nBossLength = -1;
        nBossGold = g.addBossRandom(random, 1500, 15, 0, 600, nBossLength, nWalk, -1);
        EXPECT_EQ(nBossLength, 0);
        std::vector<int> shape;
        for (int i = 0; i < g.m_Waves.size(); ++i)
            for (int k = 0; k < g.getWave(i)->m_nSpawnCount; ++k) {
                shape.push_back(g.getWave(i)->m_nCount[k]);
                shape.push_back(g.getWave(i)->m_nHP[k]);
                shape.push_back(g.getWave(i)->m_nLevel[k]);
                EXPECT_LE(g.getWave(i)->m_nCount[k], 40);
                EXPECT_LT(g.getWave(i)->m_nLevel[k], DataWalkerType::MAX_LEVEL);
            }
        shape.push_back(nGold);
        return shape;
    };
    int nLength = 0, nWalk = 0, nBossGold = 0;
    const std::vector<int> a = generate(42, nLength, nWalk, nBossGold);
    EXPECT_EQ(generate(42, nLength, nWalk, nBossGold), a);
    EXPECT_NE(generate(43, nLength, nWalk, nBossGold), a);
    // The outputs hold the values of the latest run, the one with seed 43; a single boss of type
    // 15 pays two shares of its gold, as in the gold test. nWalk was overwritten by the boss too,
    // so it is checked with that type's speed.
    EXPECT_EQ(nBossGold, 2 * walkerType(15).m_nGold);
    Battle probe;
    probe.buildPaths();
    const UnitPath* p0 = probe.data.getPathPtr(0);
    EXPECT_EQ(nWalk, (p0->m_nLen - p0->m_nWaitingLimit) / walkerType(15).m_nMoveSpeed);
}

} // namespace
