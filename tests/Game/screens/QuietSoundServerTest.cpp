// A sound server that goes quiet in the middle of a battle (stopped, hung): closing its device
// then never returns. The host on the game, headless on the virtual clock with the device output:
// a focus change takes the audio down and the frames keep coming, the battle saved; the end of the
// run saves the battle and returns while both closes are still stuck.
#include "../../support/WaitUntil.h"
#include "AppDelegate.h"
#include "Game.h"
#include "ZvonSoundEngine.h"
#include "model/Data.h"

#include "audio/AudioDeviceClosing.h"
#include "audio/FakeAudioDevice.h"
#include "kvstore/SqliteKeyValueStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

void pause1ms()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class QuietSoundServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ravelmoor-quiet-XXXXXX").string();
        m_Dir = mkdtemp(pattern.data());
        // The headless host's silent output gives way to the device, as in a window.
        setenv("RAVELMOOR_AUDIO_OUTPUT", "device", 1);
        platform::setAudioDeviceFactory([gate = m_pCloseGate, journal = m_pJournal] {
            auto device = std::make_unique<platform::FakeAudioDevice>();
            device->m_pCloseGate = gate;
            device->m_pJournal = journal;
            return device;
        });
    }
    void TearDown() override
    {
        m_pDelegate.reset();
        m_pCloseGate->release();  // the server answers again: the closes end
        EXPECT_TRUE(testing_support::waitUntil([] { return platform::audioDeviceClosesUnderWay() == 0; }, pause1ms));
        EXPECT_EQ(m_pJournal->m_nDestroyed.load(), m_pJournal->m_nOpened.load());
        platform::setAudioDeviceFactory(nullptr);
        unsetenv("RAVELMOOR_AUDIO_OUTPUT");
        std::filesystem::remove_all(m_Dir);
    }

    // The first map's battle, the loader and the introduction tapped through as a player does.
    bool launch()
    {
        const std::string input = (m_Dir / "taps.txt").string();
        std::ofstream(input) << "20 press 240 160\n21 release 240 160\n100 press 240 160\n101 release 240 160\n";
        ShellOptions options;
        options.m_bHeadless = true;
        options.m_bVirtualClock = true;
        options.m_sDataDir = (m_Dir / "data").string();
        options.m_sInput = input;
        options.m_nSeed = 5;
        m_pDelegate = std::make_unique<AppDelegate>(options, [this] {
            auto pGame = std::make_unique<Game>();
            Game::BattleStart start;
            start.nMap = 0;
            pGame->setBattleStart(start);
            m_pGame = pGame.get();
            return pGame;
        });
        std::string error;
        const bool bLaunched = m_pDelegate->applicationDidFinishLaunching(error);
        EXPECT_TRUE(bLaunched) << error;
        return bLaunched;
    }
    int turn() const
    {
        return m_pGame->m_pData != nullptr && m_pGame->getCurrentForm() == m_pGame->getForm(Game::FORM_GAME)
                   ? m_pGame->m_pData->m_Game.m_nTurnCounter
                   : -1000;
    }
    // The scrambled block stored for the campaign battle, read as another program would.
    std::vector<uint8_t> storedBlock() const
    {
        auto pStore = platform::SqliteKeyValueStore::open((m_Dir / "data" / "userdefaults.sqlite").string());
        std::optional<std::vector<uint8_t>> block = pStore ? pStore->get("game_campaign") : std::nullopt;
        return block.value_or(std::vector<uint8_t>());
    }
    size_t storedBattle() const { return storedBlock().size(); }

    std::filesystem::path m_Dir;
    // The safety net ends only a wait the host should never have made.
    std::shared_ptr<platform::AudioOpenGate> m_pCloseGate = std::make_shared<platform::AudioOpenGate>(std::chrono::seconds(10));
    std::shared_ptr<platform::FakeAudioDeviceJournal> m_pJournal = std::make_shared<platform::FakeAudioDeviceJournal>();
    std::unique_ptr<AppDelegate> m_pDelegate;
    Game* m_pGame = nullptr;  // owned by the system object
};

// The scrambled flag of no game in progress; a battle under way stores more.
constexpr size_t NO_GAME_BLOCK = 24;

TEST_F(QuietSoundServer, AMinimiseAndTheEndOfTheRunNeitherWaitForItNorLoseTheBattle)
{
    ASSERT_TRUE(launch());
    // The battle under way, its sound on the device, which the server then stops answering.
    ASSERT_TRUE(testing_support::waitUntil([this] { return turn() > 60 && m_pJournal->m_nStarted.load() == 1; },
                                           [this] { m_pDelegate->renderScene(); }))
        << "turn " << turn() << ", devices started " << m_pJournal->m_nStarted.load() << ", frame "
        << m_pDelegate->getFrame();

    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::FOCUS_LOST, 0, 0));
    EXPECT_EQ(m_pCloseGate->passed(), 0) << "the minimise waited for the device to close";
    EXPECT_FALSE(m_pCloseGate->endedBySafetyNet());
    ASSERT_TRUE(testing_support::waitUntil([this] { return m_pCloseGate->arrived() == 1; }, pause1ms))
        << "the device's close began";
    EXPECT_GT(storedBattle(), NO_GAME_BLOCK) << "the minimise saved the battle";
    const int nFrame = m_pDelegate->getFrame();
    for (int i = 0; i < 30; i++)
        m_pDelegate->renderScene();
    EXPECT_EQ(m_pDelegate->getFrame(), nFrame + 30);

    // Back: the audio is rebuilt on a device of its own, and the battle goes on.
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::FOCUS_GAINED, 0, 0));
    ASSERT_TRUE(testing_support::waitUntil([this] { return m_pJournal->m_nStarted.load() == 2; },
                                           [this] { m_pDelegate->renderScene(); }));
    EXPECT_EQ(m_pCloseGate->passed(), 0);

    // The window closes while both closes are stuck: the run ends, status 0, the battle saved
    // anew (each save scrambles afresh).
    const std::vector<uint8_t> minimised = storedBlock();
    m_pDelegate->handleEvent(platform::HostEvent::at(platform::HostEvent::QUIT, 0, 0));
    EXPECT_EQ(m_pDelegate->finishRun(), 0);
    EXPECT_EQ(m_pCloseGate->passed(), 0) << "the end of the run waited for a device to close";
    EXPECT_FALSE(m_pCloseGate->endedBySafetyNet());
    EXPECT_GT(storedBattle(), NO_GAME_BLOCK) << "the end of the run saved the battle";
    EXPECT_NE(storedBlock(), minimised) << "the end of the run saved the battle";
    ASSERT_TRUE(testing_support::waitUntil([this] { return m_pCloseGate->arrived() == 2; }, pause1ms));
    EXPECT_EQ(platform::audioDeviceClosesUnderWay(), 2);
}

} // namespace
