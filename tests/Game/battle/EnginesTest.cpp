// The decal, spawn-animation and snow engines, the entry markers and the map decorations.
#include "EnemyTestSupport.h"
#include "battle/ObjectArrow.h"
#include "battle/ObjectBkgAnim.h"
#include "battle/SnowEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace battletest;

namespace {

// Each case checks both sides of the boundary: the decal is still listed one update before
// nLastUpdate and gone on it. A plain decal counts updates, while a fading one adds its negative
// step to the alpha and goes once that reaches zero or less.
TEST(StaticImageEngineTest, PlainDecalsLastTheirDurationAndFadingOnesUntilTheirAlphaIsSpent)
{
    struct Case {
        int nDuration; // plain: updates; fading: the step
        int nAlpha;    // 0 plain
        int nLastUpdate;
    };
    // The last case does not divide evenly: 250 falls to 150, 50 and then -50, so the decal ends
    // on update 3. With 128 and -16 the alpha hits exactly 0 on update 8.
    for (const Case& c : {Case{150, 0, 150}, Case{1, 0, 1}, Case{-16, 128, 8}, Case{-100, 250, 3}}) {
        EnemyBattle b;
        if (c.nAlpha == 0)
            b.game().addStaticImage(10, 10, nullptr, BXRect(0, 0, 4, 4), c.nDuration, 0);
        else
            b.game().addStaticAlphaImage(10, 10, nullptr, BXRect(0, 0, 4, 4), c.nAlpha, c.nDuration, 0);
        for (int u = 1; u < c.nLastUpdate; ++u) {
            b.pDecals->onUpdate(33);
            ASSERT_EQ(b.game().m_StaticImages.size(), 1) << u;
        }
        b.pDecals->onUpdate(33);
        EXPECT_EQ(b.game().m_StaticImages.size(), 0);
    }
}

TEST(StaticImageEngineTest, FinishedDecalsAreRemovedWhateverTheirPlaceInTheList)
{
    EnemyBattle b;
    // The duration doubles as the x position, so a survivor can be recognised later. The first
    // update removes both ones, from the second and fourth places, and leaves 3, 2 and 5; the
    // second update removes the 2.
    for (int d : {3, 1, 2, 1, 5})
        b.game().addStaticImage(d, 0, nullptr, BXRect(0, 0, 4, 4), d, 0);
    b.pDecals->onUpdate(33);
    ASSERT_EQ(b.game().m_StaticImages.size(), 3);
    b.pDecals->onUpdate(33);
    ASSERT_EQ(b.game().m_StaticImages.size(), 2);
    // The survivors' order is left open; what matters is that the expired decal is not among them.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(b.game().m_StaticImages.at<DataStaticImage>(i)->m_Pos.m_nX, 2);
}

TEST(StaticImageEngineTest, MirroredAnglesReflectTheDirection)
{
    EXPECT_EQ(StaticImageEngine::mirroredAngle(0), 180);
    EXPECT_EQ(StaticImageEngine::mirroredAngle(90), 90);
    EXPECT_EQ(StaticImageEngine::mirroredAngle(30), 150);
    // The result is 180 less the angle, brought back into 0 to 359: 180 - 200 = -20, which becomes
    // 340.
    EXPECT_EQ(StaticImageEngine::mirroredAngle(200), 340);
}

// A falling record for the enemy type, dropped from nHeight above its landing on path 0.
DataSpawn* drop(EnemyBattle& b, int nType, int nHeight, int nX = 100)
{
    b.game().addFallingWalker(nX, 200 - nHeight, nType, 0, false, 0, false, false, 0, 0, 0);
    // The new record is the last in the list, so it has to be looked up straight after adding. The
    // pointer serves while the enemy is still falling or landing, because the record leaves the
    // list once the walker has spawned.
    return b.spawnRecord(b.game().m_SpawnObjects.size() - 1);
}

TEST(SpawnEngineTest, AGolemDroppedFromHighShakesTheMapCrushesNearbyGuildsAndTakesFallDamage)
{
    struct Case {
        int nHeight;
        int nHPLost;
        bool bCrushes;
    };
    // The damage is 20 for each unit of height above 100: 250 gives 150 * 20 = 3000 and 199 gives
    // 99 * 20 = 1980. Crushing starts at exactly 200, which is why 199 and 200 are both tried.
    for (const Case& c : {Case{250, 3000, true}, Case{200, 2000, true}, Case{199, 1980, false}, Case{100, 0, false}}) {
        EnemyBattle b;
        b.type(GNOLL).m_nSpecial |= Special::GOLEM;
        // More than the greatest loss tested, 3000, so the golem survives and its missing health
        // can be read.
        b.type(GNOLL).m_nHP[0] = 5000;
        auto guild = [&](int x) {
            auto* pSlot = new DataTower();
            pSlot->m_Pos.set(x, 200);
            pSlot->m_nType = DataTowerType::WARRIOR;
            b.game().addTower(pSlot);
            // The actor is given its slot's index, so the tower must already be in the list. The
            // host owns the actor and the slot holds a plain pointer to it.
            b.host.m_TowerActors.push_back(std::make_unique<TestTowerActor>(b.game(), b.game().m_Towers.size() - 1));
            pSlot->m_pObject = b.host.m_TowerActors.back().get();
            return pSlot;
        };
        // The golem comes down at x 100, so the guilds stand 40 and 50 away, on either side of the
        // crushing distance.
        DataTower* pNear = guild(140);
        DataTower* pFar = guild(150);
        drop(b, GNOLL, c.nHeight);
        // The limit of 100 updates keeps a faller that never lands from hanging the test; the
        // assertion after the loop then reports it.
        for (int u = 0; u < 100 && b.game().m_Walkers.size() == 0; ++u)
            b.pSpawns->onUpdate(33);
        ASSERT_EQ(b.game().m_Walkers.size(), 1);
        const DataWalker* w = b.game().getWalker(0);
        EXPECT_EQ(w->m_nMaxHP - w->m_nHP, c.nHPLost) << c.nHeight;
        EXPECT_EQ(b.host.m_nQuakes, 1);
        EXPECT_EQ(std::count(b.host.m_Sounds.begin(), b.host.m_Sounds.end(), 52), 1);
        // A crushed guild's slot stays in the list with its type set to EMPTY, so pNear can still
        // be read here.
        EXPECT_EQ(pNear->m_nType == DataTowerType::EMPTY, c.bCrushes);
        EXPECT_EQ(pFar->m_nType, DataTowerType::WARRIOR);
        EXPECT_EQ(b.game().m_SpawnObjects.size(), 0);
    }
}

TEST(SpawnEngineTest, OtherFallersTakeFallDamageWithoutAQuake)
{
    EnemyBattle b;
    b.type(GNOLL).m_nHP[0] = 5000;
    drop(b, GNOLL, 150);
    for (int u = 0; u < 100 && b.game().m_Walkers.size() == 0; ++u)
        b.pSpawns->onUpdate(33);
    ASSERT_EQ(b.game().m_Walkers.size(), 1);
    // The golem's damage rule without its special flag: (150 - 100) * 20 = 1000.
    EXPECT_EQ(b.game().getWalker(0)->m_nMaxHP - b.game().getWalker(0)->m_nHP, 1000);
    EXPECT_EQ(b.host.m_nQuakes, 0);
}

TEST(SpawnEngineTest, FallingAcceleratesUpToTheTypesLimit)
{
    EnemyBattle b;
    // For a falling enemy this value caps the distance fallen in one update.
    b.type(GNOLL).m_nMultiply = 4;
    DataSpawn* s = drop(b, GNOLL, 150);
    int nPrevY = s->m_Pos.m_nY;
    // Ten updates at 4 or less cover at most 40 of the 150, so the enemy is still in the air and
    // its record still exists.
    for (int u = 0; u < 10; ++u) {
        b.pSpawns->onUpdate(33);
        EXPECT_LE(s->m_Pos.m_nY - nPrevY, 4);
        nPrevY = s->m_Pos.m_nY;
    }
    EXPECT_EQ(s->m_Velocity.m_nY, 4);
}

TEST(SpawnEngineTest, ASlimeballSplashesAndSpawnsOnThe24thUpdateAfterLanding)
{
    EnemyBattle b;
    DataSpawn* s = drop(b, 19, 20);
    int nUpdates = 0;
    // Landing turns the record to the splash state instead of removing it, so s can still be read
    // after the loop.
    while (s->m_nState == DataSpawn::STATE_FALLING && nUpdates < 100) {
        b.pSpawns->onUpdate(33);
        ++nUpdates;
    }
    ASSERT_EQ(s->m_nState, SpawnEngine::STATE_SPLASH);
    EXPECT_EQ(s->m_Pos.m_nY, 200);
    for (int u = 1; u < 24; ++u) {
        b.pSpawns->onUpdate(33);
        ASSERT_EQ(b.game().m_Walkers.size(), 0) << u;
    }
    b.pSpawns->onUpdate(33);
    EXPECT_EQ(b.game().m_Walkers.size(), 1);
    EXPECT_EQ(b.game().getWalker(0)->m_nType, 19);
}

TEST(SpawnEngineTest, AnAppearingEnemySpawnsAfter180UpdatesAndANewWaveRaisesTheAttackGroup)
{
    for (const bool bNewWave : {false, true}) {
        EnemyBattle b;
        b.game().addAppearWalker(0, 150, 38, 0, 0, bNewWave, 0);
        // Read after the record is added, so a raise seen at the end must have come during the
        // updates.
        const int nGroup = b.game().m_nAttackGroup;
        for (int u = 1; u < 180; ++u) {
            b.pSpawns->onUpdate(33);
            ASSERT_EQ(b.game().m_Walkers.size(), 0) << u;
        }
        b.pSpawns->onUpdate(33);
        ASSERT_EQ(b.game().m_Walkers.size(), 1);
        EXPECT_EQ(b.game().getWalker(0)->m_nPathIdx, 150);
        EXPECT_EQ(b.game().m_nAttackGroup, nGroup + (bNewWave ? 1 : 0));
    }
}

TEST(SpawnEngineTest, ARisingEnemyGetsItsReleasersFeaturesAndStartDelaysHoldTheAnimation)
{
    EnemyBattle b;
    // The 3 is the start delay and 0x6 the features handed on to the walker. Three updates pass
    // without a spawn and the fourth brings the enemy.
    b.game().addSpawnWalker(0, 150, GNOLL, 0, 0, false, 3, 0x6);
    for (int u = 0; u < 3; ++u) {
        b.pSpawns->onUpdate(33);
        EXPECT_EQ(b.game().m_Walkers.size(), 0);
    }
    b.pSpawns->onUpdate(33);
    ASSERT_EQ(b.game().m_Walkers.size(), 1);
    EXPECT_EQ(b.game().getWalker(0)->m_nFeatures, 0x6);
}

TEST(SpawnEngineTest, DrawsAfterEveryActorAndDecalsBeforeThem)
{
    EnemyBattle b;
    int x = -1;
    int y = -1;
    b.pSpawns->getPos(x, y);
    // The form sorts actors by y and skips rows -1 and 2048 while sorting, so 2047 is the last row
    // drawn and 0 the first.
    EXPECT_EQ(y, 2047);
    b.pDecals->getPos(x, y);
    EXPECT_EQ(y, 0);
}

TEST(ObjectArrowTest, AMarkerLivesSixHundredUpdates)
{
    EnemyBattle b;
    auto* pMarker = new ObjectArrow(&b.host.m_Form, nullptr, &b.game(), 1, 100, 100);
    for (int u = 0; u < 600; ++u)
        ASSERT_TRUE(pMarker->onUpdate(33)) << u;
    EXPECT_FALSE(pMarker->onUpdate(33));
    EXPECT_EQ(b.host.m_Form.getDrawLayer(0).find(pMarker), 0);
}

TEST(ObjectArrowTest, GlowAndOffsetFollowTheBlinkCounter)
{
    struct Case {
        int nBlink;
        int nGlow;
        int nOffset;
    };
    // Glow climbs 8.5 a count to 255 at 30, then falls by the same amount, with the product cut to
    // a whole number first: 31 gives 255 - 8 = 247 and 45 gives 255 - 127 = 128. The offset is
    // half the count and starts over after 30, so 45 gives 15 / 2 = 7.
    for (const Case& c : {Case{0, 0, 0}, Case{10, 85, 5}, Case{30, 255, 15}, Case{31, 247, 0}, Case{45, 128, 7},
                          Case{60, 0, 15}}) {
        EXPECT_EQ(ObjectArrow::glow(c.nBlink), c.nGlow) << c.nBlink;
        EXPECT_EQ(ObjectArrow::offset(c.nBlink), c.nOffset) << c.nBlink;
    }
    EnemyBattle b;
    ObjectArrow marker(&b.host.m_Form, nullptr, &b.game(), 0, 0, 0);
    // A counter running from 0 to 60 has 61 values, so 61 updates bring it round to its start.
    for (int u = 0; u < 61; ++u)
        marker.onUpdate(33);
    EXPECT_EQ(marker.m_nBlink, 0) << "the counter runs 0..60";
}

TEST(ObjectBkgAnimTest, ADecorationShowsEachFrameForItsPeriodAndRepeats)
{
    // The sign of the step chooses how the frames lie in the sheet: side by side when positive,
    // one below another when negative.
    for (const int nStep : {30, -20}) {
        EnemyBattle b;
        ObjectBkgAnim deco(&b.host.m_Form, nullptr, &b.game(), 100, 50, 30, 20, nStep, 4, 0, 0, 5);
        // The starting frame is not fixed, so the checks below compare frames with one another and
        // not with set numbers.
        EXPECT_GE(deco.m_nFrame, 0);
        EXPECT_LT(deco.m_nFrame, 4);
        std::vector<int> frames;
        for (int u = 0; u < 40; ++u) {
            deco.onUpdate(33);
            frames.push_back(deco.m_nFrame);
        }
        // Four frames of five updates each make a cycle of 20.
        for (int u = 0; u < 20; ++u)
            EXPECT_EQ(frames[u], frames[u + 20]);
        // The frame changes on every fifth update: updates 5-9, 10-14, ... share one.
        for (int u = 4; u + 4 < 40; u += 5) {
            EXPECT_EQ(frames[u], (frames[u - 1] + 1) % 4);
            for (int k = 1; k < 5; ++k)
                EXPECT_EQ(frames[u + k], frames[u]) << u;
        }
        // Set by hand so the rectangle is known: 100 + 2 * 30 = 160 across, or 50 + 2 * 20 = 90
        // down.
        deco.m_nFrame = 2;
        const BXRect r = deco.frameRect();
        if (nStep > 0)
            EXPECT_TRUE(r.isEqual(160, 50, 30, 20));
        else
            EXPECT_TRUE(r.isEqual(100, 90, 30, 20));
    }
}

TEST(SnowEngineTest, AFlakeLeavingWithTheWindComesBackAtTheWindwardEdgeOnlyIfItsIndexIsAMultipleOfEight)
{
    EnemyBattle b;
    SnowEngine snow(&b.host.m_Form, &b.game(), nullptr, 3, 0);
    for (float fDrift : {2.0f, -2.0f}) {
        // Wind and target are set equal, so the wind stays practically at the chosen value during
        // the one update.
        snow.m_fDrift = snow.m_fTargetDrift = fDrift;
        snow.m_fFall = snow.m_fTargetFall = 6.0f;
        for (int i = 0; i < SnowEngine::FLAKES; ++i) {
            // Just inside the edge the wind blows towards, so a single update carries the flake
            // out.
            snow.m_fX[i] = fDrift > 0 ? 1159.9f : 0.05f;
            // Well away from 0, so a flake later found at y 0 must have been put back at the top.
            snow.m_fY[i] = 1000.0f;
        }
        snow.onUpdate(33);
        snow.moveFlakes();
        // The indices mix multiples of eight with others, and 500 is the first of the faster half,
        // whose speeds run from 0.75 to 1 instead of 0.5 to 0.75.
        for (int i : {0, 1, 7, 8, 16, 500, 999}) {
            if (i % 8 == 0) {
                EXPECT_EQ(snow.m_fX[i], fDrift > 0 ? 0.0f : 1160.0f) << i;
            } else {
                EXPECT_EQ(snow.m_fY[i], 0.0f) << i;
                EXPECT_GE(snow.m_fX[i], 0.0f);
                EXPECT_LT(snow.m_fX[i], 1160.0f);
            }
            EXPECT_GE(snow.m_fSpeed[i], i < 500 ? 0.5f : 0.75f);
            EXPECT_LE(snow.m_fSpeed[i], i < 500 ? 0.75f : 1.0f);
        }
    }
}

TEST(SnowEngineTest, TheWindApproachesItsTargetByAHundredthAnUpdate)
{
    EnemyBattle b;
    SnowEngine snow(&b.host.m_Form, &b.game(), nullptr, 3, 0);
    EXPECT_GE(snow.m_fDrift, -4.0f);
    EXPECT_LE(snow.m_fDrift, 4.0f);
    EXPECT_GE(snow.m_fFall, 5.0f);
    EXPECT_LE(snow.m_fFall, 7.0f);
    // The wind never jumps: every update moves drift and fall by a hundredth at most, and a
    // target that stays put is reached exactly.
    snow.m_fDrift = 0.0f;
    // Not a whole number of steps: the drift goes 0.01, 0.02 and then straight to 0.025, without
    // overshooting.
    snow.m_fTargetDrift = 0.025f;
    for (int u = 0; u < 2000; ++u) {
        const float fDrift = snow.m_fDrift;
        const float fFall = snow.m_fFall;
        const float fTarget = snow.m_fTargetDrift;
        snow.onUpdate(33);
        snow.moveFlakes();
        // The extra 0.0001 allows for float rounding.
        ASSERT_LE(std::fabs(snow.m_fDrift - fDrift), 0.0101f);
        ASSERT_LE(std::fabs(snow.m_fFall - fFall), 0.0101f);
        // The engine may choose a new target during an update, so exact arrival is checked only
        // when the target stayed the same and was within one step beforehand.
        if (snow.m_fTargetDrift == fTarget && std::fabs(fTarget - fDrift) <= 0.01f) {
            ASSERT_EQ(snow.m_fDrift, fTarget);
        }
    }
}

// Flakes move when they are drawn, through every update since: moved after each update or once
// after three hundred, the same seed gives the same snow.
TEST(SnowEngineTest, TheSameSeedGivesTheSameSnowHoweverOftenItIsDrawn)
{
    EnemyBattle b1;
    EnemyBattle b2;
    SnowEngine s1(&b1.host.m_Form, &b1.game(), nullptr, 3, 0);
    SnowEngine s2(&b2.host.m_Form, &b2.game(), nullptr, 3, 0);
    const std::vector<float> start(s2.m_fY, s2.m_fY + SnowEngine::FLAKES);
    for (int u = 0; u < 300; ++u) {
        s1.onUpdate(33);
        s1.moveFlakes();
        s2.onUpdate(33);
    }
    EXPECT_TRUE(std::equal(start.begin(), start.end(), s2.m_fY)) << "unseen, nothing moved yet";
    s2.moveFlakes();
    // Compared without tolerance: catching up has to repeat the single steps in the same order, as
    // one large step would round differently.
    EXPECT_TRUE(std::equal(s1.m_fX, s1.m_fX + SnowEngine::FLAKES, s2.m_fX));
    EXPECT_TRUE(std::equal(s1.m_fY, s1.m_fY + SnowEngine::FLAKES, s2.m_fY));
}

TEST(SnowEngineTest, SnowLongUnseenIsScatteredOverTheAreaWhenNextMoved)
{
    EnemyBattle b;
    SnowEngine snow(&b.host.m_Form, &b.game(), nullptr, 3, 0);
    for (int i = 0; i < SnowEngine::FLAKES; ++i)
        snow.m_fY[i] = 5000.0f; // far outside: a flake moved would come back at the top or a side
    // After this many unseen updates the engine scatters the flakes afresh instead of replaying
    // each step.
    for (int u = 0; u <= 100000; ++u)
        snow.onUpdate(33);
    snow.moveFlakes();
    int nLow = 0;
    for (int i = 0; i < SnowEngine::FLAKES; ++i) {
        ASSERT_GE(snow.m_fX[i], 0.0f);
        ASSERT_LE(snow.m_fX[i], SnowEngine::AREA_WIDTH);
        ASSERT_GE(snow.m_fY[i], 0.0f);
        ASSERT_LE(snow.m_fY[i], SnowEngine::AREA_HEIGHT);
        nLow += snow.m_fY[i] > SnowEngine::AREA_HEIGHT / 2 ? 1 : 0;
    }
    // An even scatter puts about half the flakes in the lower half; asking for a quarter leaves
    // room for chance.
    EXPECT_GT(nLow, SnowEngine::FLAKES / 4) << "all over the area, not only where flakes come in";
    const std::vector<float> y(snow.m_fY, snow.m_fY + SnowEngine::FLAKES);
    snow.onUpdate(33);
    snow.moveFlakes();
    EXPECT_FALSE(std::equal(y.begin(), y.end(), snow.m_fY)) << "and it falls on from there";
}

} // namespace
