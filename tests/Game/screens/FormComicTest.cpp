// The comic viewer on the virtual clock: the pages a hero's reputation unlocks, the click delay,
// pinch zoom and panning within the page, page turns keeping the view, the opening zoom-out, the
// way back to the world map, the shared images it loads, and a screenshot for a person.
#include "CurtainScreenSupport.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLImage.h"
#include "screens/FormComic.h"

#include <gtest/gtest.h>

namespace {

class FormComicTest : public gametest::CurtainScreenTest<FormComic, Game::FORM_COMIC> {
protected:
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

    // Two touches: (x, y, previous x, previous y) each.
    void pinch(int nPrevDistance, int nDistance)
    {
        const int touches[8] = {240 + nDistance, 160, 240 + nPrevDistance, 160, 240, 160, 240, 160};
        m_pForm->onMouseDrag(touches, 2);
    }
};

TEST_F(FormComicTest, AHeroOfReputationTwoSeesPagesZeroToTwoWithTheThirdLocked)
{
    setReputation(2);
    open();
    EXPECT_EQ(m_pForm->getPage(), 0);
    EXPECT_FALSE(m_pForm->getPrevious()->isEnabled());
    EXPECT_FALSE(m_pForm->getPreviousArrow()->isVisible());
    EXPECT_TRUE(m_pForm->getNextArrow()->isVisible());
    EXPECT_FALSE(m_pForm->getLine1()->isVisible());
    EXPECT_EQ(m_pForm->getVeil()->getAlpha(), 0);
    for (int nPage : {1, 2}) {
        m_pHarness->frames(FormComic::CLICK_DELAY);
        press(m_pForm->getNext());
        EXPECT_EQ(m_pForm->getPage(), nPage);
    }
    EXPECT_STREQ(m_pForm->getImage()->getFilename().getText(), "comic3.png");
    EXPECT_TRUE(m_pForm->getLine1()->isVisible());
    EXPECT_STREQ(m_pForm->getLine1()->getText(), "Achieve Reputation of Distinguished");
    EXPECT_STREQ(m_pForm->getLine2()->getText(), "to unlock this panel");
    EXPECT_EQ(m_pForm->getVeil()->getAlpha(), 240);
    EXPECT_FALSE(m_pForm->getNext()->isEnabled());
    EXPECT_TRUE(m_pForm->getPrevious()->isEnabled());
    // The locked page turns back only: its zones' arrows say so.
    EXPECT_FALSE(m_pForm->getNextArrow()->isVisible());
    EXPECT_TRUE(m_pForm->getPreviousArrow()->isVisible());
    m_pHarness->frames(FormComic::CLICK_DELAY);
    press(m_pForm->getNext());
    EXPECT_EQ(m_pForm->getPage(), 2);
    // Reputation 5 opens every page; the last has no next.
    setReputation(5);
    for (int nPage = 0; nPage < FormComic::PAGE_COUNT; nPage++) {
        m_pForm->setPage(nPage);
        EXPECT_EQ(m_pForm->getVeil()->getAlpha(), 0);
        EXPECT_EQ(m_pForm->getNext()->isEnabled(), nPage < 4);
        EXPECT_EQ(m_pForm->getPrevious()->isEnabled(), nPage > 0);
    }
}

TEST_F(FormComicTest, TwoTapsOnNextWithinFiveUpdatesTurnOnePage)
{
    setReputation(5);
    open();
    m_pHarness->frame();
    press(m_pForm->getNext());
    EXPECT_EQ(m_pForm->getPage(), 1);
    EXPECT_EQ(m_pForm->getClickDelay(), FormComic::CLICK_DELAY);
    m_pHarness->frames(4);
    press(m_pForm->getNext());
    EXPECT_EQ(m_pForm->getPage(), 1);
    m_pHarness->frame();
    press(m_pForm->getNext());
    EXPECT_EQ(m_pForm->getPage(), 2);
}

TEST_F(FormComicTest, PinchAndPanKeepTheViewInsideThePage)
{
    setReputation(5);
    open();
    EXPECT_EQ(m_pForm->getView(), BXRect(0, 0, 960, 640));
    // Within the dead zone: 20^2 - 26^2 = -276 moves, 20^2 - 25^2 = -225 does not.
    pinch(20, 25);
    EXPECT_EQ(m_pForm->getView(), BXRect(0, 0, 960, 640));
    pinch(16, 20); // d = -144
    EXPECT_EQ(m_pForm->getView(), BXRect(0, 0, 960, 640));
    // Fingers apart: d = 100^2 - 200^2 = -30000, r = -173, change = -173 * 480 >> 10 = -82.
    pinch(100, 200);
    EXPECT_EQ(m_pForm->getView(), BXRect(41, 27, 878, 585));
    // Far apart: never narrower than 480.
    for (int i = 0; i < 10; i++)
        pinch(10, 400);
    EXPECT_EQ(m_pForm->getView().m_nWidth, 480);
    EXPECT_EQ(m_pForm->getView().m_nHeight, 320);
    // Panning far to the right and down stops at the page's edge; views are page pixels.
    const int pan[4] = {0, 0, 4000, 4000};
    m_pForm->onMouseDrag(pan, 1);
    EXPECT_EQ(m_pForm->getView(), BXRect(480, 320, 480, 320));
    const int panBack[4] = {100, 100, 80, 90}; // screen (20, 10) is page (20, 10) at 480 wide
    m_pForm->onMouseDrag(panBack, 1);
    EXPECT_EQ(m_pForm->getView(), BXRect(460, 310, 480, 320));
    // Pinching in from a corner: never wider than 960, never off the page.
    for (int i = 0; i < 10; i++) {
        pinch(400, 10);
        const BXRect& view = m_pForm->getView();
        EXPECT_LE(view.m_nWidth, 960);
        EXPECT_GE(view.m_nX, 0);
        EXPECT_GE(view.m_nY, 0);
        EXPECT_LE(view.m_nX + view.m_nWidth, 960);
        EXPECT_LE(view.m_nY + view.m_nHeight, 640);
    }
    EXPECT_EQ(m_pForm->getView(), BXRect(0, 0, 960, 640));
}

TEST_F(FormComicTest, PageChangesKeepTheViewAndEachOpeningZoomsOutFromPageZero)
{
    setReputation(5);
    open();
    pinch(100, 200);
    const BXRect view = m_pForm->getView();
    m_pHarness->frames(FormComic::CLICK_DELAY);
    press(m_pForm->getNext());
    EXPECT_EQ(m_pForm->getPage(), 1);
    EXPECT_EQ(m_pForm->getView(), view);
    // Back to the world map, then again: page 0, zooming out from the middle.
    press(m_pForm->getBack());
    EXPECT_EQ(m_pForm->getStep(), FormComic::STEP_LEAVE);
    m_pHarness->runUntil([&] { return m_pHarness->game().getCurrentForm() != m_pForm; }, 60);
    EXPECT_EQ(m_pHarness->game().getCurrentForm(), m_pHarness->game().getForm(Game::FORM_WORLD_MAP));
    m_pHarness->showForm(Game::FORM_COMIC);
    EXPECT_EQ(m_pForm->getPage(), 0);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->getStep() == FormComic::STEP_OPENING; }, 10));
    EXPECT_FALSE(m_pForm->getBack()->isVisible());
    m_pHarness->frame();
    EXPECT_EQ(m_pForm->getView(), BXRect(228, 152, 504, 336));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->getStep() == FormComic::STEP_VIEWING; }, 30));
    EXPECT_EQ(m_pForm->getView(), BXRect(0, 0, 960, 640));
    EXPECT_TRUE(m_pForm->getBack()->isVisible());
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
    EXPECT_TRUE(m_pForm->getImage()->isLoaded());
}

TEST(FormComicPicture, AComicPageIsKeptForAPerson)
{
    gametest::keepForAPerson<FormComic>(Game::FORM_COMIC, "05-FormComic");
}

} // namespace
