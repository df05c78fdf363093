// The end-of-battle banner on the real game, headless: its growth along the quarter sine over
// the dimmer, the music stopped and the jingle started only when growing ends, the victory flag
// handed to the form once the banner has shrunk (266 updates after it is shown), taps ignored
// throughout, and the stars read back from the renderer for a table of counts and a defeat, with
// the star cells of the battle picture in solid colours.
#include "CellPicture.h"
#include "GameHarness.h"
#include "ResultForm.h"

#include "BXUIImage.h"
#include "screens/DialogGameEnd.h"

#include <gtest/gtest.h>

#include <string>

using gametest::Colour;
using gametest::GameHarness;

namespace {

constexpr int MENU_MUSIC = 0;
constexpr int VICTORY_JINGLE = 31; // the sound rows Game::playSNC starts
constexpr int DEFEAT_JINGLE = 32;

class DialogGameEndTest : public gametest::GameHarnessTest {
protected:
    void prepare() override
    {
        m_pHarness->initializeData();
        m_pForm = new gametest::ResultForm;
        m_pHarness->showForm(game().add(m_pForm));
        m_pBox = static_cast<DialogGameEnd*>(game().getForm(Game::DIALOG_GAME_END));
        m_pBox->loadResources();
    }
    // Shows the banner and runs until its first update has been made.
    void show(int nVictory, int nStars)
    {
        m_pBox->setAs(nVictory, nStars);
        game().showDialog(m_pBox);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pBox->getStep() == DialogGameEnd::STEP_GROWING; }, 5));
    }

    gametest::ResultForm* m_pForm = nullptr; // owned by the game
    DialogGameEnd* m_pBox = nullptr;
};

TEST_F(DialogGameEndTest, TheBannerGrowsShowsHoldsAndShrinksThenHandsOverTheVictoryFlag)
{
    for (const int nVictory : {1, 0}) {
        SCOPED_TRACE(nVictory ? "victory" : "defeat");
        SetUp();
        game().playNewMusic(0);
        m_pHarness->frame();
        ASSERT_TRUE(m_pHarness->zvon().isPlaying(MENU_MUSIC));
        show(nVictory, nVictory ? 3 : 0);
        int nUpdates = 1; // Starting
        BXUIImage* pBanner = nVictory ? m_pBox->getVictoryBanner() : m_pBox->getDefeatBanner();
        EXPECT_FALSE((nVictory ? m_pBox->getDefeatBanner() : m_pBox->getVictoryBanner())->isVisible());
        const int w = 289;
        const int h = nVictory ? 74 : 60;
        const int* pSin = game().getMath().m_nSin;
        for (int c = 1; c <= 10; c++) {
            m_pHarness->frame();
            nUpdates++;
            SCOPED_TRACE("growing " + std::to_string(c));
            const int nW = w * c / 10;
            const int nH = h * c / 10;
            EXPECT_EQ(pBanner->getRect(), BXRect((480 - nW) / 2, 320 - ((320 * pSin[9 * c]) >> 17) - nH / 2, nW, nH));
            EXPECT_EQ(m_pBox->getDimmer()->getAlpha(), 208 * c / 10);
            EXPECT_TRUE(m_pHarness->zvon().isPlaying(MENU_MUSIC));
            m_pHarness->tap(240, 160);
        }
        m_pHarness->frame();
        nUpdates++;
        EXPECT_EQ(m_pBox->getStep(), DialogGameEnd::STEP_SHOWING);
        EXPECT_FALSE(m_pHarness->zvon().isPlaying(MENU_MUSIC));
        EXPECT_TRUE(m_pHarness->zvon().isPlaying(nVictory ? VICTORY_JINGLE : DEFEAT_JINGLE));
        while (m_pForm->m_Events.empty() && nUpdates < 400) {
            if (nUpdates % 50 == 0)
                m_pHarness->tap(240, 160); // taps never end it early
            m_pHarness->frame();
            nUpdates++;
            if (m_pBox->getStep() == DialogGameEnd::STEP_SHRINKING && m_pBox->getCounter() == 4) {
                EXPECT_EQ(pBanner->getRect().m_nWidth, w * 6 / 10);
                EXPECT_EQ(m_pBox->getDimmer()->getAlpha(), 208 - 208 * 4 / 10);
            }
        }
        // Starting 1, growing 10 + 1, showing 240, holding 3, shrinking 10 + 1.
        EXPECT_EQ(nUpdates, 266);
        ASSERT_EQ(m_pForm->m_Events.size(), 1u);
        EXPECT_EQ(m_pForm->m_Events[0].nCode, Game::EVENT_DIALOG_RESULT);
        EXPECT_EQ(m_pForm->m_Events[0].nParam, nVictory);
        EXPECT_EQ(m_pForm->m_Events[0].pFrom, m_pBox);
        EXPECT_EQ(game().getCurrentDialog(), nullptr);
        EXPECT_EQ(m_pBox->getDimmer()->getAlpha(), 0);
    }
}

// The victory banner at rest is 289 x 74 at (95, 123); stars are centred on x 239 with their row
// at 129 - 5: n stars step 17 (n <= 2) or 13 pixels from 239 - n * step / 2, each shifted by
// (step - 20) / 2; a golden or double golden star is 46 x 36 at (239 - 23, 129 - 20).
TEST_F(DialogGameEndTest, StarsSitOnTheVictoryBannerWhereTheirArithmeticPutsThem)
{
    const Colour green{0, 255, 0}, yellow{255, 255, 0}, cyan{0, 255, 255};
    struct Case {
        int nVictory, nStars;
    };
    for (const Case& c : {Case{1, 1}, Case{1, 2}, Case{1, 3}, Case{1, 5}, Case{1, 6}, Case{1, 7}, Case{0, 0}}) {
        SCOPED_TRACE("stars " + std::to_string(c.nStars));
        SetUp();
        gametest::CellPicture picture(game(), Game::IMAGE_INGAME_GUI,
                                      {{89, green}, {90, yellow}, {91, cyan}});
        show(c.nVictory, c.nStars);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pBox->getStep() == DialogGameEnd::STEP_SHOWING; }, 20));
        m_pHarness->frame();
        const platform::gl::Picture screen = m_pHarness->surface().readScreen();
        const int cx = 95 + 289 / 2;
        const int y = 123 + 6;
        if (c.nVictory == 0) {
            EXPECT_EQ(m_pBox->getDefeatBanner()->getRect(), BXRect(95, 320 - 160 - 30, 289, 60));
            for (int x = 95; x < 95 + 289; x += 3)
                for (int py = 100; py < 200; py += 3)
                    ASSERT_FALSE(gametest::pixelIs(screen, x, py, green) || gametest::pixelIs(screen, x, py, yellow) ||
                                 gametest::pixelIs(screen, x, py, cyan));
            continue;
        }
        ASSERT_EQ(m_pBox->getVictoryBanner()->getRect(), BXRect(95, 123, 289, 74));
        if (c.nStars >= 6) {
            const Colour star = c.nStars == 6 ? yellow : cyan;
            EXPECT_TRUE(gametest::pixelIs(screen, cx - 23, y - 20, star));
            EXPECT_TRUE(gametest::pixelIs(screen, cx + 22, y + 15, star));
            EXPECT_FALSE(gametest::pixelIs(screen, cx - 24, y, star));
            EXPECT_FALSE(gametest::pixelIs(screen, cx + 23, y, star));
            EXPECT_FALSE(gametest::pixelIs(screen, cx, y - 21, star));
            EXPECT_FALSE(gametest::pixelIs(screen, cx, y + 16, star));
            continue;
        }
        const int nStep = c.nStars <= 2 ? 17 : 13;
        const int nFirst = cx - c.nStars * nStep / 2 + (c.nStars <= 2 ? -1 : -3);
        const int nLast = nFirst + (c.nStars - 1) * nStep + 19;
        for (int x = nFirst; x <= nLast; x++) {
            // Two stars 17 apart leave no gap; the rows are 20 pixels high from y - 5.
            EXPECT_TRUE(gametest::pixelIs(screen, x, y - 5, green)) << x;
            EXPECT_TRUE(gametest::pixelIs(screen, x, y + 14, green)) << x;
        }
        EXPECT_FALSE(gametest::pixelIs(screen, nFirst - 1, y, green));
        EXPECT_FALSE(gametest::pixelIs(screen, nLast + 1, y, green));
        EXPECT_FALSE(gametest::pixelIs(screen, cx, y - 6, green));
        EXPECT_FALSE(gametest::pixelIs(screen, cx, y + 15, green));
    }
}

TEST_F(DialogGameEndTest, NoStarsOutsideTheShowingStep)
{
    const Colour green{0, 255, 0};
    gametest::CellPicture picture(game(), Game::IMAGE_INGAME_GUI, {{89, green}});
    show(1, 3);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pBox->getStep() == DialogGameEnd::STEP_HOLDING; }, 300));
    m_pHarness->frame();
    const platform::gl::Picture screen = m_pHarness->surface().readScreen();
    EXPECT_FALSE(gametest::pixelIs(screen, 239, 129, green));
}

} // namespace
