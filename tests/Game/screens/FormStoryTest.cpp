// The story screen on the virtual clock: which page a map, a mode and a defeat choose; the
// chains of pages and where each leads; paragraph counts by difficulty; the Freestyle briefing;
// vertical centring and scrolling; the narration's start and stop; the shared images it leaves
// loaded; and a screenshot of a page with the portrait for a person to look at.
#include "GameHarness.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "GLImage.h"
#include "screens/FormComic.h"
#include "screens/FormStory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using gametest::GameHarness;

namespace {

class FormStoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gametest::TestBundle::haveTools())
            GTEST_SKIP() << "sox or ImageMagick is not installed";
        m_pHarness = std::make_unique<GameHarness>();
        m_pHarness->initializeData();
        m_pStory = static_cast<FormStory*>(game().getForm(Game::FORM_STORY));
        // Pages are built directly in some tests: the widgets must exist.
        m_pStory->loadResources();
    }

    Game& game() { return m_pHarness->game(); }

    // Shows the screen with the page chosen by setMapId or setAsDefeat, and reads up to the
    // reading step.
    void open()
    {
        m_pHarness->showForm(Game::FORM_STORY);
        reading();
    }
    void reading()
    {
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pStory->getStep() == FormStory::STEP_READING; }, 60))
            << "the page never reached the reading step";
    }
    // A tap in the middle of the button.
    void press(BXUIButton* pButton)
    {
        ASSERT_TRUE(pButton->isVisible());
        const BXRect& rect = pButton->getRect();
        m_pHarness->tap(rect.m_nX + rect.m_nWidth / 2, rect.m_nY + rect.m_nHeight / 2);
    }
    // Frames until another screen than the story is current.
    BXForm* leave()
    {
        m_pHarness->runUntil([&] { return game().getCurrentForm() != m_pStory && game().getNextForm() == nullptr; }, 120);
        return game().getCurrentForm();
    }

    std::unique_ptr<GameHarness> m_pHarness;
    FormStory* m_pStory = nullptr;
};

TEST_F(FormStoryTest, MapsModesAndDefeatChooseTheStory)
{
    struct Case {
        int nMap;
        bool bStart;
        int nMode;
        int nStory;
    };
    const Case cases[] = {
        {0, true, 0, 1},  {1, true, 0, 4},   {2, true, 2, 6},   {3, true, 0, 8},   {4, true, 0, 10}, {5, true, 3, 13},
        {6, true, 0, 15}, {7, true, 0, 17},  {8, true, 0, 19},  {0, false, 0, 3},  {1, false, 0, 5}, {2, false, 2, 7},
        {3, false, 0, 9}, {4, false, 0, 11}, {5, false, 0, 14}, {6, false, 0, 16}, {7, false, 1, 18}, {8, false, 0, 20},
        {3, true, 4, 23}, {3, false, 4, 24}, {12, true, 4, 23},
    };
    for (const Case& c : cases) {
        m_pStory->setAsDefeat();
        m_pStory->setMapId(c.nMap, c.bStart, c.nMode, 0);
        EXPECT_EQ(m_pStory->getStoryIdx(), c.nStory) << "map " << c.nMap << " start " << c.bStart << " mode " << c.nMode;
        EXPECT_EQ(m_pStory->isStartGame(), c.bStart);
    }
    // A map outside 0..8 outside Freestyle keeps the story.
    m_pStory->setMapId(4, true, 0, 0);
    m_pStory->setMapId(9, false, 0, 0);
    EXPECT_EQ(m_pStory->getStoryIdx(), 10);
    m_pStory->setMapId(-1, false, 0, 0);
    EXPECT_EQ(m_pStory->getStoryIdx(), 10);
    m_pStory->setMapId(2, true, 0, 0);
    m_pStory->setAsDefeat();
    EXPECT_EQ(m_pStory->getStoryIdx(), 0);
    EXPECT_FALSE(m_pStory->isStartGame());
}

TEST_F(FormStoryTest, TheMapZeroBriefingShowsTwoPagesAndCancelOnEitherReturnsToTheWorldMap)
{
    for (int nCancelOn : {1, 2}) {
        SCOPED_TRACE(nCancelOn);
        m_pStory->setMapId(0, true, 0, 0);
        open();
        EXPECT_EQ(m_pStory->getStoryIdx(), 1);
        EXPECT_STREQ(m_pStory->getTitle(), "Darkness Falls");
        EXPECT_FALSE(m_pStory->getPortrait()->isVisible());
        EXPECT_FALSE(m_pStory->getContinue()->isVisible());
        EXPECT_TRUE(m_pStory->getCancel()->isVisible());
        if (nCancelOn == 2) {
            press(m_pStory->getContinueLeft());
            ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pStory->getStoryIdx() == 2; }, 60));
            reading();
            EXPECT_EQ(game().getCurrentForm(), m_pStory);
            EXPECT_STREQ(m_pStory->getTitle(), "Hold Off the Orc Hordes");
            EXPECT_TRUE(m_pStory->getPortrait()->isVisible());
            EXPECT_EQ(m_pStory->getTextCentre(), 318);
        }
        press(m_pStory->getCancel());
        EXPECT_EQ(leave(), game().getForm(Game::FORM_WORLD_MAP));
        EXPECT_EQ(m_pStory->getStoryIdx(), 0);
        EXPECT_FALSE(m_pStory->isStartGame());
    }
}

TEST_F(FormStoryTest, ReportsChainToTheirNextPagesAndLeadOn)
{
    // Winning map 4: its report, then "A New Hope", then the log book.
    m_pStory->setMapId(4, false, 0, 0);
    open();
    EXPECT_EQ(m_pStory->getStoryIdx(), 11);
    EXPECT_STREQ(m_pStory->getTitle(), "Victory");
    press(m_pStory->getContinue());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pStory->getStoryIdx() == 12; }, 60));
    reading();
    EXPECT_STREQ(m_pStory->getTitle(), "A New Hope");
    press(m_pStory->getContinue());
    EXPECT_EQ(leave(), game().getForm(Game::FORM_LOG_BOOK));

    // Winning map 8: its report, "Restoring the Empire", then the comic.
    m_pStory->setMapId(8, false, 0, 0);
    open();
    EXPECT_EQ(m_pStory->getStoryIdx(), 20);
    press(m_pStory->getContinue());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pStory->getStoryIdx() == 21; }, 60));
    reading();
    EXPECT_STREQ(m_pStory->getTitle(), "Restoring the Empire");
    press(m_pStory->getContinue());
    EXPECT_EQ(leave(), game().getForm(Game::FORM_COMIC));

    // The defeat page leads to the world map.
    m_pStory->setAsDefeat();
    open();
    EXPECT_STREQ(m_pStory->getTitle(), "Defeat");
    EXPECT_TRUE(m_pStory->getContinue()->isVisible());
    EXPECT_FALSE(m_pStory->getCancel()->isVisible());
    press(m_pStory->getContinue());
    EXPECT_EQ(leave(), game().getForm(Game::FORM_WORLD_MAP));
}

TEST_F(FormStoryTest, ParagraphCountsFollowTheTableAndTheDifficulty)
{
    // (map, start, difficulty, paragraphs)
    const int cases[][4] = {
        {6, 1, 0, 4}, {6, 1, 4, 4}, {6, 1, 5, 5}, {6, 1, 6, 5}, {0, 0, 6, 3}, {4, 1, 0, 6}, {7, 1, 0, 7}, {2, 0, 0, 5},
    };
    for (const auto& c : cases) {
        m_pStory->setMapId(c[0], c[1] != 0, 0, c[2]);
        m_pStory->startStory(m_pStory->getStoryIdx());
        EXPECT_EQ(m_pStory->getParagraphCount(), c[3]) << "map " << c[0] << " difficulty " << c[2];
    }
    m_pStory->setAsDefeat();
    m_pStory->startStory(0);
    EXPECT_EQ(m_pStory->getParagraphCount(), 2);
    const BXVector& last = m_pStory->getParagraph(1);
    ASSERT_EQ(last.size(), 1);
    EXPECT_STREQ(last.at<char>(0), "But, the Empire will rise again tomorrow!");
}

TEST_F(FormStoryTest, TheFreestyleBriefingIsMadeFromTheFreestyleGame)
{
    DataFreestyle& freestyle = m_pHarness->data().m_Freestyle;
    struct Case {
        int nChampion, nHorde, nBoss, nAlly, nParagraphs;
    };
    const Case cases[] = {
        {11, 2, 31, -1, 3}, {4, 0, 15, 21, 4}, {6, 3, 99, 11, 4}, {77, 9, 34, -1, 3},
    };
    for (const Case& c : cases) {
        freestyle.m_nChampion = c.nChampion;
        freestyle.m_nHorde = c.nHorde;
        freestyle.m_nMidBoss = c.nBoss;
        freestyle.m_nAllyGuild = c.nAlly;
        for (int nDraw = 0; nDraw < 8; nDraw++) {
            m_pStory->setMapId(3, true, 4, 0);
            m_pStory->startStory(m_pStory->getStoryIdx());
            ASSERT_EQ(m_pStory->getParagraphCount(), c.nParagraphs) << "ally " << c.nAlly;
            EXPECT_FALSE(m_pStory->getPortrait()->isVisible());
            EXPECT_EQ(m_pStory->getTextCentre(), 240);
            EXPECT_TRUE(m_pStory->isStartGame());
            EXPECT_EQ(std::strncmp(m_pStory->getTitle(), "A New Quest Begins at ", 22), 0);
            EXPECT_GT(std::strlen(m_pStory->getTitle()), 22u);
            // Every paragraph's lines hold at most 159 characters together.
            for (int i = 0; i < c.nParagraphs; i++) {
                size_t nChars = 0;
                const BXVector& lines = m_pStory->getParagraph(i);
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
    m_pStory->setMapId(4, false, 0, 0); // two paragraphs
    open();
    const int nShort = m_pStory->getTextHeight();
    ASSERT_LE(nShort, FormStory::TEXT_HEIGHT);
    EXPECT_EQ(m_pStory->getMaxScroll(), 0);
    EXPECT_EQ(m_pStory->getFirstLineTop(), 57 + (206 - nShort) / 2);
    const int drag[4] = {240, 100, 240, 200};
    m_pStory->onMouseDrag(drag, 1);
    EXPECT_EQ(m_pStory->getScroll(), 0);

    m_pStory->setMapId(7, true, 0, 0); // seven paragraphs beside the portrait
    m_pStory->startStory(m_pStory->getStoryIdx());
    reading();
    const int nLong = m_pStory->getTextHeight();
    ASSERT_GT(nLong, FormStory::TEXT_HEIGHT);
    EXPECT_EQ(m_pStory->getMaxScroll(), nLong - 206);
    EXPECT_EQ(m_pStory->getFirstLineTop(), 57);
    // Height: lines at the line height and half a line between paragraphs.
    int nLines = 0;
    for (int i = 0; i < m_pStory->getParagraphCount(); i++)
        nLines += m_pStory->getParagraph(i).size();
    const int nLine = m_pStory->getLineHeight();
    EXPECT_EQ(nLong, nLines * nLine + (m_pStory->getParagraphCount() - 1) * (nLine / 2));
    // Dragging up 30 pixels scrolls 30; far past either end clamps.
    const int up[4] = {240, 170, 240, 200};
    m_pStory->onMouseDrag(up, 1);
    EXPECT_EQ(m_pStory->getScroll(), 30);
    EXPECT_EQ(m_pStory->getFirstLineTop(), 27);
    const int farUp[4] = {240, -5000, 240, 200};
    m_pStory->onMouseDrag(farUp, 1);
    EXPECT_EQ(m_pStory->getScroll(), nLong - 206);
    const int farDown[4] = {240, 5000, 240, 0};
    m_pStory->onMouseDrag(farDown, 1);
    EXPECT_EQ(m_pStory->getScroll(), 0);
    // Only lines that reach into the page are drawn.
    m_pHarness->frame();
    EXPECT_GT(m_pStory->getDrawnLines(), 0);
    EXPECT_LT(m_pStory->getDrawnLines(), nLines);
}

TEST_F(FormStoryTest, TheNarrationStartsAfterTheFadeInAndStopsOnAButton)
{
    m_pStory->setMapId(0, true, 0, 0);
    m_pHarness->showForm(Game::FORM_STORY);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pStory->getStep() == FormStory::STEP_FADE_IN; }, 10));
    while (m_pStory->getStep() == FormStory::STEP_FADE_IN) {
        EXPECT_FALSE(m_pHarness->zvon().isPlaying(27)) << "the narration started during the fade-in";
        EXPECT_GT(m_pStory->getCurtain()->getAlpha(), 0);
        m_pHarness->frame();
    }
    EXPECT_EQ(m_pStory->getCurtain()->getAlpha(), 0);
    EXPECT_TRUE(m_pHarness->zvon().isPlaying(27));
    press(m_pStory->getContinueLeft());
    m_pHarness->frame();
    EXPECT_FALSE(m_pHarness->zvon().isPlaying(27));
}

TEST_F(FormStoryTest, TheSharedImagesWhileTheStoryShows)
{
    // The battle's interface and soldiers go; "extra.png" stays for the curtain.
    m_pStory->unloadResources();
    for (int nImage : {Game::IMAGE_INGAME_GUI, Game::IMAGE_SOLDIERS_WARRIOR, Game::IMAGE_EXTRA})
        if (!game().m_pImages[nImage]->isLoaded())
            game().m_pImages[nImage]->load();
    m_pStory->setMapId(1, true, 0, 0);
    open();
    const struct {
        int nImage;
        bool bLoaded;
    } cases[] = {{Game::IMAGE_EXTRA, true}, {Game::IMAGE_INGAME_GUI, false}, {Game::IMAGE_SOLDIERS_WARRIOR, false}, {Game::IMAGE_SOLDIERS_MAGE, false}};
    for (const auto& c : cases)
        EXPECT_EQ(game().m_pImages[c.nImage]->isLoaded(), c.bLoaded) << "image " << c.nImage;
    EXPECT_TRUE(m_pStory->getImage()->isLoaded());
}

TEST(FormStoryPicture, APageWithThePortraitIsKeptForAPerson)
{
    // The build's generated bundle only, as the game ships it.
    GameHarness harness(true, false);
    harness.initializeData();
    auto* pStory = static_cast<FormStory*>(harness.game().getForm(Game::FORM_STORY));
    pStory->setMapId(1, true, 0, 0);
    harness.showForm(Game::FORM_STORY);
    ASSERT_TRUE(harness.runUntil([&] { return pStory->getStep() == FormStory::STEP_READING; }, 60));
    harness.frame();
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(harness.surface().writeScreenshot((dir / "04-FormStory.png").string(), &error)) << error;
}

} // namespace
