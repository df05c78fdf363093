// A campaign battle as a player meets it: started from the title through the main menu, the world
// map, the difficulty picker, the tutorial question and both briefing pages; played by taps
// (fast-forward, builds, an upgrade, a sale) for a few thousand ticks; suspended, which saves it.
// A second game on the same saved data resumes it from the main menu: the loader's replay ends
// paused with exactly the saved gold, lives, score and guilds, the three options and the
// statistics tracker are back, nothing was counted, and the mix the audio engine's WAV writer
// wrote through the replay is silent.
#include "BattleSnapshot.h"
#include "GameHarness.h"
#include "SoundMixSupport.h"

#include "BXUIButton.h"
#include "InterfaceCPP.h"
#include "battle/GameUI.h"
#include "battle/TowerUI.h"
#include "model/DataProfile.h"
#include "model/DataTracker.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataType.h"
#include "screens/DialogMenuBox.h"
#include "screens/FormGame.h"
#include "screens/FormGameLoader.h"
#include "screens/FormLoading.h"
#include "screens/FormMenu.h"
#include "screens/FormStory.h"
#include "screens/FormWorldMap.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using gametest::GameHarness;

namespace {

using Guild = gametest::SnapshotGuild;
using Snapshot = gametest::BattleSnapshot;

// The player's side of one game: taps on the screens as the shell delivers them.
class Player {
public:
    explicit Player(GameHarness& harness) : m_Harness(harness) {}

    Game& game() { return m_Harness.game(); }
    Data& data() { return m_Harness.data(); }
    FormGame& battle() { return *static_cast<FormGame*>(game().getForm(Game::FORM_GAME)); }
    DataGame& side() { return data().m_Game; }

    void tapOn(const BXUI* pWidget)
    {
        ASSERT_TRUE(pWidget->isVisible());
        const BXRect& r = pWidget->getRect();
        m_Harness.tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    }
    // Through the loading screen and the title to the main menu's buttons; bPrepare runs once the
    // data exist, before the menu reads them.
    void reachMenu(const std::function<void()>& prepare = {})
    {
        auto* pLoading = static_cast<FormLoading*>(game().getForm(Game::FORM_LOADING));
        ASSERT_TRUE(m_Harness.runUntil([&] { return game().m_pData != nullptr; }, 200));
        if (prepare)
            prepare();
        ASSERT_TRUE(m_Harness.runUntil(
            [&] { return pLoading->getStep() == FormLoading::STEP_TITLE && pLoading->getCounter() == 40; }, 300));
        m_Harness.tap(240, 160);
        auto* pMenu = static_cast<FormMenu*>(game().getForm(Game::FORM_MENU));
        ASSERT_TRUE(m_Harness.runUntil([&] { return game().getCurrentForm() == pMenu && game().getNextForm() == nullptr; }, 60));
        ASSERT_TRUE(m_Harness.runUntil([&] { return pMenu->getStep() == FormMenu::STEP_WAIT_BUTTONS_INPUT; }, 80));
    }
    void tapPlay() { tapOn(static_cast<FormMenu*>(game().getForm(Game::FORM_MENU))->getPlay()); }

    // A map point tapped on the screen through the battle's view.
    void tapMap(int x, int y)
    {
        const BXRect& v = battle().m_ViewRect;
        m_Harness.tap((x - v.m_nX) * 480 / v.m_nWidth, (y - v.m_nY) * 320 / v.m_nHeight);
    }
    // Zoomed out over the slot, so that it and its confirmation area lie on the screen.
    void lookAt(const DataTower& slot)
    {
        FormGame& b = battle();
        const int y = std::clamp(slot.m_Pos.m_nY - 320, 0, std::max(0, b.m_nMapHeight - 640));
        b.m_ViewRect = BXRect(0, y, 960, 640);
    }
    // Opens the slot's guild menu, chooses the button that reaches the type and level (type -1:
    // the sale), and confirms it above the slot, as a player's three taps do.
    void command(int nSlot, int nType, int nLevel)
    {
        const DataTower& slot = *side().getTower(nSlot);
        lookAt(slot);
        tapMap(slot.m_Pos.m_nX, slot.m_Pos.m_nY - 20);
        TowerUI* pMenu = battle().m_pTowerUI;
        ASSERT_NE(pMenu, nullptr);
        ASSERT_EQ(pMenu->getSlot(), &slot) << "the tap did not open slot " << nSlot << "'s menu";
        int nButton = -1;
        for (int i = 0; i < pMenu->getButtonCount(); ++i) {
            const TowerUI::DataButton& button = pMenu->getButton(i);
            if (nType == TowerUI::BUTTON_SELL ? button.m_nType == TowerUI::BUTTON_SELL
                                              : button.m_nType == nType && button.m_nLevel == nLevel)
                nButton = i;
        }
        ASSERT_GE(nButton, 0) << "no button for type " << nType << " level " << nLevel << " on slot " << nSlot;
        const BXRect r = pMenu->getButton(nButton).m_Rect;
        m_Harness.tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
        ASSERT_EQ(pMenu->getSelected(), nButton);
        const int nQueued = side().m_UserInputs.size();
        tapMap(slot.m_Pos.m_nX, slot.m_Pos.m_nY - 50);
        ASSERT_EQ(side().m_UserInputs.size(), nQueued + 1) << "the confirmation queued nothing";
    }
    // Updates (undrawn) until the battle's turn has moved on by n.
    void play(int nTurns)
    {
        const int nUntil = side().m_nTurnCounter + nTurns;
        ASSERT_TRUE(m_Harness.runUntil([&] { return side().m_nTurnCounter >= nUntil; }, 20 * nTurns));
    }
    // The first empty slot with an actor, from slot nFrom on.
    int emptySlot(int nFrom)
    {
        for (int i = nFrom; i < side().m_Towers.size(); ++i)
            if (side().getTower(i)->m_nType == DataTowerType::EMPTY && side().getTower(i)->m_pObject != nullptr)
                return i;
        return -1;
    }

private:
    GameHarness& m_Harness;
};

class BattleResume : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gametest::TestBundle::haveTools() || !soundmix::haveSox())
            GTEST_SKIP() << "sox or ImageMagick is not installed";
    }
};

TEST_F(BattleResume, APlayedBattleSuspendedAndResumedComesBackPausedAsSavedAndSilent)
{
    // The first game: a fresh profile from the title into Dariviruvo on "Novice".
    std::vector<std::pair<std::string, std::vector<uint8_t>>> stored;
    Snapshot saved;
    {
        GameHarness harness;
        Player p(harness);
        Game& game = harness.game();
        p.reachMenu();
        p.tapPlay();
        auto* pMap = static_cast<FormWorldMap*>(game.getForm(Game::FORM_WORLD_MAP));
        ASSERT_TRUE(harness.runUntil([&] { return game.getCurrentForm() == pMap && pMap->getStep() == FormWorldMap::STEP_WAIT_INPUT; }, 200));
        const BXPoint& city = game.m_pDataType->m_MapTypes[0].m_WorldPos;
        harness.tap(city.m_nX - pMap->getViewRect().m_nX, city.m_nY - pMap->getViewRect().m_nY);
        auto* pPicker = static_cast<DialogMenuBox*>(game.getForm(Game::DIALOG_SELECT_DIFFICULTY));
        ASSERT_TRUE(harness.runUntil([&] { return pPicker->getStep() == DialogMenuBox::STEP_WAITING; }, 40));
        p.tapOn(pPicker->getButton(0));
        auto* pQuestion = static_cast<DialogMenuBox*>(game.getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO));
        ASSERT_TRUE(harness.runUntil([&] { return pQuestion->getStep() == DialogMenuBox::STEP_WAITING; }, 60));
        p.tapOn(pQuestion->getButton(1)); // "Skip"
        // Both briefing pages, each left by its CONTINUE.
        auto* pStory = static_cast<FormStory*>(game.getForm(Game::FORM_STORY));
        for (int nPage = 0; nPage < 2; ++nPage) {
            SCOPED_TRACE(nPage);
            ASSERT_TRUE(harness.runUntil([&] { return game.getCurrentForm() == pStory && pStory->getStep() == FormStory::STEP_READING; }, 120));
            p.tapOn(pStory->getContinueLeft()->isVisible() ? pStory->getContinueLeft() : pStory->getContinue());
            harness.frame();
        }
        auto* pLoader = static_cast<FormGameLoader*>(game.getForm(Game::FORM_GAME_LOADER));
        ASSERT_TRUE(harness.runUntil([&] { return pLoader->getStep() == FormGameLoader::STEP_TAP; }, 200));
        harness.tap(240, 160);
        ASSERT_TRUE(harness.runUntil([&] { return p.side().m_nTurnCounter == FormGame::TURN_WAIT_TAP; }, 600));
        EXPECT_EQ(p.data().getGameMode(), Data::GAME_MODE_CAMPAIGN);
        EXPECT_EQ(p.data().m_nMap, 0);
        harness.tap(240, 160);
        ASSERT_TRUE(harness.runUntil([&] { return p.side().m_nTurnCounter > 0; }, 300));

        // Fast-forward by its button, then the guilds by the guild menu, a while of battle
        // between the commands.
        FormGame& battle = p.battle();
        ASSERT_NE(battle.m_pGameUIs[GameUI::TYPE_FAST_FORWARD], nullptr);
        const BXRect ff = battle.m_pGameUIs[GameUI::TYPE_FAST_FORWARD]->m_Rect;
        harness.tap(ff.m_nX + ff.m_nWidth / 2, ff.m_nY + ff.m_nHeight / 2);
        ASSERT_TRUE(battle.m_bFastForward);
        const int nWarriors = p.emptySlot(0);
        ASSERT_GE(nWarriors, 0);
        p.command(nWarriors, DataTowerType::WARRIOR, 0);
        p.play(300);
        const int nArchers = p.emptySlot(nWarriors + 1);
        ASSERT_GE(nArchers, 0);
        p.command(nArchers, DataTowerType::ARCHER, 0);
        p.play(900);
        p.command(nWarriors, DataTowerType::WARRIOR, 1);
        p.play(900);
        p.command(nArchers, TowerUI::BUTTON_SELL, 0);
        p.play(900);
        ASSERT_GT(p.side().getLives(), 0) << "the battle was lost before it was suspended";
        saved = Snapshot::of(p.side());
        ASSERT_EQ(saved.guilds.size(), 2u) << "the hero's and the upgraded warriors'";
        EXPECT_TRUE((saved.guilds[1] == Guild{nWarriors, DataTowerType::WARRIOR, 1}) ||
                    (saved.guilds[0] == Guild{nWarriors, DataTowerType::WARRIOR, 1}));
        EXPECT_EQ(p.side().getTower(nArchers)->m_nType, DataTowerType::EMPTY) << "the archers were sold";
        EXPECT_GT(saved.nScore, 0) << "enemies were fought";

        // Suspending the application saves the battle.
        InterfaceCPP::suspendApp();
        ASSERT_TRUE(p.data().gameExists(true));
        for (const std::string& key : harness.store().keys())
            stored.emplace_back(key, *harness.store().get(key));
    }

    // The second game on the saved data, heard through the WAV writer: resumed from the menu.
    soundmix::ScratchFolder scratch;
    setenv("RAVELMOOR_AUDIO_OUTPUT", "wavwriter_nrt", 1);
    uint64_t nReplayFrom = 0, nReplayTo = 0;
    {
        GameHarness harness(false);
        Player p(harness);
        Game& game = harness.game();
        for (const auto& [key, bytes] : stored)
            harness.store().put(key, bytes);
        DataProfile* pProfile = nullptr;
        p.reachMenu([&] { pProfile = &p.data().m_Profile; });
        // Options other than a new profile's, to see them put back.
        pProfile->m_nOptions[DataProfile::OPT_SOUND] = 0x10000;
        pProfile->m_nOptions[DataProfile::OPT_VOICE] = 0;
        pProfile->m_nOptions[DataProfile::OPT_VIBRATE] = 0x10000;
        const DataTracker tracker = pProfile->m_Tracker;
        ASSERT_TRUE(tracker.isEnabled());
        ZVON::System* pSystem = harness.zvon().getSystem();
        ASSERT_NE(pSystem, nullptr);
        auto clock = [&] {
            unsigned int hi = 0, lo = 0;
            pSystem->getDSPClock(&hi, &lo);
            return (static_cast<uint64_t>(hi) << 32) | lo;
        };
        p.tapPlay();
        auto* pLoader = static_cast<FormGameLoader*>(game.getForm(Game::FORM_GAME_LOADER));
        ASSERT_TRUE(harness.runUntil([&] { return game.getCurrentForm() == pLoader && pLoader->getStep() >= FormGameLoader::STEP_REPLAY; }, 200));
        nReplayFrom = clock();
        ASSERT_TRUE(harness.runUntil([&] { return pLoader->getStep() >= FormGameLoader::STEP_MUSIC; }, 400))
            << "the replay never ended (step " << pLoader->getStep() << ")";
        // The blocks mixed after the replay's last update, before the battle music starts.
        harness.frame();
        nReplayTo = clock();
        EXPECT_FALSE(pLoader->replayStalled());
        EXPECT_LE(pLoader->getLargestBatch(), FormGameLoader::MAX_BATCH);

        // Paused one update past the saved turn, with everything saved given back.
        const Snapshot restored = Snapshot::of(p.side());
        EXPECT_TRUE(p.battle().m_bPause);
        EXPECT_FALSE(p.battle().m_bReplay);
        EXPECT_EQ(restored.nTurn, saved.nTurn + 1);
        EXPECT_EQ(restored.nGold, saved.nGold);
        EXPECT_EQ(restored.nLives, saved.nLives);
        EXPECT_EQ(restored.nScore, saved.nScore);
        EXPECT_TRUE(restored.guilds == saved.guilds);
        EXPECT_EQ(pProfile->m_nOptions[DataProfile::OPT_SOUND], 0x10000);
        EXPECT_EQ(pProfile->m_nOptions[DataProfile::OPT_VOICE], 0);
        EXPECT_EQ(pProfile->m_nOptions[DataProfile::OPT_VIBRATE], 0x10000);
        EXPECT_TRUE(pProfile->m_Tracker.isEnabled());
        int nCounted = 0;
        for (int h = 0; h < DataTracker::HERO_COUNT; ++h)
            for (int n = 0; n < DataTracker::COUNTER_COUNT; ++n)
                nCounted += std::abs(pProfile->m_Tracker.getCount(h, n) - tracker.getCount(h, n));
        EXPECT_EQ(nCounted, 0) << "statistics counted during the replay";
        // The battle shows, still paused, without a tap.
        ASSERT_TRUE(harness.runUntil([&] { return game.getCurrentForm() == &p.battle(); }, 40));
        EXPECT_TRUE(p.battle().m_bPause);
    }
    unsetenv("RAVELMOOR_AUDIO_OUTPUT");
    const soundmix::Wav mix = soundmix::readWav(scratch.file("zvonoutput.wav"));
    ASSERT_GE(mix.frames(), nReplayTo);
    ASSERT_GT(nReplayTo, nReplayFrom);
    size_t nLoud = 0;
    for (uint64_t i = nReplayFrom * mix.nChannels; i < nReplayTo * mix.nChannels; ++i)
        nLoud += mix.samples[i] != 0 ? 1 : 0;
    EXPECT_EQ(nLoud, 0u) << "of " << (nReplayTo - nReplayFrom) << " frames mixed through the replay";
    // The mix is not silent as a whole: the title's music was heard before.
    EXPECT_TRUE(std::any_of(mix.samples.begin(), mix.samples.begin() + nReplayFrom * mix.nChannels,
                            [](int16_t n) { return n != 0; }));
}

} // namespace
