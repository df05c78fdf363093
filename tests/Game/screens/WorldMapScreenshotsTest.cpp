// Screenshots for a person to look at, written into the build folder's screens/ with the build's
// own bundle: the world map, the three difficulty pickers, the custom-game box and a victory
// banner with three stars. Each is also checked to be the picture it claims to be.
#include "GameHarness.h"

#include "BXUIButton.h"
#include "GLImage.h"
#include "gl/Picture.h"
#include "screens/DialogCustomGame.h"
#include "screens/DialogGameEnd.h"
#include "screens/FormMenu.h"
#include "screens/FormWorldMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using gametest::GameHarness;

namespace {

// Drives a headless game to a chosen screen, waits until that screen reports the step it rests in,
// and writes the picture as a PNG. Hero progress is set before the map opens, because the stars
// decide which difficulty picker a tap brings up. SetUp() also runs in the middle of a test, to
// give the next picture a new game; form pointers and references taken earlier are dead after that
// and must be fetched again.
class WorldMapScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old game goes first: a plain assignment would build the second harness while the
        // first still existed, and there is one Game::getInstance() for both.
        m_pHarness.reset();
        m_pHarness = std::make_unique<GameHarness>(true, false);
        m_pHarness->initializeData();
        m_pMap = static_cast<FormWorldMap*>(game().getForm(Game::FORM_WORLD_MAP));
    }
    Game& game() { return m_pHarness->game(); }
    DataHero& hero() { return m_pHarness->data().m_Profile.m_Heroes[0]; }
    void openMap()
    {
        m_pMap->setGameMode(Data::GAME_MODE_CAMPAIGN, false);
        m_pHarness->showForm(Game::FORM_WORLD_MAP);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMap->getStep() == FormWorldMap::STEP_WAIT_INPUT; }, 40));
    }
    // Taps Dariviruvo and runs until the picker waits.
    void openPicker(int nIndex)
    {
        // 456 is a position on the map, so the view's left edge is taken off to get the screen
        // point: with the view at 100 the tap lands at 356.
        m_pHarness->tap(456 - m_pMap->getViewRect().m_nX, 235);
        auto* pPicker = static_cast<DialogMenuBox*>(game().getForm(nIndex));
        // The cast above checks nothing; this is what proves that the hero's stars led to the
        // expected picker and not to another one.
        ASSERT_EQ(game().getPendingDialog(), pPicker);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pPicker->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    }
    void save(const char* pName)
    {
        // One more frame is drawn after the caller's wait, so the pixels read back show the state
        // waited for.
        m_pHarness->frame();
        const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
        std::filesystem::create_directories(dir);
        std::string error;
        const platform::gl::Picture screen = m_pHarness->surface().readScreen();
        ASSERT_EQ(screen.nWidth, 480);
        ASSERT_EQ(screen.nHeight, 320);
        EXPECT_TRUE(platform::gl::writePng(screen, (dir / pName).string(), &error)) << error;
    }

    std::unique_ptr<GameHarness> m_pHarness;
    FormWorldMap* m_pMap = nullptr;
};

TEST_F(WorldMapScreenshots, TheWorldMapAndTheThreePickers)
{
    // Indexes 0, 1 and 2 get 3, 4 and 5 stars, so the map picture shows differing counts.
    for (int i = 0; i < 3; i++)
        hero().m_nStars[i] = 3 + i;
    hero().m_nStars[4] = 2;
    openMap();
    save("03-FormWorldMap.png");
    openPicker(Game::DIALOG_SELECT_DIFFICULTY);
    save("22-DialogSelectDifficulty.png");

    SetUp();
    // Six stars on all nine entries bring up the legend picker for the same tap; seven, further
    // down, bring up the ultimate one.
    for (int i = 0; i < 9; i++)
        hero().m_nStars[i] = 6;
    openMap();
    openPicker(Game::DIALOG_SELECT_DIFFICULTY_LEGEND);
    save("23-DialogSelectDifficultyLegend.png");

    SetUp();
    for (int i = 0; i < 9; i++) {
        hero().m_nStars[i] = 7;
        hero().m_nUltimate[i] = 22 + i;
    }
    openMap();
    openPicker(Game::DIALOG_SELECT_DIFFICULTY_ULTIMATE);
    save("24-DialogSelectDifficultyUltimate.png");
}

TEST_F(WorldMapScreenshots, TheCustomGameBoxOverTheMenuAndAVictoryBanner)
{
    auto* pMenu = static_cast<FormMenu*>(game().getForm(Game::FORM_MENU));
    hero().m_nStars[0] = 3;
    m_pHarness->showForm(Game::FORM_MENU);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; }, 120));
    m_pHarness->frames(3);
    auto* pCustom = static_cast<DialogCustomGame*>(game().getForm(Game::DIALOG_CUSTOM_GAME));
    const BXRect& r = pMenu->getCustom()->getRect();
    // The middle of the button's own rectangle is tapped, so the test follows the button if the
    // layout moves it.
    m_pHarness->tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pCustom->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    save("25-DialogCustomGame.png");

    SetUp();
    openMap();
    game().m_pImages[Game::IMAGE_INGAME_GUI]->load(); // the battle's picture, as after a battle
    auto* pBanner = static_cast<DialogGameEnd*>(game().getForm(Game::DIALOG_GAME_END));
    // No battle runs here to prepare the banner, so its resources and result are set by hand
    // before it is shown.
    pBanner->loadResources();
    pBanner->setAs(1, 3);
    game().showDialog(pBanner);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pBanner->getStep() == DialogGameEnd::STEP_SHOWING; }, 30));
    save("34-DialogGameEnd.png");
}

} // namespace
