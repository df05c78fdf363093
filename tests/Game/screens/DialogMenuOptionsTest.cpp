// The main menu's options box driven with taps through the game: each switch as a table (the
// option before and after, sound 35, the music), high-quality graphics both ways, auto flip while
// flipped, the vibrate row hidden on the desktop, and when the box saves and answers.
#include "OptionsBoxFixture.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "model/Res.h"
#include "screens/DialogMenuOptions.h"

#include <gtest/gtest.h>

namespace {

class DialogMenuOptionsTest : public gametest::OptionsBoxFixture<DialogMenuOptions, Game::DIALOG_MENU_OPTIONS> {
protected:
    // The menu's box shows each switch's mark on or off by its picture.
    bool showsOn(int nRow) override
    {
        return m_pBox->getCheck(nRow)->getTexRect().m_nX == game().m_pRes->getRect(164).m_nX &&
               m_pBox->getCheck(nRow)->getTexRect().m_nY == game().m_pRes->getRect(164).m_nY;
    }
};

TEST_F(DialogMenuOptionsTest, EachSwitchWritesItsOptionAtOnceWithItsFeedback)
{
    const int ON = DataProfile::OPTION_ON;
    expectSwitches({
        {1, 0, ON, true},  {1, ON, 0, false}, {2, 0, ON, true},   {2, ON, 0, false},
        {3, 0, ON, true},  {3, ON, 0, true},  {4, ON, 0, false},  {6, 0, ON, true},
    });
}

TEST_F(DialogMenuOptionsTest, MusicStartsAndStopsWithItsSwitch)
{
    options()[DataProfile::OPT_MUSIC] = 0;
    open();
    tapOn(m_pBox->getTouch(0));
    EXPECT_EQ(options()[DataProfile::OPT_MUSIC], DataProfile::OPTION_ON);
    EXPECT_TRUE(m_pHarness->zvon().isPlaying(0));
    tapOn(m_pBox->getTouch(0));
    EXPECT_EQ(options()[DataProfile::OPT_MUSIC], 0);
    EXPECT_FALSE(m_pHarness->zvon().isPlaying(0));
}

TEST_F(DialogMenuOptionsTest, HighQualityGraphicsOnAsksTheMenuAndOffActsAtOnce)
{
    options()[DataProfile::OPT_HQ_GRAPHICS] = 0;
    open();
    tapOn(m_pBox->getTouch(4));
    EXPECT_EQ(options()[DataProfile::OPT_HQ_GRAPHICS], 0);
    EXPECT_EQ(m_pBox->getStep(), DialogMenuBox::STEP_PAUSING);
    EXPECT_TRUE(samplePlayed());
    finish();
    ASSERT_EQ(results(), std::vector<int>{2});
}

TEST_F(DialogMenuOptionsTest, AutoFlipTurnedOffWhileFlippedStoresOneAndShowsOff)
{
    options()[DataProfile::OPT_AUTO_FLIP] = DataProfile::OPTION_ON;
    m_pHarness->system().setAutoFlipVertical(true);
    InterfaceCPP::reportDeviceOrientation(150);
    ASSERT_TRUE(m_pHarness->system().isFlipped());
    open();
    EXPECT_TRUE(showsOn(6));
    // The box is drawn turned: touch its area where the turned screen shows it.
    const BXRect& r = m_pBox->getTouch(6)->getRect();
    InterfaceCPP::mouseDown(r.m_nY + r.m_nHeight / 2, 479 - (r.m_nX + r.m_nWidth / 2));
    InterfaceCPP::mouseUp(r.m_nY + r.m_nHeight / 2, 479 - (r.m_nX + r.m_nWidth / 2));
    EXPECT_EQ(options()[DataProfile::OPT_AUTO_FLIP], 1);
    EXPECT_FALSE(showsOn(6));
    EXPECT_TRUE(m_pHarness->system().isFlipped());
}

TEST_F(DialogMenuOptionsTest, TheVibrateRowIsHiddenOnTheDesktop)
{
    open();
    EXPECT_FALSE(m_pHarness->system().supportVibration());
    EXPECT_FALSE(m_pBox->getCheck(5)->isVisible());
    EXPECT_FALSE(m_pBox->getTouch(5)->isVisible());
    EXPECT_TRUE(m_pBox->getCheck(4)->isVisible());
}

TEST_F(DialogMenuOptionsTest, BackAfterAToggleSavesAndSaysNothingAButtonAfterNoneSaysAndSavesNothing)
{
    open();
    tapOn(m_pBox->getTouch(3));
    int nWrites = m_pHarness->store().getWriteCount();
    tapOn(m_pBox->getBack());
    finish();
    EXPECT_EQ(m_pHarness->store().getWriteCount(), nWrites + 1);
    EXPECT_TRUE(results().empty());

    open();
    nWrites = m_pHarness->store().getWriteCount();
    tapOn(m_pBox->getButton(1));
    finish();
    EXPECT_EQ(m_pHarness->store().getWriteCount(), nWrites);
    EXPECT_EQ(results(), std::vector<int>{1});
}

} // namespace
