// The projectile engine: flight paths and angles of each kind, landings and hits, stuck arrows and
// craters, expiry, removal, lost targets, and how often arrows stick.
#include "BattleTestSupport.h"

#include "BXForm.h"
#include "BXMath.h"
#include "battle/BowEngine.h"
#include "model/AbilityBits.h"
#include "model/DataStaticImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace battletest;

constexpr int RESISTANT = 3; // enemy types the fixture gives Arrow Resistance to
constexpr int PLAIN = 0;

// An enemy standing where the test puts it, counting the hits it receives.
class TargetActor : public TestWalkerActor {
public:
    using TestWalkerActor::TestWalkerActor;
    // Records the raw damage and does not pass the hit on, so an arrow never lowers this enemy's
    // HP here. The statistics test needs that: it lands 8000 arrows on an enemy with 1000 HP and
    // expects each one to be counted.
    bool receiveArrowAttack(DataArrow& a) override
    {
        m_Arrows.push_back(a.m_nDamage);
        return false;
    }
    // Unlike the arrow override, this notes the spell number and then runs the base handling. The
    // ice-bolt test relies on that, as it expects the hit to be counted as a kill.
    bool receiveMagicAttack(DataArrow& bolt, bool bBooked, int nSpell, bool bShow) override
    {
        m_MagicSpells.push_back(nSpell);
        return TestWalkerActor::receiveMagicAttack(bolt, bBooked, nSpell, bShow);
    }
    bool isFlying() const override { return m_bFlying; }

    std::vector<int> m_Arrows;
    std::vector<int> m_MagicSpells;
    bool m_bFlying = false;
};

// Member order matters, since C++ destroys members in reverse. The actors go first, then the form
// with its engine, and then the data whose projectile lists the engine points into. The types
// outlive the data object, which was built from a reference to them.
class BowEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.init();
        game().setHost(&host);
        // Both types get their bit forced, one on and one off, so the sticking tests do not depend
        // on what the type table holds for them.
        types->m_WalkerTypes[RESISTANT].m_nSpecial |= Special::ARROW_RESISTANCE;
        types->m_WalkerTypes[PLAIN].m_nSpecial &= ~Special::ARROW_RESISTANCE;
        data.m_Profile.m_Tracker.enable();
        // The engine works directly on the game's own lists. A test can therefore launch through
        // the game, step the engine and look at the same records.
        m_pEngine = new BowEngine(&form, &game(), nullptr, nullptr, &game().m_Arrows, &game().m_StraightArrows,
                                  &game().m_Meteors, &game().m_Lightnings, &game().m_Frosts, &game().m_Coins, 2, 0);
    }

    DataGame& game() { return data.m_Game; }

    // An enemy of the type standing at (x, y).
    DataWalker* enemy(int x, int y, int nType = PLAIN, int nHP = 1000)
    {
        // The walker is handed to the game while its actor stays in the fixture's vector, so
        // m_pObject is a bare pointer that holds until the fixture is torn down.
        auto* w = new DataWalker();
        w->m_nType = nType;
        w->m_nHP = w->m_nMaxHP = nHP;
        w->m_nTodo = DataWalker::TODO_WALK_FORWARD;
        game().addWalker(w);
        m_Actors.push_back(std::make_unique<TargetActor>(game(), *w));
        m_Actors.back()->setPos(x, y);
        w->m_pObject = m_Actors.back().get();
        return w;
    }
    // The cast is valid only for walkers made by enemy(), which is where m_pObject is set to a
    // TargetActor.
    static TargetActor& actor(DataWalker* w) { return *static_cast<TargetActor*>(w->m_pObject); }

    // The newest record. The list must not be empty, or the index would be -1.
    DataArrow* last(BXVector& list) { return list.at<DataArrow>(list.size() - 1); }
    void update(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_pEngine->onUpdate(33);
    }

    std::unique_ptr<DataType> types = std::make_unique<DataType>();
    FakeSystem system;
    FakeHost host;
    Data data{*types, &system};
    BXForm form{BXRect(0, 0, 480, 320), 4};
    BowEngine* m_pEngine = nullptr; // owned by the form
    std::vector<std::unique_ptr<TargetActor>> m_Actors;
};

TEST_F(BowEngineTest, ArcingArrowPathAndAngles)
{
    struct Case {
        int sx, sy, ax, ay;
        float fBefore; // progress before the update
        int x, y, nAngle;
    };
    // Progress runs from 0 to 100 and grows by 4 an update, so 46 becomes 50, the middle of the
    // flight. The arc lifts the arrow by 4 x 125 x t x (1 - t): 125 at the middle, and 19 at
    // progress 4 (500 x 0.04 x 0.96 = 19.2). The last row has its straight midpoint at (110, 120),
    // hence y = 120 - 125 = -5. Rows three and four are mirror images, and so are their angles:
    // 221 and 319 lie equally far from 270.
    const Case cases[] = {
        {0, 0, 100, 0, 46.0f, 50, -125, 225 - 57},
        {0, 0, 100, 0, 96.0f, 100, 0, 110},
        {0, 0, 100, 0, 0.0f, 4, -19, 221},
        {100, 0, 0, 0, 0.0f, 96, -19, 319},
        {100, 0, 0, 0, 96.0f, 0, 0, 70},
        {10, 20, 210, 220, 46.0f, 110, -5, 168},
    };
    for (const Case& c : cases) {
        DataWalker* w = enemy(c.ax, c.ay);
        game().addArrow(c.sx, c.sy, 50, w, 108, 0);
        DataArrow* a = last(game().m_Arrows);
        a->m_fSteps = c.fBefore;
        update();
        // An arrow that reaches progress 100 stays in the list until the next update, so the
        // record can still be read in the rows that start at 96.
        ASSERT_EQ(game().m_Arrows.size(), 1);
        EXPECT_EQ(a->m_nX, c.x) << c.fBefore;
        EXPECT_EQ(a->m_nY, c.y) << c.fBefore;
        EXPECT_EQ(a->m_nAngle, c.nAngle) << c.fBefore;
        game().removeAllArrows();
    }
}

// 25 updates of 4 bring the progress to 100, which puts the arrow on its target. The hit and the
// removal come one update later.
TEST_F(BowEngineTest, ArcingArrowHitsOnTheTwentySixthUpdate)
{
    DataWalker* w = enemy(100, 0);
    game().addArrow(0, 0, 77, w, 108, 0);
    int nUpdates = 0;
    // The cap ends the loop if the arrow fails to hit, so the count check below fails instead of
    // the test hanging.
    while (actor(w).m_Arrows.empty() && nUpdates < 100) {
        update();
        ++nUpdates;
    }
    EXPECT_EQ(nUpdates, 26);
    EXPECT_EQ(actor(w).m_Arrows, std::vector<int>{77});
    EXPECT_TRUE(game().m_Arrows.isEmpty());
}

TEST_F(BowEngineTest, ArrowsFollowTheirTargetUntilItIsGone)
{
    DataWalker* w = enemy(100, 0);
    game().addArrow(0, 0, 10, w, 108, 0);
    DataArrow* a = last(game().m_Arrows);
    update(5);
    actor(w).setPos(140, 10); // it walks on; the aim point follows
    update(5);
    EXPECT_EQ(a->m_nTargetX, 140);
    // The enemy is freed: the battle state clears the target and the arrow lands on the last point.
    a->m_pTarget = nullptr;
    // Moving the actor after the target is cleared shows that the arrow keeps its last aim point,
    // (140, 10), and no longer looks at the enemy. Ten updates have brought it to progress 40, and
    // 15 more make 100.
    actor(w).setPos(300, 300);
    update(15); // progress 100
    EXPECT_EQ(a->m_nX, 140);
    EXPECT_EQ(a->m_nY, 10);
    update();
    EXPECT_TRUE(game().m_Arrows.isEmpty());
    EXPECT_TRUE(actor(w).m_Arrows.empty());
    EXPECT_TRUE(game().m_StaticImages.isEmpty());
}

// The bolt gains 8 progress an update. In the first four it circles out from its start, turning 20
// degrees and moving 8 pixels further away each time. By the twelfth, at 96, it is on the aim
// point, and the thirteenth strikes.
TEST_F(BowEngineTest, IceBoltSpiralsOutThenLandsOnTheAimPoint)
{
    BXMath math;
    math.init();
    DataWalker* w = enemy(300, 250, PLAIN, 30);
    game().addFrost(200, 200, 50, w, 0, true);
    DataArrow* a = last(game().m_Frosts);
    for (int n = 1; n <= 4; ++n) {
        update();
        EXPECT_EQ(a->m_nAngle, 20 * n);
        const int d = 8 * n;
        // The tables hold sines and cosines scaled by 65536, hence the shift. For n = 1 the offset
        // is 8 x 0.94 = 7.5 across and 8 x 0.34 = 2.7 down, cut to 7 and 2.
        EXPECT_EQ(a->m_nX, 200 + ((d * math.m_nCos[20 * n]) >> 16)) << n;
        EXPECT_EQ(a->m_nY, 200 + ((d * math.m_nSin[20 * n]) >> 16)) << n;
        const double r = std::hypot(a->m_nX - 200, a->m_nY - 200);
        // Dropping the fractions moves each coordinate by less than 1, so the radius can be off by
        // up to about 1.41. A tolerance of 1.5 covers that.
        EXPECT_NEAR(r, d, 1.5) << n;
    }
    update(8);
    EXPECT_FLOAT_EQ(a->m_fSteps, 96.0f);
    EXPECT_EQ(a->m_nX, 300);
    EXPECT_EQ(a->m_nY, 250);
    EXPECT_TRUE(actor(w).m_MagicSpells.empty());
    // Each update after the first left a fading trail.
    EXPECT_EQ(game().m_StaticImages.size(), 11);
    const DataStaticImage* pTrail = game().m_StaticImages.at<DataStaticImage>(0);
    EXPECT_EQ(pTrail->m_nAlpha, 128);
    EXPECT_EQ(pTrail->m_nDuration, -16);

    // The bolt's 50 damage exceeds the enemy's 30 HP, so the strike has to add one kill to this
    // total.
    const int nKills = data.m_Profile.m_Tracker.getTotal(BowEngine::KILL_BY_FROST);
    update();
    EXPECT_EQ(actor(w).m_MagicSpells, std::vector<int>{3031});
    EXPECT_TRUE(game().m_Frosts.isEmpty());
    EXPECT_EQ(data.m_Profile.m_Tracker.getTotal(BowEngine::KILL_BY_FROST), nKills + 1);
}

// The steps run from 0 at launch to 5, which makes six frames, and the sixth update removes the
// bolt. The damage is dealt at launch, so the engine has only the display left to run.
TEST_F(BowEngineTest, LightningBoltShowsSixFramesThenGoes)
{
    DataWalker* w = enemy(100, 100);
    game().addLightning(nullptr, 0, 100, 10, w, false);
    DataArrow* a = last(game().m_Lightnings);
    EXPECT_EQ(a->m_nStep, 0);
    for (int n = 1; n <= 5; ++n) {
        update();
        ASSERT_EQ(game().m_Lightnings.size(), 1);
        EXPECT_EQ(a->m_nStep, n);
    }
    update();
    EXPECT_TRUE(game().m_Lightnings.isEmpty());
}

TEST_F(BowEngineTest, CoinRisesFallsAndFades)
{
    game().addDroppedCoin(100, 100);
    DataArrow* c = last(game().m_Coins);
    // Upward movement per update, positive because screen y grows downwards. The coin starts at 20
    // and loses 5 each time, so it peaks 20 + 15 + 10 + 5 = 50 pixels up and then starts to fall.
    const int rises[] = {20, 15, 10, 5, 0, -5};
    int y = 100;
    for (int n = 0; n < 6; ++n) {
        update();
        EXPECT_EQ(y - c->m_nY, rises[n]) << n;
        y = c->m_nY;
    }
    update(4);
    // At step 10 the coin is fully transparent yet still listed. The eleventh update takes it out.
    EXPECT_EQ(c->m_nStep, 10); // alpha (10 - 10) x 25 = 0
    EXPECT_EQ(game().m_Coins.size(), 1);
    update();
    EXPECT_TRUE(game().m_Coins.isEmpty());
}

TEST_F(BowEngineTest, StraightArrowsStickOnlyWhenComingDownSteeply)
{
    struct Case {
        int nAngle;
        int nType;
        bool bDecal;
    };
    // The limits are inclusive: 60 and 120 leave a decal, 59 and 121 do not. One arrow is shot per
    // row, so a steep hit on a resistant enemy has to stick without any chance involved, unlike
    // the arcing arrows tested further down.
    const Case cases[] = {
        {45, RESISTANT, false}, {45, PLAIN, false}, {59, RESISTANT, false}, {121, RESISTANT, false},
        {60, RESISTANT, true},  {90, RESISTANT, true}, {120, RESISTANT, true},
    };
    for (const Case& c : cases) {
        game().removeAllStaticImages();
        DataWalker* w = enemy(200, 200, c.nType);
        auto* a = new DataArrow();
        a->m_pTarget = w;
        // One step of flight: the first update moves the arrow by (5, 7), the second hits and
        // drops the record. That is why its position is read between the two.
        a->m_fSteps = 1.0f;
        a->m_nAngle = c.nAngle;
        a->m_nImage = 108;
        a->m_nDX = 5;
        a->m_nDY = 7;
        a->m_nX = 190;
        a->m_nY = 190;
        a->m_nDamage = 33;
        game().m_StraightArrows.add(a);
        update();
        EXPECT_EQ(a->m_nX, 195);
        EXPECT_EQ(a->m_nY, 197);
        update();
        EXPECT_TRUE(game().m_StraightArrows.isEmpty());
        EXPECT_EQ(actor(w).m_Arrows, std::vector<int>{33}) << c.nAngle;
        EXPECT_EQ(game().m_StaticImages.size(), c.bDecal ? 1 : 0) << c.nAngle << " type " << c.nType;
    }
}

TEST_F(BowEngineTest, MeteorsFollowTheirEnemyAndHitItOrAGuildUnit)
{
    host.m_nFixed = 0;
    DataWalker* w = enemy(100, 300);
    game().addMeteor(w, 120);
    DataArrow* m = last(game().m_Meteors);
    const int nSteps = static_cast<int>(m->m_fSteps);
    const int x0 = m->m_nX;
    update();
    EXPECT_EQ(m->m_nX, x0 + m->m_nDX);
    actor(w).setPos(110, 304);
    update();
    // Besides its own two steps, the meteor is shifted by the 10 pixels its enemy walked, so it
    // stays on course.
    EXPECT_EQ(m->m_nX, x0 + 2 * m->m_nDX + 10);
    // Two updates are already done, so this completes exactly nSteps. The meteor has then arrived
    // but has not hit; the next update does that.
    update(nSteps - 2);
    EXPECT_EQ(game().m_Meteors.size(), 1);
    EXPECT_TRUE(actor(w).m_MagicSpells.empty());
    update();
    EXPECT_TRUE(game().m_Meteors.isEmpty());
    EXPECT_EQ(actor(w).m_MagicSpells, std::vector<int>{3038});
    ASSERT_EQ(game().m_StaticImages.size(), 1);
    const DataStaticImage* pCrater = game().m_StaticImages.at<DataStaticImage>(0);
    EXPECT_EQ(pCrater->m_Pos.m_nX, 110);
    EXPECT_EQ(pCrater->m_Pos.m_nY, 304 + 20 - host.getRes().getRect(112).m_nHeight);
    EXPECT_EQ(pCrater->m_nDuration, 8);

    // A meteor at unit 2 of a guild hits that unit, whatever walks below.
    Battle b; // for its slot helper
    // The slot is added to the fixture's game and not to the helper's own, because the engine
    // under test updates the fixture's lists.
    b.addSlots({BXPoint(250, 150)}, &game());
    TestTowerActor& slot = b.towerActor(0, &game());
    game().addMeteor(&slot, 2, 90);
    DataArrow* m2 = last(game().m_Meteors);
    update(static_cast<int>(m2->m_fSteps) + 1);
    EXPECT_TRUE(game().m_Meteors.isEmpty());
    EXPECT_EQ(slot.m_MagicHits, (std::vector<std::pair<int, int>>{{2, 90}}));
}

TEST_F(BowEngineTest, ProjectilesWithoutATargetHitNobody)
{
    DataWalker* w = enemy(120, 80, PLAIN, 10);
    game().addArrow(0, 0, 10, w, 108, 0);
    game().addFrost(0, 0, 10, w, 0, true);
    game().addStraightArrow(0, 0, 0, 0, 10, w, 108, 0);
    game().addMeteor(w, 10);
    for (BXVector* pList : {&game().m_Arrows, &game().m_Frosts, &game().m_StraightArrows, &game().m_Meteors})
        last(*pList)->m_pTarget = nullptr;
    // Forty updates outlast every flight here. The arcing arrow is the slowest of them and needs
    // 26.
    update(40);
    EXPECT_TRUE(game().m_Arrows.isEmpty());
    EXPECT_TRUE(game().m_Frosts.isEmpty());
    EXPECT_TRUE(game().m_StraightArrows.isEmpty());
    EXPECT_TRUE(game().m_Meteors.isEmpty());
    EXPECT_TRUE(actor(w).m_Arrows.empty());
    EXPECT_TRUE(actor(w).m_MagicSpells.empty());
    EXPECT_EQ(w->m_nHP, 10);
}

// Walking from the end makes this replacement work: the record moved into a gap comes from behind
// the walk and has had its update, so none is skipped or stepped twice.
TEST_F(BowEngineTest, FinishedRecordsAreReplacedByTheLastOne)
{
    DataWalker* w = enemy(100, 100);
    for (float f : {0.0f, 3.0f, 0.0f, 5.0f}) {
        game().addLightning(nullptr, 0, 0, 1, w, false);
        // A bolt goes once its step count has reached m_fSteps, so the two records with 0 expire
        // in the first update while 3 and 5 stay.
        last(game().m_Lightnings)->m_fSteps = f;
    }
    DataArrow* pFour = last(game().m_Lightnings);
    DataArrow* pTwo = game().m_Lightnings.at<DataArrow>(1);
    update();
    // Records 2 and 0 went; the walk from the end moved record 3 into 2's place, then into 0's.
    ASSERT_EQ(game().m_Lightnings.size(), 2);
    EXPECT_EQ(game().m_Lightnings.at<DataArrow>(0), pFour);
    EXPECT_EQ(game().m_Lightnings.at<DataArrow>(1), pTwo);
    int x = 0;
    int y = 0;
    m_pEngine->getPos(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2047);
    EXPECT_TRUE(m_pEngine->onUpdate(33));
}

TEST_F(BowEngineTest, StuckArrowsComeNearOneInFourAndOneInThirtyTwo)
{
    struct Case {
        int nType;
        bool bFlying;
        int nArrows;
        double fShare;
    };
    // The tolerance is a fifth of the expected share. For 4000 arrows at one in four, 800 to 1200
    // decals pass; for 8000 at one in 32, 200 to 300. The flying enemy's share and tolerance are
    // both 0, so a single decal fails the row.
    const Case cases[] = {
        {RESISTANT, false, 4000, 1.0 / 4},
        {PLAIN, false, 8000, 1.0 / 32},
        {RESISTANT, true, 2000, 0.0},
    };
    for (const Case& c : cases) {
        game().removeAllStaticImages();
        DataWalker* w = enemy(100, 200, c.nType);
        actor(w).m_bFlying = c.bFlying;
        for (int i = 0; i < c.nArrows; ++i) {
            game().addArrow(0, 0, 1, w, 108, 0);
            // Starting at full progress makes the next update the hit, so each arrow costs one
            // update instead of 26.
            last(game().m_Arrows)->m_fSteps = 100.0f;
            update();
        }
        EXPECT_EQ(static_cast<int>(actor(w).m_Arrows.size()), c.nArrows);
        const double fShare = static_cast<double>(game().m_StaticImages.size()) / c.nArrows;
        EXPECT_NEAR(fShare, c.fShare, c.fShare * 0.2) << c.nType;
        for (int i = 0; i < game().m_StaticImages.size(); ++i) {
            const DataStaticImage* d = game().m_StaticImages.at<DataStaticImage>(i);
            // The enemy's y is 200, so a decal may lie at eight heights, from 191 to 198.
            EXPECT_GE(d->m_Pos.m_nY, 200 - 2 - 7);
            EXPECT_LE(d->m_Pos.m_nY, 200 - 2);
            EXPECT_EQ(d->m_nDuration, 150);
            EXPECT_GE(d->m_nAngle, 0);
            EXPECT_LT(d->m_nAngle, 360);
        }
    }
}

} // namespace
