// The battle's options box driven with taps through the game: each switch as a table (the option
// before and after, its check mark, sound 35), the battle music with its switch, and which
// closings save the profile and which answer the form underneath.
#include "OptionsBoxFixture.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "screens/DialogGameOptions.h"

#include <gtest/gtest.h>

namespace {

class DialogGameOptionsTest : public gametest::OptionsBoxFixture<DialogGameOptions, Game::DIALOG_GAME_OPTIONS> {
protected:
    // The battle's box shows a mark only where a switch is on.
    bool showsOn(int nRow) override { return m_pBox->getCheck(nRow)->isVisible(); }
};

TEST_F(DialogGameOptionsTest, EachSwitchWritesItsOptionAtOnceAndShowsItsMark)
{
    const int ON = DataProfile::OPTION_ON;
    expectSwitches({{1, 0, ON, true}, {1, ON, 0, false}, {2, 0, ON, true}, {2, ON, 0, false}});
}

TEST_F(DialogGameOptionsTest, TheBattleMusicStartsAndStopsWithItsSwitch)
{
    options()[DataProfile::OPT_MUSIC] = 0;
    open();
    EXPECT_FALSE(m_pBox->getCheck(0)->isVisible());
    tapOn(m_pBox->getTouch(0));
    // A battle track (1 to 3 by the battle's music intensity), not the menu's (0).
    const auto battleMusic = [&] {
        return m_pHarness->zvon().isPlaying(1) || m_pHarness->zvon().isPlaying(2) || m_pHarness->zvon().isPlaying(3);
    };
    EXPECT_EQ(options()[DataProfile::OPT_MUSIC], DataProfile::OPTION_ON);
    EXPECT_TRUE(battleMusic());
    EXPECT_FALSE(m_pHarness->zvon().isPlaying(0));
    tapOn(m_pBox->getTouch(0));
    EXPECT_EQ(options()[DataProfile::OPT_MUSIC], 0);
    EXPECT_FALSE(battleMusic());
}

TEST_F(DialogGameOptionsTest, ButtonsAnswerTheFormAndOnlyAChangeIsSaved)
{
    // (button, answer); the back button answers nothing.
    for (int nButton : {0, 1, 2}) {
        SCOPED_TRACE(nButton);
        SetUp();
        open();
        const int nWrites = m_pHarness->store().getWriteCount();
        tapOn(m_pBox->getButton(nButton));
        finish();
        EXPECT_EQ(m_pHarness->store().getWriteCount(), nWrites);
        EXPECT_EQ(results(), std::vector<int>{nButton});
    }
    open();
    tapOn(m_pBox->getTouch(2));
    const int nWrites = m_pHarness->store().getWriteCount();
    tapOn(m_pBox->getBack());
    finish();
    EXPECT_EQ(m_pHarness->store().getWriteCount(), nWrites + 1);
    EXPECT_EQ(results(), std::vector<int>{2});
}

TEST_F(DialogGameOptionsTest, ThePanelIsTheBattlesPictureWithoutATitle)
{
    open();
    EXPECT_EQ(m_pBox->getPanel()->getRect(), BXRect(63, 52, 353, 216));
    EXPECT_EQ(m_pBox->getBanner(), nullptr);
    EXPECT_EQ(m_pBox->getTouch(0)->getRect(), BXRect(63 + 70, 52 + 38, 48, 51));
    EXPECT_EQ(m_pBox->getButton(2)->getRect().m_nY, 52 + 158);
}

} // namespace
