// The main menu reached through the loading screen with a tap: the intro's numbers, the version
// label and the memory warning on the first menu only, play on a fresh profile (saved, then the
// world map in Campaign), play and the custom button with saved games (the battle loader), the
// custom-game box's choices, the reset flow, and the challenge mail.
#include "GameHarness.h"

#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/FormLoading.h"
#include "screens/FormMenu.h"
#include "screens/FormWorldMap.h"

#include <gtest/gtest.h>

#include <cstring>

using gametest::GameHarness;

namespace {

class FormMenuTest : public gametest::GameHarnessTest {
protected:
    void prepare() override
    {
        m_pMenu = static_cast<FormMenu*>(game().getForm(Game::FORM_MENU));
    }
    // Through the loading screen: data made (then bPrepare runs), the title, a tap, the menu.
    void reachMenu(const std::function<void()>& prepare = {})
    {
        auto* pLoading = static_cast<FormLoading*>(game().getForm(Game::FORM_LOADING));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().m_pData != nullptr; }, 200));
        if (prepare)
            prepare();
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pLoading->getStep() == FormLoading::STEP_TITLE && pLoading->getCounter() == 40; }, 300));
        m_pHarness->tap(240, 160);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == m_pMenu && game().getNextForm() == nullptr; }, 60));
    }
    void waitForButtons()
    {
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; }, 80));
    }
    void tapOn(const BXUI* pWidget)
    {
        const BXRect& r = pWidget->getRect();
        m_pHarness->tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    }

    FormMenu* m_pMenu = nullptr;
};

TEST_F(FormMenuTest, TheFirstIntroRunsItsNumbersAndShowsTheVersionOnce)
{
    reachMenu();
    EXPECT_EQ(m_pMenu->getBackground()->getBrightness(), 128);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMenu->getStep() == FormMenu::STEP_INTRO && m_pMenu->getCounter() == 10; }, 40))
        << "step " << m_pMenu->getStep() << " counter " << m_pMenu->getCounter();
    const int nFace = m_pMenu->getPlay()->getRect().m_nHeight;
    EXPECT_EQ(nFace, 36); // a new profile's face
    EXPECT_EQ(m_pMenu->getBar()->getRect().m_nY, 320 - 53 * 10 / 20);
    EXPECT_EQ(m_pMenu->getPlay()->getRect().m_nY, 10 * (nFace + 203) / 20 - nFace);
    EXPECT_EQ(m_pMenu->getOptions()->getRect().m_nY, m_pMenu->getBar()->getRect().m_nY + 12);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMenu->getCounter() == 26; }, 20));
    EXPECT_EQ(m_pMenu->getFrame()->getRect().m_nWidth, 214 + 5 * 214 / 10);
    EXPECT_EQ(m_pMenu->getLogo()->getRect().m_nWidth, 592);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pMenu->getCounter() == 38; }, 20));
    EXPECT_EQ(m_pMenu->getLogo()->getRect().m_nWidth, 296 + 5 * 296 / 10);
    EXPECT_EQ(m_pMenu->getLogo()->getAlpha(), (255 * 38 - 8415) / 10);
    EXPECT_TRUE(m_pHarness->zvon().isPlaying(0));
    waitForButtons();
    EXPECT_EQ(m_pMenu->getLogo()->getRect().m_nWidth, 296);
    EXPECT_TRUE(m_pMenu->getVersion()->isVisible());
    EXPECT_STREQ(m_pMenu->getVersion()->getText(), FormMenu::VERSION);
    EXPECT_EQ(game().getPendingDialog(), nullptr); // no warning: option 7 bit 0 is clear
    // Leaving hides it, and a later visit does not show it again.
    tapOn(m_pMenu->getPlay());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP); }, 40));
    EXPECT_FALSE(m_pMenu->getVersion()->isVisible());
    game().show(Game::FORM_MENU, 0);
    m_pHarness->frames(3);
    waitForButtons();
    EXPECT_FALSE(m_pMenu->getVersion()->isVisible());
}

TEST_F(FormMenuTest, TheMemoryWarningOnlyOnTheFirstMenuAndDontShowAgainClearsIt)
{
    reachMenu([&] { m_pHarness->data().m_Profile.m_nOptions[DataProfile::OPT_NOTICES] = 1; });
    waitForButtons();
    auto* pWarning = static_cast<DialogMenuSelect3LinesInfo*>(game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pWarning->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    EXPECT_STREQ(pWarning->getTitle(), "Warning");
    EXPECT_EQ(pWarning->m_nTag, 5);
    tapOn(pWarning->getButton(1));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentDialog() == nullptr; }, 30));
    EXPECT_EQ(m_pHarness->data().m_Profile.m_nOptions[DataProfile::OPT_NOTICES] & 1, 0);
}

TEST_F(FormMenuTest, PlayOnAFreshProfileSavesItAndOpensTheWorldMapInCampaign)
{
    reachMenu();
    waitForButtons();
    ASSERT_TRUE(m_pHarness->data().m_Profile.m_bNewProfile);
    tapOn(m_pMenu->getPlay());
    EXPECT_EQ(m_pMenu->getStep(), FormMenu::STEP_LEAVING_PLAY);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP); }, 40));
    EXPECT_FALSE(m_pHarness->data().m_Profile.m_bNewProfile);
    EXPECT_TRUE(m_pHarness->store().get("profile").has_value());
    EXPECT_EQ(static_cast<FormWorldMap*>(game().getForm(Game::FORM_WORLD_MAP))->m_nGameMode, Data::GAME_MODE_CAMPAIGN);
}

// A campaign record of another mode can only be a damaged save: play refuses it, keeps its bytes
// aside as stored, takes it off its entry (so that it is not offered again) and opens the world
// map in Campaign instead of stopping the game.
TEST_F(FormMenuTest, PlayRefusesACampaignRecordOfAnotherModeAndOpensTheWorldMap)
{
    reachMenu();
    waitForButtons();
    Data& data = m_pHarness->data();
    data.restart(Data::GAME_MODE_DUEL, false, 3, 1);
    data.m_Game.m_nTurnCounter = 100;
    ASSERT_TRUE(data.saveGame(true));
    const auto stored = m_pHarness->store().get(Data::KEY_CAMPAIGN);
    ASSERT_TRUE(stored.has_value());
    tapOn(m_pMenu->getPlay());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP); }, 40));
    EXPECT_EQ(game().getNextForm(), nullptr);
    auto* pMap = static_cast<FormWorldMap*>(game().getForm(Game::FORM_WORLD_MAP));
    EXPECT_EQ(pMap->m_nGameMode, Data::GAME_MODE_CAMPAIGN);
    EXPECT_EQ(m_pHarness->store().get(std::string(Data::KEY_CAMPAIGN) + ".damaged"), stored);
    EXPECT_NE(m_pHarness->store().get(Data::KEY_CAMPAIGN), stored);
    EXPECT_FALSE(data.gameExists(true));
    m_pHarness->frames(30);
    EXPECT_EQ(game().getCurrentForm(), game().getForm(Game::FORM_WORLD_MAP));
}

TEST_F(FormMenuTest, PlayAndTheCustomButtonResumeASavedGameThroughTheLoader)
{
    struct Case {
        bool bCampaign;    // the kind of game saved
        bool bPlay;        // play, else the custom button
    };
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.bCampaign ? "campaign" : "custom") + (c.bPlay ? " play" : " custom button"));
        SetUp();
        reachMenu();
        waitForButtons();
        Data& data = m_pHarness->data();
        data.restart(c.bCampaign ? Data::GAME_MODE_CAMPAIGN : Data::GAME_MODE_CLASSIC, false, 2, 1);
        data.m_Game.m_nTurnCounter = 100; // a battle under way is what is stored
        ASSERT_TRUE(data.saveGame(c.bCampaign));
        ASSERT_TRUE(m_pHarness->data().gameExists(c.bCampaign));
        tapOn(c.bPlay ? m_pMenu->getPlay() : m_pMenu->getCustom());
        EXPECT_EQ(game().getPendingDialog(), nullptr);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_GAME_LOADER); }, 40));
        EXPECT_EQ(m_pHarness->data().m_nMap, 2);
    }
}

TEST_F(FormMenuTest, ResetProfileAsksAndErasesOrGoesBackToTheOptions)
{
    reachMenu();
    waitForButtons();
    Data& data = m_pHarness->data();
    data.m_Profile.m_nTokens = 12345;
    data.restart(Data::GAME_MODE_CLASSIC, false, 1, 1);
    data.m_Game.m_nTurnCounter = 100;
    ASSERT_TRUE(data.saveGame(false));
    ASSERT_TRUE(data.gameExists(false));
    auto* pQuestion = static_cast<DialogMenuSelect*>(game().getForm(Game::DIALOG_MENU_SELECT));
    auto* pInfo = static_cast<DialogMenuInfo*>(game().getForm(Game::DIALOG_MENU_INFO));
    // The options box answers 1 (reset): the question; Cancel goes back to the options.
    game().sendDialogResult(static_cast<BXDialog*>(game().getForm(Game::DIALOG_MENU_OPTIONS)), 1);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pQuestion->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    EXPECT_STREQ(pQuestion->getTitle(), "Reset Profile");
    tapOn(pQuestion->getButton(0));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentDialog() == game().getForm(Game::DIALOG_MENU_OPTIONS); }, 40));
    EXPECT_EQ(data.m_Profile.m_nTokens, 12345);
    game().closeDialog();
    // Delete Profile: everything erased, then the message, then the options again.
    game().sendDialogResult(static_cast<BXDialog*>(game().getForm(Game::DIALOG_MENU_OPTIONS)), 1);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pQuestion->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    tapOn(pQuestion->getButton(1));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return pInfo->getStep() == DialogMenuBox::STEP_WAITING; }, 40));
    EXPECT_STREQ(pInfo->getLine(1)->getText(), "All data has been erased.");
    EXPECT_NE(data.m_Profile.m_nTokens, 12345);
    EXPECT_FALSE(data.gameExists(false));
    EXPECT_FALSE(data.gameExists(true));
    tapOn(pInfo->getButton(0));
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentDialog() == game().getForm(Game::DIALOG_MENU_OPTIONS); }, 40));
    EXPECT_EQ(m_pMenu->getStep(), FormMenu::STEP_WAIT_BUTTONS_INPUT);
}

TEST_F(FormMenuTest, TheChallengeMailFitsTheMailboxAndIsSentAsCommandTwo)
{
    reachMenu();
    waitForButtons();
    char mail[FormMenu::MAIL_SIZE];
    m_pMenu->writeChallengeMail(mail, sizeof mail);
    EXPECT_EQ(std::string(mail).rfind("Can you do better?\n\n", 0), 0u);
    const std::string text = mail;
    EXPECT_EQ(text.substr(text.size() - 27), "\n\nRavelmoor\nOnly on iTunes\n");
    // A tiny mailbox still ends with the closing lines and never overruns.
    char small[64];
    std::memset(small, 'x', sizeof small);
    m_pMenu->writeChallengeMail(small, 48);
    EXPECT_LT(std::strlen(small), 48u);
    EXPECT_EQ(small[63], 'x');
    game().sendDialogResult(static_cast<BXDialog*>(game().getForm(Game::DIALOG_MENU_SELECT_4)), 1);
    EXPECT_EQ(m_pHarness->system().getCmd(), GLSystem::CMD_MAIL);
    EXPECT_EQ(std::string(m_pHarness->system().getCmdParamString()), text);
}

} // namespace
