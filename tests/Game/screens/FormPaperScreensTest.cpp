// The log book, the high scores, the credits, how-to-play and the promotion page on the real game
// headless: scrolling limits, rows, reputation achievements, the jingle, rank pictures and large
// or damaged entries, the credits' roll and drags, the how-to-play pages and their pictures, the
// promotion sequence and its movie commands; and a picture of each for a person.
#include "ItemScreenSupport.h"

#include "BXImage.h"
#include "model/DataType.h"
#include "screens/FormCredits.h"
#include "screens/FormHighscores.h"
#include "screens/FormHowToPlay.h"
#include "screens/FormLogBook.h"
#include "screens/FormPromo.h"

#include <string>
#include <vector>

namespace {

using itemtest::ItemScreenTest;

// Drives each form through touches and frames and reads the result back through the form's
// getters. Tests write straight into the profile, then show the form so that it picks the data up.
// Most steps wait for a form's waiting state first, because taps during a fade are ignored.
class PaperScreensTest : public ItemScreenTest {
protected:
    FormLogBook* book() { return static_cast<FormLogBook*>(game().getForm(Game::FORM_LOG_BOOK)); }
    FormHighscores* scores() { return static_cast<FormHighscores*>(game().getForm(Game::FORM_HIGHSCORES)); }
    // Clears the old events first, so the list holds exactly n. Types run 0 to 19 and start again;
    // odd events carry a second line and even ones an empty one, so both kinds of entry occur.
    void addEvents(int n)
    {
        profile().removeAllEvents();
        for (int i = 0; i < n; ++i)
            profile().addEvent(i % 20, ("Event " + std::to_string(i)).c_str(), i % 2 == 0 ? "" : "second line");
    }
    // Frames until the book waits, collecting the achievement identifiers the shell was handed.
    std::vector<std::string> openBookCollecting()
    {
        // Going through the world map first makes each call a fresh opening of the book, which is
        // what queues the achievements. The result keeps the order in which the shell received
        // them.
        std::vector<std::string> ids;
        m_pHarness->showForm(Game::FORM_WORLD_MAP);
        game().show(Game::FORM_LOG_BOOK, 0);
        // The harness answers no command: each frame's is cleared so that the queue drains.
        for (int i = 0; i < 40; ++i) {
            m_pHarness->system().clearCmd();
            const size_t n = m_pHarness->commands().size();
            m_pHarness->frame();
            // The size check matters: in a frame that adds nothing, the last command is still the
            // old one and would be counted twice.
            if (m_pHarness->commands().size() > n && m_pHarness->commands().back() == GLSystem::CMD_ACHIEVEMENT)
                ids.emplace_back(m_pHarness->system().getCmdParamString());
        }
        // Forty frames may not be enough to hand over a long queue, so the rest is drained here,
        // one cleared command per frame.
        while (m_pHarness->system().getAchievementQueueSize() > 0) {
            m_pHarness->system().clearCmd();
            m_pHarness->frame();
            if (m_pHarness->commands().back() == GLSystem::CMD_ACHIEVEMENT)
                ids.emplace_back(m_pHarness->system().getCmdParamString());
        }
        return ids;
    }
    // Takes list heights and turns them into raw touch positions: the screen is rotated, so height
    // y becomes 319 - y on the first axis. The touch array holds the new position first and the
    // previous one second. Dragging from 100 to 250 therefore moves the list by 150 towards its
    // start.
    void dragList(int nFromY, int nToY)
    {
        InterfaceCPP::mouseDown(319 - nFromY, 240);
        const int touches[4] = {319 - nToY, 240, 319 - nFromY, 240};
        InterfaceCPP::mouseDrag(touches, 1);
        InterfaceCPP::mouseUp(319 - nToY, 240);
        m_pHarness->frame();
    }
};

TEST_F(PaperScreensTest, TheLogBookScrollsOnlyPastFiveEventsAndOpensAtTheNewest)
{
    // A filled list is 44 * n - 4 high and 220 of it is visible. Six events give 260 and a limit
    // of 40; five give 216, which fits, so the limit is 0. An empty list has height 0, not -4.
    const struct {
        int nEvents;
        int nHeight;
        int nMax;
    } cases[] = {{0, 0, 0}, {5, 216, 0}, {6, 260, 40}, {20, 876, 656}};
    for (const auto& c : cases) {
        addEvents(c.nEvents);
        m_pHarness->showForm(Game::FORM_LOG_BOOK);
        // Runs the opening again on the events just written, so the height and limits belong to
        // this case.
        book()->onShow();
        EXPECT_EQ(book()->getListHeight(), c.nHeight) << c.nEvents;
        EXPECT_EQ(book()->getScrollMax(), c.nMax) << c.nEvents;
        // Opening at the limit puts the last event added in view.
        EXPECT_EQ(book()->getScrollY(), c.nMax) << c.nEvents;
    }
    ASSERT_TRUE(m_pHarness->runUntil([&] { return book()->getStep() == PaperListForm::STEP_WAITING; }, 60));
    dragList(100, 250); // the list follows the finger down: back toward the oldest
    EXPECT_EQ(book()->getScrollY(), 656 - 150);
    // Three drags of 200 ask for 600 while only 506 is left, so the last one must stop at 0. The
    // three upward drags below ask for 750 and must stop at 656.
    dragList(100, 300);
    dragList(100, 300);
    dragList(100, 300);
    EXPECT_EQ(book()->getScrollY(), 0);
    dragList(250, 0);
    dragList(250, 0);
    dragList(250, 0);
    EXPECT_EQ(book()->getScrollY(), 656);
}

TEST_F(PaperScreensTest, ReputationAchievementsAreQueuedAtEveryOpening)
{
    // Gives one hero the same star count on every played map, which moves the reputation by a
    // known amount.
    const auto setStars = [&](int nHero, int nPerMap) {
        for (int m = 0; m < DataHero::PLAYED_MAPS; ++m)
            profile().m_Heroes[nHero].m_nStars[m] = nPerMap;
    };
    EXPECT_TRUE(openBookCollecting().empty()); // reputation 0
    setStars(0, 3);
    EXPECT_EQ(openBookCollecting(), (std::vector<std::string>{"19043", "19053", "19063"}));
    // Nothing remembers what was already reported: the same three identifiers come again at the
    // next opening.
    EXPECT_EQ(openBookCollecting(), (std::vector<std::string>{"19043", "19053", "19063"})); // again
    setStars(0, 7);
    profile().m_Heroes[0].m_nUltimate[0] = 540; // reputation 10: still seven
    // Reputation 10 still gives seven, the most that the identifier array of seven used below can
    // hold.
    EXPECT_EQ(openBookCollecting().size(), 7u);
    profile().m_nActiveHero = 3;
    // The identifiers depend on the active hero: hero 3 has a set of his own, and the stars of
    // hero 0 no longer count.
    setStars(3, 2);
    EXPECT_EQ(openBookCollecting(), (std::vector<std::string>{"19113", "19123"}));
    const char* ids[7];
    EXPECT_EQ(FormLogBook::achievementIds(1, 9, ids), 0); // other heroes report nothing
}

TEST_F(PaperScreensTest, TheJinglePlaysOnceAfterTheFadeIn)
{
    addEvents(2);
    // The flag is set before the form is shown and must be cleared by the time the book waits. The
    // second opening checks that nothing sets it again.
    book()->m_bPlayJingle = true;
    m_pHarness->showForm(Game::FORM_LOG_BOOK);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return book()->getStep() == PaperListForm::STEP_WAITING; }, 60));
    EXPECT_FALSE(book()->m_bPlayJingle);
    // Close fades out and returns to the world map.
    tapOn(book()->getClose());
    EXPECT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP); }, 60));
    m_pHarness->showForm(Game::FORM_LOG_BOOK);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return book()->getStep() == PaperListForm::STEP_WAITING; }, 60));
    EXPECT_FALSE(book()->m_bPlayJingle);
}

TEST_F(PaperScreensTest, HighScoreRowsAndRankPictures)
{
    scores()->setScoreToShow(1, false, -1);
    m_pHarness->showForm(Game::FORM_HIGHSCORES);
    // Ten rows are listed even when no score is stored: 10 * 44 - 4 = 436, less the 220 visible,
    // leaves 216.
    EXPECT_EQ(scores()->getScrollMax(), 216);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(scores()->rowText(i), "< empty >");
        EXPECT_EQ(scores()->rowSprite(i), 329);
    }
    // The picture changes at each nineteenth of the scale. 3000000 / 19 is 157894.7, so 157894 is
    // still in the first step and 157895 in the second. Scores at or above the scale keep the top
    // picture, 337. The sprite numbers do not rise with the rank: 338 lies just below 337.
    const struct {
        unsigned nScore;
        int nScale;
        int nSprite;
    } cases[] = {{157894, 3000000, 329}, {157895, 3000000, 331}, {2999999, 3000000, 337}, {2842105, 3000000, 338}, {3000000, 3000000, 337},
                 {50000000, 3000000, 337}, {8388608, 9000000, 338}, {9500000, 9000000, 337}, {0xFFFFFF, 9000000, 337}};
    for (const auto& c : cases)
        EXPECT_EQ(FormHighscores::rankSprite(c.nScore, c.nScale), c.nSprite) << c.nScore;

    profile().addScore(1, false, 2, 157895);
    // The higher score is added last and must still come first, which pushes 157895 to row 1.
    profile().addScore(1, false, 0, 1234567);
    scores()->onShow();
    EXPECT_EQ(scores()->rowText(0), std::string(game().m_pDataType->m_MapTypes[0].m_strName.getText()) + "   Score: 1,234,567");
    EXPECT_EQ(scores()->rowSprite(1), 331);
}

TEST_F(PaperScreensTest, EndlessTablesListLargeScoresInOrderAndDamagedEntriesStayInside)
{
    // 8388608 is 2 to the power 23. An entry keeps the score above eight bits of map number, so
    // this score sets the sign bit of the stored integer. Ordering and text must treat the entry
    // as unsigned.
    profile().addScore(3, true, 4, 8388608);
    profile().addScore(3, true, 6, 9500000);
    scores()->setScoreToShow(3, true, -1);
    // With ten entries to a table, seven tables lie before this one. Indexes 72 and 73 below are
    // therefore its rows 2 and 3.
    EXPECT_EQ(scores()->getFirstIndex(), 70);
    EXPECT_EQ(scores()->getScoreScale(), 9000000);
    m_pHarness->showForm(Game::FORM_HIGHSCORES);
    EXPECT_NE(scores()->rowText(0).find("9,500,000"), std::string::npos);
    EXPECT_NE(scores()->rowText(1).find("8,388,608"), std::string::npos);
    EXPECT_EQ(scores()->rowSprite(0), 337);
    // A damaged record: a map number past the nine maps, an entry with every bit set.
    profile().m_nHighscores[72] = (1000 << 8) | 200;
    profile().m_nHighscores[73] = -1;
    // Map 200 has no name, so the text starts directly with the spaces before the score.
    EXPECT_EQ(scores()->rowText(2), "   Score: 1,000");
    // With every bit set, the upper 24 bits read as 16777215; a signed shift would give -1.
    EXPECT_EQ(scores()->rowText(3), "   Score: 16,777,215");
    EXPECT_EQ(scores()->rowSprite(3), 337);
    m_pHarness->frames(3); // drawn without reading outside the tables
}

TEST_F(PaperScreensTest, TheCreditsRollEndsByItselfAndDragsClamp)
{
    auto* pCredits = static_cast<FormCredits*>(game().getForm(Game::FORM_CREDITS));
    m_pHarness->showForm(Game::FORM_CREDITS);
    const int h = 19;
    // With a line height of 19 the end is 2 * (1900 + 160) + 30 = 4150 and the stop is 4000.
    EXPECT_EQ(pCredits->getScrollEnd(), 2 * (100 * h + 160) + 30);
    EXPECT_EQ(pCredits->getScrollStop(), 2 * (100 * h + 160) - 120);
    int nEmpty = 0;
    for (int i = 0; i < FormCredits::LINE_COUNT; ++i)
        nEmpty += FormCredits::line(i)[0] == '\0' ? 1 : 0;
    EXPECT_GT(nEmpty, 20);
    dragList(100, 300); // below 0
    EXPECT_EQ(pCredits->getScrollY(), 0);
    // Thirty drags of 310 pixels ask for 9300, far past the end at 4150.
    for (int i = 0; i < 30; ++i)
        dragList(310, 0);
    // Clamped at the end by the drags; the frame after each adds its 2.
    EXPECT_LE(pCredits->getScrollY(), pCredits->getScrollEnd() + 2);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_MENU); }, 60));
    // From the start, the roll runs to its end alone.
    m_pHarness->showForm(Game::FORM_CREDITS);
    // A new opening must start from the top, not from the end where the drags left it.
    EXPECT_LT(pCredits->getScrollY(), 10);
    // At 2 per frame the roll needs 2075 frames to reach 4150; the 40 more leave room for the
    // fades.
    EXPECT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_MENU); },
                                     pCredits->getScrollEnd() / 2 + 40));
}

TEST_F(PaperScreensTest, HowToPlayPagesIgnoreClicksDuringFadesAndUnloadTheirPictures)
{
    auto* pHow = static_cast<FormHowToPlay*>(game().getForm(Game::FORM_HOW_TO_PLAY));
    m_pHarness->showForm(Game::FORM_HOW_TO_PLAY);
    EXPECT_EQ(pHow->getPage(), 0);
    EXPECT_FALSE(pHow->getPrev()->isVisible());
    // Relies on the fade-in steps being numbered below the waiting step. Without this check the
    // tap below might come too late to test anything.
    ASSERT_LT(pHow->getStep(), FormHowToPlay::STEP_WAITING);
    tapOn(pHow->getNext()); // during the fade
    EXPECT_EQ(pHow->getPage(), 0);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pHow->getStep() == FormHowToPlay::STEP_WAITING; }, 40));
    for (int i = 0; i < 3; ++i)
        tapOn(pHow->getNext());
    EXPECT_EQ(pHow->getPage(), 3);
    EXPECT_FALSE(pHow->getNext()->isVisible());
    EXPECT_TRUE(pHow->getPrev()->isVisible());
    // Turning a page must also release the picture of the page left behind, so only page 3 is
    // loaded here.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pHow->getPageImage(i)->isLoaded(), i == 3) << "page " << i;
    tapOn(pHow->getBack());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_MENU); }, 60));
    m_pHarness->frames(2);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(pHow->getPageImage(i)->isLoaded()) << "page " << i;
}

TEST_F(PaperScreensTest, ThePromotionSequenceAndItsMovies)
{
    auto* pPromo = static_cast<FormPromo*>(game().getForm(Game::FORM_PROMO));
    m_pHarness->showForm(Game::FORM_PROMO);
    // Counter 30 is caught exactly because the next check depends on it: the picture is 10 counts
    // into a fade of 20, so its alpha is 10 * 255 / 20 = 127.
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pPromo->getStep() == FormPromo::STEP_SEQUENCE && pPromo->getCounter() == 30; }, 60));
    EXPECT_TRUE(pPromo->getPicture(0)->isVisible());
    EXPECT_EQ(pPromo->getPicture(0)->getAlpha(), 10 * 255 / 20);
    EXPECT_FALSE(pPromo->getClose()->isVisible());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pPromo->getStep() == FormPromo::STEP_WAITING; }, 80));
    // The sequence ends at 100 with the second picture in place of the first.
    EXPECT_EQ(pPromo->getCounter(), 100);
    EXPECT_FALSE(pPromo->getPicture(0)->isVisible());
    EXPECT_TRUE(pPromo->getPicture(1)->isVisible());
    for (int n = 0; n < 2; ++n) {
        tapOn(pPromo->getMovie(n));
        EXPECT_STREQ(m_pHarness->system().getCmdParamString(), n == 0 ? FormPromo::MOVIE_1 : FormPromo::MOVIE_2);
    }
    int nMovies = 0;
    // The harness keeps every command since the start, so a movie sent twice by one tap would show
    // in this total.
    for (int c : m_pHarness->commands())
        nMovies += c == GLSystem::CMD_MOVIE ? 1 : 0;
    EXPECT_EQ(nMovies, 2);
    tapOn(pPromo->getClose());
    EXPECT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP); }, 60));
}

// Reuses the helpers above but answers true for the real bundle, while the tests before it keep
// the base class's answer.
class PaperScreenPictures : public PaperScreensTest {
protected:
    bool bRealBundle() const override { return true; }
};

TEST_F(PaperScreenPictures, EachScreenIsKeptForAPerson)
{
    // Seven events exceed the five that fit, so the picture shows a scrolled list.
    addEvents(7);
    profile().addScore(0, false, 0, 2500000);
    profile().addScore(0, false, 3, 640000);
    profile().addScore(0, false, 5, 98000);
    scores()->setScoreToShow(0, false, -1);
    // The frame counts let each screen get past its fade. The promotion page needs the most care:
    // its sequence runs to count 100, so 110 frames show the finished page.
    const struct {
        int nForm;
        const char* pFile;
        int nFrames;
    } shots[] = {{Game::FORM_HOW_TO_PLAY, "02-FormHowToPlay.png", 30}, {Game::FORM_CREDITS, "09-FormCredits.png", 200},
                 {Game::FORM_LOG_BOOK, "10-FormLogBook.png", 30},      {Game::FORM_HIGHSCORES, "11-FormHighscores.png", 30},
                 {Game::FORM_PROMO, "19-FormPromo.png", 110}};
    for (const auto& shot : shots) {
        m_pHarness->showForm(shot.nForm);
        m_pHarness->frames(shot.nFrames);
        screenshot(shot.pFile);
    }
}

} // namespace
