// The projectile engine drawn on the headless screen from sheets whose cells are solid colours,
// checked by probing pixels: a rotated arrow, a meteor with its fading copies, a lightning bolt and
// its flash, a fading coin, and the duel opponent's projectiles mirrored.
#include "BattleTestSupport.h"
#include "DrawTestSupport.h"

#include "BXForm.h"
#include "battle/BowEngine.h"

#include <memory>

using namespace battletest;

namespace {


// Hands the engine a sheet of the test's own for the pictures that come through the host instead
// of the constructor; the pointer is borrowed, and the fixture keeps the sheet alive.
class DrawHost : public FakeHost {
public:
    BXImage* getExtraImage() override { return m_pExtra; }
    BXImage* m_pExtra = nullptr;
};

class BowEngineDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        const Res& res = host.getRes();
        // The arrow: red left half, green right half. The bolt and the flash white.
        const BXRect arrow = res.getRect(108);
        SpriteSheet soldiers(1024, 512);
        // The right half takes the rest of the division, so an odd width is still covered: 25
        // would split into 12 red and 13 green.
        soldiers.fill(BXRect(arrow.m_nX, arrow.m_nY, arrow.m_nWidth / 2, arrow.m_nHeight), RED)
            .fill(BXRect(arrow.m_nX + arrow.m_nWidth / 2, arrow.m_nY, arrow.m_nWidth - arrow.m_nWidth / 2,
                         arrow.m_nHeight),
                  GREEN)
            .fill(res.getRect(113), WHITE)
            .fill(res.getRect(114), WHITE);
        m_pSoldiers = soldiers.make();
        SpriteSheet extra(256, 128);
        extra.fill(res.getRect(110), WHITE).fill(res.getRect(111), WHITE);
        m_pExtra = extra.make();
        host.m_pExtra = m_pExtra.get();
        SpriteSheet ui(1024, 128);
        ui.fill(res.getRect(86), YELLOW);
        m_pUI = ui.make();
        data.init();
        // Both battle states get the host, because the mirrored test draws the opponent's lists.
        data.m_Game.setHost(&host);
        data.m_GameOpponent.setHost(&host);
    }

    // The engine receives the addresses of the game's lists, so a test may add projectiles after
    // building it. nMirrorX is 0 for the player's side and 480, the form's width, for the
    // opponent's.
    BowEngine* engine(DataGame& game, int nMirrorX)
    {
        return new BowEngine(&form, &game, m_pSoldiers.get(), m_pUI.get(), &game.m_Arrows, &game.m_StraightArrows,
                             &game.m_Meteors, &game.m_Lightnings, &game.m_Frosts, &game.m_Coins, 2, nMirrorX);
    }

    // Returns the new entry so that a test can set the fields its kind needs, or change its frame
    // between two draws.
    static DataArrow* add(BXVector& list, int nImage, int x, int y, int nAngle)
    {
        auto* a = new DataArrow();
        a->m_nImage = nImage;
        a->m_nX = x;
        a->m_nY = y;
        a->m_nAngle = nAngle;
        a->m_fSteps = 5.0f;
        list.add(a);
        return a;
    }

    void draw(BowEngine* pEngine)
    {
        pEngine->onDraw(m_pGraphics.get(), 0, 0, 2);
        capture();
    }

    // One channel is enough: white cells fading over black keep red, green and blue equal.
    int grey(int x, int y) const { return at(x, y).g; }

    DrawHost host;
    FakeSystem system;
    Data data{types(), &system};
    BXForm form{BXRect(0, 0, 480, 320), 4};
    std::unique_ptr<GLImage> m_pSoldiers;
    std::unique_ptr<GLImage> m_pExtra;
    std::unique_ptr<GLImage> m_pUI;
};

TEST_F(BowEngineDrawTest, ArrowsTurnAboutTheirCentre)
{
    DataGame& g = data.m_Game;
    BowEngine* e = engine(g, 0);
    add(g.m_StraightArrows, 108, 100, 150, 0);
    add(g.m_Arrows, 108, 300, 150, 90);
    draw(e);
    EXPECT_PIXEL(90, 150, RED);
    EXPECT_PIXEL(110, 150, GREEN);
    // Turned a quarter counter-clockwise: the left half points down.
    EXPECT_PIXEL(300, 160, RED);
    EXPECT_PIXEL(300, 140, GREEN);
    // An arrow left unturned would cover this point, 10 pixels left of its centre.
    EXPECT_PIXEL(290, 150, BLACK);
}

TEST_F(BowEngineDrawTest, AMeteorTrailsThreeFadingCopies)
{
    DataGame& g = data.m_Game;
    BowEngine* e = engine(g, 0);
    DataArrow* m = add(g.m_Meteors, 110, 200, 250, 0);
    m->m_nDX = 0;
    // Each copy lies one movement step further back at half the strength: 250, 190, 130 and 70
    // give about 255, 128, 64 and 32. A fourth would be centred on y 10, next to the black probe
    // at 20.
    m->m_nDY = 60;
    draw(e);
    EXPECT_NEAR(grey(200, 250), 255, 24);
    EXPECT_NEAR(grey(200, 190), 128, 24);
    EXPECT_NEAR(grey(200, 130), 64, 24);
    EXPECT_NEAR(grey(200, 70), 32, 16);
    EXPECT_PIXEL(200, 20, BLACK);
}

TEST_F(BowEngineDrawTest, ALightningBoltFadesAndItsFlashGrowsAndShrinks)
{
    DataGame& g = data.m_Game;
    BowEngine* e = engine(g, 0);
    DataArrow* b = add(g.m_Lightnings, 113, 150, 100, 0);
    // For a bolt these two fields are its width and base height, not a movement.
    b->m_nDX = 100;
    b->m_nDY = 18;
    b->m_nTargetX = 350;
    b->m_nTargetY = 200;
    const BXRect flash = host.getRes().getRect(114);
    struct Case {
        int nFrame;
        int nFlash; // the flash's growth k
    };
    // The growth follows the frame up to 3, then falls as 6 - frame.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 2}, {5, 1}};
    for (const Case& c : cases) {
        // Without clearing, the flash of frame 3, reaching 30 pixels beyond its base half width,
        // would still light frame 4's outer probe at 23 pixels.
        m_pGraphics->clearScreen(0, 0, 0);
        b->m_nStep = c.nFrame;
        draw(e);
        // The bolt: 100 wide about its centre, (5 - frame) x 4 + 18 high.
        const int nHalfHeight = ((5 - c.nFrame) * 4 + 18) / 2;
        EXPECT_GT(grey(150, 100 + nHalfHeight - 2), 20) << c.nFrame;
        EXPECT_LT(grey(150, 100 + nHalfHeight + 2), 20) << c.nFrame;
        EXPECT_GT(grey(197, 100), 20) << c.nFrame;
        EXPECT_LT(grey(203, 100), 20) << c.nFrame;
        // The flash at the target point grows by 20 pixels per step of k.
        const int nHalf = (flash.m_nWidth + 20 * c.nFlash) / 2;
        EXPECT_GT(grey(350 + nHalf - 3, 200), 20) << c.nFrame;
        EXPECT_LT(grey(350 + nHalf + 3, 200), 20) << c.nFrame;
    }
}

TEST_F(BowEngineDrawTest, CoinsFadeOutFrameByFrame)
{
    DataGame& g = data.m_Game;
    BowEngine* e = engine(g, 0);
    DataArrow* c = add(g.m_Coins, 86, 100, 250, 0);
    for (int nFrame : {0, 4, 8, 10}) {
        m_pGraphics->clearScreen(0, 0, 0);
        c->m_nStep = nFrame;
        draw(e);
        // Opacity drops by 25 a frame: 250, 150, 50 and finally 0 at frame 10.
        const int nAlpha = (10 - nFrame) * 25;
        EXPECT_NEAR(at(100, 250).r, nAlpha, 24) << nFrame;
        EXPECT_NEAR(at(100, 250).g, nAlpha, 24) << nFrame;
        EXPECT_LT(at(100, 250).b, 24);
    }
}

TEST_F(BowEngineDrawTest, TheDuelOpponentsProjectilesAreMirrored)
{
    DataGame& g = data.m_GameOpponent;
    BowEngine* e = engine(g, 480);
    add(g.m_StraightArrows, 108, 100, 150, 0);
    DataArrow* c = add(g.m_Coins, 86, 50, 250, 0);
    c->m_nStep = 0;
    draw(e);
    // The arrow's centre moves to 480 - 100 = 380 and the picture itself is flipped, so green is
    // now on the left.
    EXPECT_PIXEL(370, 150, GREEN);
    EXPECT_PIXEL(390, 150, RED);
    EXPECT_PIXEL(100, 150, BLACK);
    // The coin lands at 480 - 50 = 430.
    EXPECT_PIXEL(430, 250, YELLOW);
    EXPECT_PIXEL(50, 250, BLACK);
}

} // namespace
