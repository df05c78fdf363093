// The end of a battle in the whole game, headless: a battle loaded by the loader, its schedule
// taken as done, the victory banner's own result reaching the battle screen, the
// rewards saved in the store, the story screen shown, and the achievements and leaderboard values
// handed to the shell one a frame, achievements first. A quit through the options dialog ends in
// the defeat's story page.
#include "GameHarness.h"

#include "BXDialog.h"
#include "GLSystem.h"
#include "model/DataProfile.h"
#include "model/DataProfileStore.h"
#include "screens/FormGame.h"
#include "screens/FormGameLoader.h"
#include "screens/FormStory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using gametest::GameHarness;

namespace {

class BattleEndRun : public gametest::GameHarnessTest {
protected:
    void prepare() override
    {
        m_pHarness->initializeData();
    }

    Data& data() { return m_pHarness->data(); }

    // Map 0 in campaign mode on Casual, loaded and shown; the battle waits for its first tap.
    void loadBattle()
    {
        auto* pLoader = static_cast<FormGameLoader*>(game().getForm(Game::FORM_GAME_LOADER));
        pLoader->setData(Data::GAME_MODE_CAMPAIGN, false, 0, Data::DIFFICULTY_CASUAL, 0, nullptr, nullptr, nullptr);
        game().show(Game::FORM_GAME_LOADER, 0);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return pLoader->getStep() == FormGameLoader::STEP_TAP; }, 100));
        m_pHarness->tap(240, 160);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_GAME); }, 60));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return data().m_Game.m_nTurnCounter == FormGame::TURN_WAIT_TAP; }, 600));
    }
    // The battle played up to its first ticks.
    void startBattle()
    {
        loadBattle();
        m_pHarness->tap(240, 160);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return data().m_Game.m_nTurnCounter > 0; }, 200));
    }
    // Every wave and special spawn of the map's schedule taken as done before an enemy has come:
    // nothing is left to fight, so the battle is won at the screen's next update.
    void winNow()
    {
        DataGame& g = data().m_Game;
        ASSERT_EQ(g.m_Walkers.size(), 0);
        g.m_nNextWave = g.m_Waves.size();
        g.m_nNextSpecialSpawn = g.m_SpecialSpawns.size();
        g.removeAllSpawnObjects();
    }

    // Frames until the predicate holds, keeping every mailbox command the shell takes with its
    // text and number.
    bool runKeepingCommands(const std::function<bool()>& done, int nMax)
    {
        for (int i = 0; i < nMax; ++i) {
            if (done())
                return true;
            const size_t nBefore = m_pHarness->commands().size();
            m_pHarness->frame();
            if (m_pHarness->commands().size() > nBefore) {
                GLSystem& system = m_pHarness->system();
                const char* pText = system.getCmdParamString();
                m_Commands.emplace_back(m_pHarness->commands().back(),
                                        std::string(pText != nullptr ? pText : "") + " " +
                                            std::to_string(system.getCmdParamInteger()));
            }
        }
        return done();
    }

    std::vector<std::pair<int, std::string>> m_Commands; // (command, "text number")
};

TEST_F(BattleEndRun, AWonBattleEndsOnTheStoryPageWithItsRewardsSavedAndPosted)
{
    loadBattle();
    const int nTokensBefore = data().m_Profile.m_nTokens;
    winNow();
    const int nRating = 3; // Casual, no guild sold, no life lost
    ASSERT_TRUE(runKeepingCommands([&] { return game().getCurrentForm() == game().getForm(Game::FORM_STORY); }, 600));
    const DataProfile& profile = data().m_Profile;
    EXPECT_EQ(profile.getActiveHero().m_nStars[0], nRating + 1);
    EXPECT_EQ(profile.m_nTokens - nTokensBefore, nRating + 1 + 0 + 4);
    auto* pStory = static_cast<FormStory*>(game().getForm(Game::FORM_STORY));
    EXPECT_FALSE(pStory->isStartGame());
    // The banner is not raised again over the story page.
    runKeepingCommands([] { return false; }, 300);
    EXPECT_EQ(game().getCurrentForm(), pStory);
    EXPECT_EQ(game().getCurrentDialog(), nullptr);
    EXPECT_EQ(game().getPendingDialog(), nullptr);
    EXPECT_EQ(profile.m_nTokens - nTokensBefore, nRating + 1 + 0 + 4);

    // What the store holds reads back with the new stars and tokens.
    DataProfile stored;
    ASSERT_EQ(DataProfileStore(m_pHarness->system()).load(stored), DataProfileStore::Result::Loaded);
    EXPECT_EQ(stored.m_nTokens, profile.m_nTokens);
    EXPECT_EQ(stored.getActiveHero().m_nStars[0], nRating + 1);
    EXPECT_FALSE(data().gameExists(true));

    // Every queued value reaches the shell, one a frame: the level board first; a four-star win on
    // Casual earns no achievement.
    ASSERT_TRUE(runKeepingCommands([&] { return m_pHarness->system().getHighScoreQueueSize() == 0; }, 100));
    std::vector<std::pair<int, std::string>> posted;
    for (const auto& c : m_Commands)
        if (c.first == GLSystem::CMD_ACHIEVEMENT || c.first == GLSystem::CMD_HIGH_SCORE)
            posted.push_back(c);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), std::make_pair(static_cast<int>(GLSystem::CMD_HIGH_SCORE),
                                             "43763 " + std::to_string(profile.getActiveHero().m_nLevel)));
    bool bMapVictories = false;
    for (const auto& c : posted) {
        EXPECT_EQ(c.first, GLSystem::CMD_HIGH_SCORE) << c.second;
        bMapVictories = bMapVictories || c.second == "22823 1";
    }
    EXPECT_TRUE(bMapVictories);
}

TEST_F(BattleEndRun, AGoldStarWinHandsItsAchievementOverBeforeTheLeaderboards)
{
    loadBattle();
    data().m_nDifficulty = Data::DIFFICULTY_HEROIC; // rating 3 + 2: six stars
    winNow();
    ASSERT_TRUE(runKeepingCommands([&] { return game().getCurrentForm() == game().getForm(Game::FORM_STORY); }, 600));
    ASSERT_TRUE(runKeepingCommands([&] { return m_pHarness->system().getHighScoreQueueSize() == 0; }, 100));
    std::vector<int> kinds;
    for (const auto& c : m_Commands)
        if (c.first == GLSystem::CMD_ACHIEVEMENT || c.first == GLSystem::CMD_HIGH_SCORE)
            kinds.push_back(c.first);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds.front(), GLSystem::CMD_ACHIEVEMENT);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), static_cast<int>(GLSystem::CMD_ACHIEVEMENT)), 1);
    const auto it = std::find_if(m_Commands.begin(), m_Commands.end(),
                                 [](const auto& c) { return c.first == GLSystem::CMD_ACHIEVEMENT; });
    EXPECT_EQ(it->second.substr(0, 6), "19183 ");
}

TEST_F(BattleEndRun, QuittingThroughTheOptionsEndsOnTheDefeatPage)
{
    startBattle();
    const int nTokensBefore = data().m_Profile.m_nTokens;
    game().sendDialogResult(static_cast<BXDialog*>(game().getForm(Game::DIALOG_GAME_OPTIONS)), 2);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_STORY); }, 60));
    EXPECT_EQ(data().m_Profile.m_nTokens - nTokensBefore, 1);
    EXPECT_EQ(data().m_Profile.getActiveHero().m_nStars[0], 0);
    EXPECT_EQ(m_pHarness->system().getHighScoreQueueSize(), 0u);
}

} // namespace
