// The damage rule and the launches of arrows, bolts, meteors and coins, and the decals.
#include "BattleTestSupport.h"

#include "model/DataStaticImage.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace battletest;

// An attack above the armour deals the difference. Otherwise the damage is (200 - shortfall) / 20
// in whole numbers, and at least 1: a shortfall of 19 gives 181 / 20 = 9, and 21 gives 179 / 20 =
// 8. The rule does not rise steadily, as 201 against 200 deals 1 while 200 against 200 deals 10.
// The INT_MAX and INT_MIN rows check that extreme shortfalls still end at 1.
TEST(CalcDamageTest, Table)
{
    struct Case {
        int nAttack;
        int nArmor;
        int nDamage;
    };
    const Case cases[] = {
        {600, 200, 400}, {201, 200, 1}, {200, 200, 10}, {200, 300, 5}, {100, 280, 1}, {100, 281, 1},
        {0, 0, 10}, {0, 19, 9}, {0, 20, 9}, {0, 21, 8}, {0, 180, 1}, {0, INT_MAX, 1}, {INT_MIN, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataGame::calcDamage(c.nAttack, c.nArmor), c.nDamage) << c.nAttack << " vs " << c.nArmor;
}

// Sets up one slot at (100, 100) and one living enemy 100 pixels to its right, with armour 50 and
// 1000 HP. Tests move the enemy through actor() before they launch.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        b.buildPaths();
        b.addSlots({{100, 100}});
        pTarget = new DataWalker();
        pTarget->m_nTodo = DataWalker::TODO_WALK_FORWARD;
        pTarget->m_nArmor = 50;
        pTarget->m_nHP = 1000;
        b.game().addWalker(pTarget);
        pTarget->m_pObject = b.host.createWalkerActor(b.game(), *pTarget, 1);
        actor().setPos(200, 100);
    }
    // Returns the newest actor the host made. It is the target's as long as a test creates no
    // further walker.
    TestWalkerActor& actor() { return *b.host.m_WalkerActors.back(); }
    DataGame& game() { return b.game(); }
    Battle b;
    DataWalker* pTarget = nullptr;
};

TEST_F(LaunchTest, ArrowsBookTheirDamageAndPickThePoisonSprite)
{
    struct Case {
        int nImage;
        unsigned nFlags;
        int nExpected;
    };
    // Flag 4 turns image 108 into 109. Without the flag 108 stays, and 110 stays even with it.
    const Case cases[] = {{108, 4, 109}, {108, 0, 108}, {110, 4, 110}};
    actor().m_ArrowDelta.set(3, -4);
    for (const Case& c : cases)
        game().addArrow(100, 100, 80, pTarget, c.nImage, c.nFlags);
    ASSERT_EQ(game().m_Arrows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const DataArrow* p = game().m_Arrows.at<DataArrow>(i);
        EXPECT_EQ(p->m_nImage, cases[i].nExpected);
        EXPECT_EQ(p->m_nAngle, 90);
        EXPECT_EQ(p->m_nDX, 3);
        EXPECT_EQ(p->m_nTargetX, 200);
        EXPECT_EQ(p->m_fSteps, 0.0f);
    }
    // Arrows book what is left after armour: 80 - 50 = 30 each, 90 in all.
    EXPECT_EQ(pTarget->m_nDamageBooked, 3 * DataGame::calcDamage(80, 50));
    EXPECT_EQ(std::count(b.host.m_Sounds.begin(), b.host.m_Sounds.end(), 46), 3);
}

TEST_F(LaunchTest, StraightArrowStepsAreOnePerFortyPixels)
{
    // Distance divided by 40 and rounded up: 100 gives 3 steps, and 41 gives 2 where 40 gives 1.
    // The distance is measured from the first point passed, (100, 100). The step vector starts at
    // the second, (100, 90), so the 10 pixels of height are shared out too: for 100 pixels dx is
    // 100 / 3 = 33 and dy is 10 / 3 = 3.
    const std::pair<int, int> cases[] = {{100, 3}, {40, 1}, {41, 2}, {1, 1}};
    for (auto [nDistance, nSteps] : cases) {
        actor().setPos(100 + nDistance, 100);
        game().addStraightArrow(100, 100, 100, 90, 30, pTarget, 112, 0);
        const DataArrow* p = game().m_StraightArrows.at<DataArrow>(game().m_StraightArrows.size() - 1);
        EXPECT_EQ(p->m_fSteps, static_cast<float>(nSteps)) << nDistance;
        EXPECT_EQ(p->m_nDX, nDistance / nSteps);
        EXPECT_EQ(p->m_nDY, 10 / nSteps);
    }
}

// At distance 0 there would be 0 steps to divide by, so the launch is dropped before anything is
// added. The booking must be skipped as well, since no arrow will deliver that damage.
TEST_F(LaunchTest, NoStraightArrowAtAnEnemyOnTheSlotPoint)
{
    actor().setPos(100, 100);
    game().addStraightArrow(100, 100, 100, 90, 30, pTarget, 112, 0);
    EXPECT_EQ(game().m_StraightArrows.size(), 0);
    EXPECT_EQ(pTarget->m_nDamageBooked, 0);
}

TEST_F(LaunchTest, MeteorsFallInStepsOfFortyPixels)
{
    struct Case {
        int nY;
        int nSteps;
        int nDY;
    };
    // The fall starts at y = -100, and the steps are its length / 40 rounded up, at least 1. For y
    // = 261 the fall is 361, giving 10 steps of 36. An enemy at -100 leaves nothing to fall but
    // still gets one step, and one at -500 is reached by a single step of -400.
    const Case cases[] = {{0, 3, 33}, {261, 10, 36}, {-99, 1, 1}, {-100, 1, 0}, {-500, 1, -400}};
    b.host.m_nFixed = 0;
    for (const Case& c : cases) {
        actor().setPos(201, c.nY);
        game().addMeteor(pTarget, 100);
        const DataArrow* p = game().m_Meteors.at<DataArrow>(game().m_Meteors.size() - 1);
        EXPECT_EQ(p->m_fSteps, static_cast<float>(c.nSteps)) << c.nY;
        EXPECT_EQ(p->m_nDY, c.nDY) << c.nY;
        EXPECT_EQ(p->m_nY, -100);
        EXPECT_EQ(p->m_nImage, 110);
        EXPECT_LE(p->m_nX, 201);
    }
    // Meteors book their full damage: the enemy's armour of 50 takes nothing off the five
    // hundreds.
    EXPECT_EQ(pTarget->m_nDamageBooked, 5 * 100);
}

TEST_F(LaunchTest, MeteorOnAGuildUnitBooksNothingAndMarksTheSlot)
{
    TestTowerActor& slot = b.towerActor(0);
    game().addMeteor(&slot, 2, 70);
    const DataArrow* p = game().m_Meteors.at<DataArrow>(0);
    EXPECT_EQ(p->m_pTargetSlot, &slot);
    EXPECT_EQ(p->m_pTarget, nullptr);
    // For a meteor aimed at a guild unit, m_nStartX carries the unit's index instead of a
    // coordinate, and FLAG_AT_UNIT marks the record as such.
    EXPECT_EQ(p->m_nStartX, 2);
    EXPECT_EQ(p->m_nStartY, 0);
    EXPECT_EQ(p->m_nTargetX, 120);
    EXPECT_EQ(p->m_nFlags, DataArrow::FLAG_AT_UNIT);
    EXPECT_EQ(p->m_nImage, 111);
}

TEST_F(LaunchTest, LightningStrikesAtOnceAndCountsItsKill)
{
    game().getTower(0)->m_nSpecial = 0x2 | 0x8;
    // The return value tells whether the bolt killed: 400 of 1000 HP does not, the 600 that
    // follows does. Armour plays no part, and nothing stays booked because the damage lands within
    // the call.
    EXPECT_FALSE(game().addLightning(game().getTower(0), 100, 100, 400, pTarget, true));
    EXPECT_EQ(pTarget->m_nHP, 600);
    EXPECT_EQ(pTarget->m_nDamageBooked, 0);
    const int nKillsBefore = b.data.m_Profile.m_Tracker.getTotal(47);
    EXPECT_TRUE(game().addLightning(nullptr, 100, 100, 600, pTarget, false));
    EXPECT_EQ(b.data.m_Profile.m_Tracker.getTotal(47), nKillsBefore + 1);
    ASSERT_EQ(game().m_Lightnings.size(), 2);
    const DataArrow* p = game().m_Lightnings.at<DataArrow>(0);
    // Of the guild's two special bits, only 0x2 is carried over to the bolt.
    EXPECT_EQ(p->m_nFlags, 0x2u);
    EXPECT_EQ(p->m_nDX, 100);
    EXPECT_EQ(p->m_nDY, 18);
    EXPECT_EQ(p->m_nX, 150);
    EXPECT_EQ(p->m_fSteps, 5.0f);
    EXPECT_EQ(std::count(b.host.m_Sounds.begin(), b.host.m_Sounds.end(), 54), 1);
}

TEST_F(LaunchTest, FrostSlowsAndCoinsJumpUp)
{
    game().addFrost(100, 100, 90, pTarget, 123, true);
    const DataArrow* pFrost = game().m_Frosts.at<DataArrow>(0);
    EXPECT_EQ(pFrost->m_nFlags, DataArrow::FLAG_SLOW);
    EXPECT_EQ(pFrost->m_nAngle, 123);
    EXPECT_EQ(pFrost->m_nImage, 115);
    // As with meteors, the booking ignores armour: 90, not 40.
    EXPECT_EQ(pTarget->m_nDamageBooked, 90);
    game().addDroppedCoin(30, 40);
    const DataArrow* pCoin = game().m_Coins.at<DataArrow>(0);
    EXPECT_EQ(pCoin->m_fSteps, 10.0f);
    EXPECT_EQ(pCoin->m_nDY, -20);
    EXPECT_EQ(pCoin->m_pTarget, nullptr);
}

TEST_F(LaunchTest, DecalsAndAllListsAreFreedByTheirRemoveOperations)
{
    game().addStaticImage(1, 2, nullptr, BXRect(0, 0, 8, 8), 30, 45);
    game().addStaticAlphaImage(3, 4, nullptr, BXRect(0, 0, 4, 4), 200, 8, 0);
    const DataStaticImage* pPlain = game().m_StaticImages.at<DataStaticImage>(0);
    const DataStaticImage* pFading = game().m_StaticImages.at<DataStaticImage>(1);
    EXPECT_EQ(pPlain->m_nAlpha, 0);
    EXPECT_EQ(pPlain->m_nDuration, 30);
    EXPECT_EQ(pFading->m_nAlpha, 200);
    EXPECT_EQ(pFading->m_nDuration, 8);
    game().addArrow(0, 0, 1, pTarget, 108, 0);
    game().removeAllArrows();
    game().removeAllStaticImages();
    EXPECT_EQ(game().m_Arrows.size(), 0);
    EXPECT_EQ(game().m_StaticImages.size(), 0);
}

// Zero is the alpha a plain decal carries, so a fading one must start above it. The check aborts
// the process, which is why this runs as a death test and matches the assertion's text.
TEST(LaunchDeathTest, AFadingDecalNeedsAlpha)
{
    DataGame game;
    EXPECT_DEATH(game.addStaticAlphaImage(0, 0, nullptr, BXRect(), 0, 1, 0), "initialAlpha > 0");
}

TEST_F(LaunchTest, SpellsForEveryoneReachEverySlotAndEnemy)
{
    // The flag picks the side: true strikes the enemies, false the guild slots.
    game().castMeteorShowerToAll(250, true);
    ASSERT_EQ(actor().m_Spells.size(), 1u);
    EXPECT_EQ(actor().m_Spells[0], std::make_pair(3037, 250));
    game().castMeteorShowerToAll(250, false);
    EXPECT_EQ(b.towerActor(0).m_Journal.back(), "spell 3037 250");
    // The last two arguments name an enemy and a slot to spare. With no slot given, the slot is
    // hit as well.
    game().dealArmageddonDamage(90, pTarget, nullptr);
    EXPECT_EQ(actor().m_Spells.size(), 1u); // the given enemy is spared
    EXPECT_EQ(b.towerActor(0).m_Journal.back(), "spell 3034 90");
    EXPECT_EQ(std::count(b.host.m_Sounds.begin(), b.host.m_Sounds.end(), 58), 2);
}

} // namespace
