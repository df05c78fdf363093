// BXApp's forms and dialogs: transitions and their progress, dialog swaps, and where touches and
// events go.
#include "StandIn.h"

#include <gtest/gtest.h>

namespace {

using standin::Fixture;
using standin::TestDialog;
using standin::TestForm;
using standin::TestObject;

class BXAppFormsTest : public ::testing::Test, public Fixture {
protected:
    // The order of the add calls fixes the list positions used below: A is 0, B is 1 and the
    // dialog is 2, so show(1) means B and showDialog(2) means D.
    void SetUp() override
    {
        m_pA = new TestForm(m_journal, "A");
        m_pB = new TestForm(m_journal, "B");
        m_pDialog = new TestDialog(m_journal, "D");
        m_pApp->add(m_pA);
        m_pApp->add(m_pB);
        m_pApp->add(m_pDialog);
        m_pApp->onInit();
        m_pApp->setUpdateTimeMS(33);
    }
    // One frame, update before draw. After a draw that loaded something its update runs no step,
    // so some tests call it once just to use that frame up.
    void frame(int nElapsed = 33)
    {
        m_pApp->onUpdate(nElapsed);
        m_pApp->onDraw();
    }
    TestForm* m_pA = nullptr;
    TestForm* m_pB = nullptr;
    TestDialog* m_pDialog = nullptr;
};

TEST_F(BXAppFormsTest, FirstAddedFormIsCurrentLoadedAndShown)
{
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"A init", "A load", "A show"}));
    EXPECT_EQ(m_pApp->getCurrentForm(), m_pA);
    EXPECT_EQ(m_pApp->getFormCount(), 3);
    EXPECT_EQ(m_pApp->getForm(2), m_pDialog);
    EXPECT_EQ(m_pA->getRedrawCount(), 3);
    EXPECT_FALSE(m_pB->isLoaded());
    EXPECT_TRUE(m_pA->isActive());
    EXPECT_FALSE(m_pB->isActive());
}

TEST_F(BXAppFormsTest, CutSwitchesAtTheNextDraw)
{
    m_journal.clear();
    m_pApp->show(1, BXApp::TRANSITION_CUT);
    EXPECT_EQ(m_pA->getRedrawCount(), 5);
    EXPECT_EQ(m_pApp->getNextForm(), m_pB);
    // The old form is unloaded before the new one is loaded, so a cut does not hold both at once,
    // as a slide does.
    m_pApp->onDraw();
    // Nothing is drawn in the frame of a cut.
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"A hide", "A unload", "B init", "B load", "B show"}));
    EXPECT_EQ(m_pApp->getCurrentForm(), m_pB);
    EXPECT_EQ(m_pApp->getNextForm(), nullptr);
    EXPECT_EQ(m_pB->getRedrawCount(), 2);
    EXPECT_FALSE(m_pA->isLoaded());
}

TEST_F(BXAppFormsTest, SlideUpProgressAndPositions)
{
    // This frame uses up the 3 redraws from the start, so the 2 in the line expected below is what
    // show adds.
    frame();
    m_pApp->show(m_pB, BXApp::TRANSITION_SLIDE_UP);
    m_journal.clear();
    m_pApp->onDraw(); // the first draw loads the new form and starts the slide
    EXPECT_EQ(m_pApp->getTransitionProgress(), 1);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"A draw 0,0 redraw 2", "B init", "B load", "B show"}));

    // The frame after the load runs no step: the progress waits.
    frame();
    EXPECT_EQ(m_pApp->getTransitionProgress(), 1);

    std::vector<int> progress;
    std::vector<std::string> positions;
    // Each pass clears the journal, so after the loop it holds just the last frame, the one in
    // which A is unloaded.
    while (m_pApp->getCurrentForm() != m_pB) {
        m_journal.clear();
        m_pApp->onUpdate(33);
        EXPECT_TRUE(m_journal.with("A update").empty()) << "no form is updated while sliding";
        EXPECT_TRUE(m_journal.with("B update").empty());
        progress.push_back(m_pApp->getTransitionProgress());
        m_pApp->onDraw();
        for (const std::string& s : m_journal.with("B draw"))
            positions.push_back(s);
        ASSERT_LT(progress.size(), 40u);
    }
    // Each step adds the frame's 33 ms: 1 + 33 = 34, then 67 and so on to 496, which makes 15
    // values. The 16th step would reach 529 and is capped at 512, the end of the slide.
    std::vector<int> expected;
    for (int p = 34; p <= 496; p += 33)
        expected.push_back(p);
    expected.push_back(512);
    EXPECT_EQ(progress, expected) << "16 steps after the first draw";
    // The new form rises from the bottom edge: y = H - (H * progress >> 9).
    EXPECT_EQ(positions.front(), "B draw 0,299 redraw 2");
    // With H = 320 the first step gives 320 * 34 >> 9 = 21, so y = 299; at 512 the term is the
    // whole 320 and y = 0.
    EXPECT_EQ(positions.back(), "B draw 0,0 redraw 2");
    // The old form is unloaded but not hidden after a slide.
    EXPECT_EQ(m_journal.count("A unload"), 1);
    EXPECT_EQ(m_journal.count("A hide"), 0);
    EXPECT_EQ(m_pB->getRedrawCount(), 2);
}

TEST_F(BXAppFormsTest, SlideDownMovesTheOldFormOff)
{
    // The caller loads and shows the target itself for this kind.
    m_pApp->setUpdateTimeMS(0); // one step per frame, so that one step's progress shows
    m_pB->loadResources();
    m_pB->show();
    m_pApp->show(m_pB, BXApp::TRANSITION_SLIDE_DOWN);
    m_pApp->onDraw();
    EXPECT_EQ(m_pApp->getTransitionProgress(), 1);
    m_journal.clear();
    // The last draw had nothing to load, so this step is not skipped.
    m_pApp->onUpdate(300); // 1 + 300
    m_pApp->onDraw();
    EXPECT_EQ(m_pApp->getTransitionProgress(), 301);
    // The new form stands still, the old one sinks by (progress * H) >> 9 = 188.
    EXPECT_EQ(m_journal.with("B draw"), (std::vector<std::string>{"B draw 0,0 redraw 3"}));
    EXPECT_EQ(m_journal.with("A draw"), (std::vector<std::string>{"A draw 0,188 redraw 2"}));
    m_pApp->onUpdate(300);
    m_pApp->onDraw();
    EXPECT_EQ(m_pApp->getCurrentForm(), m_pB);
}

TEST_F(BXAppFormsTest, ShowingTheCurrentFormDoesNothingAndASecondShowRetargets)
{
    m_pApp->show(m_pA, BXApp::TRANSITION_SLIDE_UP);
    EXPECT_EQ(m_pApp->getNextForm(), nullptr);

    auto* pC = new TestForm(m_journal, "C");
    m_pApp->add(pC);
    m_pApp->show(m_pB, BXApp::TRANSITION_SLIDE_UP);
    m_pApp->onDraw();
    // The first of these frames is skipped after B's load; the second moves the progress from 1 to
    // 34.
    frame();
    frame();
    EXPECT_GT(m_pApp->getTransitionProgress(), 1);
    // A new target in mid-slide replaces B and sets the progress back to 0. As a cut it needs just
    // one draw, so C becomes current without B ever having been.
    m_pApp->show(pC, BXApp::TRANSITION_CUT);
    EXPECT_EQ(m_pApp->getNextForm(), pC);
    EXPECT_EQ(m_pApp->getTransitionProgress(), 0);
    m_pApp->onDraw();
    EXPECT_EQ(m_pApp->getCurrentForm(), pC);
}

TEST_F(BXAppFormsTest, DialogSwapsInAtTheEndOfTheNextDrawAndTakesTheSteps)
{
    frame();
    m_journal.clear();
    m_pApp->showDialog(2);
    EXPECT_EQ(m_pApp->getPendingDialog(), m_pDialog);
    EXPECT_EQ(m_pApp->getCurrentDialog(), nullptr);
    // While the dialog is pending, steps update nobody.
    m_pApp->onUpdate(33);
    EXPECT_TRUE(m_journal.with("A update").empty());
    m_pApp->onDraw();
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"A draw 0,0 redraw 0", "D init", "D load", "D show"}));
    EXPECT_EQ(m_pApp->getCurrentDialog(), m_pDialog);
    EXPECT_TRUE(m_pDialog->isActive());
    EXPECT_FALSE(m_pA->isActive());
    EXPECT_EQ(BXForm::getDialog(), m_pDialog);

    frame(); // skipped after the load
    m_journal.clear();
    frame();
    EXPECT_EQ(m_journal.with("D update"), (std::vector<std::string>{"D update 33"}));
    EXPECT_TRUE(m_journal.with("A update").empty());
    // The form is drawn under the dialog, both at the origin.
    EXPECT_EQ(m_journal.with("A draw").size(), 1u);
    EXPECT_EQ(m_journal.with("D draw"), (std::vector<std::string>{"D draw 0,0"}));
}

TEST_F(BXAppFormsTest, ClosingADialogKeepsItLoaded)
{
    m_pApp->showDialog(m_pDialog);
    m_pApp->onDraw();
    m_pA->setRedrawCount(0);
    m_journal.clear();
    // Closing takes effect at once, not at the next draw, and neither hides nor unloads the
    // dialog.
    m_pDialog->close();
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"D close"}));
    EXPECT_EQ(m_pApp->getCurrentDialog(), nullptr);
    EXPECT_EQ(m_pA->getRedrawCount(), 2);
    EXPECT_TRUE(m_pDialog->isLoaded());
    EXPECT_TRUE(m_pA->isActive());

    // Showing it again swaps it in without loading it twice.
    m_pApp->showDialog(m_pDialog);
    m_journal.clear();
    m_pApp->onDraw();
    EXPECT_EQ(m_journal.count("D load"), 0);
    EXPECT_EQ(m_journal.count("D show"), 1);
}

TEST_F(BXAppFormsTest, ANewDialogReplacesTheCurrentOne)
{
    auto* pE = new TestDialog(m_journal, "E");
    m_pApp->add(pE);
    m_pApp->showDialog(m_pDialog);
    m_pApp->onDraw();
    m_pApp->showDialog(m_pDialog); // already current: nothing pending
    EXPECT_EQ(m_pApp->getPendingDialog(), nullptr);
    // Unlike a closed dialog, a replaced one is drawn once more, then hidden and unloaded.
    m_pApp->showDialog(pE);
    m_journal.clear();
    m_pApp->onDraw();
    EXPECT_EQ(m_journal.with("D "), (std::vector<std::string>{"D draw 0,0", "D on top", "D hide", "D unload"}));
    EXPECT_EQ(m_pApp->getCurrentDialog(), pE);
}

// Adds three objects to form A and one to the dialog. m_nAnswer is what an object returns for a
// touch: -1 lets it pass on, 0 or more takes it.
class BXAppRoutingTest : public BXAppFormsTest {
protected:
    // The base set-up must run first, since the objects need their forms; the journal is cleared
    // last to drop the lines from loading.
    void SetUp() override
    {
        BXAppFormsTest::SetUp();
        m_pFirst = new TestObject(m_pA, m_journal, "o1");
        m_pSecond = new TestObject(m_pA, m_journal, "o2");
        m_pThird = new TestObject(m_pA, m_journal, "o3");
        m_pDialogObject = new TestObject(m_pDialog, m_journal, "d1");
        m_journal.clear();
    }
    TestObject* m_pFirst = nullptr;
    TestObject* m_pSecond = nullptr;
    TestObject* m_pThird = nullptr;
    TestObject* m_pDialogObject = nullptr;
};

TEST_F(BXAppRoutingTest, PressesGoFromTheLastObjectMadeUntilOneTakesThem)
{
    // The form hears of the press first, then the objects from o3 back to o1. In the second case
    // o2 answers 0, which counts as taking it, so o1 is not asked.
    struct Case { int nAnswer1, nAnswer2, nAnswer3; std::vector<std::string> reached; };
    const Case cases[] = {
        {-1, -1, -1, {"A down", "o3 down 5,6", "o2 down 5,6", "o1 down 5,6"}},
        {-1, 0, -1, {"A down", "o3 down 5,6", "o2 down 5,6"}},
        {-1, -1, 4, {"A down", "o3 down 5,6"}},
    };
    for (const Case& c : cases) {
        m_pFirst->m_nAnswer = c.nAnswer1;
        m_pSecond->m_nAnswer = c.nAnswer2;
        m_pThird->m_nAnswer = c.nAnswer3;
        m_journal.clear();
        m_pApp->onMouseDown(5, 6);
        EXPECT_EQ(m_journal.m_Lines, c.reached);
    }
}

TEST_F(BXAppRoutingTest, DoubleTapsAndDragsStopAtTheFirstTaker)
{
    m_pSecond->m_nAnswer = 0;
    m_pApp->onMouseDoubleTap(1, 1);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"o3 double", "o2 double"}));
    m_journal.clear();
    // Only the first touch's four values and the count reach the objects.
    const int touches[8] = {10, 20, 7, 8, 100, 200, 70, 80};
    m_pApp->onMouseDrag(touches, 2);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"o3 drag 10,20 from 7,8 n2", "o2 drag 10,20 from 7,8 n2"}));
    m_journal.clear();
    m_pApp->onMouseDrag(touches, 0);
    EXPECT_TRUE(m_journal.m_Lines.empty());
}

TEST_F(BXAppRoutingTest, ReleasesReachEveryObject)
{
    // Both answers would stop a press, but a release goes on past them to o1.
    m_pThird->m_nAnswer = 0;
    m_pSecond->m_nAnswer = 0;
    m_pApp->onMouseUp(3, 3);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"o3 up", "o2 up", "o1 up"}));
}

TEST_F(BXAppRoutingTest, WithADialogCurrentTouchesNeverReachTheForm)
{
    m_pApp->showDialog(m_pDialog);
    m_pApp->onDraw();
    m_journal.clear();
    // The shake and the event leave no line: this dialog handles neither, and they do not fall
    // back to A.
    m_pApp->onMouseDown(1, 2);
    m_pApp->onMouseUp(1, 2);
    m_pApp->onShake();
    m_pApp->onEvent(0, nullptr, 9);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"D down", "d1 down 1,2", "d1 up"}));
}

TEST_F(BXAppRoutingTest, InputDuringATransitionOrBeforeAPendingDialogIsDropped)
{
    m_pApp->show(m_pB, BXApp::TRANSITION_SLIDE_UP);
    m_pApp->onMouseDown(1, 1);
    m_pApp->onMouseUp(1, 1);
    m_pApp->onShake();
    m_pApp->onEvent(0, nullptr, 1);
    EXPECT_TRUE(m_journal.m_Lines.empty());

    // A second application is needed, because the first is in a transition and would drop the
    // input for that reason alone.
    Fixture other;
    auto* pForm = new TestForm(other.m_journal, "F");
    auto* pDialog = new TestDialog(other.m_journal, "G");
    other.m_pApp->add(pForm);
    other.m_pApp->add(pDialog);
    other.m_journal.clear();
    other.m_pApp->showDialog(pDialog);
    other.m_pApp->onMouseDown(1, 1);
    other.m_pApp->onShake();
    EXPECT_TRUE(other.m_journal.m_Lines.empty());
    // Dropped, not queued: after the swap nothing old arrives.
    other.m_pApp->onDraw();
    other.m_journal.clear();
    other.m_pApp->onShake();
    EXPECT_TRUE(other.m_journal.m_Lines.empty()) << "a dialog without its own onShake ignores it";
}

TEST_F(BXAppRoutingTest, ShakesAndEventsGoToTheCurrentForm)
{
    m_pApp->onShake();
    m_pApp->onEvent(4, nullptr, 12);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"A shake", "A event 4 12"}));
    // Widgets report to their own form directly, wherever the application routes.
    m_journal.clear();
    // A is the current form, yet this event goes to the dialog that holds the object, so A's
    // journal line does not appear.
    m_pDialogObject->sendEvent(0, m_pDialogObject, 77);
    EXPECT_TRUE(m_journal.m_Lines.empty()) << "the stand-in dialog has no onEvent of its own";
    m_pFirst->sendEvent(7, m_pFirst, -3);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"A event 7 -3"}));
}

TEST(BXAppDeathTest, ShowingANullDialogIsAProgrammingError)
{
    // The statement runs in a child process whose error output must match the pattern, here a name
    // from the failed check; renaming that parameter breaks the test.
    Fixture fixture;
    EXPECT_DEATH(fixture.m_pApp->showDialog(static_cast<BXDialog*>(nullptr)), "pDialog");
}

TEST(BXAppDeathTest, ViewRectMustBeTheScreenWhileTheApplicationDraws)
{
    Fixture fixture;
    fixture.m_pApp->add(new TestForm(fixture.m_journal, "A"));
    // The rectangle must differ from the screen's to set off the check. The pattern below is a
    // regular expression, hence the escaped parentheses.
    fixture.m_pGraphics->setViewRect(0, 0, 960, 640);
    EXPECT_DEATH(fixture.m_pApp->onDraw(), "m_pGraphics->getViewRect\\(\\).isEqual\\(m_pGraphics->getScreenRect\\(\\)\\)");
}

TEST(BXAppTest, RunsWithoutARenderer)
{
    standin::Journal journal;
    // Built by hand, since Fixture brings a renderer. The raw pointer is taken before the system
    // object takes over the application.
    auto pApp = std::make_unique<standin::StandInApp>();
    standin::StandInApp* pRaw = pApp.get();
    standin::FakeSystem system(std::move(pApp));
    auto* pA = new TestForm(journal, "A");
    auto* pB = new TestForm(journal, "B");
    pRaw->add(pA);
    pRaw->add(pB);
    pRaw->show(pB, BXApp::TRANSITION_SLIDE_UP);
    // At 33 ms a slide up needs about 18 frames: one to start it, one skipped after the load and
    // 16 steps.
    for (int i = 0; i < 30; i++) {
        pRaw->onUpdate(33);
        pRaw->onDraw();
    }
    EXPECT_EQ(pRaw->getCurrentForm(), pB);
}

TEST(BXAppTest, InstallingReplacesAndDeletesTheOldEngine)
{
    standin::Journal journal;
    struct CountingSound : standin::RecordingSound {
        CountingSound(standin::Journal& j, int& nAlive) : RecordingSound(j), m_nAlive(nAlive) { m_nAlive++; }
        ~CountingSound() override { m_nAlive--; }
        int& m_nAlive;
    };
    int nAlive = 0;
    {
        BXApp app;
        app.install(std::make_unique<CountingSound>(journal, nAlive));
        // The new engine is made before install runs, so two exist for a moment; a count of 1
        // afterwards shows that the first was deleted.
        app.install(std::make_unique<CountingSound>(journal, nAlive));
        EXPECT_EQ(nAlive, 1);
    }
    EXPECT_EQ(nAlive, 0);
}

} // namespace
