// The loading screen on the virtual clock, one update step a frame: its steps and counters, the
// brightness of each picture at chosen counters, which taps count, the social service asked for
// once, the menu music, and the hand-over to the main menu.
#include "GameHarness.h"

#include "BXUIImage.h"
#include "GLImage.h"
#include "screens/FormLoading.h"

#include <gtest/gtest.h>

using gametest::GameHarness;

namespace {

class FormLoadingTest : public gametest::GameHarnessTest {
protected:
    void prepare() override
    {
        m_pForm = static_cast<FormLoading*>(m_pHarness->game().getForm(Game::FORM_LOADING));
    }

    // Runs frames until the screen stands at the step and counter.
    void reach(int nStep, int nCounter)
    {
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->getStep() == nStep && m_pForm->getCounter() == nCounter; }, 400))
            << "never reached step " << nStep << " counter " << nCounter << " (at step " << m_pForm->getStep()
            << " counter " << m_pForm->getCounter() << ")";
    }

    // A tap anywhere: the screen takes every point alike.
    void tap() { m_pHarness->tap(240, 160); }

    FormLoading* m_pForm = nullptr;
};

TEST_F(FormLoadingTest, TheStepsRunInOrderWithTheJumpFromThirtyOneToFiftySix)
{
    EXPECT_EQ(m_pForm->getStep(), FormLoading::STEP_START);
    EXPECT_FALSE(m_pForm->getPicture()->isVisible());
    reach(FormLoading::STEP_WAIT, 0);
    EXPECT_TRUE(m_pForm->getSplashImage()->isLoaded());
    EXPECT_TRUE(m_pForm->getPicture()->isVisible());
    reach(FormLoading::STEP_SPLASH, 30);
    EXPECT_EQ(m_pHarness->game().m_pData, nullptr);
    m_pHarness->frame();
    // Counter 31 made the data model and jumped to 56.
    EXPECT_EQ(m_pForm->getCounter(), 56);
    ASSERT_NE(m_pHarness->game().m_pData, nullptr);
    EXPECT_NE(m_pHarness->game().m_pDataType, nullptr);
    EXPECT_TRUE(m_pForm->getPublisherImage()->isLoaded());
    EXPECT_TRUE(m_pHarness->game().m_pImages[Game::IMAGE_EXTRA]->isLoaded());
    EXPECT_TRUE(m_pHarness->game().m_pImages[Game::IMAGE_GUI_MENU]->isLoaded());
    EXPECT_NE(m_pHarness->game().getTitleFont(), nullptr);
    reach(FormLoading::STEP_PUBLISHER_START, 90);
    EXPECT_FALSE(m_pForm->getSplashImage()->isLoaded());
    EXPECT_EQ(m_pForm->getPicture()->getImage(), m_pForm->getPublisherImage());
    reach(FormLoading::STEP_PUBLISHER, 90);
    EXPECT_FALSE(m_pForm->getPicture()->isVisible());
    EXPECT_FALSE(m_pForm->getPublisherImage()->isLoaded());
    reach(FormLoading::STEP_TITLE, 0);
    EXPECT_TRUE(m_pForm->getBackground()->isVisible());
    EXPECT_TRUE(m_pForm->getLogo()->isVisible());
    EXPECT_TRUE(m_pForm->getTap()->isVisible());
    // Without a tap the title stays, its tap picture blinking with period 30 from counter 35.
    m_pHarness->frames(400);
    EXPECT_EQ(m_pForm->getStep(), FormLoading::STEP_TITLE);
    EXPECT_EQ(m_pHarness->game().getCurrentForm(), m_pForm);
}

TEST_F(FormLoadingTest, BrightnessAndOpacityAtChosenCounters)
{
    // (step, counter, widget, brightness or -1, opacity or -1)
    enum { PICTURE, BACKGROUND, LOGO, TAP };
    struct Case {
        int nStep, nCounter, nWidget, nBrightness, nAlpha;
    };
    const Case cases[] = {
        {FormLoading::STEP_SPLASH, 1, PICTURE, 8, -1},
        {FormLoading::STEP_SPLASH, 15, PICTURE, 127, -1},
        {FormLoading::STEP_SPLASH, 30, PICTURE, 255, -1},
        {FormLoading::STEP_SPLASH, 59, PICTURE, 255, -1},
        {FormLoading::STEP_SPLASH, 60, PICTURE, 255, -1},
        {FormLoading::STEP_SPLASH, 70, PICTURE, 170, -1},
        {FormLoading::STEP_SPLASH, 89, PICTURE, 8, -1},
        {FormLoading::STEP_PUBLISHER, 10, PICTURE, 85, -1},
        {FormLoading::STEP_PUBLISHER, 45, PICTURE, 255, -1},
        {FormLoading::STEP_PUBLISHER, 75, PICTURE, 127, -1},
        {FormLoading::STEP_TITLE, 10, BACKGROUND, 85, -1},
        {FormLoading::STEP_TITLE, 10, LOGO, -1, 85},
        {FormLoading::STEP_TITLE, 29, TAP, -1, 246},
        {FormLoading::STEP_TITLE, 40, BACKGROUND, 255, -1},
    };
    for (const Case& c : cases) {
        reach(c.nStep, c.nCounter);
        BXUIImage* widgets[] = {m_pForm->getPicture(), m_pForm->getBackground(), m_pForm->getLogo(), m_pForm->getTap()};
        const BXUIImage* pWidget = widgets[c.nWidget];
        if (c.nBrightness >= 0) {
            EXPECT_EQ(pWidget->getBrightness(), c.nBrightness) << "step " << c.nStep << " counter " << c.nCounter;
        }
        if (c.nAlpha >= 0) {
            EXPECT_EQ(pWidget->getAlpha(), c.nAlpha) << "step " << c.nStep << " counter " << c.nCounter;
        }
    }
    tap();
    // Leaving: the background dims over 15 updates to 128, then the main menu.
    for (int c : {1, 5, 15}) {
        reach(FormLoading::STEP_LEAVING, c);
        EXPECT_EQ(m_pForm->getBackground()->getBrightness(), 255 - c * 127 / 15);
    }
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pHarness->game().getCurrentForm() == m_pHarness->game().getForm(Game::FORM_MENU); }, 20));
}

TEST_F(FormLoadingTest, TapsOnlyShortenThePublisherPictureAndCountOnTheTitleAfterCounterThirtyFive)
{
    // Taps during the splash change nothing (its counter never stands at 37-54).
    for (int c : {3, 20, 30, 58, 70}) {
        reach(FormLoading::STEP_SPLASH, c);
        tap();
        EXPECT_EQ(m_pForm->getCounter(), c);
    }
    // On the publisher picture: 36 and 55 are outside the window, 40 jumps to 55.
    reach(FormLoading::STEP_PUBLISHER, 36);
    tap();
    EXPECT_EQ(m_pForm->getCounter(), 36);
    reach(FormLoading::STEP_PUBLISHER, 40);
    tap();
    EXPECT_EQ(m_pForm->getCounter(), 55);
    const int nBrightness = m_pForm->getPicture()->getBrightness();
    m_pHarness->frames(4);
    EXPECT_EQ(m_pForm->getPicture()->getBrightness(), nBrightness);
    m_pHarness->frame();
    EXPECT_EQ(m_pForm->getCounter(), 60);
    EXPECT_EQ(m_pForm->getPicture()->getBrightness(), 255);
    m_pHarness->frame();
    EXPECT_EQ(m_pForm->getPicture()->getBrightness(), 29 * 255 / 30);
    tap(); // counter 61: past the window
    EXPECT_EQ(m_pForm->getCounter(), 61);
    // The title: ignored up to 35, taken at 36.
    reach(FormLoading::STEP_TITLE, 35);
    tap();
    EXPECT_EQ(m_pForm->getStep(), FormLoading::STEP_TITLE);
    m_pHarness->frame();
    tap();
    EXPECT_EQ(m_pForm->getStep(), FormLoading::STEP_LEAVING);
    EXPECT_EQ(m_pForm->getCounter(), 0);
    EXPECT_FALSE(m_pForm->getLogo()->isVisible());
    EXPECT_FALSE(m_pForm->getTap()->isVisible());
    EXPECT_EQ(m_pForm->getTap()->getBlinkCounter(), 0);
    // The confirming click.
    EXPECT_EQ(m_pHarness->zvon().getSound(36)->m_nState, ZvonSoundEngine::STATE_PLAYING);
}

TEST_F(FormLoadingTest, TheTitleStartsTheMenuMusicAndAsksForTheSocialServiceOnce)
{
    reach(FormLoading::STEP_TITLE, 30);
    EXPECT_FALSE(m_pHarness->zvon().isPlaying(0));
    m_pHarness->frame();
    EXPECT_TRUE(m_pHarness->zvon().isPlaying(0));
    EXPECT_EQ(m_pHarness->zvon().getCurrentMusic(), 0);
    reach(FormLoading::STEP_TITLE, 34);
    EXPECT_FALSE(m_pHarness->system().isVudarovodStarted());
    m_pHarness->frames(200);
    EXPECT_TRUE(m_pHarness->system().isVudarovodStarted());
    EXPECT_EQ(std::count(m_pHarness->commands().begin(), m_pHarness->commands().end(), 3), 1);
}

TEST_F(FormLoadingTest, WithTheMusicOptionOffTheTitleIsSilentAndOtherwiseTheSame)
{
    reach(FormLoading::STEP_SPLASH, 56);
    m_pHarness->data().m_Profile.m_nOptions[DataProfile::OPT_MUSIC] = 0;
    reach(FormLoading::STEP_TITLE, 40);
    EXPECT_FALSE(m_pHarness->zvon().isPlaying(0));
    EXPECT_EQ(m_pHarness->zvon().getCurrentMusic(), -1);
    EXPECT_TRUE(m_pHarness->system().isVudarovodStarted());
    tap();
    EXPECT_EQ(m_pForm->getStep(), FormLoading::STEP_LEAVING);
}

} // namespace
