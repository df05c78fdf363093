// The battle loader on the virtual clock: the random tip's odds, the loading steps each followed
// by a drawn frame, the tap picture of a new battle, the shared images, a saved battle replayed on
// the real battle screen up to its turn with everything put back, and a screenshot for a person.
#include "GameHarness.h"

#include "BXUIImage.h"
#include "BXUIText.h"
#include "model/DataFreestyle.h"
#include "model/DataProfile.h"
#include "screens/FormGameLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using gametest::GameHarness;

namespace {

class FormGameLoaderTest : public gametest::GameHarnessTest {
protected:
    void prepare() override
    {
        m_pHarness->initializeData();
        m_pLoader = static_cast<FormGameLoader*>(m_pHarness->game().getForm(Game::FORM_GAME_LOADER));
    }


    FormGameLoader* m_pLoader = nullptr;
};

TEST_F(FormGameLoaderTest, TheTipsAndTheRandomTipsOdds)
{
    m_pLoader->loadResources();
    ASSERT_EQ(m_pLoader->getTipCount(), 75);
    EXPECT_STREQ(m_pLoader->getTipText(0), "When resuming a game, location of units may change, but this won't affect the outcome.");
    int nQuiz = 0;
    for (int i = 0; i < 75; i++)
        nQuiz += std::strchr(m_pLoader->getTipText(i), '|') != nullptr ? 1 : 0;
    EXPECT_EQ(nQuiz, 16);

    int nLow = 0;
    int nCounts[75] = {};
    constexpr int DRAWS = 4000;
    for (int i = 0; i < DRAWS; i++) {
        m_pLoader->showTip(-1);
        const int nTip = m_pLoader->getTip();
        ASSERT_GE(nTip, 0);
        ASSERT_LE(nTip, 36) << "tips 37-74 are never drawn";
        nCounts[nTip]++;
        nLow += nTip >= 1 && nTip <= 8 ? 1 : 0;
    }
    // Half from 1..8, half from 0..36 (of which 8 in 37 again fall in 1..8): about 61 %.
    const double fLow = static_cast<double>(nLow) / DRAWS;
    EXPECT_NEAR(fLow, 0.5 + 0.5 * 8.0 / 37.0, 0.04);
    EXPECT_GT(nCounts[0], 0);
    EXPECT_GT(nCounts[36], 0);
    // The title and the lines of a quiz tip: question and answer on lines of their own.
    m_pLoader->showTip(9);
    EXPECT_STREQ(m_pLoader->getTipTitle(), "Tip 10");
    ASSERT_GE(m_pLoader->getTipLines().size(), 2);
    EXPECT_STREQ(m_pLoader->getTipLines().at<char>(m_pLoader->getTipLines().size() - 1), "Archers");
}

TEST_F(FormGameLoaderTest, ANewBattleLoadsStepByStepAndWaitsForATap)
{
    m_pLoader->setData(0, false, 0, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_GE(m_pLoader->getTip(), 0);
    EXPECT_LE(m_pLoader->getTip(), 36);
    game().show(Game::FORM_GAME_LOADER, 0);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == m_pLoader; }, 10));
    // One step an update and a frame; a battle needing no enemy sheet reaches the tap at once.
    int nSteps[10] = {};
    for (int i = 0; i < 30 && m_pLoader->getStep() != FormGameLoader::STEP_TAP; i++) {
        nSteps[m_pLoader->getStep()]++;
        m_pHarness->frame();
    }
    ASSERT_EQ(m_pLoader->getStep(), FormGameLoader::STEP_TAP);
    EXPECT_EQ(nSteps[FormGameLoader::STEP_REPLAY], 0);
    EXPECT_TRUE(m_pLoader->getTap()->isVisible());
    EXPECT_FALSE(m_pLoader->getBar()->isVisible());
    for (int i = 0; i < FormGameLoader::PROGRESS_MARKS; i++)
        EXPECT_FALSE(m_pLoader->getMark(i)->isVisible());
    // The shared images the battle uses are loaded; the menu's are not.
    const struct {
        int nImage;
        bool bLoaded;
    } images[] = {{Game::IMAGE_EXTRA, true}, {Game::IMAGE_INGAME_GUI, true}, {Game::IMAGE_SOLDIERS_WARRIOR, true},
                  {Game::IMAGE_GUI_MENU, false}, {Game::IMAGE_GUI_MAP, false}, {Game::IMAGE_BESTIARY_ORC, false}};
    for (const auto& c : images)
        EXPECT_EQ(game().m_pImages[c.nImage]->isLoaded(), c.bLoaded) << "image " << c.nImage;
    // Waits without a tap; a tap plays the battle music and shows the battle after ten updates.
    m_pHarness->frames(50);
    EXPECT_EQ(m_pLoader->getStep(), FormGameLoader::STEP_TAP);
    m_pHarness->tap(240, 160);
    EXPECT_EQ(m_pLoader->getStep(), FormGameLoader::STEP_MUSIC);
    m_pHarness->frames(10);
    EXPECT_EQ(game().getCurrentForm(), m_pLoader);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_GAME); }, 10));
}

TEST_F(FormGameLoaderTest, AFreestyleBattleIsBuiltFromTheBundlesTable)
{
    // The battle screen draws the waves itself from the freestyle table of the bundle: the
    // battle reaches the tap picture with a schedule, instead of going back to the world map.
    Data& data = m_pHarness->data();
    for (int& nUnlocked : data.m_Profile.m_nUnitUnlocked)
        nUnlocked = 1;
    data.m_Freestyle.m_nWaveCount = 5;
    data.m_Freestyle.startNewFreestyle(1, data.m_Profile, m_pHarness->system());
    m_pLoader->setData(Data::GAME_MODE_FREESTYLE, false, 1, 0, 0, nullptr, nullptr, nullptr);
    game().show(Game::FORM_GAME_LOADER, 0);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pLoader->getStep() == FormGameLoader::STEP_TAP; }, 60))
        << "step " << m_pLoader->getStep();
    EXPECT_NE(game().getNextForm(), game().getForm(Game::FORM_WORLD_MAP));
    EXPECT_GT(data.m_Game.m_Waves.size(), 0);
}

TEST_F(FormGameLoaderTest, AReplayEndsPausedAtTheSavedTurnWithEverythingPutBack)
{
    DataProfile& profile = m_pHarness->data().m_Profile;
    profile.m_nOptions[DataProfile::OPT_SOUND] = 1;
    profile.m_nOptions[DataProfile::OPT_VOICE] = 0;
    profile.m_nOptions[DataProfile::OPT_VIBRATE] = 1;
    DataUserInputVector inputs;
    // A queue whose commands lie past a turn the battle never reaches.
    inputs.queueAtTime(1, 0, 0, 900000, 0);
    const BXRect view(10, 20, 480, 320);
    m_pLoader->setData(0, false, 0, 0, 120, &view, &inputs, nullptr);
    EXPECT_EQ(m_pLoader->getTip(), 0);
    game().show(Game::FORM_GAME_LOADER, 0);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pLoader->getStep() >= FormGameLoader::STEP_MUSIC; }, 600))
        << "the replay never ended (step " << m_pLoader->getStep() << ")";
    EXPECT_FALSE(m_pLoader->replayStalled());
    // The replay reaches the saved turn, then makes the update the played battle made from it
    // (here one tick).
    EXPECT_EQ(m_pHarness->data().m_Game.m_nTurnCounter, 121);
    EXPECT_LE(m_pLoader->getLargestBatch(), FormGameLoader::MAX_BATCH);
    EXPECT_EQ(profile.m_nOptions[DataProfile::OPT_SOUND], 1);
    EXPECT_EQ(profile.m_nOptions[DataProfile::OPT_VOICE], 0);
    EXPECT_EQ(profile.m_nOptions[DataProfile::OPT_VIBRATE], 1);
    EXPECT_TRUE(profile.m_Tracker.isEnabled());
    EXPECT_FALSE(m_pLoader->getPercent()->isVisible());
    // A saved battle goes to the battle without a tap.
    EXPECT_FALSE(m_pLoader->getTap()->isVisible());
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_GAME); }, 30));
}

TEST_F(FormGameLoaderTest, ASavedGameThatReplaysToTheEndOfItsBattleIsUnreadableAndGrantsNothing)
{
    // Dariviruvo's last wave attacks near turn 25,000 at Novice: a record saved at turn 60,000
    // with no command replays to a battle that is over, which play never saves.
    Data& data = m_pHarness->data();
    data.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 0);
    data.m_Game.m_nTurnCounter = 60000;
    ASSERT_TRUE(data.saveGame(true));
    ASSERT_TRUE(data.gameExists(true));
    const int nTokens = data.m_Profile.m_nTokens;
    const int nEvents = data.m_Profile.getEventCount();
    const int nStars = data.m_Profile.getActiveHero().m_nStars[0];
    DataUserInputVector inputs;
    const BXRect view(0, 0, 480, 320);
    m_pLoader->setData(0, false, 0, 0, 60000, &view, &inputs, nullptr);
    game().show(Game::FORM_GAME_LOADER, 0);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_WORLD_MAP); },
                                     3000))
        << "step " << m_pLoader->getStep() << ", turn " << data.m_Game.m_nTurnCounter;
    // No banner, no reward: the record is gone from its entry and the options are back.
    for (int i = 0; i < 300; i++)
        m_pHarness->frame();
    EXPECT_EQ(game().getCurrentForm(), game().getForm(Game::FORM_WORLD_MAP));
    EXPECT_EQ(game().getCurrentDialog(), nullptr);
    EXPECT_FALSE(data.gameExists(true));
    EXPECT_EQ(data.m_Profile.m_nTokens, nTokens);
    EXPECT_EQ(data.m_Profile.getEventCount(), nEvents);
    EXPECT_EQ(data.m_Profile.getActiveHero().m_nStars[0], nStars);
    EXPECT_TRUE(data.m_Profile.m_Tracker.isEnabled());
}

TEST_F(FormGameLoaderTest, TheReplaySkipsTheIntroductionAndShowsThePercentageOnlyForLongGames)
{
    // (saved turn, percentage shown during the replay)
    const struct {
        int nSavedTurn;
        bool bPercent;
    } cases[] = {{15000, false}, {20000, false}, {20001, true}, {30000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nSavedTurn);
        // A fresh game each time: the replay is left running.
        m_pHarness.reset();
        m_pHarness = std::make_unique<GameHarness>();
        m_pHarness->initializeData();
        m_pLoader = static_cast<FormGameLoader*>(game().getForm(Game::FORM_GAME_LOADER));
        DataUserInputVector inputs;
        const BXRect view(0, 0, 480, 320);
        m_pLoader->setData(0, false, 0, 0, c.nSavedTurn, &view, &inputs, nullptr);
        game().show(Game::FORM_GAME_LOADER, 0);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pLoader->getStep() == FormGameLoader::STEP_REPLAY; }, 40));
        // The introduction ran to turn 0 before the inputs were put in place.
        EXPECT_EQ(m_pHarness->data().m_Game.m_nTurnCounter, 0);
        EXPECT_EQ(m_pLoader->getPercent()->isVisible(), c.bPercent);
        EXPECT_STREQ(m_pLoader->getPercent()->getText(), "");
    }
}

TEST(FormGameLoaderPicture, ATipAndTheBarAreKeptForAPerson)
{
    GameHarness harness(true, false);
    harness.initializeData();
    auto* pLoader = static_cast<FormGameLoader*>(harness.game().getForm(Game::FORM_GAME_LOADER));
    pLoader->setData(0, false, 0, 0, 0, nullptr, nullptr, nullptr);
    pLoader->showTip(9);
    harness.game().show(Game::FORM_GAME_LOADER, 0);
    ASSERT_TRUE(harness.runUntil([&] { return pLoader->getStep() >= FormGameLoader::STEP_IMAGES; }, 30));
    harness.frame();
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(harness.surface().writeScreenshot((dir / "20-FormGameLoader.png").string(), &error)) << error;
}

} // namespace
