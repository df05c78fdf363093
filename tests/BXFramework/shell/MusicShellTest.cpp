// The player's own music through the shell: command 1 presents the picker with the application's
// prompt and the game's frames stop; two songs picked take the game's sound engine down and the
// music player plays them in order, and when they end the game's music comes back 150 updates
// later, all heard in one WAV file; a cancel and an empty pick stop a playing player and bring the
// game's sound back, a cancel with no player leaves the game's sound alone; suspend and resume
// keep the player's place and the game's sound down; the picker of a folder that is not there.
#include "SoundMixSupport.h"

#include "BXApp.h"
#include "GLBundle.h"
#include "GLSystem.h"
#include "InAppPurchaseManager.h"
#include "InterfaceCPP.h"
#include "RootViewController.h"
#include "SocialFacade.h"
#include "ZvonMusicPlayer.h"
#include "ZvonSoundEngine.h"

#include "clock/Clock.h"
#include "launcher/RecordingLauncher.h"
#include "media/MusicPicker.h"
#include "store/PurchaseStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using soundmix::Wav;

namespace {

constexpr int GAME_HZ = 220;  // the game's music, looping
constexpr int A_HZ = 440;     // the first song picked (MP3)
constexpr int B_HZ = 880;     // the second (Ogg Vorbis)
const std::vector<int> kMusicTones = {GAME_HZ, A_HZ, B_HZ};
constexpr int GAME_MUSIC = 0;
const char* const kRunWav = "run.wav";

class MusicShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string tool = soundmix::missingTool({"sox", "lame", "oggenc"}); !tool.empty())
            GTEST_SKIP() << tool << " is not installed";
        m_pScratch = std::make_unique<soundmix::ScratchFolder>();
        ASSERT_TRUE(soundmix::run("sox -R -n -r 44100 -c 2 -b 16 music.wav synth 3 sine 220 vol 0.5"));
        ASSERT_TRUE(soundmix::run("mkdir songs && sox -R -n -r 44100 -c 2 -b 16 a.wav synth 1 sine 440 vol 0.5"));
        ASSERT_TRUE(soundmix::run("lame --quiet --tt 'Song A' a.wav songs/a.mp3"));
        ASSERT_TRUE(soundmix::run("sox -R -n -r 44100 -c 2 -b 16 b.wav synth 1 sine 880 vol 0.5"));
        ASSERT_TRUE(soundmix::run("oggenc -Q -t 'Song B' -o songs/b.ogg b.wav"));
        m_OldDirectories = GLBundle::directories();
        GLBundle::setDirectories({m_pScratch->path()});

        m_pSystem = shelltest::systemOver(m_pApp, m_clock, 3);
        // The game's sound engine as the system makes it, mixing into the run's file.
        auto pEngine = std::make_unique<ZvonSoundEngine>(m_pApp->getScratch(), ZvonOutput(ZVON_OUTPUTTYPE_NOSOUND, kRunWav));
        m_pEngine = pEngine.get();
        m_pApp->install(std::move(pEngine));
        m_pEngine->set(GAME_MUSIC, "music.wav", ZvonSoundEngine::TYPE_MUSIC, true, true, 0);
        ASSERT_TRUE(m_pEngine->playMusic(GAME_MUSIC, false, true));
        m_pController->setMusicServices(&m_picker, m_pScratch->file("songs"),
                                      [] { return std::make_unique<ZvonMusicPlayer>(ZvonOutput(ZVON_OUTPUTTYPE_NOSOUND, kRunWav)); });
    }
    void TearDown() override
    {
        if (!m_pScratch)
            return;
        end();
        GLBundle::setDirectories(m_OldDirectories);
        m_pScratch.reset();
    }
    // One frame as the host runs it.
    void frame()
    {
        m_clock.advanceMillis(33);
        m_pController->renderScene([] {});
        if (const int nCode = InterfaceCPP::getCmd())
            m_pController->performCommand(nCode);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    // The picker is asked for, as the options box's music button does.
    void openPicker()
    {
        m_pSystem->postCommand(GLSystem::CMD_MUSIC_PICKER);
        frame();
    }
    platform::MusicPlayer* player() const { return m_pController->getMusicPlayer(); }
    bool playerPlays() const { return player() != nullptr && player()->playbackState() == platform::MusicPlaybackState::Playing; }
    // Frames until the player's songs end (at most nLimit).
    void playSongsOut(int nLimit = 1000)
    {
        for (int i = 0; i < nLimit && playerPlays(); i++)
            frame();
        EXPECT_FALSE(playerPlays());
    }
    // Ends the run (the audio systems finish the file) and reads it.
    Wav end()
    {
        m_pController.reset();
        m_pSystem.reset();
        return soundmix::readWav(kRunWav);
    }

    std::unique_ptr<soundmix::ScratchFolder> m_pScratch;
    std::vector<std::string> m_OldDirectories;
    platform::FakeClock m_clock;
    platform::RecordingLauncher m_launcher;
    RecordingSocialFacade m_social;
    platform::PurchaseStore m_store{platform::PurchasePolicy::Approve};
    InAppPurchaseManager m_manager{m_store};
    platform::ScriptedMusicPicker m_picker;
    std::unique_ptr<RootViewController> m_pController = std::make_unique<RootViewController>(m_launcher, m_social, m_manager);
    BXApp* m_pApp = nullptr;               // owned by the system
    ZvonSoundEngine* m_pEngine = nullptr;  // owned by the application
    std::unique_ptr<GLSystem> m_pSystem;
};

TEST_F(MusicShellTest, TwoSongsPlayInOrderWhileTheGamesSoundIsDownThenTheGamesMusicComesBack)
{
    frames(30);
    openPicker();
    ASSERT_TRUE(m_picker.isPresented());
    EXPECT_EQ(m_picker.lastRequest().m_sPrompt, "Add songs to play");
    EXPECT_TRUE(m_picker.lastRequest().m_bAllowsMultiple);
    EXPECT_EQ(m_picker.lastRequest().m_sFolder, m_pScratch->file("songs"));
    EXPECT_TRUE(m_pController->isRenderSceneSuppressed());
    const int64_t nTime = m_pApp->getTime();
    frames(5);
    EXPECT_EQ(m_pApp->getTime(), nTime) << "no time passes for the game under the sheet";
    EXPECT_NE(m_pEngine->getSystem(), nullptr) << "the game's sound plays on until songs are picked";

    m_picker.willPick({m_pScratch->file("songs/a.mp3"), m_pScratch->file("songs/b.ogg")});
    ASSERT_TRUE(m_picker.answer());
    EXPECT_FALSE(m_picker.isPresented());
    EXPECT_FALSE(m_pController->isRenderSceneSuppressed());
    EXPECT_EQ(m_pEngine->getSystem(), nullptr) << "the game's audio system is released";
    EXPECT_EQ(m_pController->getUserMediaItemCollection().size(), 2u);
    ASSERT_TRUE(playerPlays());
    playSongsOut();
    EXPECT_EQ(m_pEngine->getSystem(), nullptr);
    // Resumed at the songs' end (the frame's own update may have counted one already).
    EXPECT_GE(m_pEngine->getRestartCountdown(), ZvonSoundEngine::RESTART_UPDATES - 1);
    frames(ZvonSoundEngine::RESTART_UPDATES + 60);
    EXPECT_NE(m_pEngine->getSystem(), nullptr);
    EXPECT_TRUE(m_pEngine->isPlaying(GAME_MUSIC)) << "the game's music starts again";

    const Wav wav = end();
    ASSERT_GT(wav.frames(), 0u);
    // The game's music, the two songs, then the game's music fading in from silence.
    EXPECT_EQ(soundmix::toneSequence(wav, kMusicTones), (std::vector<int>{GAME_HZ, A_HZ, B_HZ, 0, GAME_HZ}));
}

TEST_F(MusicShellTest, ACancelOrAnEmptyPickStopsAPlayingPlayerAndTheGamesSoundComesBack)
{
    for (const bool bCancel : {true, false}) {
        SCOPED_TRACE(bCancel ? "cancel" : "empty pick");
        openPicker();
        m_picker.willPick({m_pScratch->file("songs/a.mp3")});
        ASSERT_TRUE(m_picker.answer());
        frames(10);
        ASSERT_TRUE(playerPlays());
        openPicker();
        if (bCancel)
            m_picker.willCancel();
        else
            m_picker.willPick({});
        ASSERT_TRUE(m_picker.answer());
        EXPECT_FALSE(m_pController->isRenderSceneSuppressed());
        EXPECT_EQ(player()->playbackState(), platform::MusicPlaybackState::Stopped);
        EXPECT_EQ(m_pEngine->getRestartCountdown(), ZvonSoundEngine::RESTART_UPDATES);
        frames(ZvonSoundEngine::RESTART_UPDATES + 5);
        EXPECT_TRUE(m_pEngine->isPlaying(GAME_MUSIC));
    }
}

TEST_F(MusicShellTest, ACancelWithoutAPlayerLeavesTheGamesSoundAlone)
{
    openPicker();
    m_picker.willCancel();
    ASSERT_TRUE(m_picker.answer());
    EXPECT_EQ(player(), nullptr);
    EXPECT_NE(m_pEngine->getSystem(), nullptr);
    EXPECT_EQ(m_pEngine->getRestartCountdown(), 0);
    EXPECT_TRUE(m_pEngine->isPlaying(GAME_MUSIC));
}

TEST_F(MusicShellTest, SuspendAndResumeKeepThePlayersPlaceAndTheGamesSoundDown)
{
    frames(30);
    openPicker();
    m_picker.willPick({m_pScratch->file("songs/a.mp3"), m_pScratch->file("songs/b.ogg")});
    ASSERT_TRUE(m_picker.answer());
    frames(15);
    InterfaceCPP::suspendApp();
    m_pController->applicationWillResignActive();
    EXPECT_EQ(player()->playbackState(), platform::MusicPlaybackState::Paused);
    frames(20);
    InterfaceCPP::resumeApp();
    m_pController->applicationDidBecomeActive();
    EXPECT_TRUE(playerPlays());
    EXPECT_EQ(player()->nowPlayingItem()->m_sTitle, "a.mp3");
    EXPECT_EQ(m_pEngine->getRestartCountdown(), 0) << "the game's sound stays down while the songs play";
    frames(ZvonSoundEngine::RESTART_UPDATES);
    EXPECT_EQ(m_pEngine->getSystem(), nullptr);
    playSongsOut();
    frames(ZvonSoundEngine::RESTART_UPDATES + 5);
    EXPECT_TRUE(m_pEngine->isPlaying(GAME_MUSIC));
    const Wav wav = end();
    EXPECT_EQ(soundmix::toneSequence(wav, kMusicTones), (std::vector<int>{GAME_HZ, A_HZ, 0, A_HZ, B_HZ, 0, GAME_HZ}));
    EXPECT_NEAR(static_cast<double>(soundmix::toneFrames(wav, A_HZ)) / wav.nRate, 1.0, 0.12) << "the song goes on where it was";
}

} // namespace
