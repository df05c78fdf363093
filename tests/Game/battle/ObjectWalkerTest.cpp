// The enemy actor on a hand-built map, tick by tick: entering, waiting, walking to the gate,
// tunnels, falls, re-entry, hits, potions, fights, releases, kills and fast-forward.
#include "EnemyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace battletest;

namespace {

constexpr int TYPE_SLIME_BIG = 17;
constexpr int TYPE_WAR_MACHINE = 30;
constexpr int TYPE_BANSHEE = 38;

// Sound ids and the like are counted rather than searched for, so a test can tell one occurrence
// from two and catch a sound played twice.
int count(const std::vector<int>& v, int n)
{
    return static_cast<int>(std::count(v.begin(), v.end(), n));
}

// Lays path 2 as a hundred points along y 150 from x 100, above path 1's line (y 260), dropping at
// its 51st point (x 150), and spawns an enemy of the type on the point before the drop.
DataWalker* spawnBeforeAFall(EnemyBattle& b, int nType)
{
    UnitPath& p = b.path(2);
    p.reset();
    for (int i = 0; i < 100; ++i)
        p.add(100 + i, 150, i == 50 ? UnitPath::TYPE_FALL : UnitPath::TYPE_WALK);
    // Index 49 is one move short of the drop at index 50. Callers set the type's move speed to 1
    // before calling, because a faster enemy would not land on the drop with its first step.
    return b.spawnAt(nType, 0, 2, 49);
}

TEST(ObjectWalkerTest, EntersOnPointZeroAfterExactlyItsLeadInWithATargetBetweenItsBounds)
{
    EnemyBattle b;
    // The last two arguments are the lead-in and the attack delay, both in ticks. The lead-in is
    // held as a negative path index that counts up, so 30 ticks start at -30.
    DataWalker* w = b.spawnWaiting(GNOLL, 0, 0, 30, 500);
    ASSERT_EQ(w->m_nPathIdx, -30);
    ObjectWalker& a = EnemyBattle::actor(w);
    const int W = b.path(0).m_nWaitingLimit;
    // Both bounds are drawn at random, so only their ranges can be checked. The divisions are
    // integer ones: a limit of 100 would allow 10 to 25 for the lower bound and 70 to 90 for the
    // upper.
    EXPECT_EQ(a.m_nWanderMin >= W / 10 && a.m_nWanderMin <= W / 4, true);
    EXPECT_EQ(a.m_nWanderMax >= 7 * W / 10 && a.m_nWanderMax <= 9 * W / 10, true);
    // -30 plus 29 ticks gives -1, the last index at which the enemy is not yet on the map. The
    // 30th tick brings it to 0, and with that it takes its position and its first target.
    b.ticks(29);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_NOT_SPAWNED);
    EXPECT_EQ(w->m_nPathIdx, -1);
    b.tick();
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_WALK_FORWARD);
    EXPECT_EQ(w->m_nPathIdx, 0);
    EXPECT_EQ(a.m_Pos, BXPoint(b.path(0).m_nX[0], b.path(0).m_nY[0]));
    EXPECT_GE(w->m_nTarget, a.m_nWanderMin);
    EXPECT_LE(w->m_nTarget, a.m_nWanderMax);
}

TEST(ObjectWalkerTest, WaitsBehindTheWaitingLimitThenJumpsThereAndWalksToTheGate)
{
    EnemyBattle b;
    DataWalker* w = b.spawnWaiting(GNOLL, 0, 0, 10, 400);
    const int W = b.path(0).m_nWaitingLimit;
    const int nLives = b.game().getLives();
    // The attack delay does not run during the lead-in. After these 10 ticks the full 400 is still
    // to come, so 399 more leave it above 0 and the 400th ends it.
    b.ticks(10);
    int nMax = 0;
    for (int t = 0; t < 399; ++t) {
        b.tick();
        nMax = std::max(nMax, w->m_nPathIdx);
        ASSERT_GT(w->m_nAttackTimeDelay, 0);
    }
    EXPECT_LE(nMax, W);
    // An enemy that only waits is not counted as an attacker. The count goes up on the tick that
    // ends its delay and must come down again when it leaves the map.
    EXPECT_EQ(b.game().m_nAttackingWalkerCount, 0);
    // Whatever index the enemy has paced to, this tick sets it on the waiting limit and makes the
    // path's length its target, so the attack starts from the same point each time.
    b.tick();
    EXPECT_EQ(w->m_nAttackTimeDelay, 0);
    EXPECT_EQ(w->m_nPathIdx, W);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_WALK_FORWARD);
    EXPECT_EQ(w->m_nTarget, b.path(0).m_nLen);
    EXPECT_EQ(b.game().m_nAttackingWalkerCount, 1);
    // The bound of 200 ticks keeps a walker that never arrives from hanging the test. It then
    // fails on the check that the enemy is gone.
    for (int t = 0; t < 200 && b.alive(w); ++t)
        b.tick();
    EXPECT_FALSE(b.alive(w));
    EXPECT_EQ(b.game().getLives(), nLives - 1);
    EXPECT_EQ(b.game().m_nAttackingWalkerCount, 0);
}

TEST(ObjectWalkerTest, PacesItsWaitingAreaWhileItsAttackDelayRunsAndStandsAtTheLimitBeforeItsAttack)
{
    EnemyBattle b;
    DataWalker* w = b.spawnWaiting(GNOLL, 0, 0, 10, 600);
    const int W = b.path(0).m_nWaitingLimit;
    b.ticks(10);
    ASSERT_EQ(w->m_nTodo, DataWalker::TODO_WALK_FORWARD);
    std::set<int> indices;
    std::set<int> states;
    int nFrameChanges = 0;
    int nLastFrame = w->m_nAnimFrame;
    // One tick short of the delay of 600, so the whole loop sees the waiting state. The assertions
    // inside stop at the first tick that leaves the range from 0 to the limit.
    for (int t = 0; t < 599; ++t) {
        b.tick();
        ASSERT_GT(w->m_nAttackTimeDelay, 0);
        ASSERT_GE(w->m_nPathIdx, 0);
        ASSERT_LE(w->m_nPathIdx, W);
        indices.insert(w->m_nPathIdx);
        states.insert(w->m_nTodo);
        // Frame changes are counted over walking and standing together, which shows that the
        // animation does not freeze while the enemy stands still.
        nFrameChanges += w->m_nAnimFrame != nLastFrame ? 1 : 0;
        nLastFrame = w->m_nAnimFrame;
    }
    // It walked (forward and back, in legs of sixteen moves) and stood, its animation running.
    EXPECT_GT(indices.size(), 10u);
    EXPECT_EQ(states.count(DataWalker::TODO_WALK_FORWARD), 1u);
    EXPECT_EQ(states.count(DataWalker::TODO_FREE), 1u);
    EXPECT_GT(nFrameChanges, 100);
    // The last ticks bring it to its waiting limit, from which the attack starts.
    EXPECT_EQ(w->m_nPathIdx, W);
    // The enemy already stood on the limit one tick earlier, so the placing on that index at the
    // start of the attack moves it nowhere and no jump is seen.
    b.tick();
    EXPECT_EQ(w->m_nAttackTimeDelay, 0);
    EXPECT_EQ(w->m_nPathIdx, W);
    EXPECT_EQ(w->m_nTarget, b.path(0).m_nLen);
}

TEST(ObjectWalkerTest, TheGateCostsOneLifeBelowHeroicAndTheTypesLivesFromHeroic)
{
    // Each case builds a fresh battle with 20 lives. The type is worth 7 lives, but below heroic
    // the loss is 1 whatever the type says.
    for (const auto& [nDifficulty, nLost] : {std::pair{Data::DIFFICULTY_MASTER, 1}, {Data::DIFFICULTY_HEROIC, 7}}) {
        EnemyBattle b(nDifficulty);
        b.type(GNOLL).m_nMoveSpeed = 3;
        b.type(GNOLL).m_nLives = 7;
        b.buildLine(2, 0, 300, 100);
        // With a speed of 3 the enemy goes from 95 to 98, still on the line, and its next step to
        // 101 passes the end. The gate is reached by passing the last point, not by landing on it.
        DataWalker* w = b.spawnAt(GNOLL, 0, 2, 95);
        b.tick();
        EXPECT_EQ(w->m_nPathIdx, 98);
        EXPECT_TRUE(b.alive(w));
        b.tick();
        EXPECT_FALSE(b.alive(w)) << nDifficulty;
        EXPECT_EQ(b.game().getLives(), 20 - nLost) << nDifficulty;
        EXPECT_EQ(count(b.host.m_Sounds, 39), 1);
        EXPECT_EQ(b.host.m_nVibrations, 1);
    }
}

TEST(ObjectWalkerTest, ATunnelOfTwelvePointsIsLeftSixteenPointsOnAfterItsDelay)
{
    // Speed and lost hit points both enter the delay. The three cases give 0 + 1 + 16 = 17, 0 + 1
    // + 8 = 9 and 70 + 1 + 4 = 75 ticks.
    for (const auto& [nSpeed, nLost] : {std::pair{1, 0}, {2, 0}, {4, 700}}) {
        EnemyBattle b;
        b.type(GNOLL).m_nMoveSpeed = static_cast<int16_t>(nSpeed);
        UnitPath& p = b.path(2);
        p.reset();
        for (int i = 0; i < 200; ++i)
            p.add(i, 300, i >= 100 && i < 112 ? UnitPath::TYPE_TUNNEL : UnitPath::TYPE_WALK);
        // Starting one step before index 100 makes the first tick land exactly on the first tunnel
        // point at any of the three speeds.
        DataWalker* w = b.spawnAt(GNOLL, 0, 2, 100 - nSpeed);
        w->m_nHP -= nLost;
        b.tick();
        // Inside the tunnel there is no walker at all. The enemy is taken off the map and a spawn
        // record carries it to the exit, so the pointer w must not be used from here on.
        ASSERT_FALSE(b.alive(w));
        ASSERT_EQ(b.game().m_SpawnObjects.size(), 1);
        const DataSpawn* s = b.spawnRecord(0);
        // The exit index fits one point plus steps of five from the entrance: 101, 106, 111, 116.
        // Index 111 is still a tunnel point, as the tunnel ends before 112, so the exit is 116.
        EXPECT_EQ(s->m_nPathIdx, 116);
        // The spawn engine, updated after the actors, has counted the tick that made the record.
        const int nDelay = nLost / 10 + 1 + 16 / nSpeed;
        EXPECT_EQ(s->m_nStartDelay, nDelay - 1);
        // The record shows nDelay - 1 after the tick that made it. The same number of ticks brings
        // it to 0 with no walker yet, and one more tick creates the walker.
        b.ticks(nDelay - 1);
        EXPECT_EQ(b.game().m_Walkers.size(), 0);
        b.tick();
        ASSERT_EQ(b.game().m_Walkers.size(), 1);
        EXPECT_EQ(b.game().getWalker(0)->m_nPathIdx, 116);
        EXPECT_EQ(EnemyBattle::actor(b.game().getWalker(0)).m_Pos, BXPoint(116, 300));
    }
}

TEST(ObjectWalkerTest, ATunnelRunningToThePathsEndSendsTheEnemyToTheGateOnce)
{
    EnemyBattle b;
    b.type(GNOLL).m_nMoveSpeed = 1;
    UnitPath& p = b.path(2);
    p.reset();
    // The tunnel covers the last four points, 100 to 103, so there is no walking point behind it
    // to come out on.
    for (int i = 0; i < 104; ++i)
        p.add(i, 300, i >= 100 ? UnitPath::TYPE_TUNNEL : UnitPath::TYPE_WALK);
    DataWalker* w = b.spawnAt(GNOLL, 0, 2, 99);
    b.tick();
    ASSERT_FALSE(b.alive(w));
    ASSERT_EQ(b.game().m_SpawnObjects.size(), 1);
    EXPECT_EQ(b.spawnRecord(0)->m_nPathIdx, 106) << "counted in steps of five past the end";
    // The record's index of 106 lies beyond the 104 points. When its delay is over the enemy must
    // count as arrived, leave no walker behind and cost its lives a single time.
    b.ticks(20);
    EXPECT_EQ(b.game().m_Walkers.size(), 0);
    EXPECT_EQ(b.game().getLives(), 20 - b.type(GNOLL).m_nLives) << "one gate, one cost";
}

TEST(ObjectWalkerTest, AFallPointDropsGroundEnemiesButNotFlyersOrBanshees)
{
    struct Case {
        int nType;
        bool bFlying;
        bool bDrops;
    };
    // Flying is a flag of the type, so the same type drops or not depending on it. The banshee is
    // tested with the flag off, which shows that its exemption does not come from flying.
    for (const Case& c : {Case{GNOLL, false, true}, Case{GNOLL, true, false}, Case{TYPE_BANSHEE, false, false}}) {
        EnemyBattle b;
        b.type(c.nType).m_bFlying = c.bFlying;
        b.type(c.nType).m_nMoveSpeed = 1;
        DataWalker* w = spawnBeforeAFall(b, c.nType);
        b.tick();
        EXPECT_EQ(!b.alive(w), c.bDrops) << c.nType;
        EXPECT_EQ(b.game().m_SpawnObjects.size(), c.bDrops ? 1 : 0);
        if (!c.bDrops) {
            // An enemy that does not drop treats the fall point as an ordinary one: it takes its
            // step onto index 50 and stays on the path.
            EXPECT_EQ(w->m_nPathIdx, 50);
            EXPECT_EQ(EnemyBattle::actor(w).m_Pos, BXPoint(150, 150));
        }
    }
}

TEST(ObjectWalkerTest, AGroundEnemyDroppedAtAFallPointFallsOntoThePathBelow)
{
    EnemyBattle b;
    b.type(GNOLL).m_nMoveSpeed = 1;
    DataWalker* w = spawnBeforeAFall(b, GNOLL);
    b.tick();
    EXPECT_FALSE(b.alive(w));
    ASSERT_EQ(b.game().m_SpawnObjects.size(), 1);
    const DataSpawn* s = b.spawnRecord(0);
    EXPECT_EQ(s->m_nState, DataSpawn::STATE_FALLING);
    EXPECT_EQ(s->m_StartPos, BXPoint(150, 150));
    // Two lines run below the drop at y 150: path 0 at y 200 and path 1 at y 260. The fall ends on
    // the nearer one, and the record takes over that path's number.
    EXPECT_EQ(s->m_nTargetY, 200);
    EXPECT_EQ(s->m_nPath, 0);
}

TEST(ObjectWalkerTest, TheRespawnDestinationQueuesTheEnemyOnItsPathWithACappedDelay)
{
    // The delay is a tenth of the lost hit points, plus 1, plus a fifth of the distance: 0 + 1 +
    // 80 = 81 and 30 + 1 + 80 = 111. The third case would give 500 + 1 + 80 = 581 and is cut to
    // 150.
    for (const auto& [nLost, nDelay] : {std::pair{0, 1 + 400 / 5}, {300, 30 + 1 + 400 / 5}, {5000, 150}}) {
        EnemyBattle b;
        b.buildLine(2, 0, 300, 100);
        b.path(2).setDestType(UnitPath::DEST_RESPAWN, 3);
        // Path 3 starts at (300, 250): 400 pixels across from (99, 300)... the larger axis.
        b.path(3).reset();
        // The first point added is (499, 250). From the enemy at (99, 300) that is 400 across and
        // 50 up, and only the larger of the two counts towards the delay.
        b.path(3).addAuto(499, 250, UnitPath::TYPE_WALK);
        b.path(3).addAuto(700, 250, UnitPath::TYPE_WALK);
        DataWalker* w = b.spawnAt(GNOLL, 0, 2, 99);
        w->m_nHP -= nLost;
        b.tick();
        EXPECT_FALSE(b.alive(w));
        ASSERT_EQ(b.game().m_SpawnObjects.size(), 1);
        EXPECT_EQ(b.spawnRecord(0)->m_nPath, 3);
        EXPECT_EQ(b.spawnRecord(0)->m_nPathIdx, 0);
        EXPECT_EQ(b.spawnRecord(0)->m_nStartDelay + 1, nDelay) << nLost; // counted once already
        // Running off the end of a respawn path is not an arrival at the gate, so no life is lost.
        EXPECT_EQ(b.game().getLives(), 20);
    }
}

TEST(ObjectWalkerTest, TheRespawnHPDeltaKeepsLostHitPointsWithoutOverflow)
{
    EnemyBattle b;
    b.buildLine(2, 0, 300, 100);
    b.path(2).setDestType(UnitPath::DEST_RESPAWN, 3);
    // Two thousand million still fits a 32-bit int, whose largest value is 2147483647, but
    // doubling it does not. Any scaling of such hit points has to be done in a wider type.
    b.type(GNOLL).m_nHP[0] = 2000000000; // a later endless pass's giant
    DataWalker* w = b.spawnAt(GNOLL, 0, 2, 99);
    // Current and maximum hit points are set together and the loss is taken off afterwards, so the
    // enemy is exactly 1000 below its maximum whatever the spawn gave it.
    w->m_nHP = w->m_nMaxHP = 2000000000;
    w->m_nHP -= 1000;
    b.tick();
    ASSERT_EQ(b.game().m_SpawnObjects.size(), 1);
    // F = B at this difficulty: the delta is the max HP less B, 0 here.
    EXPECT_EQ(b.spawnRecord(0)->m_nHPDelta, 0);
}

TEST(ObjectWalkerTest, TheContinueDestinationCarriesTheEnemyOntoTheNextPath)
{
    EnemyBattle b;
    b.type(GNOLL).m_nMoveSpeed = 3;
    b.buildLine(2, 0, 300, 100);
    b.path(2).setDestType(UnitPath::DEST_CONTINUE, 3);
    b.buildLine(3, 100, 300, 200);
    DataWalker* w = b.spawnAt(GNOLL, 0, 2, 98);
    // A full step would go from 98 to 101. What is left of the step beyond the old path is dropped
    // rather than carried over, so the enemy starts the new path at index 0.
    b.tick();
    ASSERT_TRUE(b.alive(w));
    EXPECT_EQ(w->m_nPath, 3);
    EXPECT_EQ(w->m_nPathIdx, 0) << "the step stops at the end of the old path";
    EXPECT_EQ(w->m_nTarget, b.path(3).m_nLen);
    b.tick();
    EXPECT_EQ(w->m_nPathIdx, 3);
    EXPECT_EQ(EnemyBattle::actor(w).m_Pos, BXPoint(103, 300));
    // From index 3, 80 ticks at 3 points each are worth 243 points, more than path 3 has, so the
    // enemy must have reached the gate by then.
    b.ticks(80);
    EXPECT_FALSE(b.alive(w));
    EXPECT_EQ(b.game().getLives(), 20 - b.type(GNOLL).m_nLives);
}

DataArrow arrow(int nDamage, unsigned nFlags = 0)
{
    // Only damage and flags matter to the receiving side in these tests. The damage is the value
    // before armour, and the other fields keep their defaults.
    DataArrow a;
    a.m_nDamage = nDamage;
    a.m_nFlags = nFlags;
    return a;
}

TEST(ObjectWalkerTest, ArrowResistanceDividesBy64AndSilencesWeakHits)
{
    struct Case {
        bool bResistant;
        int nAttack; // after armour
        int nDamage;
        int nSound; // -1 none
    };
    // Resistance divides with the remainder dropped: 640 / 64 = 10 and 639 / 64 = 9. Ten points of
    // damage is where the sound changes to 45. Below that a resistant enemy makes no sound, while
    // an ordinary one gives sound 44.
    for (const Case& c : {Case{true, 640, 10, 45}, Case{true, 639, 9, -1}, Case{false, 9, 9, 44}, Case{false, 10, 10, 45}}) {
        EnemyBattle b;
        if (c.bResistant)
            b.type(GNOLL).m_nSpecial |= Special::ARROW_RESISTANCE;
        DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
        w->m_nArmor = 30;
        ObjectWalker& a = EnemyBattle::actor(w);
        EXPECT_EQ(a.calcArrowDamageReceived(c.nAttack + 30), c.nDamage);
        // Cleared so that the list compared below holds only what this one arrow caused.
        b.host.m_Sounds.clear();
        const int nHP = w->m_nHP;
        DataArrow shot = arrow(c.nAttack + 30);
        EXPECT_FALSE(a.receiveArrowAttack(shot));
        EXPECT_EQ(w->m_nHP, nHP - c.nDamage);
        EXPECT_EQ(b.host.m_Sounds, c.nSound < 0 ? std::vector<int>{} : std::vector<int>{c.nSound});
        EXPECT_EQ(a.m_nShowHP, ObjectWalker::SHOW_HP_TICKS);
    }
}

TEST(ObjectWalkerTest, BookedDamageIsReleasedAsProjectilesLand)
{
    EnemyBattle b;
    DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
    w->m_nHP = 100;
    // Shooting books the damage on the target at once, long before the arrow lands. This lets
    // others see that an enemy is as good as dead. No tick runs in this test, so the two arrows
    // added to the game never land by themselves.
    b.game().addArrow(0, 0, 60, w, 108, 0);
    ObjectWalker& a = EnemyBattle::actor(w);
    EXPECT_EQ(w->m_nDamageBooked, 60);
    EXPECT_FALSE(a.isDying());
    b.game().addArrow(0, 0, 60, w, 108, 0);
    // 100 hit points less 2 * 60 booked is below 0. With one arrow 40 were left, so the enemy did
    // not count as dying.
    EXPECT_TRUE(a.isDying()) << "two arrows on their way will kill it";
    // A landing arrow releases as much as it carries, so the hand-made one must have the same 60
    // that was booked. Hit points and booking then fall together: 40 left against 60 still booked.
    DataArrow first = arrow(60);
    EXPECT_TRUE(a.receiveArrowAttack(first)) << "still dying: the second arrow is booked";
    EXPECT_EQ(w->m_nDamageBooked, 60);
    EXPECT_EQ(w->m_nHP, 40);
    DataArrow second = arrow(60);
    EXPECT_TRUE(a.receiveArrowAttack(second));
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_DIE);
    EXPECT_EQ(w->m_nDamageBooked, 0);
}

TEST(ObjectWalkerTest, FrostHalvesTheSpeedOnceAndAddsTicksCountedDownByFourEveryFourthTick)
{
    EnemyBattle b;
    b.type(GNOLL).m_nMoveSpeed = 5;
    DataWalker* w = b.spawnAt(GNOLL, 0, 0, 110);
    w->m_nArmor = 30;
    // Enough hit points to outlive three bolts, so that only speed and the slow counter change
    // during the test.
    w->m_nHP = w->m_nMaxHP = 100000;
    ObjectWalker& a = EnemyBattle::actor(w);
    DataArrow bolt = arrow(210, DataArrow::FLAG_SLOW);
    a.receiveMagicAttack(bolt, false, 3031, false);
    // 5 is halved to 3, rounded up.
    EXPECT_EQ(w->m_nSpeed, 3);
    // Magic is reduced by only a third of the armour: 210 - 10 = 200, a tenth of which is 20
    // ticks. The second bolt adds another 20 but leaves the speed alone.
    EXPECT_EQ(w->m_nSlow, (210 - 30 / 3) / 10);
    a.receiveMagicAttack(bolt, false, 3031, false);
    EXPECT_EQ(w->m_nSpeed, 3) << "a second frost does not halve again";
    EXPECT_EQ(w->m_nSlow, 40);
    // Turns 0, 4, 8, ... count it down by 4 before the step: the tenth, turn 36, ends it.
    int nIdx = w->m_nPathIdx;
    for (int t = 0; t < 36; ++t) {
        b.tick();
        EXPECT_EQ(w->m_nPathIdx - nIdx, 3) << t;
        nIdx = w->m_nPathIdx;
    }
    // Turns 0 to 35 hold nine countdowns, so 40 - 9 * 4 = 4 is left. The next turn takes it to 0
    // and restores the speed before the enemy moves, which is why that very step is 5 long.
    EXPECT_EQ(w->m_nSlow, 4);
    b.tick();
    EXPECT_EQ(w->m_nPathIdx - nIdx, 5);
    EXPECT_EQ(w->m_nSlow, 0);
    EXPECT_EQ(w->m_nSpeed, 5);
    // The flag is set on the type after the enemy was spawned and still protects it, so immunity
    // is looked up in the type at the moment of the hit.
    b.type(GNOLL).m_nSpecial |= Special::SLOW_IMMUNITY;
    a.receiveMagicAttack(bolt, false, 3031, false);
    EXPECT_EQ(w->m_nSpeed, 5);
    EXPECT_EQ(w->m_nSlow, 0);
}

TEST(ObjectWalkerTest, HealingPotionsAreDrunkWhileHitPointsStayAtOrBelowTheThreshold)
{
    struct Case {
        int nMaxHP;
        int nHP;
        int nHit;
        int nPotions;
        int nHPAfter;
        int nPotionsAfter;
    };
    // A potion restores 5000, capped at the maximum. The threshold is the larger of the hit plus
    // 100 and 5000. In the sixth case 6000 is still at its threshold of 5900 + 100, and the last
    // potion is kept only because the enemy is at full health.
    const Case cases[] = {
        {20000, 20000, 15000, 2, 15000, 0}, // 5000 <= 15100: 10000, still <= 15100: 15000
        {20000, 20000, 6000, 2, 14000, 2},  // 14000 above max(6100, 5000): none
        {20000, 20000, 16000, 2, 14000, 0}, // 4000 -> 9000 -> 14000
        {20000, 8000, 4000, 2, 9000, 1},    // 4000 <= max(4100, 5000) = 5000: one, 9000
        {8000, 8000, 6000, 2, 7000, 1},     // 2000 -> 7000, above 6100
        {6000, 6000, 5900, 3, 6000, 1},     // 100 -> 5100 -> 6000: full, one kept
        {20000, 20000, 15000, 0, 5000, 0},  // none carried
    };
    for (const Case& c : cases) {
        EnemyBattle b;
        DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
        w->m_nMaxHP = c.nMaxHP;
        w->m_nHP = c.nHP;
        // The number of potions sits in bits 1 to 4 of the features, so it can be at most 15, and
        // bit 0 belongs to something else. Reading it back needs the same shift and mask.
        w->m_nFeatures = c.nPotions << 1;
        DataArrow shot = arrow(c.nHit);
        EnemyBattle::actor(w).receiveArrowAttack(shot);
        EXPECT_EQ(w->m_nHP, c.nHPAfter) << c.nMaxHP << " " << c.nHP << " " << c.nHit;
        EXPECT_EQ((w->m_nFeatures >> 1) & 15, c.nPotionsAfter);
        EXPECT_EQ(count(b.host.m_Sounds, 53), c.nPotions - c.nPotionsAfter);
        // 0 is the first step of the drinking animation and -1 means that none is running. It
        // starts once however many potions were drunk, while the sound is played for each of them.
        EXPECT_EQ(EnemyBattle::actor(w).m_nShowDrinkPotionAnimation, c.nPotions != c.nPotionsAfter ? 0 : -1);
    }
}

TEST(ObjectWalkerTest, PoisonDealsFifteenEveryFourthTickAndCountsItsKills)
{
    EnemyBattle b;
    b.type(GNOLL).m_nMoveSpeed = 1;
    DataWalker* w = b.spawnAt(GNOLL, 0, 0, 110);
    w->m_nHP = 40;
    DataTower slot;
    slot.m_nSpecial = Special::POISON;
    EnemyBattle::actor(w).receiveTrapAttack(&slot, 0);
    EXPECT_EQ(w->m_nPoison, 40);
    // Read after the trap has struck, so the later differences are due to the poison alone.
    const int nHP = w->m_nHP;
    b.tick(); // turn 0
    EXPECT_EQ(w->m_nHP, nHP - 15);
    EXPECT_EQ(w->m_nPoison, 39);
    b.ticks(3);
    EXPECT_EQ(w->m_nHP, nHP - 15);
    // These ticks are turns 4 to 8, with doses on turns 4 and 8. Together with turn 0 that makes 3
    // * 15 = 45, more than the 40 hit points the enemy had at most.
    b.ticks(5);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_DIE);
    EXPECT_EQ(b.data.m_Profile.m_Tracker.getTotal(49), 1);
    b.type(GNOLL).m_nSpecial |= Special::UNDEAD;
    DataWalker* v = b.spawnAt(GNOLL, 0, 0, 120);
    EnemyBattle::actor(v).receiveTrapAttack(&slot, 0);
    EXPECT_EQ(v->m_nPoison, 0) << "undead are immune";
}

// A slot with the stand-in guild, its unit 0 standing at (x, y).
DataTower* fightSlot(EnemyBattle& b, int x, int y)
{
    auto* pSlot = new DataTower();
    pSlot->m_Pos.set(x, y);
    pSlot->m_nType = DataTowerType::WARRIOR;
    b.game().addTower(pSlot);
    // The actor is given its slot by index, and size() - 1 is the new slot's index only after
    // addTower. The host keeps the actor alive, and the slot just points at it.
    b.host.m_TowerActors.push_back(std::make_unique<TestTowerActor>(b.game(), b.game().m_Towers.size() - 1));
    pSlot->m_pObject = b.host.m_TowerActors.back().get();
    return pSlot;
}

TEST(ObjectWalkerTest, AnEnemyTooFastForAUnitOnFootIsNotStopped)
{
    struct Case {
        int nEnemySpeed;
        int nUnitSpeed;
        int nAttackClass;
        int nAttack;
        bool bFights;
    };
    // At a unit speed of 3 an enemy of speed 5 is stopped and one of speed 6, twice as fast, is
    // not. Attack class 1 lifts that limit, and an enemy with no attack does not fight even when
    // slow enough.
    for (const Case& c : {Case{5, 3, 0, 30, true}, Case{6, 3, 0, 30, false}, Case{6, 3, 1, 30, true},
                          Case{5, 3, 0, 0, false}}) {
        EnemyBattle b;
        b.type(GNOLL).m_nMoveSpeed = static_cast<int16_t>(c.nEnemySpeed);
        DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
        w->m_nAttack = c.nAttack;
        DataTower* pSlot = fightSlot(b, 0, 200);
        b.host.m_TowerActors.back()->m_nAttackClass = c.nAttackClass;
        // A copy of the type, so the changed speed applies to this call only and the game's own
        // table stays as it is.
        DataTowerType unitType = b.game().m_TowerTypes[DataTowerType::WARRIOR];
        unitType.m_nMoveSpeed = static_cast<int16_t>(c.nUnitSpeed);
        EXPECT_EQ(EnemyBattle::actor(w).notifyIntentToAttack(pSlot, 1, unitType, 0, 0), c.bFights);
        EXPECT_EQ(w->m_nTodo == DataWalker::TODO_FIGHT, c.bFights);
        if (c.bFights) {
            EXPECT_FALSE(w->m_bFacing) << "it turns towards the unit on its left";
            EXPECT_EQ(w->m_nAnim, DataWalkerType::ANIM_ATTACK);
            EXPECT_FALSE(EnemyBattle::actor(w).notifyIntentToAttack(pSlot, 2, unitType, 0, 0))
                << "it fights one unit at a time";
        }
    }
}

TEST(ObjectWalkerTest, AFightingEnemyStrikesWhenItsAttackAnimationCompletesAndWalksOnWhenTheFightEnds)
{
    EnemyBattle b;
    DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
    DataTower* pSlot = fightSlot(b, 0, 200);
    TestTowerActor& guild = *b.host.m_TowerActors.back();
    ASSERT_TRUE(EnemyBattle::actor(w).notifyIntentToAttack(pSlot, 0, b.game().m_TowerTypes[4], 0, 0));
    const int n = b.type(GNOLL).m_nFrameCount[DataWalkerType::ANIM_ATTACK];
    const int nIdx = w->m_nPathIdx;
    // Cleared after the fight has begun, so that the count below covers the swing only.
    b.host.m_Sounds.clear();
    // One tick short of the full animation: the swing has been heard, but the blow falls with the
    // last frame and not with the sound.
    b.ticks(n - 1);
    EXPECT_EQ(guild.m_nBlows, 0);
    EXPECT_EQ(count(b.host.m_Sounds, 50), 1) << "the swing is heard at three quarters of the animation";
    b.tick();
    EXPECT_EQ(guild.m_nBlows, 1);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_FIGHT);
    EXPECT_EQ(w->m_nPathIdx, nIdx);
    // Raised between two blows. The next blow comes a whole animation later, and only then is the
    // enemy released to walk on towards the gate with its target slot cleared.
    guild.m_bEndFight = true;
    b.ticks(n);
    EXPECT_EQ(guild.m_nBlows, 2);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_WALK_FORWARD);
    EXPECT_EQ(w->m_nTarget, b.path(0).m_nLen);
    EXPECT_EQ(w->m_pTargetTower, nullptr);
}

TEST(ObjectWalkerTest, AKnockbackEnemyStrikesAroundItselfAndWalksOn)
{
    EnemyBattle b;
    b.type(GNOLL).m_nSpecial |= Special::KNOCKBACK;
    DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
    DataTower* pSlot = fightSlot(b, 0, 200);
    ASSERT_TRUE(EnemyBattle::actor(w).notifyIntentToAttack(pSlot, 0, b.game().m_TowerTypes[4], 0, 0));
    b.ticks(b.type(GNOLL).m_nFrameCount[DataWalkerType::ANIM_ATTACK]);
    // The strike does not go to the engaged unit as a blow, so the guild counts none. The fight is
    // over after this one animation, without the guild having to end it.
    EXPECT_EQ(b.host.m_TowerActors.back()->m_nBlows, 0);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_WALK_FORWARD);
}

TEST(ObjectWalkerTest, MeleeBlowsApplyTheSlotsAbilities)
{
    EnemyBattle b;
    b.type(GNOLL).m_nSpecial |= Special::GOLEM;
    b.type(GNOLL).m_nGold = 3;
    DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
    DataTower* pSlot = fightSlot(b, 0, 200);
    pSlot->m_nSpecial = Special::GOLEM_SLAYER | Special::POISON | Special::RAGE;
    pSlot->m_nSpecial2 = Special2::VAMPIRIC;
    DataTowerType unitType = b.game().m_TowerTypes[DataTowerType::WARRIOR];
    // Set in a copy of the type, so that the sums below start from a round 100 rather than from
    // the game's own figures.
    unitType.m_nAttack[0] = 100;
    ObjectWalker& a = EnemyBattle::actor(w);
    const BXPoint at = a.m_Pos;
    w->m_nHP = 100000;
    // Too far: nothing happens.
    EXPECT_TRUE(a.receiveAttack(pSlot, 0, unitType, 0, 0, at.m_nX + 81, at.m_nY));
    // The blow came from 81 pixels away. It returns true, as a killing blow does, so true tells
    // the unit that there is nothing left to fight, not that the enemy has died.
    EXPECT_EQ(w->m_nHP, 100000);
    // 100 tripled against a golem, plus a rage of 2500: 600.
    EXPECT_FALSE(a.receiveAttack(pSlot, 0, unitType, 0, 2500, at.m_nX + 10, at.m_nY));
    EXPECT_EQ(w->m_nHP, 100000 - 600);
    EXPECT_EQ(w->m_nPoison, 40);
    // Unit 0 gets back 30, a twentieth of the 600 dealt.
    EXPECT_EQ(b.host.m_TowerActors.back()->m_Healed, (std::vector<std::pair<int, int>>{{0, 30}}));
    EXPECT_EQ(pSlot->m_nKills, 1);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_FIGHT) << "a unit close enough engages it";
    // Less than the 600 of the next blow, which therefore kills.
    w->m_nHP = 100;
    pSlot->m_nSpecial |= Special::GREED;
    const int nGold = b.game().getGold();
    EXPECT_TRUE(a.receiveAttack(pSlot, 0, unitType, 0, 2500, at.m_nX + 10, at.m_nY));
    // m_nKills rises by one with each blow that lands, deadly or not, and by twice the type's gold
    // on the kill: 1 + 1 + 2 * 3 = 8.
    EXPECT_EQ(pSlot->m_nKills, 2 + 2 * 3);
    EXPECT_EQ(pSlot->m_nCoins, 1);
    // Only the coin from greed shows here. The enemy's own gold is paid at the end of its death
    // animation, and no tick has run.
    EXPECT_EQ(b.game().getGold(), nGold + 1);
    EXPECT_EQ(b.host.m_Achievements, std::vector<std::string>{"19283"});
    EXPECT_EQ(b.data.m_Profile.m_Tracker.getTotal(50), 1);
    EXPECT_EQ(b.data.m_Profile.m_Tracker.getTotal(49), 1);
    // Two sounds for three calls: the blow from too far away is silent.
    EXPECT_EQ(count(b.host.m_Sounds, FakeHost::SOUND_HIT_SWORD), 2);
}

TEST(ObjectWalkerTest, SpellsTouchOnlyEnemiesWhoseAttackHasBegun)
{
    EnemyBattle b;
    // After its single lead-in tick this enemy stands on the map with most of its 300 ticks of
    // delay left. Being on the path is not enough to be hit by a spell.
    DataWalker* waiting = b.spawnWaiting(GNOLL, 0, 0, 1, 300);
    b.tick();
    DataWalker* walking = b.spawnAt(GNOLL, 0, 0, 150);
    // Serves both enemies, since they share type and level and neither has been hurt.
    const int nHP = waiting->m_nHP;
    b.game().dealArmageddonDamage(50, nullptr, nullptr);
    EXPECT_EQ(waiting->m_nHP, nHP);
    EXPECT_EQ(walking->m_nHP, nHP - 50);
    b.game().castMeteorShowerToAll(70, true);
    // One meteor for two enemies on the map: the waiting one draws none.
    EXPECT_EQ(b.game().m_Meteors.size(), 1);
    walking->m_nHP = 10;
    b.game().dealArmageddonDamage(50, nullptr, nullptr);
    EXPECT_EQ(walking->m_nTodo, DataWalker::TODO_DIE);
    EXPECT_EQ(b.data.m_Profile.m_Tracker.getTotal(52), 1);
}

// Path 1 (y 260) lies under everything released at y 230 or 180 from path 1.
TEST(ObjectWalkerTest, DyingSlimeballsReleaseFiveSmallerOnesEightPixelsApartAwayFromTheirFacing)
{
    for (const bool bFacingRight : {false, true}) {
        EnemyBattle b;
        DataWalker* w = b.spawnAt(TYPE_SLIME_BIG, 1, 1, 300);
        w->m_bFacing = bFacingRight;
        const int x = EnemyBattle::actor(w).m_Pos.m_nX;
        DataArrow shot = arrow(1000000);
        EnemyBattle::actor(w).receiveArrowAttack(shot);
        // The killing hit itself makes the five records. No tick has run and the death animation
        // has not been played.
        ASSERT_EQ(b.game().m_SpawnObjects.size(), 5);
        for (int k = 0; k < 5; ++k) {
            const DataSpawn* s = b.spawnRecord(k);
            EXPECT_EQ(s->m_nType, 19);
            EXPECT_EQ(s->m_nLevel, 1);
            // The first starts where the big one died and the fifth is 4 * 8 = 32 pixels behind
            // it: to the left if it faced right, to the right otherwise. All start 30 above path
            // 1's line.
            EXPECT_EQ(s->m_Pos, BXPoint(x + (bFacingRight ? -8 : 8) * k, 230));
        }
    }
}

TEST(ObjectWalkerTest, AWarMachineWithoutCrewReleasesGoblinsOntoARebuiltPathFive)
{
    for (const bool bFacingRight : {false, true}) {
        EnemyBattle b;
        DataWalker* w = b.spawnAt(TYPE_WAR_MACHINE, 3, 0, 300);
        w->m_bFacing = bFacingRight;
        ObjectWalker& a = EnemyBattle::actor(w);
        const BXPoint at = a.m_Pos;
        DataArrow shot = arrow(1000000);
        a.receiveArrowAttack(shot);
        b.host.m_Form.update(33);
        // Unlike the slimeballs, the crew comes out while the death plays or at its end, so the
        // test ticks until the walker is gone, with a bound in case it never is.
        for (int t = 0; t < 100 && b.alive(w); ++t)
            b.tick();
        ASSERT_FALSE(b.alive(w));
        const UnitPath& p5 = b.path(5);
        EXPECT_EQ(p5.m_nX[0], at.m_nX - 100);
        EXPECT_EQ(p5.m_nX[p5.m_nLen - 1], 200);
        std::vector<const DataSpawn*> goblins;
        // Only records on the rebuilt path belong to the crew, so others are left out of the
        // count.
        for (int i = 0; i < b.game().m_SpawnObjects.size(); ++i)
            if (b.spawnRecord(i)->m_nPath == 5)
                goblins.push_back(b.spawnRecord(i));
        ASSERT_EQ(goblins.size(), 8u);
        // Sorted from left to right, so the checks do not depend on the order in which the records
        // were made.
        std::sort(goblins.begin(), goblins.end(),
                  [](const DataSpawn* l, const DataSpawn* r) { return l->m_StartPos.m_nX < r->m_StartPos.m_nX; });
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(goblins[k]->m_StartPos, BXPoint(at.m_nX - 100 + 12 * k, at.m_nY - 30));
            // One of the eight is of type 9, and it is the one in front: the rightmost if the
            // machine faced right, the leftmost otherwise.
            EXPECT_EQ(goblins[k]->m_nType, k == (bFacingRight ? 7 : 0) ? 9 : 8);
            EXPECT_EQ(goblins[k]->m_nLevel, 3);
        }
    }
}

TEST(ObjectWalkerTest, AWarMachinesCrewBitsChooseOgreMagiOrElitePikemen)
{
    struct Case {
        int nFeatures;
        int nType;
        int nLevel;
        int nCount;
    };
    // Bits 5 and 6 choose the crew. Type 11 comes out one level above the machine's level 3 and
    // type 27 at the same level. With both bits set the type is 11, but only two are released
    // instead of eight.
    for (const Case& c : {Case{0x20, 11, 4, 8}, Case{0x40, 27, 3, 2}, Case{0x60, 11, 4, 2}}) {
        EnemyBattle b;
        DataWalker* w = b.spawnAt(TYPE_WAR_MACHINE, 3, 1, 300);
        w->m_nFeatures = c.nFeatures;
        const BXPoint at = EnemyBattle::actor(w).m_Pos;
        DataArrow shot = arrow(1000000);
        EnemyBattle::actor(w).receiveArrowAttack(shot);
        for (int t = 0; t < 100 && b.alive(w); ++t)
            b.tick();
        ASSERT_EQ(b.game().m_SpawnObjects.size(), c.nCount) << c.nFeatures;
        for (int k = 0; k < c.nCount; ++k) {
            const DataSpawn* s = b.spawnRecord(k);
            EXPECT_EQ(s->m_nType, c.nType);
            EXPECT_EQ(s->m_nLevel, c.nLevel);
            EXPECT_EQ(s->m_StartPos.m_nY, at.m_nY - 30);
            // The crew is spread over 200 pixels from 100 left of the machine: 25 apart for eight
            // and 100 apart for two. The remainder checks the spacing without relying on the order
            // of the records.
            EXPECT_EQ((s->m_Pos.m_nX - (at.m_nX - 100)) % (200 / c.nCount), 0);
        }
    }
}

TEST(ObjectWalkerTest, AKillPaysGoldWithTheCarryAndScoreByDifficultyAfterTheDeathAnimation)
{
    for (const auto& [nDifficulty, nFactor] : {std::pair{Data::DIFFICULTY_CASUAL, 1}, {Data::DIFFICULTY_HEROIC, 5}}) {
        EnemyBattle b(nDifficulty);
        // Worth half as much gold again. For 3 gold that is 150 hundredths, which does not come
        // out even, so the rest has to be carried to the next kill.
        b.game().m_nHeroSkills[2] = 50;
        b.type(GNOLL).m_nGold = 3;
        b.type(GNOLL).m_nScore = 40;
        b.type(GNOLL).m_bLeaveCorpse = false;
        const int nKillsBefore = b.data.m_Profile.m_Tracker.getTotal(b.type(GNOLL).m_nTrackID);
        int nGold = b.game().getGold();
        for (int i = 0; i < 2; ++i) {
            DataWalker* w = b.spawnAt(GNOLL, 2, 0, 150 + 10 * i);
            DataArrow shot = arrow(1000000);
            EnemyBattle::actor(w).receiveArrowAttack(shot);
            EXPECT_EQ(b.host.m_DeathVoices.back(), GNOLL);
            const int nFrames = b.type(GNOLL).m_nFrameCount[DataWalkerType::ANIM_DEATH];
            // One tick short of the full animation. Until it has played to its end the enemy is
            // dead but not yet paid for.
            b.ticks(nFrames - 1);
            EXPECT_EQ(b.game().getGold(), nGold) << "paid when the death animation ends";
            b.tick();
            EXPECT_FALSE(b.alive(w));
            // 3 gold and half of it carried in hundredths: 3 + 1 (150 hundredths), then 3 + 2.
            EXPECT_EQ(b.game().getGold(), nGold + (i == 0 ? 4 : 5));
            // The first kill pays 3 + 1 and carries 50 hundredths. The second has 50 + 150 = 200
            // of them and pays 3 + 2. The carry outlives the enemy, so it belongs to the game and
            // not to the walker.
            nGold = b.game().getGold();
        }
        // Score 40 at level 2: 40 * 9 / 4 = 90 per kill, by the difficulty's factor.
        EXPECT_EQ(b.game().getScore(), 2 * 90 * nFactor);
        EXPECT_EQ(b.data.m_Profile.m_Tracker.getTotal(b.type(GNOLL).m_nTrackID), nKillsBefore + 2);
        EXPECT_EQ(b.game().m_StaticImages.size(), 0);
    }
}

TEST(ObjectWalkerTest, SpecialKillsUnlockAchievementsAndBonusItems)
{
    struct Case {
        int nType;
        int nDifficulty;
        const char* pAchievement;
        int nBonusItem;
    };
    // The bonus item depends on type and difficulty, the achievement on the type here. Type 7
    // gives its achievement on heroic too but its item only on legend, and -1 means that no item
    // was won.
    for (const Case& c : {Case{14, Data::DIFFICULTY_CASUAL, "19333", 1}, Case{7, Data::DIFFICULTY_HEROIC, "19323", -1},
                          Case{7, Data::DIFFICULTY_LEGEND, "19323", 2}, Case{28, Data::DIFFICULTY_CASUAL, "41743", -1},
                          Case{GNOLL, Data::DIFFICULTY_LEGEND, nullptr, -1}}) {
        EnemyBattle b(c.nDifficulty);
        DataWalker* w = b.spawnAt(c.nType, 0, 0, 150);
        DataArrow shot = arrow(10000000);
        EnemyBattle::actor(w).receiveArrowAttack(shot);
        EXPECT_EQ(b.host.m_Achievements,
                  c.pAchievement ? std::vector<std::string>{c.pAchievement} : std::vector<std::string>{});
        EXPECT_EQ(b.game().m_nBonusItem, c.nBonusItem) << c.nType;
    }
}

TEST(ObjectWalkerTest, ACorpseIsTheLastDeathFrameMirroredWhenFacingRight)
{
    for (const bool bRight : {false, true}) {
        EnemyBattle b;
        b.type(GNOLL).m_bLeaveCorpse = true;
        DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
        w->m_bFacing = bRight;
        const BXPoint at = EnemyBattle::actor(w).m_Pos;
        DataArrow shot = arrow(1000000);
        EnemyBattle::actor(w).receiveArrowAttack(shot);
        b.ticks(b.type(GNOLL).m_nFrameCount[DataWalkerType::ANIM_DEATH]);
        ASSERT_EQ(b.game().m_StaticImages.size(), 1);
        const DataStaticImage* d = b.game().m_StaticImages.at<DataStaticImage>(0);
        const DataWalkerType& t = b.type(GNOLL);
        // The frame table holds indices into the type's rectangles, so the last death frame is
        // looked up in two steps.
        const int idx = t.m_nFrame[DataWalkerType::ANIM_DEATH][t.m_nFrameCount[DataWalkerType::ANIM_DEATH] - 1];
        EXPECT_TRUE(d->m_Src.isEqual(t.m_Rect[idx]));
        // The angle doubles as the mirror flag: 360 draws the frame as it is, 361 draws it
        // flipped.
        EXPECT_EQ(d->m_nAngle, bRight ? 361 : 360);
        EXPECT_EQ(d->m_nDuration, 149); // 150, aged once by the decal engine in the same tick
        // Mirroring swaps the sides around the enemy's position. With a width of 40 and an offset
        // of -10, a frame at x 150 covers 140 to 180 unflipped and 150 - 40 + 10 = 120 to 160
        // flipped.
        const int x = bRight ? at.m_nX - t.m_Rect[idx].m_nWidth - t.m_Offset[idx].m_nX : at.m_nX + t.m_Offset[idx].m_nX;
        EXPECT_EQ(d->m_Pos, BXPoint(x, at.m_nY + t.m_Offset[idx].m_nY));
    }
}

TEST(ObjectWalkerTest, AnEnemyKilledBeforeItsAttackLeavesTheAttackerCountBalanced)
{
    EnemyBattle b;
    DataWalker* w = b.spawnWaiting(GNOLL, 0, 0, 1, 300);
    b.ticks(5);
    DataArrow shot = arrow(1000000);
    EnemyBattle::actor(w).receiveArrowAttack(shot);
    b.ticks(b.type(GNOLL).m_nFrameCount[DataWalkerType::ANIM_DEATH]);
    EXPECT_FALSE(b.alive(w));
    // It was never added to the count, so its death must not take it off. Doing so would leave -1
    // and put every later count out by one.
    EXPECT_EQ(b.game().m_nAttackingWalkerCount, 0);
}

TEST(ObjectWalkerTest, QuickUpdateNeverMovesAnEnemyAndStopsSixteenTicksBeforeItsAttack)
{
    EnemyBattle b;
    DataWalker* w = b.spawnWaiting(GNOLL, 0, 0, 20, 200);
    ObjectWalker& a = EnemyBattle::actor(w);
    // The quick form runs through the lead-in as well: 20 calls take the enemy onto index 0 just
    // as 20 ticks would, and the attack delay is still untouched.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a.canDoQuickUpdate());
        ASSERT_TRUE(a.quickUpdate());
    }
    EXPECT_EQ(w->m_nPathIdx, 0);
    EXPECT_EQ(w->m_nTodo, DataWalker::TODO_WALK_FORWARD);
    const BXPoint at = a.m_Pos;
    const int W = b.path(0).m_nWaitingLimit;
    const int s = b.type(GNOLL).m_nMoveSpeed;
    int n = 0;
    // Quick updates let the delay run but do not move the enemy, so they must stop while it still
    // has time to walk to its limit in ordinary ticks.
    while (a.canDoQuickUpdate()) {
        ASSERT_TRUE(a.quickUpdate());
        ++n;
    }
    // Once refused, the call returns false and leaves the enemy where it is.
    EXPECT_FALSE(a.quickUpdate());
    EXPECT_EQ(a.m_Pos, at);
    EXPECT_EQ(w->m_nPathIdx, 0);
    // (W - 1 + s) / s is the number of steps to the limit, rounded up: for W = 100 and s = 3 it is
    // 34. Quick updates then stop at 34 + 15 = 49 ticks before the attack, after 200 - 49 = 151
    // calls.
    EXPECT_EQ(w->m_nAttackTimeDelay - (W - 1 + s) / s, 15);
    EXPECT_EQ(n, 200 - 15 - (W - 1 + s) / s);
}

// Two runs of the same waves with the same platform seed: every enemy's state matches tick by tick.
std::vector<std::tuple<int, int, int, int, int>> runWaves(int nTicks)
{
    EnemyBattle b;
    DataGame& g = b.game();
    g.addWave(300);
    g.addSpawnToWave(GNOLL, 6, 40, 0, 0, -1);
    g.addSpawnToWave(TYPE_SLIME_BIG, 2, 60, 1, 1, -1);
    g.addWave(700);
    g.addSpawnToWave(TYPE_WAR_MACHINE, 1, 0, 2, 0, -1);
    // The schedule is rescaled while the waves are still only a plan. Scheduling them afterwards
    // uses the new times.
    g.rescaleSchedule(1000);
    g.scheduleWaves();
    std::vector<std::tuple<int, int, int, int, int>> trace;
    for (int t = 0; t < nTicks; ++t) {
        b.host.m_Form.update(33);
        g.checkForWave(0);
        g.tick();
        // Every 50th tick the enemies far along their path are hit, so that deaths and what they
        // release are part of the comparison. Those not yet on the map or already dead are passed
        // over.
        if (t % 50 == 0)
            for (int i = 0; i < g.m_Walkers.size(); ++i) {
                DataWalker* w = g.getWalker(i);
                if (w->m_nTodo != DataWalker::TODO_NOT_SPAWNED && w->m_nPathIdx > 250 && w->m_nHP > 0) {
                    DataArrow shot = arrow(400);
                    EnemyBattle::actor(w).receiveArrowAttack(shot);
                }
            }
        for (int i = 0; i < g.m_Walkers.size(); ++i) {
            const DataWalker* w = g.getWalker(i);
            const BXPoint at = EnemyBattle::actor(const_cast<DataWalker*>(w)).m_Pos;
            // The position is packed into one int, which stays unambiguous while y is between 0
            // and 9999. The serial number tells enemies apart when others leave the list before
            // them.
            trace.emplace_back(w->m_nSerial, w->m_nTodo, w->m_nPathIdx, w->m_nHP, at.m_nX * 10000 + at.m_nY);
        }
    }
    return trace;
}

TEST(ObjectWalkerTest, TheSameWavesWithTheSameSeedRunTheSameTickByTick)
{
    const auto first = runWaves(1500);
    const auto second = runWaves(1500);
    // Two empty traces would also be equal. This makes sure that there was something to compare.
    EXPECT_GT(first.size(), 1000u);
    // Compared as a whole, so one differing value in any tick fails the test. The result is a
    // plain bool, which keeps thousands of tuples out of the failure message.
    EXPECT_TRUE(first == second);
}

} // namespace

namespace {

// The records of live enemies are freed only once no actor points at them any more.
TEST(ObjectWalkerDeathTest, FreeingAnEnemyRecordItsActorStillPointsAtIsAProgrammingError)
{
    // In this style the child process runs the test binary again from the start instead of going
    // on from a fork, which is the safer choice when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so its abort and its half-freed battle do not touch
    // this one. The child has to die and its error output has to contain the text given below.
    EXPECT_DEATH(
        {
            EnemyBattle b;
            b.spawnAt(0, 0, 0, 150);
            b.game().removeAllWalkers();
        },
        "m_pObject == nullptr");
    EnemyBattle b;
    DataWalker* w = b.spawnAt(0, 0, 0, 150);
    ASSERT_NE(w->m_pObject, nullptr);
    // The order matters: detaching clears the links from the records to their actors, and only
    // then may the records be freed. The same removal that aborts above now succeeds.
    b.game().detachActors();
    b.game().removeAllWalkers();
    EXPECT_EQ(b.game().m_Walkers.size(), 0);
}

} // namespace
