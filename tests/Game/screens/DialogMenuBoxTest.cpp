// The six message and choice boxes driven through the real game with taps: the panel, dimmer
// and back button at chosen counts of the opening and closing animations, taps ignored while they
// run, exactly one answer per closing delivered after the box has gone (so a handler may open
// another box), the answers and sounds of each member, the four-choice box's rows, and the wait
// box that only a purchase answer closes.
#include "GameHarness.h"

#include "BXFont.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "BXUITiledImage.h"
#include "screens/DialogMenu4LinesInfo.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/DialogMenuSelect4.h"
#include "screens/DialogMenuWaitIAP.h"

#include <gtest/gtest.h>

#include <functional>

using gametest::GameHarness;

namespace {

// A form that records the dialog results it is handed and may answer one with another box.
class AnsweringResultForm : public BXForm {
public:
    AnsweringResultForm() : BXForm(BXRect(0, 0, 480, 320), 1) {}
    void onEvent(int nCode, BXObject*, int nParam) override
    {
        // Both dialog pointers are read while the event is being handled. By the time a test
        // looks, the game may have moved on to another box.
        Game* pGame = Game::getInstance();
        m_Events.push_back({nCode, nParam, pGame->getResultDialog(), pGame->getCurrentDialog()});
        // The event is stored before the callback runs, so a handler that checks m_Events.size()
        // already counts the answer it is handling.
        if (m_OnResult)
            m_OnResult();
    }
    struct Event {
        int nCode, nParam;
        BXDialog* pFrom;
        BXDialog* pCurrent; // the current dialog while the event is handled
    };
    std::vector<Event> m_Events;
    std::function<void()> m_OnResult;
};

class DialogMenuBoxTest : public gametest::GameHarnessTest {
protected:
    void prepare() override
    {
        m_pHarness->initializeData();
        m_pForm = new AnsweringResultForm;
        // add() gives the index that showForm() takes. The game owns the form from here on, so the
        // fixture does not delete it.
        m_pHarness->showForm(game().add(m_pForm));
    }
    // The cast is unchecked, so the caller must pair the type with the form index. The base
    // DialogMenuBox works for any of the six, as the tables below use it.
    template <typename Box>
    Box* box(int nIndex)
    {
        auto* pBox = static_cast<Box*>(game().getForm(nIndex));
        pBox->loadResources();
        return pBox;
    }
    // Shows the box and runs frames until it waits for an answer.
    void open(DialogMenuBox* pBox)
    {
        // Opening takes ten counts and one more frame to reach the waiting step, so 30 frames
        // leave room. A failed ASSERT here leaves only this helper, and the calling test goes on.
        game().showDialog(pBox);
        ASSERT_TRUE(m_pHarness->runUntil([pBox] { return pBox->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    }
    // Aims at where the widget is now, so a box in motion is tapped at its place in that frame.
    // The pointer must not be null.
    void tapOn(const BXUI* pWidget)
    {
        const BXRect& r = pWidget->getRect();
        m_pHarness->tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    }
    // Runs until the box has gone and answered.
    void finish(DialogMenuBox* pBox)
    {
        // After a tap on an answer the box pauses for three frames, shrinks for ten and closes in
        // one more, 14 in all, well inside the 40.
        ASSERT_TRUE(m_pHarness->runUntil([pBox] { return pBox->getStep() == DialogMenuBox::STEP_CLOSED; }, 40));
    }

    AnsweringResultForm* m_pForm = nullptr; // owned by the game
};

TEST_F(DialogMenuBoxTest, TheAnimationFollowsTheQuarterSineAndTheDimmerRunsTo208)
{
    auto* pBox = box<DialogMenuSelect>(Game::DIALOG_MENU_SELECT);
    pBox->setSelection("Reset Profile", "This will erase all data.", "Confirm?", "Cancel", "Delete Profile", 0);
    // 63 and 58 centre the 353 x 203 panel on the 480 x 320 screen, rounded down: (480 - 353) / 2
    // and (320 - 203) / 2.
    EXPECT_EQ(pBox->getPanelX(), 63);
    EXPECT_EQ(pBox->getPanelY(), 58);
    game().showDialog(pBox);
    // Stops as soon as the box is current, to see it before the opening step: dimmer clear, banner
    // hidden.
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentDialog() == pBox; }, 5));
    EXPECT_EQ(pBox->getDimmer()->getAlpha(), 0);
    EXPECT_FALSE(pBox->getBanner()->isVisible());
    const int* pSin = game().getMath().m_nSin;
    // The dimmer counts up while opening and down from 208 while closing (rounding apart).
    const auto expectPlace = [&](int c, const char* pWhen, int nDimmer) {
        // Here c is the size in tenths, not always the box's counter. At c = 5 the panel is 176 x
        // 101 with its left edge at 152, and the back button is at x 453.
        SCOPED_TRACE(std::string(pWhen) + " at c " + std::to_string(c));
        const int w = 353 * c / 10;
        const int h = 203 * c / 10;
        const BXRect& panel = pBox->getPanel()->getRect();
        EXPECT_EQ(panel.m_nX, (480 - w) / 2);
        // The sine index 9 * c runs from 0 to 90 degrees. The shifted product is how far the
        // panel's middle has risen from the bottom edge, and h / 2 turns that middle into the top.
        // At c = 0 both are 0, which leaves 320.
        EXPECT_EQ(panel.m_nY, 320 - ((320 * pSin[9 * c]) >> 17) - h / 2);
        EXPECT_EQ(panel.m_nWidth, w);
        EXPECT_EQ(panel.m_nHeight, h);
        EXPECT_EQ(pBox->getDimmer()->getAlpha(), nDimmer);
        // The back button only slides sideways, from x 480, just off the screen, to 426. Its y
        // stays at 266.
        EXPECT_EQ(pBox->getBack()->getRect().m_nX, 480 - 54 * c / 10);
        EXPECT_EQ(pBox->getBack()->getRect().m_nY, 320 - 54);
    };
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pBox->getStep() == DialogMenuBox::STEP_OPENING; }, 5));
    // At count 0 the panel has no height and lies on the bottom edge, with the back button still
    // outside the right edge.
    EXPECT_EQ(pBox->getPanel()->getRect().m_nY, 320);
    EXPECT_EQ(pBox->getBack()->getRect().m_nX, 480);
    for (int c = 1; c <= 10; c++) {
        m_pHarness->frame();
        // One frame is one count. The taps at the end of the previous round must not have moved
        // the counter or the step.
        ASSERT_EQ(pBox->getCounter(), c);
        expectPlace(c, "opening", 208 * c / 10);
        // Taps during the animation are ignored.
        tapOn(pBox->getButton(0));
        tapOn(pBox->getBack());
    }
    // The tenth count already has the full size; an eleventh frame changes the step to waiting and
    // leaves panel and dimmer as they were.
    m_pHarness->frame();
    ASSERT_EQ(pBox->getStep(), DialogMenuBox::STEP_WAITING);
    expectPlace(10, "open", 208);
    // The casts to BXUI give the braced list a single element type, which the range loop needs.
    for (BXUI* pWidget : {static_cast<BXUI*>(pBox->getBanner()), static_cast<BXUI*>(pBox->getLine(0)),
                          static_cast<BXUI*>(pBox->getLine(1)), static_cast<BXUI*>(pBox->getButton(1))})
        EXPECT_TRUE(pWidget->isVisible());
    EXPECT_EQ(pBox->getLine(1)->getRect().m_nY, pBox->getLine(0)->getRect().m_nY + 19);
    EXPECT_EQ(pBox->getButton(1)->getRect().m_nY, 58 + 147);
    EXPECT_TRUE(m_pForm->m_Events.empty());

    tapOn(pBox->getButton(1));
    // The answer is taken within the tap itself, before another frame runs.
    EXPECT_EQ(pBox->getStep(), DialogMenuBox::STEP_PAUSING);
    EXPECT_EQ(m_pHarness->zvon().getSound(36)->m_nState, ZvonSoundEngine::STATE_PLAYING);
    // The pause lasts three frames: the contents are still shown after two, and the third starts
    // the closing.
    m_pHarness->frames(2);
    EXPECT_TRUE(pBox->getBanner()->isVisible());
    tapOn(pBox->getBack()); // ignored: the answer is given
    m_pHarness->frame();
    ASSERT_EQ(pBox->getStep(), DialogMenuBox::STEP_CLOSING);
    // Closing hides the contents at once and keeps the panel and the back button, the two parts
    // that are animated away.
    EXPECT_FALSE(pBox->getBanner()->isVisible());
    EXPECT_FALSE(pBox->getButton(0)->isVisible());
    EXPECT_TRUE(pBox->getPanel()->isVisible());
    EXPECT_TRUE(pBox->getBack()->isVisible());
    for (int c = 1; c <= 10; c++) {
        m_pHarness->frame();
        ASSERT_EQ(pBox->getCounter(), c);
        // The counter counts up again while the size goes down, hence 10 - c. The dimmer is passed
        // separately because truncation differs: at one tenth of the size it is 208 * 1 / 10 = 20
        // when opening, but 208 - 208 * 9 / 10 = 21 when closing.
        expectPlace(10 - c, "closing", 208 - 208 * c / 10);
    }
    EXPECT_EQ(pBox->getDimmer()->getAlpha(), 0);
    EXPECT_TRUE(m_pForm->m_Events.empty());
    // The tenth closing count sends nothing; the answer comes with the frame after it.
    m_pHarness->frame();
    ASSERT_EQ(m_pForm->m_Events.size(), 1u);
    EXPECT_EQ(m_pForm->m_Events[0].nCode, 3);
    // 1 is the index of the tapped button. Had the later tap on the back button counted, this
    // would be -1.
    EXPECT_EQ(m_pForm->m_Events[0].nParam, 1);
    EXPECT_EQ(m_pForm->m_Events[0].pFrom, pBox);
    // The box is no longer current when the form hears the answer, which leaves the handler free
    // to show another.
    EXPECT_EQ(m_pForm->m_Events[0].pCurrent, nullptr);
    // Further frames must not deliver the answer a second time.
    m_pHarness->frames(5);
    EXPECT_EQ(m_pForm->m_Events.size(), 1u);
}

TEST_F(DialogMenuBoxTest, EachMemberAnswersWithItsChoiceOrItsTag)
{
    struct Case {
        const char* pName;
        int nIndex;
        // Takes the base pointer so that one table serves all members; each entry casts down to
        // reach its own setSelection() or setInfo().
        std::function<void(DialogMenuBox*)> setUp;
        int nButton;   // the button tapped; -1 the back button
        // For the choice boxes this is the index of the tapped button, or -1 for back, and not the
        // last number given: the first case passes 7 and gets 0. The two info boxes answer with
        // their tag, 1 and 9.
        int nResult;
        int nSound;
    };
    const Case cases[] = {
        {"select button 0", Game::DIALOG_MENU_SELECT,
         [](DialogMenuBox* p) { static_cast<DialogMenuSelect*>(p)->setSelection("T", "a", "b", "Yes", "No", 7); }, 0, 0, 36},
        {"select back", Game::DIALOG_MENU_SELECT,
         [](DialogMenuBox* p) { static_cast<DialogMenuSelect*>(p)->setSelection("T", "a", "b", "Yes", "No", 7); }, -1, -1, 38},
        {"three lines button 1", Game::DIALOG_MENU_SELECT_3_LINES_INFO,
         [](DialogMenuBox* p) { static_cast<DialogMenuSelect3LinesInfo*>(p)->setSelection("T", "a", "b", "c", "Unlock", "Cancel", 3); },
         1, 1, 36},
        {"four choices button 3", Game::DIALOG_MENU_SELECT_4,
         [](DialogMenuBox* p) { static_cast<DialogMenuSelect4*>(p)->setSelection("Extras", "How to Play", "Challenge", "Credits", "Game Forum", 3, false); },
         3, 3, 36},
        {"four choices back", Game::DIALOG_MENU_SELECT_4,
         [](DialogMenuBox* p) { static_cast<DialogMenuSelect4*>(p)->setSelection("Extras", "A", "B", "C", "", 3, true); },
         -1, -1, 38},
        {"info close", Game::DIALOG_MENU_INFO,
         [](DialogMenuBox* p) { static_cast<DialogMenuInfo*>(p)->setInfo("Reset Profile", "", "All data has been erased.", 1); },
         0, 1, 36},
        {"four lines close", Game::DIALOG_MENU_4_LINES_INFO,
         [](DialogMenuBox* p) { static_cast<DialogMenu4LinesInfo*>(p)->setInfo("Secret", "a", "b", "c", "- This secret is unlocked -", 9); },
         0, 9, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // Each case starts from a new form with no events, so the count of 1 below belongs to this
        // case alone. The box has to be fetched again too.
        SetUp();
        auto* pBox = box<DialogMenuBox>(c.nIndex);
        c.setUp(pBox);
        open(pBox);
        tapOn(c.nButton < 0 ? static_cast<BXUI*>(pBox->getBack()) : pBox->getButton(c.nButton));
        EXPECT_EQ(m_pHarness->zvon().getSound(c.nSound)->m_nState, ZvonSoundEngine::STATE_PLAYING);
        finish(pBox);
        ASSERT_EQ(m_pForm->m_Events.size(), 1u);
        EXPECT_EQ(m_pForm->m_Events[0].nParam, c.nResult);
        EXPECT_EQ(m_pForm->m_Events[0].pFrom, pBox);
        EXPECT_EQ(game().getCurrentDialog(), nullptr);
    }
}

TEST_F(DialogMenuBoxTest, TheFourChoiceBoxPlacesItsRowsAndHidesEmptyLabels)
{
    auto* pBox = box<DialogMenuSelect4>(Game::DIALOG_MENU_SELECT_4);
    // Put on before setSelection() to show that it clears tips left from an earlier use of the
    // same box.
    pBox->getButton(2)->addToolTip("old tip", 0, nullptr, 0);
    pBox->setSelection("Extras", "A", "B", "C", "", 3, true);
    EXPECT_EQ(pBox->getButton(2)->getToolTipCount(), 0);
    open(pBox);
    const int y0 = pBox->getPanelY();
    // The first three rows are 45 apart. The fourth keeps a place at 149 although its empty label
    // hides it.
    const int rows[] = {48, 93, 138, 149};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pBox->getButton(i)->getRect().m_nY, y0 + rows[i]) << i;
    EXPECT_TRUE(pBox->getButton(2)->isVisible());
    EXPECT_FALSE(pBox->getButton(3)->isVisible());
    // The same box is used again below, so it has to close before it gets new labels.
    tapOn(pBox->getBack());
    finish(pBox);
    // Four rows 38 apart when the fourth label is given.
    pBox->setSelection("Extras", "A", "B", "C", "D", 3, false);
    open(pBox);
    for (int i = 0; i < 4; i++) {
        // Gives offsets 35, 73, 111 and 149, so the fourth row is where it was in the other
        // layout.
        EXPECT_EQ(pBox->getButton(i)->getRect().m_nY, y0 + 35 + 38 * i) << i;
        // Button 3 was hidden by the empty label before; setting a label must bring it back.
        EXPECT_TRUE(pBox->getButton(i)->isVisible());
    }
}

TEST_F(DialogMenuBoxTest, AHandlerMayOpenAnotherBoxFromTheAnswer)
{
    auto* pFirst = box<DialogMenuSelect>(Game::DIALOG_MENU_SELECT);
    auto* pSecond = box<DialogMenuInfo>(Game::DIALOG_MENU_INFO);
    pFirst->setSelection("Reset Profile", "This will erase all data.", "Confirm?", "Cancel", "Delete Profile", 0);
    m_pForm->m_OnResult = [&] {
        // The first answer sees a size of 1 and opens the second box. The second answer sees 2 and
        // does nothing; without this check the box would open again after each closing.
        if (m_pForm->m_Events.size() == 1) {
            pSecond->setInfo("Reset Profile", "", "All data has been erased.", 1);
            game().showDialog(pSecond);
        }
    };
    open(pFirst);
    tapOn(pFirst->getButton(1));
    finish(pFirst);
    // finish() waits only for the first box, so the second needs its own wait for its opening
    // animation.
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pSecond->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    EXPECT_EQ(game().getCurrentDialog(), pSecond);
    EXPECT_STREQ(pSecond->getLine(1)->getText(), "All data has been erased.");
    EXPECT_FALSE(pSecond->getButton(0) == nullptr);
    // This box has no back button, so getBack() must not be handed to tapOn() here.
    EXPECT_EQ(pSecond->getBack(), nullptr);
    tapOn(pSecond->getButton(0));
    finish(pSecond);
    ASSERT_EQ(m_pForm->m_Events.size(), 2u);
    // This 1 is the tag given to setInfo(), not a button index; the only button of this box is 0.
    EXPECT_EQ(m_pForm->m_Events[1].nParam, 1);
    EXPECT_EQ(m_pForm->m_Events[1].pFrom, pSecond);
}

TEST_F(DialogMenuBoxTest, TheWaitBoxKeepsItsCloseButtonHiddenAndAnswersWhenThePurchaseCloseIt)
{
    auto* pWait = box<DialogMenuWaitIAP>(Game::DIALOG_MENU_WAIT_IAP);
    pWait->setInfo("Book of War", 12);
    EXPECT_STREQ(pWait->getLine(0)->getText(), "Connecting to App Store");
    EXPECT_STREQ(pWait->getLine(1)->getText(), "...");
    open(pWait);
    EXPECT_FALSE(pWait->getButton(0)->isVisible());
    // The button exists but is hidden, so a tap in its rectangle must do nothing, and the box is
    // still current 30 frames later.
    tapOn(pWait->getButton(0));
    m_pHarness->frames(30);
    EXPECT_EQ(game().getCurrentDialog(), pWait);
    EXPECT_TRUE(m_pForm->m_Events.empty());
    // Closed by the answer while still opening.
    game().onIAPTransaction(nullptr);
    // No frame has run since the call: the box closes and answers inside onIAPTransaction(),
    // without the pause or the closing animation.
    ASSERT_EQ(m_pForm->m_Events.size(), 1u);
    EXPECT_EQ(m_pForm->m_Events[0].nParam, 12);
    pWait->setInfo("Golden Goose", 13);
    game().showDialog(pWait);
    // Stops at the third of ten counts, so the purchase answer arrives in the middle of the
    // opening.
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pWait->getStep() == DialogMenuBox::STEP_OPENING && pWait->getCounter() == 3; }, 10));
    game().onIAPTransaction(nullptr);
    ASSERT_EQ(m_pForm->m_Events.size(), 2u);
    EXPECT_EQ(m_pForm->m_Events[1].nParam, 13);
    EXPECT_EQ(game().getCurrentDialog(), nullptr);
    // Longer than the rest of the opening would have taken, to show that the interrupted animation
    // does not go on and answer again.
    m_pHarness->frames(20);
    EXPECT_EQ(m_pForm->m_Events.size(), 2u);
}

// A title of banner width - 40 (264 pixels) or more: three members draw only its first split
// line, the other three draw it whole, past the banner. The title is black; the test bundle's
// menu image is blue and the dimmer red, so dark pixels left of the banner can only be title.
TEST_F(DialogMenuBoxTest, ALongTitleShowsItsFirstLineOnlyInThreeMembers)
{
    const char* pTitle = "A title far too long for the banner of any box";
    struct Case {
        int nIndex;
        bool bFirstLineOnly;
    };
    for (const Case& c : {Case{Game::DIALOG_MENU_SELECT, true}, Case{Game::DIALOG_MENU_INFO, true},
                          Case{Game::DIALOG_MENU_WAIT_IAP, true}, Case{Game::DIALOG_MENU_SELECT_3_LINES_INFO, false},
                          Case{Game::DIALOG_MENU_SELECT_4, false}, Case{Game::DIALOG_MENU_4_LINES_INFO, false}}) {
        SCOPED_TRACE("form " + std::to_string(c.nIndex));
        SetUp();
        auto* pBox = box<DialogMenuBox>(c.nIndex);
        switch (c.nIndex) {
        case Game::DIALOG_MENU_SELECT: static_cast<DialogMenuSelect*>(pBox)->setSelection(pTitle, "", "", "a", "b", 0); break;
        case Game::DIALOG_MENU_INFO: static_cast<DialogMenuInfo*>(pBox)->setInfo(pTitle, "", "", 0); break;
        case Game::DIALOG_MENU_WAIT_IAP: static_cast<DialogMenuWaitIAP*>(pBox)->setInfo(pTitle, 0); break;
        case Game::DIALOG_MENU_SELECT_3_LINES_INFO:
            static_cast<DialogMenuSelect3LinesInfo*>(pBox)->setSelection(pTitle, "", "", "", "a", "b", 0);
            break;
        case Game::DIALOG_MENU_SELECT_4: static_cast<DialogMenuSelect4*>(pBox)->setSelection(pTitle, "a", "b", "c", "d", 0, false); break;
        default: static_cast<DialogMenu4LinesInfo*>(pBox)->setInfo(pTitle, "", "", "", "", 0); break;
        }
        BXFont* pFont = game().getGraphics()->getFont("ErinGoBragh19");
        // Guards the test's own premise. A text 320 wide and centred on the screen starts at x 80,
        // so a title drawn whole reaches into the columns 20 to 79 probed below.
        ASSERT_GE(pFont->stringWidth(pTitle), 320);
        open(pBox);
        m_pHarness->frame();
        const platform::gl::Picture screen = m_pHarness->surface().readScreen();
        // The probe covers 19 rows from 13 below the banner's top, the band in which the title is
        // drawn.
        const int nTop = pBox->getBanner()->getRect().m_nY + 13;
        int nDark = 0;
        for (int y = nTop; y < nTop + 19; y++)
            for (int x = 20; x < 80; x++) {
                const uint8_t* p = screen.at(x, y);
                // All three channels must be low. Plain blue or red keeps one channel high and is
                // not counted.
                if (p[0] < 60 && p[1] < 60 && p[2] < 60)
                    nDark++;
            }
        if (c.bFirstLineOnly) {
            EXPECT_EQ(nDark, 0);
        } else {
            EXPECT_GT(nDark, 5);
        }
    }
}

} // namespace
