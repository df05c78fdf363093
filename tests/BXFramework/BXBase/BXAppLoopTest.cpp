// BXApp's fixed-step loop: steps per frame, the elapsed time each step gets, the skip after a
// load, suspend and resume, the hour check and the frame-rate line.
#include "StandIn.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using standin::Fixture;
using standin::RecordingSound;
using standin::TestDialog;
using standin::TestForm;

class BXAppLoopTest : public ::testing::Test, public Fixture {
protected:
    void SetUp() override
    {
        m_pForm = new TestForm(m_journal, "A");
        m_pApp->add(m_pForm);
        m_pApp->onInit();
        m_journal.clear();
    }
    // One frame as the system object runs it: update with the elapsed time, then draw.
    // Answers the number of update steps the form received.
    int frame(int nElapsed)
    {
        m_journal.clear();
        m_pApp->onUpdate(nElapsed);
        int nSteps = static_cast<int>(m_journal.with("A update").size());
        for (const std::string& sLine : m_journal.with("A update"))
            EXPECT_EQ(sLine, "A update " + std::to_string(nElapsed)) << "every step gets the whole frame";
        m_pApp->onDraw();
        return nSteps;
    }
    TestForm* m_pForm = nullptr;
};

TEST_F(BXAppLoopTest, StepsPerFrameFollowTheLagOfTheStepTime)
{
    struct Case {
        const char* pName;
        int nPeriod;
        std::vector<int> frames;
        std::vector<int> steps;
    };
    const std::vector<Case> cases = {
        {"33 ms frames", 33, {33, 33, 33, 33, 33}, {1, 1, 1, 1, 1}},
        {"100 ms with no lag", 33, {100}, {3}},
        {"100 ms after lagging 32 ms", 33, {32, 100}, {0, 4}},
        {"short frames gather", 33, {10, 10, 10, 10, 30}, {0, 0, 0, 1, 1}},
        {"an empty frame", 33, {0, 33, 0}, {0, 1, 0}},
        {"fast-forward period", 16, {33, 33, 33}, {2, 2, 2}},
        {"haste period", 10, {33, 33, 34}, {3, 3, 4}},
        {"period 0 is one step per frame", 0, {5, 500, 0, 33}, {1, 1, 1, 1}},
        {"the largest frame", 33, {500}, {15}},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        auto* pForm = new TestForm(fixture.m_journal, "A");
        fixture.m_pApp->add(pForm);
        fixture.m_pApp->onInit();
        fixture.m_pApp->setUpdateTimeMS(c.nPeriod);
        std::vector<int> steps;
        for (int nElapsed : c.frames) {
            fixture.m_journal.clear();
            fixture.m_pApp->onUpdate(nElapsed);
            steps.push_back(static_cast<int>(fixture.m_journal.with("A update").size()));
            for (const std::string& sLine : fixture.m_journal.with("A update"))
                EXPECT_EQ(sLine, "A update " + std::to_string(nElapsed)) << c.pName;
            fixture.m_pApp->onDraw();
        }
        EXPECT_EQ(steps, c.steps) << c.pName;
    }
}

TEST_F(BXAppLoopTest, ThirtyThreeMsFramesAverageOneStep)
{
    m_pApp->setUpdateTimeMS(33);
    int nSteps = 0;
    const int frames[] = {30, 36, 33, 28, 38, 33, 33, 31, 35, 33};
    for (int n : frames)
        nSteps += frame(n);
    // 330 ms at 33 ms per step.
    EXPECT_EQ(nSteps, 10);
    EXPECT_EQ(m_pApp->getStepCount(), 10u);
    EXPECT_EQ(m_pApp->getTime(), 330);
}

TEST_F(BXAppLoopTest, SoundEngineUpdatesOncePerFrameWithSteps)
{
    m_pApp->install(std::make_unique<RecordingSound>(m_journal));
    m_pApp->setUpdateTimeMS(33);
    m_journal.clear();
    m_pApp->onUpdate(100); // three steps
    EXPECT_EQ(m_journal.count("sound update"), 1);
    EXPECT_EQ(m_journal.with("A update").size(), 3u);
    // The sound engine comes before the first step.
    EXPECT_EQ(m_journal.m_Lines.front(), "sound update");
    m_journal.clear();
    m_pApp->onUpdate(10); // no step due
    EXPECT_EQ(m_journal.count("sound update"), 0);
}

TEST_F(BXAppLoopTest, FrameAfterAFormSwitchRunsNoStepAndSkipsTheMissedTime)
{
    auto* pB = new TestForm(m_journal, "B");
    m_pApp->add(pB);
    m_pApp->setUpdateTimeMS(33);
    frame(33);
    m_pApp->show(pB, BXApp::TRANSITION_CUT);
    m_pApp->onDraw(); // the cut happens here and loads B
    ASSERT_EQ(m_pApp->getCurrentForm(), pB);

    // A slow load: the frame after it runs nothing, whatever its length...
    m_journal.clear();
    m_pApp->onUpdate(500);
    EXPECT_TRUE(m_journal.with("B update").empty());
    EXPECT_TRUE(m_journal.with("A update").empty());
    // ...and the time it missed is not made up later.
    m_journal.clear();
    m_pApp->onUpdate(33);
    EXPECT_EQ(m_journal.with("B update"), (std::vector<std::string>{"B update 33"}));
}

TEST_F(BXAppLoopTest, SkipWaitsForADueStep)
{
    auto* pB = new TestForm(m_journal, "B");
    m_pApp->add(pB);
    m_pApp->setUpdateTimeMS(33);
    m_pApp->show(pB, BXApp::TRANSITION_CUT);
    m_pApp->onDraw();
    // A frame too short for a step keeps the skip for the frame in which a step falls due.
    m_journal.clear();
    m_pApp->onUpdate(10);
    m_pApp->onUpdate(30);
    m_pApp->onUpdate(33);
    EXPECT_EQ(m_journal.with("B update"), (std::vector<std::string>{"B update 33"}));
}

TEST_F(BXAppLoopTest, ApplicationTimePastTwoToTheThirtyOneMsKeepsStepping)
{
    // Weeks of running, handed over in two huge frames at one step per frame; then the
    // usual period takes its step time from there.
    m_pApp->setUpdateTimeMS(0);
    m_pApp->onUpdate(INT_MAX);
    m_pApp->onUpdate(INT_MAX);
    EXPECT_GT(m_pApp->getTime(), static_cast<int64_t>(INT_MAX));
    m_pApp->setUpdateTimeMS(33);
    std::vector<int> steps;
    for (int n : {33, 33, 100, 10})
        steps.push_back(frame(n));
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 3, 0}));
}

TEST_F(BXAppLoopTest, SuspendStopsTheLoopAndResumeRedraws)
{
    m_pApp->install(std::make_unique<RecordingSound>(m_journal));
    m_pApp->setUpdateTimeMS(0);
    m_journal.clear();
    m_pApp->onSuspend();
    m_pApp->onSuspend();
    EXPECT_EQ(m_journal.count("sound pause"), 1);
    m_pApp->onUpdate(33);
    EXPECT_TRUE(m_journal.with("A update").empty());
    EXPECT_EQ(m_pApp->getTime(), 0);

    m_pForm->setRedrawCount(0);
    m_pApp->onResume();
    m_pApp->onResume();
    EXPECT_EQ(m_journal.count("sound resume"), 1);
    EXPECT_EQ(m_pForm->getRedrawCount(), 2);
    m_pApp->onUpdate(33);
    EXPECT_EQ(m_journal.with("A update").size(), 1u);
}

TEST_F(BXAppLoopTest, HourCheckRunsEvery10000Steps)
{
    auto* pDialog = new TestDialog(m_journal, "D");
    m_pApp->add(pDialog);
    m_pApp->setUpdateTimeMS(0);
    EXPECT_EQ(m_pApp->getHour(), 9);
    int nQueriesAtInit = m_pSystem->m_nTimeQueries;
    m_pSystem->m_nHour = 10;

    for (int i = 0; i < 9999; i++)
        m_pApp->onUpdate(1);
    EXPECT_EQ(m_pSystem->m_nTimeQueries, nQueriesAtInit);
    m_journal.clear();
    m_pApp->onUpdate(1); // the 10,000th step
    EXPECT_EQ(m_pSystem->m_nTimeQueries, nQueriesAtInit + 1);
    // Every form and dialog of the list, from the last added to the first.
    EXPECT_EQ(m_journal.with("D hour"), (std::vector<std::string>{"D hour 10"}));
    EXPECT_EQ(m_journal.with("A hour"), (std::vector<std::string>{"A hour 10"}));
    std::vector<std::string> hours;
    for (const std::string& s : m_journal.m_Lines)
        if (s.find(" hour ") != std::string::npos)
            hours.push_back(s);
    EXPECT_EQ(hours, (std::vector<std::string>{"D hour 10", "A hour 10"}));
    EXPECT_EQ(m_pApp->getHour(), 10);

    // The same hour at the next check tells nobody.
    m_journal.clear();
    for (int i = 0; i < 10000; i++)
        m_pApp->onUpdate(1);
    EXPECT_EQ(m_pSystem->m_nTimeQueries, nQueriesAtInit + 2);
    EXPECT_TRUE(m_journal.with("A hour").empty());
}

TEST_F(BXAppLoopTest, FrameRateLineAfterSixteenSteps)
{
    int nDummy = 0;
    // The stand-in renderer never touches the font; any non-null pointer turns the line on.
    m_pApp->setFPSFont(reinterpret_cast<BXFont*>(&nDummy));
    m_pForm->setFPS(true);
    m_pApp->setUpdateTimeMS(0);
    for (int i = 0; i < 15; i++)
        frame(33);
    EXPECT_EQ(m_pGraphics->m_sLastText, "");
    frame(33);
    EXPECT_EQ(m_pGraphics->m_sLastText, "FPS: 30 (33)");
    EXPECT_EQ(m_pGraphics->m_nLastTextX, 479);
    EXPECT_EQ(m_pGraphics->m_nLastTextY, 1);
    EXPECT_EQ(m_pGraphics->m_nLastTextColour, 0xFFFFu);
    EXPECT_EQ(m_pGraphics->m_nLastAlign, BXGraphics::ALIGN_RIGHT);
    frame(50);
    // 16000 / (15 x 33 + 50) = 29, and the latest step took 50 ms.
    EXPECT_EQ(m_pGraphics->m_sLastText, "FPS: 29 (50)");
}

TEST_F(BXAppLoopTest, FrameRateLineSurvivesSixteenEmptyFrames)
{
    int nDummy = 0;
    m_pApp->setFPSFont(reinterpret_cast<BXFont*>(&nDummy));
    m_pForm->setFPS(true);
    m_pApp->setUpdateTimeMS(0);
    for (int i = 0; i < 20; i++)
        frame(0);
    EXPECT_EQ(m_pGraphics->m_sLastText, "FPS: 0 (0)");
}

} // namespace
