// The story screen on the virtual clock: which page a map, a mode and a defeat choose; the
// chains of pages and where each leads; paragraph counts by difficulty; the Freestyle briefing;
// vertical centring and scrolling; the narration's start and stop; the shared images it leaves
// loaded; and a screenshot of a page with the portrait for a person to look at.
#include "CurtainScreenSupport.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "GLImage.h"
#include "screens/FormComic.h"
#include "screens/FormStory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the story form either through its whole life, with frames and button presses, or by
// building a page directly with startStory and reading its paragraphs. Both ways choose the page
// first with setMapId or setAsDefeat, since these set the story index that the form then shows.
class FormStoryTest : public gametest::CurtainScreenTest<FormStory, Game::FORM_STORY> {
protected:
    void SetUp() override
    {
        CurtainScreenTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one would go on and
        // use a form that may not be there.
        if (IsSkipped())
            return;
        // Pages are built directly in some tests: the widgets must exist.
        m_pForm->loadResources();
    }

    // Frames until another screen than the story is current.
    BXForm* leave()
    {
        // Waiting for the next form to be null as well makes sure the change is finished. If the
        // story never leaves, the story itself is returned and the caller's comparison fails.
        m_pHarness->runUntil([&] { return game().getCurrentForm() != m_pForm && game().getNextForm() == nullptr; }, 120);
        return game().getCurrentForm();
    }
};

TEST_F(FormStoryTest, MapsModesAndDefeatChooseTheStory)
{
    struct Case {
        int nMap;
        bool bStart;
        int nMode;
        int nStory;
    };
    // Each map has a briefing and a report. The numbers missing between them, such as 2, 12 and
    // 21, are pages reached only by continuing. Modes 1 to 3 do not alter the choice; mode 4,
    // Freestyle, overrides the map, even one past the last, like 12.
    const Case cases[] = {
        {0, true, 0, 1},  {1, true, 0, 4},   {2, true, 2, 6},   {3, true, 0, 8},   {4, true, 0, 10}, {5, true, 3, 13},
        {6, true, 0, 15}, {7, true, 0, 17},  {8, true, 0, 19},  {0, false, 0, 3},  {1, false, 0, 5}, {2, false, 2, 7},
        {3, false, 0, 9}, {4, false, 0, 11}, {5, false, 0, 14}, {6, false, 0, 16}, {7, false, 1, 18}, {8, false, 0, 20},
        {3, true, 4, 23}, {3, false, 4, 24}, {12, true, 4, 23},
    };
    for (const Case& c : cases) {
        // Puts the index back to 0, so a call that changes nothing cannot pass on the previous
        // case's story.
        m_pForm->setAsDefeat();
        m_pForm->setMapId(c.nMap, c.bStart, c.nMode, 0);
        EXPECT_EQ(m_pForm->getStoryIdx(), c.nStory) << "map " << c.nMap << " start " << c.bStart << " mode " << c.nMode;
        EXPECT_EQ(m_pForm->isStartGame(), c.bStart);
    }
    // A map outside 0..8 outside Freestyle keeps the story.
    m_pForm->setMapId(4, true, 0, 0);
    m_pForm->setMapId(9, false, 0, 0);
    // 10 is the briefing of map 4 chosen just before; neither 9 nor -1 may replace it.
    EXPECT_EQ(m_pForm->getStoryIdx(), 10);
    m_pForm->setMapId(-1, false, 0, 0);
    EXPECT_EQ(m_pForm->getStoryIdx(), 10);
    m_pForm->setMapId(2, true, 0, 0);
    m_pForm->setAsDefeat();
    EXPECT_EQ(m_pForm->getStoryIdx(), 0);
    // Map 2 was chosen as a briefing, so this shows that a defeat also withdraws the pending start
    // of a game.
    EXPECT_FALSE(m_pForm->isStartGame());
}

TEST_F(FormStoryTest, TheMapZeroBriefingShowsTwoPagesAndCancelOnEitherReturnsToTheWorldMap)
{
    // Each pass chooses the map again, because cancelling resets the story to 0.
    for (int nCancelOn : {1, 2}) {
        SCOPED_TRACE(nCancelOn);
        m_pForm->setMapId(0, true, 0, 0);
        open();
        EXPECT_EQ(m_pForm->getStoryIdx(), 1);
        EXPECT_STREQ(m_pForm->getTitle(), "Darkness Falls");
        EXPECT_FALSE(m_pForm->getPortrait()->isVisible());
        // A page that can be cancelled shows its continue button on the left, beside Cancel; the
        // single Continue is for pages without a choice.
        EXPECT_FALSE(m_pForm->getContinue()->isVisible());
        EXPECT_TRUE(m_pForm->getCancel()->isVisible());
        if (nCancelOn == 2) {
            press(m_pForm->getContinueLeft());
            // The form stays current between chained pages, so the index is what tells that the
            // second page has begun.
            ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->getStoryIdx() == 2; }, 60));
            waitForPlayer();
            EXPECT_EQ(game().getCurrentForm(), m_pForm);
            EXPECT_STREQ(m_pForm->getTitle(), "Hold Off the Orc Hordes");
            EXPECT_TRUE(m_pForm->getPortrait()->isVisible());
            // The portrait takes room on the left, so the text centre moves from 240 to 318.
            EXPECT_EQ(m_pForm->getTextCentre(), 318);
        }
        press(m_pForm->getCancel());
        EXPECT_EQ(leave(), game().getForm(Game::FORM_WORLD_MAP));
        EXPECT_EQ(m_pForm->getStoryIdx(), 0);
        // After a cancel no battle may start, even though the briefing was opened for one.
        EXPECT_FALSE(m_pForm->isStartGame());
    }
}

TEST_F(FormStoryTest, ReportsChainToTheirNextPagesAndLeadOn)
{
    // Winning map 4: its report, then "A New Hope", then the log book.
    m_pForm->setMapId(4, false, 0, 0);
    open();
    EXPECT_EQ(m_pForm->getStoryIdx(), 11);
    EXPECT_STREQ(m_pForm->getTitle(), "Victory");
    press(m_pForm->getContinue());
    // The index changes before the new page is ready, so the test waits for the player's turn
    // before it reads the title and presses again.
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->getStoryIdx() == 12; }, 60));
    waitForPlayer();
    EXPECT_STREQ(m_pForm->getTitle(), "A New Hope");
    press(m_pForm->getContinue());
    EXPECT_EQ(leave(), game().getForm(Game::FORM_LOG_BOOK));

    // Winning map 8: its report, "Restoring the Empire", then the comic.
    m_pForm->setMapId(8, false, 0, 0);
    open();
    EXPECT_EQ(m_pForm->getStoryIdx(), 20);
    press(m_pForm->getContinue());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->getStoryIdx() == 21; }, 60));
    waitForPlayer();
    EXPECT_STREQ(m_pForm->getTitle(), "Restoring the Empire");
    press(m_pForm->getContinue());
    EXPECT_EQ(leave(), game().getForm(Game::FORM_COMIC));

    // The defeat page leads to the world map.
    m_pForm->setAsDefeat();
    open();
    EXPECT_STREQ(m_pForm->getTitle(), "Defeat");
    EXPECT_TRUE(m_pForm->getContinue()->isVisible());
    // A defeat offers nothing to cancel, so Continue is the only way on.
    EXPECT_FALSE(m_pForm->getCancel()->isVisible());
    press(m_pForm->getContinue());
    EXPECT_EQ(leave(), game().getForm(Game::FORM_WORLD_MAP));
}

TEST_F(FormStoryTest, ParagraphCountsFollowTheTableAndTheDifficulty)
{
    // (map, start, difficulty, paragraphs)
    const int cases[][4] = {
        {6, 1, 0, 4}, {6, 1, 4, 4}, {6, 1, 5, 5}, {6, 1, 6, 5}, {0, 0, 6, 3}, {4, 1, 0, 6}, {7, 1, 0, 7}, {2, 0, 0, 5},
    };
    // Map 6 gains its fifth paragraph from difficulty 5 on; at 4 it still has four. The report of
    // map 0 keeps three even at difficulty 6, so the extra paragraph belongs to the page and not
    // to the difficulty alone.
    for (const auto& c : cases) {
        m_pForm->setMapId(c[0], c[1] != 0, 0, c[2]);
        // Builds the page at once without running frames, which works because SetUp has already
        // loaded the widgets.
        m_pForm->startStory(m_pForm->getStoryIdx());
        EXPECT_EQ(m_pForm->getParagraphCount(), c[3]) << "map " << c[0] << " difficulty " << c[2];
    }
    m_pForm->setAsDefeat();
    m_pForm->startStory(0);
    EXPECT_EQ(m_pForm->getParagraphCount(), 2);
    // A paragraph is a vector of wrapped lines; this one is short enough to stay on a single line.
    const BXVector& last = m_pForm->getParagraph(1);
    ASSERT_EQ(last.size(), 1);
    EXPECT_STREQ(last.at<char>(0), "But, the Empire will rise again tomorrow!");
}

TEST_F(FormStoryTest, TheFreestyleBriefingIsMadeFromTheFreestyleGame)
{
    DataFreestyle& freestyle = m_pHarness->data().m_Freestyle;
    struct Case {
        int nChampion, nHorde, nBoss, nAlly, nParagraphs;
    };
    // An ally adds the fourth paragraph, and -1 means there is none. Champion 77 and boss 99 are
    // far above the other values and must still produce a full page.
    const Case cases[] = {
        {11, 2, 31, -1, 3}, {4, 0, 15, 21, 4}, {6, 3, 99, 11, 4}, {77, 9, 34, -1, 3},
    };
    for (const Case& c : cases) {
        freestyle.m_nChampion = c.nChampion;
        freestyle.m_nHorde = c.nHorde;
        freestyle.m_nMidBoss = c.nBoss;
        freestyle.m_nAllyGuild = c.nAlly;
        // The page is built eight times per case, so wording that varies between builds is checked
        // more than once.
        for (int nDraw = 0; nDraw < 8; nDraw++) {
            m_pForm->setMapId(3, true, 4, 0);
            m_pForm->startStory(m_pForm->getStoryIdx());
            ASSERT_EQ(m_pForm->getParagraphCount(), c.nParagraphs) << "ally " << c.nAlly;
            EXPECT_FALSE(m_pForm->getPortrait()->isVisible());
            EXPECT_EQ(m_pForm->getTextCentre(), 240);
            EXPECT_TRUE(m_pForm->isStartGame());
            // The fixed part is 22 characters long with its final space; the next check requires a
            // place after it.
            EXPECT_EQ(std::strncmp(m_pForm->getTitle(), "A New Quest Begins at ", 22), 0);
            EXPECT_GT(std::strlen(m_pForm->getTitle()), 22u);
            // Every paragraph's lines hold at most 159 characters together.
            for (int i = 0; i < c.nParagraphs; i++) {
                size_t nChars = 0;
                const BXVector& lines = m_pForm->getParagraph(i);
                for (int k = 0; k < lines.size(); k++)
                    nChars += std::strlen(lines.at<char>(k));
                EXPECT_GT(nChars, 0u);
                EXPECT_LE(nChars, 159u);
            }
        }
    }
}

TEST_F(FormStoryTest, AShortPageIsCentredAndCannotScrollALongOneScrollsToItsEnd)
{
    m_pForm->setMapId(4, false, 0, 0); // two paragraphs
    open();
    const int nShort = m_pForm->getTextHeight();
    ASSERT_LE(nShort, FormStory::TEXT_HEIGHT);
    EXPECT_EQ(m_pForm->getMaxScroll(), 0);
    // The text area starts at 57 and is 206 high, and half of the free space goes above the text.
    // A text of 100 would start at 57 + 53 = 110.
    EXPECT_EQ(m_pForm->getFirstLineTop(), 57 + (206 - nShort) / 2);
    // The new position comes first, then the previous one: the finger moves up from 200 to 100. On
    // a longer page this would scroll by 100.
    const int drag[4] = {240, 100, 240, 200};
    m_pForm->onMouseDrag(drag, 1);
    EXPECT_EQ(m_pForm->getScroll(), 0);

    m_pForm->setMapId(7, true, 0, 0); // seven paragraphs beside the portrait
    // Replaces the page while the form is already open, so the scroll limit has to be worked out
    // again for the longer text.
    m_pForm->startStory(m_pForm->getStoryIdx());
    waitForPlayer();
    const int nLong = m_pForm->getTextHeight();
    ASSERT_GT(nLong, FormStory::TEXT_HEIGHT);
    EXPECT_EQ(m_pForm->getMaxScroll(), nLong - 206);
    EXPECT_EQ(m_pForm->getFirstLineTop(), 57);
    // Height: lines at the line height and half a line between paragraphs.
    int nLines = 0;
    for (int i = 0; i < m_pForm->getParagraphCount(); i++)
        nLines += m_pForm->getParagraph(i).size();
    const int nLine = m_pForm->getLineHeight();
    // The half line is rounded down before it is multiplied. With a line height of 15 the gap is
    // 7, so ten lines in seven paragraphs take 150 + 6 * 7 = 192.
    EXPECT_EQ(nLong, nLines * nLine + (m_pForm->getParagraphCount() - 1) * (nLine / 2));
    // Dragging up 30 pixels scrolls 30; far past either end clamps.
    const int up[4] = {240, 170, 240, 200};
    m_pForm->onMouseDrag(up, 1);
    EXPECT_EQ(m_pForm->getScroll(), 30);
    // Scrolling moves the first line up by the same amount: 57 - 30 = 27, above the top of the
    // text area.
    EXPECT_EQ(m_pForm->getFirstLineTop(), 27);
    const int farUp[4] = {240, -5000, 240, 200};
    m_pForm->onMouseDrag(farUp, 1);
    EXPECT_EQ(m_pForm->getScroll(), nLong - 206);
    const int farDown[4] = {240, 5000, 240, 0};
    m_pForm->onMouseDrag(farDown, 1);
    EXPECT_EQ(m_pForm->getScroll(), 0);
    // Only lines that reach into the page are drawn.
    m_pHarness->frame();
    EXPECT_GT(m_pForm->getDrawnLines(), 0);
    // The text is taller than its area, so at least one line must be left out of the frame just
    // drawn.
    EXPECT_LT(m_pForm->getDrawnLines(), nLines);
}

TEST_F(FormStoryTest, TheNarrationStartsAfterTheFadeInAndStopsOnAButton)
{
    m_pForm->setMapId(0, true, 0, 0);
    // Shown without waiting for the player, so that the fade-in can be followed frame by frame.
    m_pHarness->showForm(Game::FORM_STORY);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->getStep() == FormStory::STEP_FADE_IN; }, 10));
    // Sound 27 must stay silent while any of the curtain is left. The first frame after the fade
    // has alpha 0 and the sound already playing.
    while (m_pForm->getStep() == FormStory::STEP_FADE_IN) {
        EXPECT_FALSE(m_pHarness->zvon().isPlaying(27)) << "the narration started during the fade-in";
        EXPECT_GT(m_pForm->getCurtain()->getAlpha(), 0);
        m_pHarness->frame();
    }
    EXPECT_EQ(m_pForm->getCurtain()->getAlpha(), 0);
    EXPECT_TRUE(m_pHarness->zvon().isPlaying(27));
    press(m_pForm->getContinueLeft());
    m_pHarness->frame();
    // The narration ends one frame after the press, without waiting for the page to change.
    EXPECT_FALSE(m_pHarness->zvon().isPlaying(27));
}

TEST_F(FormStoryTest, TheSharedImagesWhileTheStoryShows)
{
    // The battle's interface and soldiers go; "extra.png" stays for the curtain.
    m_pForm->unloadResources();
    // Loads the images first, so that finding them unloaded later proves that the story released
    // them. The mage's image is not loaded here; its check shows that the story does not bring it
    // in.
    for (int nImage : {Game::IMAGE_INGAME_GUI, Game::IMAGE_SOLDIERS_WARRIOR, Game::IMAGE_EXTRA})
        if (!game().m_pImages[nImage]->isLoaded())
            game().m_pImages[nImage]->load();
    m_pForm->setMapId(1, true, 0, 0);
    open();
    const struct {
        int nImage;
        bool bLoaded;
    } cases[] = {{Game::IMAGE_EXTRA, true}, {Game::IMAGE_INGAME_GUI, false}, {Game::IMAGE_SOLDIERS_WARRIOR, false}, {Game::IMAGE_SOLDIERS_MAGE, false}};
    for (const auto& c : cases)
        EXPECT_EQ(game().m_pImages[c.nImage]->isLoaded(), c.bLoaded) << "image " << c.nImage;
    // The form's own image was released at the start of the test, so opening must have loaded it
    // again.
    EXPECT_TRUE(m_pForm->getImage()->isLoaded());
}

TEST(FormStoryPicture, APageWithThePortraitIsKeptForAPerson)
{
    // The map is chosen in the callback, on the form that the helper passes in; map 1 as a
    // briefing gives story 4.
    gametest::keepForAPerson<FormStory>(Game::FORM_STORY, "04-FormStory", [](FormStory& story) { story.setMapId(1, true, 0, 0); });
}

} // namespace
