// The enemy actor and the engines drawn on the headless screen from sheets whose cells are solid
// colours, checked by probing pixels: facing, scale, giant, flying, the duel mirror, the health
// bar, the status icons, the corpse, and the duel opponent's decals, spawns and snow.
#include "DrawTestSupport.h"
#include "EnemyTestSupport.h"
#include "battle/SnowEngine.h"

using namespace battletest;

namespace {

// Sets up a battle with one enemy type whose pictures are flat colour blocks, so that a single
// probed pixel tells which part of which cell was drawn there. Tests change the type or the
// spawned enemy, clear the screen, draw one object and probe.
class ActorDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // Cell 0: the living enemy, red left half and green right half. Cell 1: the last frame of
        // its death, blue left and white right.
        m_pSheet = SpriteSheet(64, 32)
                       .fill(BXRect(0, 0, 10, 20), RED)
                       .fill(BXRect(10, 0, 10, 20), GREEN)
                       .fill(BXRect(20, 0, 10, 20), BLUE)
                       .fill(BXRect(30, 0, 10, 20), WHITE)
                       .make();
        const Res res;
        SpriteSheet ui(1024, 512);
        // Each status icon gets a colour of its own, so that a probe can tell them apart: 69 shows
        // for a slowed enemy, 67 for a giant and 68 for a poisoned one. The two white cells are
        // the snow flakes.
        ui.fill(res.getRect(Res::RES_HP_FRAME), BLUE).fill(res.getRect(Res::RES_HP_FILL), YELLOW);
        ui.fill(res.getRect(69), CYAN).fill(res.getRect(67), MAGENTA).fill(res.getRect(68), GREEN);
        ui.fill(res.getRect(92), WHITE).fill(res.getRect(93), WHITE);
        m_pUI = ui.make();

        b.host.m_pUIImage = m_pUI.get();
        DataWalkerType& t = b.type(GNOLL);
        t.m_pImage = m_pSheet.get();
        t.m_nRectCount = 2;
        t.m_Rect[0].set(0, 0, 20, 20);
        t.m_Rect[1].set(20, 0, 20, 20);
        // Puts the middle of the sprite's bottom edge at the feet: for an enemy at (100, 200) it
        // covers x 90..109 and y 180..199.
        t.m_Offset[0].set(-10, -20);
        t.m_Offset[1].set(-10, -20);
        // Any frame of any animation now shows cell 0, so the probes do not depend on timing. The
        // last death frame, set below, is the one exception and the picture a corpse is made of.
        for (auto& frames : t.m_nFrame)
            for (auto& f : frames)
                f = 0;
        t.m_nFrame[DataWalkerType::ANIM_DEATH][t.m_nFrameCount[DataWalkerType::ANIM_DEATH] - 1] = 1;
        t.m_HeadOffset.set(0, 0);
        t.m_nColor = 0;
        t.m_nScale = 0;
        t.m_bFlying = false;
        t.m_bLeaveCorpse = true;
    }

    // A standing enemy with its feet at (100, 200).
    ObjectWalker& enemy(bool bFacingRight, int nMirrorX = 0)
    {
        DataWalker* w = b.spawnAt(GNOLL, 0, 0, 150);
        w->m_bFacing = bFacingRight;
        w->m_nMirrorX = nMirrorX;
        w->m_nAnim = DataWalkerType::ANIM_STANDBY;
        w->m_nAnimFrame = 7;
        ObjectWalker& a = EnemyBattle::actor(w);
        a.m_Pos.set(100, 200);
        return a;
    }

    // The capture must follow the drawing, as the probes look at the captured picture. The screen
    // is not cleared here, so a test that draws more than once does that itself.
    void draw(BXObject& object)
    {
        object.onDraw(m_pGraphics.get(), 0, 0, 1);
        capture();
    }

    EnemyBattle b;
    std::unique_ptr<GLImage> m_pSheet;
    std::unique_ptr<GLImage> m_pUI;
};

struct Probe {
    int x, y;
    Colour colour;
};

TEST_F(ActorDrawTest, AnEnemyIsDrawnByFacingScaleGiantMarkFlightAndDuelMirror)
{
    struct Case {
        const char* pName;
        bool bRight;
        int nScale;
        bool bGiant;
        bool bFlying;
        int nMirrorX;
        std::vector<Probe> probes;
    };
    // A scale of 512 doubles the sprite to x 80..119, a giant grows from 20 to 25 pixels, and a
    // flyer is lifted by 20. In the duel the feet go to 480 - 100 = 380 and the picture is flipped
    // too, so an enemy facing left shows green on its left side.
    const Case cases[] = {
        {"facing left", false, 0, false, false, 0, {{93, 190, RED}, {106, 190, GREEN}, {88, 190, BLACK}, {93, 178, BLACK}}},
        {"facing right", true, 0, false, false, 0, {{93, 190, GREEN}, {106, 190, RED}, {111, 190, BLACK}}},
        {"scaled twice", false, 512, false, false, 0, {{83, 165, RED}, {116, 195, GREEN}, {78, 190, BLACK}}},
        {"giant", false, 0, true, false, 0, {{89, 177, RED}, {110, 197, GREEN}, {85, 190, BLACK}, {93, 172, BLACK}}},
        {"flying", false, 0, false, true, 0, {{93, 170, RED}, {106, 161, GREEN}, {93, 190, BLACK}}},
        {"duel facing left", false, 0, false, false, 480, {{373, 190, GREEN}, {386, 190, RED}, {93, 190, BLACK}}},
        {"duel facing right", true, 0, false, false, 480, {{373, 190, RED}, {386, 190, GREEN}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        m_pGraphics->clearScreen(0, 0, 0);
        b.type(GNOLL).m_nScale = c.nScale;
        b.type(GNOLL).m_bFlying = c.bFlying;
        // Enemies of earlier rows remain in the battle but do not disturb the probes, because just
        // this one actor is drawn.
        ObjectWalker& a = enemy(c.bRight, c.nMirrorX);
        a.m_pData->m_nGiantMark = c.bGiant ? 32000 : 0;
        draw(a);
        for (const Probe& p : c.probes)
            EXPECT_PIXEL(p.x, p.y, p.colour);
    }
}

// A type's colour is 0xRRGGBB: a blue type stays blue on the screen, whether it walks or falls.
TEST_F(ActorDrawTest, ATypesTintKeepsRedAndBlueInTheirPlaces)
{
    // A grey picture: the tint's glow would brighten a white one to white.
    const auto pGrey = SpriteSheet(64, 32).fill(BXRect(0, 0, 64, 32), GREY).make();
    b.type(GNOLL).m_pImage = pGrey.get();
    for (const int nColour : {0x0000FF, 0xFF0000}) {
        SCOPED_TRACE(nColour);
        b.type(GNOLL).m_nColor = nColour;
        m_pGraphics->clearScreen(0, 0, 0);
        draw(enemy(false));
        // The whole sheet is one grey, so any point inside the sprite will do. Swapped channels
        // would make the blue type red here and fail the comparison, whose margin of 60 leaves
        // room for the blending.
        const Colour c = at(106, 190);
        if (nColour == 0x0000FF)
            EXPECT_GT(c.b, c.r + 60) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        else
            EXPECT_GT(c.r, c.b + 60) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }

    // A falling golem drawn by the spawn engine from a grey sheet.
    const auto pWhite = SpriteSheet(256, 256).fill(BXRect(0, 0, 256, 256), GREY).make();
    constexpr int GOLEM = 34;
    b.type(GOLEM).m_nColor = 0x0000FF;
    b.type(GOLEM).m_nScale = 0;
    SpawnEngine spawns(&b.host.m_Form, &b.game(), &b.game().m_SpawnObjects, 2, 0);
    auto* pRecord = new DataSpawn();
    pRecord->m_nState = SpawnEngine::STATE_FALLING;
    pRecord->m_nType = GOLEM;
    pRecord->m_pImage = pWhite.get();
    pRecord->m_Pos.set(100, 200);
    pRecord->m_Offset.set(-10, -20);
    // The record sets no source rectangle. As the sheet is a single grey throughout, the probe
    // reads the tint whichever part of it the engine draws.
    b.game().m_SpawnObjects.add(pRecord);
    m_pGraphics->clearScreen(0, 0, 0);
    draw(spawns);
    const Colour c = at(120, 220);
    EXPECT_GT(c.b, c.r + 60) << int(c.r) << " " << int(c.g) << " " << int(c.b);
}

TEST_F(ActorDrawTest, TheHealthBarFillsToOneMoreThanThirtyTwoTimesTheHealthShare)
{
    struct Case {
        int nHP; // of 3200
        int nLastFilled;
    };
    // The bar stands at x 83..116, y 173..179 over an enemy whose sprite is 20 wide at x 90.
    for (const Case& c : {Case{3200, 116}, Case{3100, 114}, Case{1600, 99}, Case{1, 83}}) {
        m_pGraphics->clearScreen(0, 0, 0);
        ObjectWalker& a = enemy(false);
        a.m_pData->m_nMaxHP = 3200;
        a.m_pData->m_nHP = c.nHP;
        a.m_nShowHP = 1;
        draw(a);
        EXPECT_PIXEL(83, 176, YELLOW) << c.nHP;
        EXPECT_PIXEL(c.nLastFilled, 176, YELLOW) << c.nHP;
        // Past the filled part the blue frame must show. A full bar is left out, since the next
        // column, 117, is already outside it.
        if (c.nLastFilled < 116) {
            EXPECT_PIXEL(c.nLastFilled + 1, 176, BLUE) << c.nHP;
        }
        EXPECT_PIXEL(82, 176, BLACK);
        EXPECT_PIXEL(100, 172, BLACK);
    }
    m_pGraphics->clearScreen(0, 0, 0);
    // This enemy's m_nShowHP is left as the spawn set it, unlike those above, so no bar is due.
    ObjectWalker& hidden = enemy(false);
    draw(hidden);
    EXPECT_PIXEL(100, 176, BLACK) << "no bar once its time is up";
}

TEST_F(ActorDrawTest, StatusIconsStandSideBySideInTheirOrderAndTwentyHigherOverAFlyer)
{
    m_pGraphics->clearScreen(0, 0, 0);
    ObjectWalker& two = enemy(false);
    two.m_pData->m_nSlow = 5;
    two.m_pData->m_nPoison = 5;
    draw(two);
    // Slowed centred on x 100 (91..109), poisoned 20 further right (111..129), bottoms at y 172.
    const Colour cyan = at(95, 160);
    EXPECT_GT(cyan.g, 150);
    EXPECT_GT(cyan.b, 150);
    EXPECT_LT(cyan.r, 60);
    const Colour green = at(125, 160);
    EXPECT_GT(green.g, 150);
    EXPECT_LT(green.b, 60);
    EXPECT_PIXEL(110, 160, BLACK);
    EXPECT_PIXEL(95, 174, BLACK);

    m_pGraphics->clearScreen(0, 0, 0);
    b.type(GNOLL).m_bFlying = true;
    ObjectWalker& flyer = enemy(false);
    flyer.m_pData->m_nSlow = 5;
    flyer.m_pData->m_nPoison = 5;
    draw(flyer);
    EXPECT_GT(at(95, 120).b, 150);
    EXPECT_GT(at(125, 120).g, 150);
    // Moving with the sprite alone would put the part seen at y 160 on the ground at 140. Black
    // there shows the second lift of 20, which brings the bottoms from 172 to 132.
    EXPECT_PIXEL(95, 140, BLACK) << "20 above the ground enemy's icons, beside the 20 of the sprite";

    m_pGraphics->clearScreen(0, 0, 0);
    b.type(GNOLL).m_bFlying = false;
    ObjectWalker& three = enemy(false);
    three.m_pData->m_nSlow = 5;
    three.m_pData->m_nGiantMark = 32000;
    three.m_pData->m_nPoison = 5;
    draw(three);
    // The giant is 25 wide from x 87: icons centred on 99, 119 and 139, bottoms at y 167.
    EXPECT_GT(at(95, 155).b, 150);
    EXPECT_LT(at(95, 155).r, 60);
    EXPECT_GT(at(115, 155).r, 150);
    EXPECT_GT(at(115, 155).b, 150);
    EXPECT_GT(at(135, 155).g, 150);
    EXPECT_LT(at(135, 155).r, 60);
}

TEST_F(ActorDrawTest, ACorpseIsTheLastDeathFrameLeftOnTheGround)
{
    for (const bool bRight : {false, true}) {
        m_pGraphics->clearScreen(0, 0, 0);
        ObjectWalker& a = enemy(bRight);
        DataWalker* w = a.m_pData;
        DataArrow shot;
        shot.m_nDamage = 1000000;
        a.receiveArrowAttack(shot);
        // One tick per death frame takes the enemy through the whole animation, after which it
        // must be gone from the battle. The assertion ends the test otherwise, since the decals
        // would hold no corpse to probe.
        b.ticks(b.type(GNOLL).m_nFrameCount[DataWalkerType::ANIM_DEATH]);
        ASSERT_FALSE(b.alive(w));
        draw(*b.pDecals);
        // An enemy facing left leaves the cell as it is on the sheet, blue on the left; one facing
        // right leaves it flipped, like the living sprite.
        EXPECT_PIXEL(93, 190, bRight ? WHITE : BLUE);
        EXPECT_PIXEL(106, 190, bRight ? BLUE : WHITE);
        // Without this the first corpse would still lie at the same spot and be drawn along with
        // the next one.
        b.game().removeAllStaticImages();
    }
}

TEST_F(ActorDrawTest, TheDuelOpponentsDecalsSpawnsAndSnowAreMirrored)
{
    DataGame& opponent = b.data.m_GameOpponent;
    StaticImageEngine decals(&b.host.m_Form, &opponent.m_StaticImages, 2, 480);
    // The decal at x 90, 20 wide, lands at 480 - 90 - 20 = 370 and is flipped, so white is on the
    // left. The last argument, 361 in the second decal, flips the picture itself, which cancels
    // the mirror's flip and puts blue on the left.
    opponent.addStaticImage(90, 180, m_pSheet.get(), BXRect(20, 0, 20, 20), 150, 360);
    draw(decals);
    EXPECT_PIXEL(373, 190, WHITE);
    EXPECT_PIXEL(386, 190, BLUE);
    EXPECT_PIXEL(93, 190, BLACK);
    opponent.removeAllStaticImages();
    m_pGraphics->clearScreen(0, 0, 0);
    opponent.addStaticImage(90, 180, m_pSheet.get(), BXRect(20, 0, 20, 20), 150, 361);
    draw(decals);
    EXPECT_PIXEL(373, 190, BLUE);
    EXPECT_PIXEL(386, 190, WHITE);

    m_pGraphics->clearScreen(0, 0, 0);
    SpawnEngine spawns(&b.host.m_Form, &opponent, &opponent.m_SpawnObjects, 2, 480);
    auto* pRecord = new DataSpawn();
    pRecord->m_nState = 4;
    pRecord->m_nType = GNOLL;
    pRecord->m_pImage = m_pSheet.get();
    pRecord->m_Pos.set(100, 200);
    pRecord->m_Src.set(0, 0, 20, 20);
    pRecord->m_Offset.set(-10, -20);
    // The record's point 100 maps to 380, and cell 0 is flipped as well: green on the left, where
    // the sheet has red.
    opponent.m_SpawnObjects.add(pRecord);
    draw(spawns);
    EXPECT_PIXEL(373, 190, GREEN);
    EXPECT_PIXEL(386, 190, RED);
    EXPECT_PIXEL(93, 190, BLACK);

    m_pGraphics->clearScreen(0, 0, 0);
    SnowEngine snow(&b.host.m_Form, &opponent, m_pUI.get(), 3, 480);
    // All flakes are put on one spot, so one probe is enough: x 100 must appear at 480 - 100 = 380
    // and leave 100 itself black.
    for (int i = 0; i < SnowEngine::FLAKES; ++i) {
        snow.m_fX[i] = 100.0f;
        snow.m_fY[i] = 100.0f;
    }
    draw(snow);
    EXPECT_PIXEL(380, 100, WHITE);
    EXPECT_PIXEL(100, 100, BLACK);
}

TEST_F(ActorDrawTest, ThePlayersSnowFallsWhereItsFlakesAre)
{
    SnowEngine snow(&b.host.m_Form, &b.game(), m_pUI.get(), 3, 0);
    for (int i = 0; i < SnowEngine::FLAKES; ++i) {
        // The small flakes come first in the arrays and the remaining ones after them. Giving the
        // two groups different places shows that both are drawn, and with a mirror value of 0
        // exactly at their own x.
        snow.m_fX[i] = i < SnowEngine::SMALL_FLAKES ? 50.0f : 300.0f;
        snow.m_fY[i] = 60.0f;
    }
    draw(snow);
    EXPECT_PIXEL(50, 60, WHITE);
    EXPECT_PIXEL(300, 60, WHITE);
    EXPECT_PIXEL(200, 60, BLACK);
}

} // namespace
