// The comic viewer on the virtual clock: the pages a hero's reputation unlocks, the click delay,
// pinch zoom and panning within the page, page turns keeping the view, the opening zoom-out, the
// way back to the world map, the shared images it loads, and a screenshot for a person.
#include "GameHarness.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLImage.h"
#include "screens/FormComic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using gametest::GameHarness;

namespace {

class FormComicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gametest::TestBundle::haveTools())
            GTEST_SKIP() << "sox or ImageMagick is not installed";
        m_pHarness = std::make_unique<GameHarness>();
        m_pHarness->initializeData();
        m_pComic = static_cast<FormComic*>(m_pHarness->game().getForm(Game::FORM_COMIC));
    }

    // Stars on the active hero's maps for a reputation level (100 percent a level, 9 stars).
    void setReputation(int nLevel)
    {
        DataHero& hero = m_pHarness->data().m_Profile.getActiveHero();
        for (int i = 0; i < DataHero::PLAYED_MAPS; i++)
            hero.m_nStars[i] = 0;
        int nStars = nLevel * 9;
        for (int i = 0; nStars > 0 && i < DataHero::PLAYED_MAPS; i++) {
            hero.m_nStars[i] = std::min(nStars, 7);
            nStars -= hero.m_nStars[i];
        }
        ASSERT_EQ(hero.getReputation(), nLevel);
    }

    void open()
    {
        m_pHarness->showForm(Game::FORM_COMIC);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pComic->getStep() == FormComic::STEP_VIEWING; }, 60));
    }

    void tapButton(BXUIButton* pButton)
    {
        const BXRect& rect = pButton->getRect();
        m_pHarness->tap(rect.m_nX + rect.m_nWidth / 2, rect.m_nY + rect.m_nHeight / 2);
    }

    // Two touches: (x, y, previous x, previous y) each.
    void pinch(int nPrevDistance, int nDistance)
    {
        const int touches[8] = {240 + nDistance, 160, 240 + nPrevDistance, 160, 240, 160, 240, 160};
        m_pComic->onMouseDrag(touches, 2);
    }

    std::unique_ptr<GameHarness> m_pHarness;
    FormComic* m_pComic = nullptr;
};

TEST_F(FormComicTest, AHeroOfReputationTwoSeesPagesZeroToTwoWithTheThirdLocked)
{
    setReputation(2);
    open();
    EXPECT_EQ(m_pComic->getPage(), 0);
    EXPECT_FALSE(m_pComic->getPrevious()->isEnabled());
    EXPECT_FALSE(m_pComic->getLine1()->isVisible());
    EXPECT_EQ(m_pComic->getVeil()->getAlpha(), 0);
    for (int nPage : {1, 2}) {
        m_pHarness->frames(FormComic::CLICK_DELAY);
        tapButton(m_pComic->getNext());
        EXPECT_EQ(m_pComic->getPage(), nPage);
    }
    EXPECT_STREQ(m_pComic->getImage()->getFilename().getText(), "comic3.png");
    EXPECT_TRUE(m_pComic->getLine1()->isVisible());
    EXPECT_STREQ(m_pComic->getLine1()->getText(), "Achieve Reputation of Distinguished");
    EXPECT_STREQ(m_pComic->getLine2()->getText(), "to unlock this panel");
    EXPECT_EQ(m_pComic->getVeil()->getAlpha(), 240);
    EXPECT_FALSE(m_pComic->getNext()->isEnabled());
    EXPECT_TRUE(m_pComic->getPrevious()->isEnabled());
    m_pHarness->frames(FormComic::CLICK_DELAY);
    tapButton(m_pComic->getNext());
    EXPECT_EQ(m_pComic->getPage(), 2);
    // Reputation 5 opens every page; the last has no next.
    setReputation(5);
    for (int nPage = 0; nPage < FormComic::PAGE_COUNT; nPage++) {
        m_pComic->setPage(nPage);
        EXPECT_EQ(m_pComic->getVeil()->getAlpha(), 0);
        EXPECT_EQ(m_pComic->getNext()->isEnabled(), nPage < 4);
        EXPECT_EQ(m_pComic->getPrevious()->isEnabled(), nPage > 0);
    }
}

TEST_F(FormComicTest, TwoTapsOnNextWithinFiveUpdatesTurnOnePage)
{
    setReputation(5);
    open();
    m_pHarness->frame();
    tapButton(m_pComic->getNext());
    EXPECT_EQ(m_pComic->getPage(), 1);
    EXPECT_EQ(m_pComic->getClickDelay(), FormComic::CLICK_DELAY);
    m_pHarness->frames(4);
    tapButton(m_pComic->getNext());
    EXPECT_EQ(m_pComic->getPage(), 1);
    m_pHarness->frame();
    tapButton(m_pComic->getNext());
    EXPECT_EQ(m_pComic->getPage(), 2);
}

TEST_F(FormComicTest, PinchAndPanKeepTheViewInsideThePage)
{
    setReputation(5);
    open();
    EXPECT_EQ(m_pComic->getView(), BXRect(0, 0, 960, 640));
    // Within the dead zone: 20^2 - 26^2 = -276 moves, 20^2 - 25^2 = -225 does not.
    pinch(20, 25);
    EXPECT_EQ(m_pComic->getView(), BXRect(0, 0, 960, 640));
    pinch(16, 20); // d = -144
    EXPECT_EQ(m_pComic->getView(), BXRect(0, 0, 960, 640));
    // Fingers apart: d = 100^2 - 200^2 = -30000, r = -173, change = -173 * 480 >> 10 = -82.
    pinch(100, 200);
    EXPECT_EQ(m_pComic->getView(), BXRect(41, 27, 878, 585));
    // Far apart: never narrower than 480.
    for (int i = 0; i < 10; i++)
        pinch(10, 400);
    EXPECT_EQ(m_pComic->getView().m_nWidth, 480);
    EXPECT_EQ(m_pComic->getView().m_nHeight, 320);
    // Panning far to the right and down stops at the page's edge; views are page pixels.
    const int pan[4] = {0, 0, 4000, 4000};
    m_pComic->onMouseDrag(pan, 1);
    EXPECT_EQ(m_pComic->getView(), BXRect(480, 320, 480, 320));
    const int panBack[4] = {100, 100, 80, 90}; // screen (20, 10) is page (20, 10) at 480 wide
    m_pComic->onMouseDrag(panBack, 1);
    EXPECT_EQ(m_pComic->getView(), BXRect(460, 310, 480, 320));
    // Pinching in from a corner: never wider than 960, never off the page.
    for (int i = 0; i < 10; i++) {
        pinch(400, 10);
        const BXRect& view = m_pComic->getView();
        EXPECT_LE(view.m_nWidth, 960);
        EXPECT_GE(view.m_nX, 0);
        EXPECT_GE(view.m_nY, 0);
        EXPECT_LE(view.m_nX + view.m_nWidth, 960);
        EXPECT_LE(view.m_nY + view.m_nHeight, 640);
    }
    EXPECT_EQ(m_pComic->getView(), BXRect(0, 0, 960, 640));
}

TEST_F(FormComicTest, PageChangesKeepTheViewAndEachOpeningZoomsOutFromPageZero)
{
    setReputation(5);
    open();
    pinch(100, 200);
    const BXRect view = m_pComic->getView();
    m_pHarness->frames(FormComic::CLICK_DELAY);
    tapButton(m_pComic->getNext());
    EXPECT_EQ(m_pComic->getPage(), 1);
    EXPECT_EQ(m_pComic->getView(), view);
    // Back to the world map, then again: page 0, zooming out from the middle.
    tapButton(m_pComic->getBack());
    EXPECT_EQ(m_pComic->getStep(), FormComic::STEP_LEAVE);
    m_pHarness->runUntil([&] { return m_pHarness->game().getCurrentForm() != m_pComic; }, 60);
    EXPECT_EQ(m_pHarness->game().getCurrentForm(), m_pHarness->game().getForm(Game::FORM_WORLD_MAP));
    m_pHarness->showForm(Game::FORM_COMIC);
    EXPECT_EQ(m_pComic->getPage(), 0);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pComic->getStep() == FormComic::STEP_OPENING; }, 10));
    EXPECT_FALSE(m_pComic->getBack()->isVisible());
    m_pHarness->frame();
    EXPECT_EQ(m_pComic->getView(), BXRect(228, 152, 504, 336));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pComic->getStep() == FormComic::STEP_VIEWING; }, 30));
    EXPECT_EQ(m_pComic->getView(), BXRect(0, 0, 960, 640));
    EXPECT_TRUE(m_pComic->getBack()->isVisible());
}

TEST_F(FormComicTest, TheSharedImagesWhileTheComicShows)
{
    open();
    const struct {
        int nImage;
        bool bLoaded;
    } cases[] = {{Game::IMAGE_EXTRA, true}, {Game::IMAGE_GUI_MENU, true}};
    for (const auto& c : cases)
        EXPECT_EQ(m_pHarness->game().m_pImages[c.nImage]->isLoaded(), c.bLoaded) << "image " << c.nImage;
    EXPECT_TRUE(m_pComic->getImage()->isLoaded());
}

TEST(FormComicPicture, AComicPageIsKeptForAPerson)
{
    GameHarness harness(true, false);
    harness.initializeData();
    auto* pComic = static_cast<FormComic*>(harness.game().getForm(Game::FORM_COMIC));
    harness.showForm(Game::FORM_COMIC);
    ASSERT_TRUE(harness.runUntil([&] { return pComic->getStep() == FormComic::STEP_VIEWING; }, 60));
    harness.frame();
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(harness.surface().writeScreenshot((dir / "05-FormComic.png").string(), &error)) << error;
}

} // namespace
