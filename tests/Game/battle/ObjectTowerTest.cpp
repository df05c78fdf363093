// Guild slots with their units and traps, against the real enemy actors on a hand-built map:
// economy, timing, walking, searches, blows, spells, potions, traps and restored commands.
#include "EnemyTestSupport.h"
#include "battle/ObjectTower.h"
#include "battle/ObjectTrap.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace battletest;

namespace {

// Returns a reference into the slot's own data, so a test can write unit state through it as well
// as read it.
DataTowerUnit& unitOf(ObjectTower& slot, int n)
{
    return slot.m_pData->m_Units[n];
}

// Puts unit n outside, standing at (side, index) of the main branch.
void standAt(ObjectTower& slot, int n, int nSide, int nIdx)
{
    // Skips the wait inside and the walk out. Rage, poison, targets and the killer's serial are
    // left as they were, so a test that reuses a unit must reset those itself.
    DataTowerUnit& u = unitOf(slot, n);
    u.m_nTodo = DataTowerUnit::TODO_STAND;
    u.m_nSide = nSide;
    u.m_nBranch = 0;
    u.m_nPathIdx = nIdx;
    // Health comes from the type row of the current level, so the slot must already hold a guild
    // and be at its final level before this call; standing a unit out first would leave it with
    // the lower level's health.
    u.m_nHP = slot.m_pType->m_nHP[slot.m_pData->m_nLevel];
    // With no hold the unit is free to search on its next update; tests that want it to stay put
    // set a hold after this call.
    u.m_nHold = 0;
    u.m_nAnim = DataTowerType::ANIM_STAND;
    u.m_nAnimFrame = 0;
}

// Path 0 runs along y 200 from x -50, one point per pixel, waiting until x 0. Slots stand on it
// with straight branches along the same line: a unit at index i of side 0 stands i pixels left of
// its slot, on side 1 i pixels right.
struct GuildBattle : EnemyBattle {
    GuildBattle()
    {
        buildLine(0, -50, 200, 900, 50);
        // The totals are large enough to pay for the builds and upgrades here, and round so that
        // an expected cost or loss reads directly as 100000 minus the amount.
        game().m_nGold = 100000;
        game().m_nScore = 100000;
    }

    // nLeft and nRight are the point counts of the main branches on sides 0 and 1. nStraightLeft
    // is the length of branch 2, which continues side 0 beyond its main branch; 0 leaves it empty.
    ObjectTower& addSlot(int x, int nLeft = 100, int nRight = 100, int nStraightLeft = 0)
    {
        return addGuildSlot(x, 200, nLeft, nRight, nStraightLeft);
    }

    // An enemy walking forward at map x (path 0, y 200).
    DataWalker* enemyAt(int x, int nType = GNOLL) { return spawnAt(nType, 0, 0, x + 50); }
    // Armour is set on this one walker, not on its type, so enemies of the same type can differ in
    // a single test.
    DataWalker* armouredEnemyAt(int x, int nArmor)
    {
        DataWalker* w = enemyAt(x);
        w->m_nArmor = nArmor;
        return w;
    }
    // The reference is modifiable: tests change speeds, radii or resistances in the table of their
    // own battle, which affects every guild of that type in it.
    DataTowerType& towerType(int n) { return game().m_TowerTypes[n]; }

    // A guild of type nType built for free at x 300, its first unit standing outside at the
    // slot (side 0, index 0).
    ObjectTower& standingGuild(int nType)
    {
        ObjectTower& s = addSlot(300);
        // The free build leaves gold untouched. Just unit 0 is moved outside; a guild with more
        // units keeps the others inside until a test places them.
        s.buildTower(nType, true);
        standAt(s, 0, 0, 0);
        return s;
    }
};

TEST(ObjectTowerTest, BuildingSellingAndAdvancingMoveGoldScoreAndSellValueByTheRules)
{
    {
        SCOPED_TRACE("a paid build, sold at once");
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        const DataTowerType& t = b.towerType(DataTowerType::WARRIOR);
        s.buildTower(DataTowerType::WARRIOR, false);
        EXPECT_EQ(b.game().getGold(), 100000 - t.m_nCost[0]);
        // The sell value is three quarters of the total cost, and the added 2 rounds it to the
        // nearest whole: a total of 10 gives 32 / 4 = 8, a total of 7 gives 23 / 4 = 5.
        EXPECT_EQ(s.getSellValue(), (3 * t.m_nTotalCost[0] + 2) / 4);
        s.sellTower();
        EXPECT_EQ(b.game().getGold(), 100000 - t.m_nCost[0] + (3 * t.m_nTotalCost[0] + 2) / 4);
        // Gold comes back on a sale but score is lost, by a fixed amount that does not depend on
        // the guild's cost.
        EXPECT_EQ(b.game().getScore(), 100000 - b.data.calcScore(3000));
        EXPECT_EQ(s.m_pData->m_nType, DataTowerType::EMPTY);
        EXPECT_EQ(s.getAttackClass(), ObjectTower::ATTACK_NONE);
    }
    {
        SCOPED_TRACE("an advanced guild counts the basic guild's cost");
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(DataTowerType::WARRIOR, false);
        // Four upgrades bring the guild to level 4, the last one, from which it can be replaced by
        // an advanced type.
        for (int i = 0; i < 4; ++i)
            s.upgradeTower(false);
        s.m_pData->m_nKills = 77;
        s.buildTower(DataTowerType::BERSERKER, false);
        const DataTowerType& t = b.towerType(DataTowerType::BERSERKER);
        // The advanced guild starts over at its own level 0, although the slot and its kill points
        // carry on.
        EXPECT_EQ(s.m_pData->m_nLevel, 0);
        EXPECT_EQ(s.m_pData->m_nKills, 77) << "advancing keeps the kill points";
        EXPECT_EQ(s.getSellValue(), t.getSellValue(0));
        // Three quarters of the Berserker's own price would be the value of a guild built from
        // nothing; the real value must lie above it, because the money spent on the Warrior levels
        // is counted in.
        EXPECT_GT(s.getSellValue(), (3 * t.m_nCost[0] + 2) / 4);
    }
    {
        SCOPED_TRACE("a free guild, and after a free upgrade");
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(DataTowerType::HALFLING, true);
        EXPECT_EQ(b.game().getGold(), 100000);
        EXPECT_EQ(s.getSellValue(), 0);
        s.upgradeTower(true);
        EXPECT_EQ(s.getSellValue(), 0);
        s.upgradeTower(false);
        const DataTowerType& t = b.towerType(DataTowerType::HALFLING);
        // Only the paid step counts: after two free levels, the paid upgrade to level 2 is worth
        // the difference between the values of levels 2 and 1. Taking the full value of level 2
        // would turn free levels into gold.
        EXPECT_EQ(s.getSellValue(), t.getSellValue(2) - t.getSellValue(1));
    }
    {
        SCOPED_TRACE("an Industrious guild upgrades twice from its kill points in one check");
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(DataTowerType::BABY_OGRE, false);
        const DataTowerType& t = b.towerType(DataTowerType::BABY_OGRE);
        // Enough for two upgrades with 3 points over: the check pays m_nCost[1] to reach level 1,
        // then m_nCost[2] to reach level 2, and stops because 3 does not cover m_nCost[3]. A check
        // that upgraded once per call would end at level 1.
        s.m_pData->m_nKills = t.m_nCost[1] + t.m_nCost[2] + 3;
        const int nGold = b.game().getGold();
        s.checkIndustrious();
        EXPECT_EQ(s.m_pData->m_nLevel, 2);
        EXPECT_EQ(s.m_pData->m_nKills, 3);
        EXPECT_EQ(b.game().getGold(), nGold);
        // Both start at -1 so that an output the call failed to write would show up in the
        // comparisons below.
        int nKills = -1;
        int nNeeded = -1;
        s.getKillForUpgradeStat(nKills, nNeeded);
        EXPECT_EQ(nKills, 3);
        EXPECT_EQ(nNeeded, t.m_nCost[3]);
    }
}

// The battle screen draws its actors' layers sorted by y through a chain in the actors: an actor
// standing twice in one layer would link to itself and the drawing would never end.
TEST(ObjectTowerTest, AGuildStandsOnceInTheUnitsLayerThroughBuildsAdvancesAndSales)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    // Counts each occurrence by address and does not stop at the first, so a guild added twice
    // shows as 2 and not merely as present.
    auto standings = [&] {
        const BXVector& layer = b.host.m_Form.getDrawLayer(2);
        int n = 0;
        for (int i = 0; i < layer.size(); ++i)
            n += layer.at<BXObject>(i) == &s;
        return n;
    };
    EXPECT_EQ(standings(), 0);
    s.buildTower(DataTowerType::WARRIOR, false);
    EXPECT_EQ(standings(), 1);
    // The advance to Knight replaces a guild that is already in the layer. It must neither add the
    // actor a second time nor take it out.
    for (int i = 0; i < 4; ++i)
        s.upgradeTower(false);
    s.buildTower(DataTowerType::KNIGHT, false);
    EXPECT_EQ(standings(), 1) << "an advance keeps the guild where it stands";
    s.sellTower();
    EXPECT_EQ(standings(), 0);
    // A build after a sale has to register the actor again, since the sale took it out of the
    // layer.
    s.buildTower(DataTowerType::ARCHER, true);
    EXPECT_EQ(standings(), 1);
}

TEST(ObjectTowerTest, ImpossibleRestoredCommandsChangeNothing)
{
    struct Case {
        const char* pName;
        // The value -1 doubles as the expected m_nType after the command, so an empty slot must
        // still read -1.
        int nType;  // the slot's guild, -1 empty
        int nLevel;
        int nKind;
        int nParam;
    };
    // Each row breaks one precondition of a command: the level from which a guild may be replaced,
    // the last level, an occupied slot, or a type that exists. The command must then be dropped
    // whole, with no gold or score taken.
    const Case cases[] = {
        {"build on a level-2 guild", DataTowerType::WARRIOR, 2, DataUserInput::KIND_BUILD, DataTowerType::ARCHER},
        {"upgrade at the last level", DataTowerType::WARRIOR, 4, DataUserInput::KIND_UPGRADE, 0},
        {"upgrade an empty slot", -1, 0, DataUserInput::KIND_UPGRADE, 0},
        {"sell an empty slot", -1, 0, DataUserInput::KIND_SELL, 0},
        {"potion on an empty slot", -1, 0, DataUserInput::KIND_POTION, DataGame::POTION_HEALING},
        {"build of no type", -1, 0, DataUserInput::KIND_BUILD, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        if (c.nType >= 0) {
            // The guild is set up with free calls before the snapshots below, so whatever changes
            // after them can come only from the command.
            s.buildTower(c.nType, true);
            for (int i = 0; i < c.nLevel; ++i)
                s.upgradeTower(true);
        }
        const int nGold = b.game().getGold();
        const int nScore = b.game().getScore();
        const int nUnits = s.unitCount();
        DataUserInput input{0, c.nKind, 0, c.nParam, 0};
        // The command goes through the game and not straight to the slot, because the refusal has
        // to hold on the path that replayed input takes.
        b.game().doUserInput(input);
        EXPECT_EQ(b.game().getGold(), nGold);
        EXPECT_EQ(b.game().getScore(), nScore);
        EXPECT_EQ(s.m_pData->m_nType, c.nType);
        EXPECT_EQ(s.m_pData->m_nLevel, c.nLevel);
        EXPECT_EQ(s.unitCount(), nUnits);
        EXPECT_EQ(s.m_pData->m_nPotionQty, 0);
    }
}

TEST(ObjectTowerTest, UnitsStepOutThirtyTicksAfterABuildAndRefreshAfterAnUpgrade)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::WARRIOR, false);
    s.upgradeTower(false); // level 1: one unit
    // The build and the upgrade fall in the same tick, so one count of 30 covers both: nothing
    // after 29 ticks, out on the thirtieth.
    b.ticks(29);
    EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_INSIDE);
    b.tick();
    EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_WALK_TO_POINT);
    // Ample time for the walk to finish; the exact length of the walk is not under test.
    b.ticks(100);
    EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_STAND);
    EXPECT_EQ(unitOf(s, 0).m_nPathIdx, 0) << "a lone unit rallies on the slot point";
    // Level 2 has two units: the one outside walks home and steps out 150 ticks after the
    // command, the new one 30 ticks after it.
    s.upgradeTower(false);
    EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_GO_INSIDE);
    EXPECT_EQ(unitOf(s, 1).m_nTodo, DataTowerUnit::TODO_INSIDE);
    b.ticks(29);
    EXPECT_EQ(unitOf(s, 1).m_nTodo, DataTowerUnit::TODO_INSIDE);
    b.tick();
    // This relies on the order of the states in the enum: those above GO_INSIDE belong to a unit
    // that is outside, whatever it is doing there.
    EXPECT_GT(unitOf(s, 1).m_nTodo, DataTowerUnit::TODO_GO_INSIDE);
    // 29 + 1 + 119 makes 149 ticks since the upgrade. The old unit has reached home and waits, and
    // the next tick is the 150th.
    b.ticks(119);
    EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_INSIDE);
    b.tick();
    EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_WALK_TO_POINT);
    // The unit that went home comes back with the full health of the new level, which is how an
    // upgrade reaches units that were already out.
    EXPECT_EQ(unitOf(s, 0).m_nHP, b.towerType(DataTowerType::WARRIOR).m_nHP[2]);
}

TEST(ObjectTowerTest, AUnitThatDiesStepsOutThreeHundredTicksAfterItsDeath)
{
    // Index 0 dies on the slot point and index 50 dies fifty points away. Both must return at the
    // same tick, so the time spent getting home has to be part of the 300 and not added to it.
    for (const int nIdx : {0, 50}) {
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(DataTowerType::WARRIOR, false);
        standAt(s, 0, 0, nIdx);
        // The call answers true when the blow kills. The last argument is the serial of the enemy
        // that dealt it, which the unit keeps so that its next melee search can pass that enemy
        // over.
        EXPECT_TRUE(s.dealDamageToUnit(0, 100000, 42));
        EXPECT_EQ(unitOf(s, 0).m_nKillerSerial, 42);
        EXPECT_EQ(b.host.m_Voices.back(), std::make_pair(int(DataTowerType::WARRIOR), int(ObjectTower::VOICE_DIED)));
        b.ticks(299);
        EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_INSIDE) << nIdx;
        b.tick();
        EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_WALK_TO_POINT) << nIdx;
    }
}

TEST(ObjectTowerTest, RallyPointsDependOnTheBranchLengths)
{
    struct Case {
        int nMain;
        int nStraight;
        int nUnit;
        int nLevel; // Warrior: one unit at levels 0-1, two from 2
        int nSide, nBranch, nIdx;
    };
    // Two units rally 50 points out, one on each side; a lone unit, or a unit number beyond the
    // guild's count, rallies on the slot. A main branch of 30 with a straight one of 40 puts point
    // 50 at 50 - 30 = 20 on branch 2. With a straight branch of 15 the two together reach only 45,
    // so the unit stays on the last main point, 29.
    const Case cases[] = {
        {100, 0, 0, 2, 0, 0, 50}, {100, 0, 1, 2, 1, 0, 50}, {100, 0, 0, 0, 0, 0, 0},
        {30, 40, 0, 2, 0, 2, 20}, {30, 15, 0, 2, 0, 0, 29}, {100, 0, 2, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GuildBattle b;
        ObjectTower& s = b.addSlot(300, c.nMain, 100, c.nStraight);
        s.buildTower(DataTowerType::WARRIOR, true);
        for (int i = 0; i < c.nLevel; ++i)
            s.upgradeTower(true);
        // The walk is ordered directly and no tick follows. The target is read from the order
        // itself: parameters 1, 2 and 3 hold the side, the branch and the index.
        s.walkToDefaultPosition(c.nUnit);
        const DataTowerUnit& u = unitOf(s, c.nUnit);
        EXPECT_EQ(u.m_nTodoParam1, c.nSide) << c.nMain << " " << c.nStraight << " " << c.nUnit;
        EXPECT_EQ(u.m_nTodoParam2, c.nBranch);
        EXPECT_EQ(u.m_nTodoParam3, c.nIdx);
    }
}

TEST(ObjectTowerTest, AUnitWalksAcrossTheSlotPointToTheOtherSide)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    b.towerType(DataTowerType::WARRIOR).m_nMoveSpeed = 4;
    s.buildTower(DataTowerType::WARRIOR, true);
    DataTowerUnit& u = unitOf(s, 0);
    standAt(s, 0, 0, 10);
    u.m_nTodo = DataTowerUnit::TODO_WALK_TO_POINT;
    u.m_nTodoParam1 = 1;
    u.m_nTodoParam2 = 0;
    u.m_nTodoParam3 = 5;
    u.m_nAnim = DataTowerType::ANIM_WALK;
    u.m_nHold = 100; // no searching
    // Side and index after each step of 4 points: 10 to 6, 6 to 2, then 2 - 4 = -2, which becomes
    // index 2 on side 1, and finally 2 + 4 = 6 cut to the target 5. The index counts away from the
    // slot on both sides, so the sign flips at the crossing and no point is lost.
    const int expected[][2] = {{0, 6}, {0, 2}, {1, 2}, {1, 5}};
    for (const auto& e : expected) {
        s.onUpdateUnit(0);
        EXPECT_EQ(u.m_nSide, e[0]);
        EXPECT_EQ(u.m_nPathIdx, e[1]);
    }
    EXPECT_EQ(u.m_nTodo, DataTowerUnit::TODO_STAND);
    EXPECT_EQ(u.m_bFacing, 1);
}

TEST(ObjectTowerTest, KnockBackPushesAHundredPointsAcrossTheSlot)
{
    // From index 30 on side 1 the push spends 30 points reaching the slot and the other 70 on side
    // 0. A short branch stops the unit two below its length: 50 points give index 48, and 72
    // points are the fewest that still allow the full 70.
    for (const auto& [nLeft, nIdx] : {std::pair{100, 70}, {72, 70}, {50, 48}}) {
        GuildBattle b;
        ObjectTower& s = b.addSlot(300, nLeft);
        s.buildTower(DataTowerType::WARRIOR, true);
        standAt(s, 0, 1, 30);
        s.pushUnitBack(0, true);
        const DataTowerUnit& u = unitOf(s, 0);
        EXPECT_EQ(u.m_nSide, 0);
        EXPECT_EQ(u.m_nPathIdx, nIdx) << nLeft;
        // The hold and the push counter start at the same value, so the unit cannot act while it
        // is being pushed.
        EXPECT_EQ(u.m_nHold, 45);
        EXPECT_EQ(u.m_nPushed, 45);
    }
}

TEST(ObjectTowerTest, EachUnitSearchesOnlyOnItsOwnQuarterOfTheTicks)
{
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::BERSERKER);
    // The second unit is placed outside as well, so the two can be compared on the same turns.
    standAt(s, 1, 0, 0);
    b.enemyAt(310);
    for (int nTurn = 0; nTurn < 4; ++nTurn) {
        standAt(s, 0, 0, 0);
        standAt(s, 1, 0, 0);
        // A unit searches when the turn counter modulo 4 equals its number: 100 is the turn of
        // unit 0, 101 of unit 1, and on 102 and 103 neither looks. Setting the counter by hand
        // keeps the enemy in place, as no tick runs.
        b.game().m_nTurnCounter = 100 + nTurn;
        s.onUpdateUnit(0);
        s.onUpdateUnit(1);
        EXPECT_EQ(unitOf(s, 0).m_nTodo == DataTowerUnit::TODO_ATTACK, nTurn == 0) << nTurn;
        EXPECT_EQ(unitOf(s, 1).m_nTodo == DataTowerUnit::TODO_ATTACK, nTurn == 1) << nTurn;
    }
}

TEST(ObjectTowerTest, MeleeSearchesSkipTheKillerAndPreferForwardThenNearestTheGateThenEarlier)
{
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::WARRIOR);
    DataWalker* killer = b.enemyAt(320);
    // The serial is written directly instead of letting the enemy kill the unit, which would send
    // the unit home.
    unitOf(s, 0).m_nKillerSerial = killer->m_nSerial;
    EXPECT_EQ(s.getWalkerToAttackMelee(0), nullptr) << "the only one in reach killed it last time";
    DataWalker* near = b.enemyAt(330);  // nearest the gate, walking
    DataWalker* far = b.enemyAt(280);
    EXPECT_EQ(s.getWalkerToAttackMelee(0), near);
    near->m_nTodo = DataWalker::TODO_FREE;
    // The killer at 320 is still walking forward and is closer to the gate than the one at 280, so
    // this answer also shows that it goes on being skipped.
    EXPECT_EQ(s.getWalkerToAttackMelee(0), far) << "walking forward beats standing";
    near->m_nTodo = DataWalker::TODO_WALK_FORWARD;
    DataWalker* twin = b.enemyAt(330);
    // The two at 330 are equal by every rule, so a later candidate must be strictly better to
    // replace an earlier one. This keeps the choice fixed by list order.
    EXPECT_EQ(s.getWalkerToAttackMelee(0), near) << "among equals the earlier in the list";
    (void)twin;
    // The flag belongs to the type, so all four Gnolls become flyers at once and the search is
    // left with nobody.
    b.type(GNOLL).m_bFlying = true;
    EXPECT_EQ(s.getWalkerToAttackMelee(0), nullptr) << "melee units never reach flyers";
}

TEST(ObjectTowerTest, ARangerFiresHalfAgainAtALoneEnemyAndAtTheThreeMostDangerousOfFive)
{
    for (const int nEnemies : {1, 5}) {
        GuildBattle b;
        ObjectTower& s = b.standingGuild(DataTowerType::RANGER);
        std::vector<DataWalker*> enemies;
        for (int i = 0; i < nEnemies; ++i)
            enemies.push_back(b.enemyAt(450 + 20 * i));
        b.enemyAt(350); // inside the inner radius: never a target
        // The search fills the unit's target list and the next call shoots at what is in it, so
        // the two have to run in this order.
        ASSERT_TRUE(s.findEnemyToAttackRange(0, ObjectTower::ATTACK_TYPE_FIRST));
        s.unitDealDamageRange(0);
        const int a = b.towerType(DataTowerType::RANGER).m_nAttack[0];
        ASSERT_EQ(b.game().m_Arrows.size(), nEnemies == 1 ? 1 : 3);
        for (int i = 0; i < b.game().m_Arrows.size(); ++i) {
            const DataArrow* p = b.game().m_Arrows.at<DataArrow>(i);
            // The bonus for a lone enemy is integer arithmetic, so halves are dropped: an attack
            // of 25 gives 75 / 2 = 37.
            EXPECT_EQ(p->m_nDamage, nEnemies == 1 ? 3 * a / 2 : a);
            if (nEnemies == 5) {
                // Path indexes are x + 50, so the five enemies stand at 500, 520, 540, 560 and
                // 580. The three furthest along are those from 540 up.
                EXPECT_GE(p->m_pTarget->m_nPathIdx, 450 + 50 + 40) << "the three nearest the gate";
            }
        }
    }
}

TEST(ObjectTowerTest, AMageTakesTheMostArmouredEnemyOutsideItsInnerRadius)
{
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::MAGE);
    // With an inner radius of 40, the enemy at 320 is only 20 from the slot and drops out in spite
    // of its armour of 500. That leaves 10 at x 400 and 50 at x 380.
    b.towerType(DataTowerType::MAGE).m_nMinRadius = 40;
    b.armouredEnemyAt(320, 500); // inside the inner radius
    b.armouredEnemyAt(400, 10);
    DataWalker* heavy = b.armouredEnemyAt(380, 50);
    ASSERT_TRUE(s.findEnemyToAttackMagic(0, ObjectTower::ATTACK_TYPE_FIRST));
    EXPECT_EQ(unitOf(s, 0).m_pTarget[0], heavy);
}

// A mage whose target died before its blow casts nothing then: it takes the next enemy and
// casts at it three ticks later, once.
TEST(ObjectTowerTest, AMageWhoseTargetIsGoneCastsAtTheNextOneThreeTicksLater)
{
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::MAGE);
    DataWalker* first = b.armouredEnemyAt(380, 50);
    DataWalker* next = b.armouredEnemyAt(400, 10);
    // Health far above any bolt keeps the second enemy alive, so that its loss can be measured
    // exactly. The shot below is ten times larger and still kills the first.
    for (DataWalker* w : {first, next})
        w->m_nHP = w->m_nMaxHP = 1000000;
    b.type(GNOLL).m_nMoveSpeed = 0;
    first->m_nSpeed = next->m_nSpeed = 0;
    ASSERT_TRUE(s.findEnemyToAttackMagic(0, ObjectTower::ATTACK_TYPE_FIRST));
    ASSERT_EQ(unitOf(s, 0).m_pTarget[0], first);
    DataArrow shot;
    shot.m_nDamage = 10000000;
    // The death clears the target in the unit straight away, before any tick runs. The mage
    // therefore meets an empty target at its blow and not a pointer to a dead enemy.
    EnemyBattle::actor(first).receiveArrowAttack(shot);
    ASSERT_EQ(unitOf(s, 0).m_pTarget[0], nullptr);

    EXPECT_FALSE(s.unitDealDamageMagic(0)) << "the fight goes on at the next enemy";
    EXPECT_EQ(unitOf(s, 0).m_pTarget[0], next);
    EXPECT_EQ(next->m_nHP, next->m_nMaxHP) << "no bolt at the blow that found it";
    const int nCount = s.m_pType->m_nFrameCount[DataTowerType::ANIM_ATTACK];
    // The animation is set back to three frames before its end, so three updates make it wrap, and
    // the blow falls on the wrap.
    EXPECT_EQ(unitOf(s, 0).m_nAnimFrame, nCount - 3);

    // The unit's own update strikes it when the animation wraps, three ticks on.
    unitOf(s, 0).m_nHold = 0;
    const int P = s.m_pType->m_nAttack[0];
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(next->m_nHP, next->m_nMaxHP) << t;
        s.onUpdateUnit(0);
    }
    // A single bolt takes the attack less the enemy's armour of 10. A second bolt, or one cast at
    // the moment of the search, would show as a larger loss.
    EXPECT_EQ(next->m_nMaxHP - next->m_nHP, P - 10);
}

TEST(ObjectTowerTest, ChainLightningJumpsAtHalfPowerAndStrikesNoEnemyTwice)
{
    struct Case {
        int nKind;
        int nOthers;
        int nStruckOthers;
    };
    // With kind 1 the lightning jumps at most twice, so one other enemy is struck when there is
    // one and two are struck out of four. With kind 3 it reaches all six.
    for (const Case& c : {Case{1, 1, 1}, Case{1, 4, 2}, Case{3, 6, 6}}) {
        GuildBattle b;
        ObjectTower& s = b.standingGuild(DataTowerType::ARCHMAGE);
        b.game().m_nArchmageAttack = c.nKind;
        DataWalker* main = b.enemyAt(400);
        main->m_nHP = main->m_nMaxHP = 1000000;
        std::vector<DataWalker*> others;
        for (int i = 0; i < c.nOthers; ++i) {
            // The others stand 3 pixels apart close to the main target, so it is the number of
            // jumps and not the distance that limits who is struck.
            others.push_back(b.enemyAt(405 + 3 * i));
            others.back()->m_nHP = others.back()->m_nMaxHP = 1000000;
            others.back()->m_nArmor = 1; // below the main target's: the main target is picked first
        }
        main->m_nArmor = 5;
        ASSERT_TRUE(s.findEnemyToAttackMagic(0, ObjectTower::ATTACK_TYPE_FIRST));
        ASSERT_EQ(unitOf(s, 0).m_pTarget[0], main);
        s.unitDealDamageMagic(0);
        const int P = b.towerType(DataTowerType::ARCHMAGE).m_nAttack[0];
        // Indexed by the attack kind, with index 0 as a filler. Power falls as the kind rises: an
        // attack of 100 becomes 90 for kind 1 and 72 for kind 3.
        static const int percent[] = {0, 90, 80, 72};
        const int p = percent[c.nKind] * P / 100;
        EXPECT_EQ(main->m_nMaxHP - main->m_nHP, p - 5);
        int nStruck = 0;
        for (DataWalker* o : others) {
            const int nLost = o->m_nMaxHP - o->m_nHP;
            // Each other enemy loses either nothing or exactly one jump: half the power less its
            // armour of 1. With p = 90 that is 45 - 1 = 44. A second strike on the same enemy
            // would give a loss that matches neither.
            EXPECT_TRUE(nLost == 0 || nLost == p / 2 - 1) << nLost;
            nStruck += nLost > 0;
        }
        EXPECT_EQ(nStruck, c.nStruckOthers);
    }
}

TEST(ObjectTowerTest, AFrostVolleyIsDealtRoundFromTheLeastArmoured)
{
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::ARCHMAGE);
    b.game().m_nArchmageAttack = 5; // 8 bolts
    // The enemies are spawned in an order different from that of their armour, so the deal below
    // can only come out right if the search sorts them by armour.
    DataWalker* e30 = b.armouredEnemyAt(380, 30);
    DataWalker* e10 = b.armouredEnemyAt(390, 10);
    DataWalker* e20 = b.armouredEnemyAt(400, 20);
    for (DataWalker* w : {e10, e20, e30})
        w->m_nHP = w->m_nMaxHP = 1000000;
    ASSERT_TRUE(s.findEnemyToAttackMagic(0, ObjectTower::ATTACK_TYPE_FIRST));
    s.unitDealDamageMagic(0);
    ASSERT_EQ(b.game().m_Frosts.size(), 8);
    auto bolts = [&](DataWalker* w) {
        int n = 0;
        for (int i = 0; i < b.game().m_Frosts.size(); ++i)
            n += b.game().m_Frosts.at<DataArrow>(i)->m_pTarget == w;
        return n;
    };
    // Dealt in turn to 10, 20, 30, eight bolts go 3, 3 and 2: the two full rounds use six, and the
    // last two fall to the least armoured pair.
    EXPECT_EQ(bolts(e10), 3);
    EXPECT_EQ(bolts(e20), 3);
    EXPECT_EQ(bolts(e30), 2);
}

TEST(ObjectTowerTest, BlowsOnUnitsFollowBlockingPoisonImmunityAndRage)
{
    {
        SCOPED_TRACE("Blocking");
        GuildBattle b;
        ObjectTower& s = b.standingGuild(DataTowerType::WARRIOR);
        // The ability is added to this guild's own copy of the flags, so the Warrior type itself
        // keeps its usual abilities.
        s.m_pData->m_nSpecial2 |= Special2::BLOCKING;
        DataWalker* w = b.enemyAt(310);
        w->m_nAttack = 1000;
        const int nMax = unitOf(s, 0).m_nHP;
        int nUnitX = 0;
        EXPECT_FALSE(s.receiveAttack(w, 0, b.type(GNOLL), 0, 310, nUnitX));
        EXPECT_EQ(nUnitX, 300);
        // A blocked blow of 1000 still costs one point of health.
        EXPECT_EQ(unitOf(s, 0).m_nHP, nMax - 1);
        EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_ATTACK) << "it strikes back";
        // A block does not repeat on the very next blow: this second one lands in full, reduced
        // only by the armour of level 0.
        s.receiveAttack(w, 0, b.type(GNOLL), 0, 310, nUnitX);
        const int d = DataGame::calcDamage(1000, b.towerType(DataTowerType::WARRIOR).m_nArmor[0]);
        EXPECT_EQ(unitOf(s, 0).m_nHP, nMax - 1 - d);
    }
    {
        SCOPED_TRACE("poison on a Poison Immunity guild");
        GuildBattle b;
        ObjectTower& s = b.standingGuild(DataTowerType::RANGER);
        b.type(GNOLL).m_nSpecial |= Special::POISON;
        DataWalker* w = b.enemyAt(310);
        int nUnitX = 0;
        EXPECT_FALSE(s.receiveAttack(w, 0, b.type(GNOLL), 0, 310, nUnitX));
        EXPECT_EQ(unitOf(s, 0).m_nPoison, 0);
        // Immunity is read from the slot's flags when the blow lands, so clearing the bit here is
        // enough for the next blow to poison the unit.
        s.m_pData->m_nSpecial &= ~Special::POISON_IMMUNITY;
        s.receiveAttack(w, 0, b.type(GNOLL), 0, 310, nUnitX);
        EXPECT_EQ(unitOf(s, 0).m_nPoison, 40);
    }
    // The stronger kind of rage replaces the weaker and is not added to it: ALPHA_RAGE with RAGE
    // gives 200, not 250. ETERNAL_RAGE gains nothing from being hit.
    for (const auto& [nBits, nGain] : {std::pair<uint32_t, int>{Special::ALPHA_RAGE | Special::RAGE, 200},
                                       {Special::TRUE_RAGE | Special::RAGE, 100}, {Special::RAGE, 50},
                                       {Special::ETERNAL_RAGE, 0}}) {
        GuildBattle b;
        ObjectTower& s = b.standingGuild(DataTowerType::WARRIOR);
        // Assigned, not added, so no ability the Warrior already has can affect the gain.
        s.m_pData->m_nSpecial = nBits;
        DataWalker* w = b.enemyAt(310);
        int nUnitX = 0;
        s.receiveAttack(w, 0, b.type(GNOLL), 0, 310, nUnitX);
        EXPECT_EQ(unitOf(s, 0).m_nRage, nGain) << nBits;
    }
}

TEST(ObjectTowerTest, HealingIsSharedRoundedUpAndAGuildWithoutUnitsTakesItHarmlessly)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::RANGER, true);
    s.upgradeTower(true);
    s.upgradeTower(true);
    ASSERT_EQ(s.unitCount(), 3);
    for (int n = 0; n < 3; ++n) {
        standAt(s, n, n & 1, 10);
        // The wounds are far deeper than the healing, so the cap at full health does not hide the
        // size of the share.
        unitOf(s, n).m_nHP -= 500;
    }
    s.castSpellToAll(DataGame::SPELL_HEALING, 100);
    // 100 shared by three units is 33.3 each, rounded up to 34, so together they get slightly more
    // than was cast.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(unitOf(s, n).m_nHP, b.towerType(DataTowerType::RANGER).m_nHP[2] - 500 + 34);

    ObjectTower& gnome = b.addSlot(600);
    gnome.buildTower(DataTowerType::GNOME, true);
    EXPECT_EQ(gnome.unitCount(), 0);
    // A share among zero units would be a division by zero. The calls and the ticks after them
    // check only that a guild without units gets through them.
    gnome.castSpellToAll(DataGame::SPELL_HEALING, 100);
    gnome.castSpellToAll(DataGame::SPELL_ARMAGEDDON, 100);
    gnome.givePotion(DataGame::POTION_HEALING);
    b.ticks(50);
}

TEST(ObjectTowerTest, AHeroDyingWithOneBreakableKindWornBreaksIt)
{
    struct Case {
        int nIcon3;
        int nIcon4;
        int nBrokenSlot; // -1 none
        int nNewIcon;
        int nNewValue;
    };
    // Icons 20 and 22 are the breakable kinds, and 5 and 6 are not. A broken 20 becomes icon 21
    // worth 22, and a broken 22 becomes icon 23 worth 11. Two of the same kind break just the one
    // in slot 4, while one of each kind leaves both whole.
    for (const Case& c : {Case{20, 5, 3, 225 - 204, 22}, Case{5, 22, 4, 227 - 204, 11}, Case{20, 20, 4, 21, 22},
                          Case{20, 22, -1, 0, 0}, Case{5, 6, -1, 0, 0}}) {
        GuildBattle b;
        // Guild type 0 is the hero's, and it takes its equipment from the first hero of the
        // profile.
        ObjectTower& s = b.standingGuild(0);
        DataHero& hero = b.data.m_Profile.m_Heroes[0];
        hero.m_Items[3].m_nIcon = c.nIcon3;
        hero.m_Items[4].m_nIcon = c.nIcon4;
        hero.m_Items[3].m_nValue = hero.m_Items[4].m_nValue = 1000;
        s.dealDamageToUnit(0, 1000000, -1);
        for (int nSlot : {3, 4}) {
            const DataArtifact& item = hero.m_Items[nSlot];
            if (nSlot == c.nBrokenSlot) {
                EXPECT_EQ(item.m_nIcon, c.nNewIcon) << nSlot;
                EXPECT_EQ(item.m_nValue, c.nNewValue);
            } else {
                // An item that survives is recognised by its untouched value of 1000, which no
                // broken item has.
                EXPECT_EQ(item.m_nValue, 1000) << c.nIcon3 << " " << c.nIcon4 << " slot " << nSlot;
            }
        }
    }
}

// In a duel the opponent's battle is a mirror of the player's: its guilds, its kills and its
// fallen hero change nothing of the player's profile.
TEST(ObjectTowerTest, TheDuelOpponentsBattleChangesNothingOfTheProfile)
{
    GuildBattle b;
    DataGame& opponent = b.data.m_GameOpponent;
    opponent.m_nGold = 100000;
    opponent.m_nLives = 20;
    opponent.m_nTurnCounter = 0;
    // The opponent's slot is put together by hand, because the fixture's helpers serve the
    // player's battle: a path template, the slot's data with its position and path, and the actor.
    TowerTemplate* t = b.data.addTowerTemplate();
    t->m_Pos.set(300, 200);
    // Index 0 is the slot point on both sides, so side 0 runs left from x 300 and side 1 runs
    // right from it.
    for (int i = 0; i < 100; ++i) {
        t->m_Path.m_Branch[0][0].add(300 - i, 200);
        t->m_Path.m_Branch[1][0].add(300 + i, 200);
    }
    auto* pSlot = new DataTower();
    pSlot->m_Pos.set(300, 200);
    pSlot->m_pPath = &t->m_Path;
    opponent.addTower(pSlot);
    auto* pActor = new ObjectTower(&b.host.m_Form, &opponent, pSlot, nullptr, b.host.m_pUIImage, b.host.m_pUnitImage);
    // The data and the actor refer to each other. The constructor is given the data, but the link
    // back has to be set here.
    pSlot->m_pObject = pActor;

    DataProfile& profile = b.data.m_Profile;
    DataHero& hero = profile.m_Heroes[0];
    hero.m_Items[3].m_nIcon = 20; // one breakable kind worn: the player's own hero would break it
    hero.m_Items[4].m_nIcon = 5;
    hero.m_Items[3].m_nValue = hero.m_Items[4].m_nValue = 1000;
    const int nHeroTrack = b.towerType(0).m_nTrackID;
    const int nGnollTrack = b.type(GNOLL).m_nTrackID;
    // Baselines are taken before anything happens in the opponent's battle, so the comparison does
    // not depend on what the profile already holds.
    const int nHeroBuilt = profile.m_Tracker.getTotal(nHeroTrack);
    const int nGnollKills = profile.m_Tracker.getTotal(nGnollTrack);

    pActor->buildTower(0, true);
    standAt(*pActor, 0, 0, 0);
    pActor->dealDamageToUnit(0, 1000000, -1);
    EXPECT_EQ(hero.m_Items[3].m_nValue, 1000);
    EXPECT_EQ(hero.m_Items[3].m_nIcon, 20);
    EXPECT_EQ(hero.m_Items[4].m_nValue, 1000);

    // Without a corpse the walker leaves the list when its death animation ends, so its removal
    // can be awaited in a known number of ticks.
    b.type(GNOLL).m_bLeaveCorpse = false;
    DataWalker* w = opponent.spawnMonsterImmediate(GNOLL, 0, 0, 150, 0, 0);
    DataArrow shot;
    shot.m_nDamage = 1000000;
    EnemyBattle::actor(w).receiveArrowAttack(shot);
    b.ticks(b.type(GNOLL).m_nFrameCount[DataWalkerType::ANIM_DEATH] + 1);
    // The empty list shows that the death ran to its end. Without this, unchanged kill totals
    // might only mean that the kill had not been counted yet.
    EXPECT_EQ(opponent.m_Walkers.size(), 0);
    EXPECT_EQ(profile.m_Tracker.getTotal(nHeroTrack), nHeroBuilt);
    EXPECT_EQ(profile.m_Tracker.getTotal(nGnollTrack), nGnollKills);

    // The player's own battle still counts.
    ObjectTower& mine = b.addSlot(500);
    mine.buildTower(DataTowerType::WARRIOR, true);
    // The contrast to the checks above: the same kind of free build, made in the player's own
    // battle, does raise the tracker.
    EXPECT_EQ(profile.m_Tracker.getTotal(b.towerType(DataTowerType::WARRIOR).m_nTrackID), 1);
}

TEST(ObjectTowerTest, ASecondDeliveryOfTheSamePotionAddsFiveDoses)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::WARRIOR, true);
    s.givePotion(DataGame::POTION_HEALING);
    EXPECT_EQ(s.m_pData->m_nPotionQty, 5);
    s.givePotion(DataGame::POTION_HEALING);
    EXPECT_EQ(s.m_pData->m_nPotionQty, 10);
    standAt(s, 0, 0, 0);
    // The blow is sized to leave exactly 50 health. That is low enough to make the unit drink, and
    // one dose goes from the ten.
    s.dealDamageToUnit(0, unitOf(s, 0).m_nHP - 50, -1);
    EXPECT_EQ(s.m_pData->m_nPotionQty, 9) << "a unit near death drinks";
}

TEST(ObjectTowerTest, TheSunAndMoonTowersCastBoltsAndKill)
{
    for (const int nType : {DataTowerType::MAGE_SUN, DataTowerType::MAGE_MOON}) {
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(nType, true);
        DataWalker* w = b.enemyAt(390);
        w->m_nHP = 300;
        // The speed is zeroed in the type and in the walker itself, because each walker carries
        // its own; left moving, it could walk out of range before it dies.
        b.type(GNOLL).m_nMoveSpeed = 0;
        w->m_nSpeed = 0;
        // The loop stops as soon as the enemy is gone, and w is used after that only as an
        // argument to alive. The limit of 400 ticks turns a tower that does not fire into a
        // failure, not an endless run.
        for (int t = 0; t < 400 && b.alive(w); ++t)
            b.tick();
        EXPECT_FALSE(b.alive(w)) << nType;
    }
}

TEST(ObjectTowerTest, ATrapComesOnceWithTheUpgradeThatGrantsItAndGoesAfterASale)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::HALFLING, true);
    s.upgradeTower(true);
    s.upgradeTower(true);
    EXPECT_EQ(s.m_pTrap, nullptr);
    s.upgradeTower(true); // level 3: Build Trap
    ASSERT_NE(s.m_pTrap, nullptr);
    ObjectTrap* pTrap = s.m_pTrap;
    s.upgradeTower(true);
    // A further upgrade past the one that grants the trap must keep the same object; a new one
    // would leave two traps on the map.
    EXPECT_EQ(s.m_pTrap, pTrap);
    const int nObjects = b.host.m_Form.getObjects().size();
    s.sellTower();
    // The sale only lets go of the trap, which removes itself on its next update, so the count is
    // right after a tick. It falls by one because the guild's actor stays on the form as an empty
    // slot.
    b.tick();
    EXPECT_EQ(b.host.m_Form.getObjects().size(), nObjects - 1);
}

TEST(ObjectTrapTest, ASnapHitsEveryGroundEnemyInItsBoxTwiceSixTicksApartButNeverAFlyer)
{
    GuildBattle b;
    b.type(GNOLL).m_nMoveSpeed = 0;
    b.type(GNOLL).m_nSpecial |= Special::POISON_IMMUNITY; // only the blows count
    b.type(3).m_nMoveSpeed = 0;
    b.type(3).m_bFlying = true;
    // The trap is made without an owning guild, at the point the enemies below are measured from:
    // 290 and 320 lie inside its box and 330 lies outside.
    auto* pTrap = new ObjectTrap(&b.host.m_Form, nullptr, &b.game(), nullptr, 300, 200);
    // It is armed by hand, since a trap can snap only from this state.
    pTrap->m_nState = ObjectTrap::STATE_ARMED;
    DataWalker* a = b.enemyAt(290);
    DataWalker* c = b.enemyAt(320);
    DataWalker* far = b.enemyAt(330);
    DataWalker* flyer = b.enemyAt(300, 3);
    for (DataWalker* w : {a, c, far, flyer}) {
        w->m_nSpeed = 0;
        w->m_nHP = w->m_nMaxHP = 1000000;
    }
    // The trap looks when the counter modulo 4 is 1. The first tick handles turn 4 and does
    // nothing, and the second handles turn 5 and snaps.
    b.game().m_nTurnCounter = 4; // the trap looks on turns 5, 9, ...
    b.tick();
    EXPECT_EQ(pTrap->m_nState, ObjectTrap::STATE_ARMED) << "turn 4 is not its turn";
    b.tick();
    EXPECT_EQ(pTrap->m_nState, ObjectTrap::STATE_SNAPPING);
    const int d = DataGame::calcDamage(ObjectTrap::ATTACK, 0);
    // The first blow falls in the same tick as the change of state, so the wait for the second is
    // counted from here: five ticks without change, then the sixth.
    EXPECT_EQ(a->m_nMaxHP - a->m_nHP, d);
    EXPECT_EQ(c->m_nMaxHP - c->m_nHP, d);
    EXPECT_EQ(far->m_nHP, far->m_nMaxHP);
    EXPECT_EQ(flyer->m_nHP, flyer->m_nMaxHP);
    b.ticks(5);
    EXPECT_EQ(a->m_nMaxHP - a->m_nHP, d);
    b.tick();
    EXPECT_EQ(a->m_nMaxHP - a->m_nHP, 2 * d);
    EXPECT_EQ(c->m_nMaxHP - c->m_nHP, 2 * d);
    EXPECT_EQ(flyer->m_nHP, flyer->m_nMaxHP);
}

} // namespace

namespace {

TEST(ObjectTowerTest, SoundsAndThePendingVoicePlayWhenTheFirstUnitStepsOut)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::WARRIOR, false);
    // The whole list is compared, so the build makes exactly one sound. In this test 40 is heard
    // on a build, 42 on an upgrade and 41 on a sale.
    EXPECT_EQ(b.host.m_Sounds, std::vector<int>{40});
    // The sound comes with the command, but the voice waits until a unit steps out, 30 ticks after
    // the build.
    b.ticks(30);
    ASSERT_FALSE(b.host.m_Voices.empty());
    EXPECT_EQ(b.host.m_Voices.front(), std::make_pair(int(DataTowerType::WARRIOR), int(ObjectTower::VOICE_BUILT)));
    s.upgradeTower(false);
    EXPECT_EQ(b.host.m_Sounds.back(), 42);
    EXPECT_EQ(s.m_nPendingVoice, ObjectTower::VOICE_UPGRADED);
    s.upgradeTower(false);
    s.upgradeTower(false);
    s.upgradeTower(false);
    // Only one voice is kept pending and each upgrade overwrites it, so several quick upgrades end
    // in a single line, the one for the last level.
    EXPECT_EQ(s.m_nPendingVoice, ObjectTower::VOICE_LAST_LEVEL);
    s.sellTower();
    EXPECT_EQ(b.host.m_Sounds.back(), 41);
    // The sale drops the pending voice; otherwise it could be spoken later by a guild that no
    // longer exists, or by the next one built here.
    EXPECT_EQ(s.m_nPendingVoice, -1);
}

TEST(ObjectTowerTest, ADestroyedGuildSoundsAsASaleWithoutGoldScoreOrTracker)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::WARRIOR, false);
    const int nGold = b.game().getGold();
    const int nScore = b.game().getScore();
    // The ID is read before the guild is destroyed, because the slot is empty afterwards.
    const int nTrackID = s.m_pType->m_nTrackID;
    b.data.m_Profile.m_Tracker.enable();
    const int nTrack = b.data.m_Profile.m_Tracker.getTotal(nTrackID);
    b.host.m_Sounds.clear();
    s.destroyTower();
    EXPECT_EQ(b.host.m_Sounds, std::vector<int>{41});
    EXPECT_EQ(s.m_pData->m_nType, DataTowerType::EMPTY);
    EXPECT_EQ(s.m_nPendingVoice, -1);
    EXPECT_EQ(b.game().getGold(), nGold);
    EXPECT_EQ(b.game().getScore(), nScore);
    EXPECT_EQ(b.data.m_Profile.m_Tracker.getTotal(nTrackID), nTrack);
    b.host.m_Sounds.clear();
    s.destroyTower();
    EXPECT_TRUE(b.host.m_Sounds.empty()) << "an empty slot has nothing to lose";
}

TEST(ObjectTowerTest, TheSlotTakesTouchesInItsBoxOnThePlayersSideOnly)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    struct Case {
        int x, y;
        int nMirrorX;
        int nAnswer;
    };
    // For a slot at (300, 200) the box takes x from 250 to 349 and y from 104 to 200: x 350 is
    // already out, and so are y 103 and 201. A mirror offset other than 0 marks the opponent's
    // side, where even a touch in the middle is refused.
    for (const Case& c : {Case{300, 150, 0, 0}, Case{250, 104, 0, 0}, Case{349, 200, 0, 0}, Case{350, 150, 0, -1},
                          Case{300, 103, 0, -1}, Case{300, 201, 0, -1}, Case{300, 150, 480, -1}}) {
        s.m_pData->m_nMirrorX = c.nMirrorX;
        EXPECT_EQ(s.onMouseDown(c.x, c.y, false), c.nAnswer) << c.x << " " << c.y;
    }
    s.m_pData->m_nMirrorX = 0;
    // With the last argument true the touch also gives the slot the focus. The calls above pass
    // false and leave it without, which is why they can be repeated.
    EXPECT_EQ(s.onMouseDown(300, 150, true), 0);
    EXPECT_TRUE(s.hasFocus());
    EXPECT_EQ(s.onMouseDown(300, 150, false), -1) << "in focus the menu takes the touches";
}

TEST(ObjectTowerTest, TheAngryStatShowsEachUnitsRageOrADashForOneInside)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::BERSERKER, true);
    char text[32];
    s.getAngryStat(text);
    EXPECT_STREQ(text, "-/-");
    standAt(s, 0, 0, 10);
    unitOf(s, 0).m_nRage = 1000;
    s.getAngryStat(text);
    // Rage is shown scaled down, 1000 as 40 and 12 as 0. A dash therefore means that the unit is
    // inside, while 0 means that it is outside with too little rage to show.
    EXPECT_STREQ(text, "40/-");
    standAt(s, 1, 1, 10);
    unitOf(s, 1).m_nRage = 12;
    s.getAngryStat(text);
    EXPECT_STREQ(text, "40/0");
}

TEST(ObjectTowerTest, NoUnitKeepsAnEnemyThatIsGone)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::RANGER, true);
    s.upgradeTower(true);
    s.upgradeTower(true);
    for (int n = 0; n < 3; ++n)
        standAt(s, n, n & 1, 0);
    std::vector<DataWalker*> enemies;
    for (int i = 0; i < 3; ++i)
        enemies.push_back(b.enemyAt(450 + 20 * i));
    // Two units aim at the same enemies, so one death has to be cleared out of both target lists.
    ASSERT_TRUE(s.findEnemyToAttackRange(0, ObjectTower::ATTACK_TYPE_FIRST));
    ASSERT_TRUE(s.findEnemyToAttackRange(1, ObjectTower::ATTACK_TYPE_FIRST));
    // The second target is taken, not the first, to show that a gap in the middle of the list
    // leaves the others in place.
    DataWalker* gone = unitOf(s, 0).m_pTarget[1];
    ASSERT_NE(gone, nullptr);
    DataArrow shot;
    shot.m_nDamage = 10000000;
    EnemyBattle::actor(gone).receiveArrowAttack(shot);
    for (int n = 0; n < 2; ++n)
        for (DataWalker* p : unitOf(s, n).m_pTarget)
            EXPECT_NE(p, gone);
    EXPECT_NE(unitOf(s, 0).m_pTarget[0], nullptr) << "only the one parameter is cleared";
    // Nothing is asserted after these ticks. They run past the removal of the dead enemy, when a
    // pointer kept anywhere would be used after its object is gone.
    b.ticks(60); // the corpse goes, the units shoot on at the others
}

TEST(ObjectTowerTest, AKnockBackEnemysSplashHitsOnlyMeleeGuildsUnitsInFrontOfIt)
{
    // The three guilds stand in the same place under the same blow, so the guild's type alone
    // decides: the Warrior is hit and pushed, the Knight and the Archer are not.
    for (const int nType : {DataTowerType::WARRIOR, DataTowerType::KNIGHT, DataTowerType::ARCHER}) {
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(nType, true);
        standAt(s, 0, 1, 20); // x 320
        b.type(GNOLL).m_nSpecial |= Special::KNOCKBACK;
        DataWalker* w = b.enemyAt(330);
        w->m_bFacing = false; // facing left, towards the unit
        w->m_nAttack = 50;
        b.game().dealSplashDamageWithPush(w, b.type(GNOLL), 0, BXPoint(330, 200));
        const bool bHit = nType == DataTowerType::WARRIOR;
        EXPECT_EQ(unitOf(s, 0).m_nPushed > 0, bHit) << nType;
        if (bHit) {
            EXPECT_EQ(unitOf(s, 0).m_nSide, 0) << "pushed away to the left, across the slot";
            // Of the 100 points, 20 bring the unit back to the slot and 80 carry it along side 0.
            EXPECT_EQ(unitOf(s, 0).m_nPathIdx, 80);
        }
    }
}

TEST(ObjectTowerTest, SpellsOnUnits)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::WARRIOR, true);
    s.upgradeTower(true);
    s.upgradeTower(true);
    standAt(s, 0, 0, 10);
    standAt(s, 1, 1, 10);
    DataTowerType& t = b.towerType(DataTowerType::WARRIOR);
    // A resistance this large makes the two kinds of damage clearly different, so a spell that
    // wrongly counted it would be noticed.
    t.m_nResist[2] = 1000;
    const int nMax = unitOf(s, 0).m_nHP;
    s.castSpellToAll(DataGame::SPELL_ARMAGEDDON, 300);
    EXPECT_EQ(unitOf(s, 0).m_nHP, nMax - DataGame::calcDamage(300, t.m_nArmor[2])) << "no resistance";
    // The damage comes first and the unit second here, the reverse of dealDamageToUnit; swapped
    // numbers would compile without complaint.
    s.dealMagicDamageToUnit(300, 1);
    EXPECT_EQ(unitOf(s, 1).m_nHP,
              nMax - DataGame::calcDamage(300, t.m_nArmor[2]) - DataGame::calcDamage(300, t.m_nArmor[2] + 1000))
        << "the Armageddon, then a magic hit with resistance";
    s.castSpellToAll(DataGame::SPELL_METEOR_SHOWER, 70);
    // One meteor is created for each of the two units outside, and the damage is not yet done at
    // this point.
    EXPECT_EQ(b.game().m_Meteors.size(), 2);
    s.castSpellToAll(DataGame::SPELL_ARMAGEDDON, 1000000);
    EXPECT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_GO_INSIDE);
    // Parameter 5 carries the wait inside, so a unit that died is held back for the respawn time,
    // while a living one sent home is not.
    EXPECT_EQ(unitOf(s, 0).m_nTodoParam5, ObjectTower::RESPAWN_TIME);
}

TEST(ObjectTowerTest, QuickUpdateMovesNothingAndStopsInsideUnitsOneTickShort)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300);
    s.buildTower(DataTowerType::BERSERKER, true); // Rage
    standAt(s, 0, 0, 20);
    unitOf(s, 0).m_nHP -= 100;
    unitOf(s, 0).m_nRage = 10;
    // The counter is set by hand because quickUpdate is called without the battle's own tick.
    // Forty turns contain ten multiples of four, and ten regenerations of 10 make good exactly the
    // 100 lost above.
    for (int t = 0; t < 40; ++t) {
        b.game().m_nTurnCounter = t;
        s.quickUpdate();
    }
    EXPECT_EQ(unitOf(s, 0).m_nPathIdx, 20);
    EXPECT_EQ(unitOf(s, 0).m_nHP, b.towerType(DataTowerType::BERSERKER).m_nHP[0]) << "ten regenerations of 10";
    EXPECT_EQ(unitOf(s, 0).m_nRage, 0);
    // Unit 1 has been inside for forty updates, longer than the 30 ticks after which a full update
    // would send it out. An index of -1 means that it has no place on the branches yet.
    EXPECT_EQ(unitOf(s, 1).m_nTodo, DataTowerUnit::TODO_INSIDE);
    EXPECT_EQ(unitOf(s, 1).m_nPathIdx, -1);
}

TEST(ObjectTowerTest, AnIndustriousGuildPaysAnUpgradeWhenAUnitDies)
{
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::BABY_OGRE);
    // The points cover the first upgrade exactly, so the comparison must accept equality, and
    // nothing is left over.
    s.m_pData->m_nKills = b.towerType(DataTowerType::BABY_OGRE).m_nCost[1];
    s.dealDamageToUnit(0, 1000000, -1);
    EXPECT_EQ(s.m_pData->m_nLevel, 1);
    EXPECT_EQ(s.m_pData->m_nKills, 0);
}

TEST(ObjectTowerTest, AChasingUnitWalksToTheNearestBranchPointInTheEnemysRow)
{
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::WARRIOR);
    DataWalker* w = b.enemyAt(370);
    s.chase(0, w);
    const DataTowerUnit& u = unitOf(s, 0);
    EXPECT_EQ(u.m_nTodo, DataTowerUnit::TODO_WALK_TO_POINT);
    // The enemy stands 70 to the right of the slot, hence side 1. Index 71 lies at x 371, one
    // pixel from it, while the neighbouring candidate 67 lies at x 367, three pixels away.
    EXPECT_EQ(u.m_nTodoParam1, 1);
    EXPECT_EQ(u.m_nTodoParam2, 0);
    // Every fourth point from the last (99, 95, ... 71, 67): 71 is nearest x 370.
    EXPECT_EQ(u.m_nTodoParam3, 71);
}

TEST(ObjectTowerTest, AStrollOfAWanderingUnitStaysOnItsBranches)
{
    GuildBattle b;
    ObjectTower& s = b.addSlot(300, 60, 60, 30);
    s.buildTower(DataTowerType::ARCHER, true);
    standAt(s, 0, 0, 10);
    // A positive distance leads away from the slot: 10 + 20 = 30, still on the main branch of 60.
    EXPECT_TRUE(s.setToWalkRandom(0, 20));
    EXPECT_EQ(unitOf(s, 0).m_nTodoParam3, 30);
    standAt(s, 0, 0, 10);
    EXPECT_TRUE(s.setToWalkRandom(0, -20)) << "inwards across the slot";
    // 10 - 20 = -10, which is index 10 on the other side, counted outwards again.
    EXPECT_EQ(unitOf(s, 0).m_nTodoParam1, 1);
    EXPECT_EQ(unitOf(s, 0).m_nTodoParam3, 10);
    standAt(s, 0, 0, 50);
    EXPECT_TRUE(s.setToWalkRandom(0, 20)) << "onto the only side branch";
    EXPECT_EQ(unitOf(s, 0).m_nTodoParam2, 2);
    // 50 + 20 = 70 lies past the 60 main points, and the 10 that remain become the index on branch
    // 2.
    EXPECT_EQ(unitOf(s, 0).m_nTodoParam3, 10);
    standAt(s, 1, 1, 50);
    EXPECT_FALSE(s.setToWalkRandom(1, 20)) << "side 1 has no branch beyond its end";
}

TEST(ObjectTrapTest, ASaleRemovesTheTrapOnItsNextUpdateInEveryState)
{
    for (int nState = 0; nState <= 4; ++nState) {
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(DataTowerType::HALFLING, true);
        for (int i = 0; i < 3; ++i)
            s.upgradeTower(true);
        ASSERT_NE(s.m_pTrap, nullptr);
        // The state is forced, because reaching each one by play would need enemies and long
        // waits. The removal must not depend on what the trap is doing.
        s.m_pTrap->m_nState = nState;
        const int nObjects = b.host.m_Form.getObjects().size();
        s.sellTower();
        // The guild drops its pointer at once, though the object lives until its next update, so
        // nothing can reach the trap through the guild in between.
        EXPECT_EQ(s.m_pTrap, nullptr);
        b.tick();
        EXPECT_EQ(b.host.m_Form.getObjects().size(), nObjects - 1) << nState;
    }
}

} // namespace

namespace {

TEST(ObjectTowerTest, TheBattleVoiceNeedsSixtyQuietCyclesAndChatterComesWhenItsCountIsPassed)
{
    // The limit is tested on both sides: 60 quiet cycles allow the voice and 59 do not.
    for (const auto& [nCycles, bVoice] : {std::pair{60, true}, {59, false}}) {
        GuildBattle b;
        ObjectTower& s = b.standingGuild(DataTowerType::WARRIOR);
        b.enemyAt(310);
        b.host.m_Voices.clear();
        s.m_nVoiceCycles = nCycles;
        // Turn 8 is a multiple of four, so unit 0 searches on it and finds the enemy in one
        // update.
        b.game().m_nTurnCounter = 8;
        s.onUpdateUnit(0);
        ASSERT_EQ(unitOf(s, 0).m_nTodo, DataTowerUnit::TODO_ATTACK);
        const bool bPlayed = !b.host.m_Voices.empty() && b.host.m_Voices.back().second == ObjectTower::VOICE_BATTLE;
        EXPECT_EQ(bPlayed, bVoice) << nCycles;
        // A voice that plays restarts the count. One that is held back leaves it alone, so the
        // quiet time goes on adding up.
        EXPECT_EQ(s.m_nVoiceCycles, bVoice ? 0 : nCycles);
    }
    GuildBattle b;
    ObjectTower& s = b.standingGuild(DataTowerType::WARRIOR);
    unitOf(s, 0).m_nHold = 1000; // it stands without searching
    // Each finished round of the standing animation adds one cycle. Three rounds take the count to
    // 3, the first value above 2, so the chatter comes once, in the third round.
    s.m_nNextChatter = 2;
    s.m_nVoiceCycles = 0;
    b.host.m_Voices.clear();
    const int nStand = b.towerType(DataTowerType::WARRIOR).m_nFrameCount[DataTowerType::ANIM_STAND];
    for (int t = 0; t < 3 * nStand; ++t)
        s.onUpdateUnit(0);
    ASSERT_EQ(b.host.m_Voices.size(), 1u);
    EXPECT_EQ(b.host.m_Voices[0].second, ObjectTower::VOICE_CHATTER);
    EXPECT_EQ(s.m_nVoiceCycles, 0);
    // After a chatter the next threshold is drawn anew and must lie between 120 and 480 cycles.
    EXPECT_GE(s.m_nNextChatter, 120);
    EXPECT_LE(s.m_nNextChatter, 480);
}

} // namespace

// A Giant Golem's blow is a knock-back splash that passes over mounted units, after which it walks
// on. A Cavalry guild's riders swing twice to its once, and enemies update before guilds: the
// riders' blow landing in the tick of the golem's stopped it again at once with its swing started
// over, in step with theirs for good; barely scratched through its armour, it held the battle for
// ever. No blow of that tick stops it now: the riders still hold it most of the time, but it walks
// past them.
TEST(ObjectTowerTest, AGolemHeldByRidersItsBlowPassesOverStillWalksPastThem)
{
    constexpr int GIANT_GOLEM = 31;
    for (int nLevel = 0; nLevel < 5; ++nLevel) {
        SCOPED_TRACE(nLevel);
        GuildBattle b;
        ObjectTower& s = b.addSlot(300);
        s.buildTower(DataTowerType::CAVALRY, true);
        for (int i = 0; i < nLevel; ++i)
            s.upgradeTower(true);
        // The golem starts 150 pixels before the slot and must get 200 past it, 350 in all.
        DataWalker* w = b.enemyAt(150, GIANT_GOLEM);
        int nBlows = 0;
        int nTicks = 0;
        // The golem is checked to be alive before its actor is read, and the order of these
        // conditions matters. The cap of 20000 ticks ends the run if it is held for good, and the
        // position check below then fails.
        for (; nTicks < 20000 && b.alive(w) && EnemyBattle::actor(w).m_Pos.m_nX < 500; ++nTicks) {
            const int nHP = w->m_nHP;
            b.tick();
            // This counts ticks in which health fell, so two blows landing in the same tick count
            // as one.
            nBlows += b.alive(w) && w->m_nHP < nHP ? 1 : 0;
        }
        ASSERT_TRUE(b.alive(w)) << "the riders barely scratch it";
        EXPECT_GE(EnemyBattle::actor(w).m_Pos.m_nX, 500) << "it walked past the guild";
        EXPECT_LT(nTicks, 2500);
        // A free walk of 350 pixels takes about 350 / speed ticks. Needing more than twice that
        // shows that the riders really stopped it, so the test cannot pass with a guild that is
        // simply ignored.
        EXPECT_GT(nTicks, 2 * 350 / w->m_nSpeed) << "the riders held it for a while";
        EXPECT_GT(nBlows, 10) << "and fought it on its way";
    }
}
